// The program's host configuration as the script run time sees it. The environment is the tree of
// the configuration description and keeps what that description settles: where the script comes
// from, where save files go, the icon and the cursors, the directories and archives searched for
// files, the window caption and instance name, the display request, the path variables that
// $(NAME) stands for, and the plug-in modules. Every file a script opens goes through OpenFile.
//
// The environment takes no lock: it is filled on the main thread before scripts run; afterwards
// contexts read it, and AddModule and OpenToAddArchiveFile add to it from the calling context's
// thread. Opens that reach the same archive from two threads must not overlap.
#pragma once
#include <cstdint>

#include "foundation/description/description.h"
#include "foundation/text/named_array.h"
#include "foundation/text/narrow_string.h"
#include "foundation/object/obj_array.h"
#include "foundation/file/raw_file.h"
#include "platform/module.h"
#include "script/runtime/environment/environment_services.h"
#include "script/runtime/values/qs_str_tag_array.h"

class TZKFileObject;
class VQSContext;
struct VQS_CONTEXT_INTERFACE;
struct VQS_PLUGIN_INTERFACE;

// The table that libraries get on a context's behalf belongs to the plug-in layer above; it
// installs the way to it when the run time starts. Until then a library is started with none.
using VQSCallbackTableSource = VQS_CONTEXT_INTERFACE* (*)(VQSContext* context);
void InstallCallbackTableSource(VQSCallbackTableSource source);

class VQSEnvironment : public VDescription {
    TZK_DECLARE_CLASS(VQSEnvironment, VDescription)
public:
    // Cooperation levels of the display request.
    enum : std::int32_t {
        kCooperateWindow = 0,
        kCooperateNormal = 1,
        kCooperateFullscreen = 3,
        kCooperateExclusive = 7
    };

    // One entry of the file search list: a directory, or an archive read through the archive
    // reader that the codecs register (its file stays open between lookups).
    class VSearchEntry : public TZKObject {
        TZK_DECLARE_CLASS(VSearchEntry, TZKObject)
    public:
        VSearchEntry(bool isArchive, const VString& path, const char* key);
        // Closes the archive and its file when they are open.
        ~VSearchEntry() override;

        bool IsArchive() const { return isArchive_; }
        const VString& GetPath() const { return path_; }
        const VString& GetKey() const { return key_; }
        bool IsOpen() const { return rawFile_.GetAttributes() != 0; }
        // Opens the file and the archive on it: 0, or 1 with both closed again.
        std::int32_t OpenArchive();
        // The member as a new file object that reads it on its own, or null when it is not there.
        TZKFileObject* OpenMember(const char* name);

    private:
        void CloseArchive();

        VRawFile rawFile_;
        VQSArchiveFile* archive_ = nullptr;
        VString path_;
        VString key_;
        bool isArchive_;
    };

    // One loaded plug-in library. Deleting the record unloads the library.
    class VPluginModule : public TZKObject {
        TZK_DECLARE_CLASS(VPluginModule, TZKObject)
    public:
        VPluginModule(const VString& fileName, platform::ModuleHandle handle);
        ~VPluginModule() override;

        const VString& GetFileName() const { return fileName_; }
        platform::ModuleHandle GetHandle() const { return handle_; }
        // The module's entry table, or null when the library has no entry point.
        VQS_PLUGIN_INTERFACE* GetTable() const { return table_; }
        void SetTable(VQS_PLUGIN_INTERFACE* table) { table_ = table; }
        bool IsStarted() const { return started_; }
        // Starts the library with the context's callback table (null without a context): its
        // Attach entry runs and the record is marked started. Nothing without an entry table or
        // when started already.
        void Start(VQSContext* context);
        // Stops a started library through its Detach entry and marks it not started.
        void Stop(VQSContext* context);
        // The address of a function that the library itself exports, or null.
        void* FindFunction(const char* name) const;

    private:
        bool started_ = false;
        VString fileName_;
        platform::ModuleHandle handle_;
        VQS_PLUGIN_INTERFACE* table_ = nullptr;
    };

    // Empty: no module, no context, empty strings and lists, display 640 x 480, depth 0,
    // frequency 0, cooperation level normal.
    VQSEnvironment();
    VQSEnvironment(const VQSEnvironment&) = delete;
    VQSEnvironment& operator=(const VQSEnvironment&) = delete;
    // Clear, then the lists and the tree go.
    ~VQSEnvironment() override;

    // The services of later subsystems (environment_services.h), process-wide.
    static const VQSEnvironmentServices& GetServices();
    static void SetServices(const VQSEnvironmentServices& services);

    // --- configuration (environment_config.cpp; Initialize in environment.cpp) ---

    // Full reset from the current directory (path variables remade, Clear, the program's module
    // as the module), then Load when a file is given: 0, or Load's result.
    std::int32_t Initialize(TZKFileObject* file, VQSContext* context);
    // Reads the rest of the file as a configuration description, appends it to the tree and
    // applies the first top-level "script" element that it holds: 0, or 1 when it holds none
    // (nothing else changes then). Syntax errors do not fail the load.
    std::int32_t Load(TZKFileObject* file, platform::ModuleHandle module);

    // --- paths (environment_paths.cpp) ---

    // Owning context := context; defines CURRENT (the directory), SYSTEM, SYSDRV and APPDATA.
    void SetBaseDirectory(const char* directory, VQSContext* context);
    // The text with every $(NAME) of a defined path variable replaced by its value; names that are
    // not defined stay as written. Values are not expanded again.
    VWideString ExpandPath(const char16_t* text) const;
    // Sets the variable (exact name), replacing its value: false when memory ran out.
    bool SetPathVariable(const char16_t* name, const char16_t* value);
    // The value, or null.
    const VWideString* FindPathVariable(const char16_t* name) const;
    // Null gives an empty save directory.
    void SetSaveDirectory(const char* text);
    // Creates the missing directories that lead to the last component of the path (never that
    // component itself).
    static void CreatePathDirectories(const char* path);

    // --- the search list and files (environment_files.cpp) ---

    // Appends a directory (expanded, one trailing separator dropped): 0.
    std::int32_t AddSearchDirectory(const char16_t* path);
    // Appends an archive (expanded) and opens it: 0 (also when the same path is listed already),
    // or 1 when it cannot be opened; such an entry stays listed and is retried by OpenFile.
    std::int32_t AddArchive(const char16_t* path, const char* key);
    // A new file object owned by the caller, or null. Without write access: "http://", "https://"
    // and "ftp://" names are downloads; other names are looked up along the search list. Last
    // (and alone with write access) comes the save directory, which contains what is opened in it.
    TZKFileObject* OpenFile(const char* name, std::uint32_t flags);
    std::int32_t GetSearchEntryCount() const { return searchList_.GetCount(); }
    const VSearchEntry* GetSearchEntry(std::int32_t index) const { return searchList_.GetAt(index); }

    // --- icon and cursors (environment.cpp) ---

    // Records an icon element and loads the program icon: 0.
    std::int32_t SetIcon(const char* id, const char* file);
    // Records a cursor element under the id: 0, or 1 when no cursor could be loaded (the cursor's
    // slot then holds null).
    std::int32_t AddCursor(const char* id, const char* file);
    // The cursor registered under the name, or null.
    void* FindCursor(const char16_t* name) const;

    // --- plug-in modules (environment_modules.cpp) ---

    // Loads the library (expanded, against the base directory) once and starts it with the
    // context's callback table (else the owning context's; none: it starts when a context attaches
    // an image). 0, or 1 when the library cannot be loaded.
    std::int32_t LoadModule(const char16_t* file, VQSContext* context);
    std::int32_t GetModuleCount() const { return modules_.GetCount(); }
    VPluginModule* GetModule(std::int32_t index) const { return modules_.GetAt(index); }
    // The first function of that name that a module exports, in load order; null when none.
    void* FindModuleFunction(const char* name) const;

    // Empties the icon, the cursors, the search list, the modules (unloaded without being
    // stopped), the caption and the internet session, and resets the display request. The script
    // source, the save directory and its setting, the boot name, the keep-mode flag, the path
    // variables and the tree stay.
    void Clear();

    // --- fields ---

    platform::ModuleHandle GetModuleHandle() const { return module_; }
    VQSContext* GetContext() const { return context_; }
    const VString& GetBaseDirectory() const { return baseDirectory_; }
    const VString& GetScriptSource() const { return scriptSource_; }
    const VString& GetSaveDirectory() const { return saveDirectory_; }
    bool GetAcceptOtherDirectory() const { return acceptOtherDirectory_; }
    void SetAcceptOtherDirectory(bool accept) { acceptOtherDirectory_ = accept; }
    void* GetIcon() const { return icon_; }
    const VString& GetIconName() const { return iconName_; }
    std::int32_t GetIconCount() const { return iconNames_.GetCount(); }
    const VString* GetIconId(std::int32_t index) const { return iconNames_.GetAt(index); }
    const VString* GetIconFile(std::int32_t index) const { return iconFiles_.GetAt(index); }
    std::int32_t GetCursorCount() const { return cursorFiles_.GetCount(); }
    const VString* GetCursorFile(std::int32_t index) const { return cursorFiles_.GetAt(index); }
    const VString& GetCaption() const { return caption_; }
    const VString& GetBootName() const { return bootName_; }
    std::int32_t GetDisplayWidth() const { return displayWidth_; }
    std::int32_t GetDisplayHeight() const { return displayHeight_; }
    std::int32_t GetDisplayDepth() const { return displayDepth_; }
    void SetDisplayDepth(std::int32_t depth) { displayDepth_ = depth; }
    std::int32_t GetDisplayFrequency() const { return displayFrequency_; }
    void SetDisplayFrequency(std::int32_t frequency) { displayFrequency_ = frequency; }
    std::int32_t GetCooperationLevel() const { return cooperationLevel_; }
    bool GetKeepDisplayMode() const { return keepDisplayMode_; }
    void SetKeepDisplayMode(bool keep) { keepDisplayMode_ = keep; }
    // The most nested function calls a script may make (the "script" element's call_depth);
    // a script that recurses without end fails there instead of using up the memory.
    static constexpr std::int32_t kDefaultCallDepthLimit = 100000;
    std::int32_t GetCallDepthLimit() const { return callDepthLimit_; }
    TZKObject* GetInternetSession() const { return internetSession_; }

private:
    // The elements of the configuration (environment_config.cpp).
    void ApplyScript(const VDescription& script);
    void ApplySaveDirectory(const VDescription& element);
    void ApplyIcon(const VDescription& element);
    void ApplyCursor(const VDescription& element);
    void ApplyArchive(const VDescription& element);
    void ApplyDisplay(const VDescription& element);
    void ApplyPathVariable(const VDescription& element);
    // The attribute expanded and in the narrow code page.
    VString GetExpandedString(const VDescription& element, const char16_t* name) const;

    // Downloads by URL; null for a name without a scheme of theirs too (environment_files.cpp).
    TZKFileObject* OpenDownload(const char* name, bool* isUrl);
    TZKFileObject* OpenInSearchList(const char* name, std::uint32_t flags);
    TZKFileObject* OpenInSaveDirectory(const char* name, std::uint32_t flags);

    platform::ModuleHandle module_ = nullptr;
    VQSContext* context_ = nullptr;
    VString baseDirectory_;
    VNamedArray<VWideString> pathVariables_;
    VString scriptSource_;
    VString saveDirectory_;
    bool acceptOtherDirectory_ = false;
    void* icon_ = nullptr;
    VString iconName_;
    VObjArray<VString> iconNames_;
    VObjArray<VString> iconFiles_;
    VTypedPtrArray<void> cursors_;
    VObjArray<VString> cursorFiles_;
    VQSStrTagArray cursorNames_;
    VObjArray<VSearchEntry> searchList_;
    VObjArray<VPluginModule> modules_;
    VString caption_;
    VString bootName_;
    std::int32_t displayWidth_ = 640;
    std::int32_t displayHeight_ = 480;
    std::int32_t displayDepth_ = 0;
    std::int32_t displayFrequency_ = 0;
    std::int32_t cooperationLevel_ = kCooperateNormal;
    bool keepDisplayMode_ = false;
    std::int32_t callDepthLimit_ = kDefaultCallDepthLimit;
    TZKObject* internetSession_ = nullptr;
};
