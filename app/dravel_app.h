// The application: it finds the configuration (a file named on the command line, else the file
// named after the program beside it) or a program file given instead, loads or compiles the
// executable image, keeps a second instance of a configured game from starting, has the display
// and sound devices created, and runs the script's main with the remaining arguments.
//
// A packaged program carries its configuration and image in a resource block (resource_block.h):
// start-up takes them before any file, and then every argument reaches main. When main returns, the
// script's "screen" window is closed. The window search of the single-instance check comes with the
// display.
#pragma once
#include <cstdint>

#include "app/resource_block.h"
#include "foundation/text/narrow_string.h"
#include "foundation/object/obj_array.h"
#include "foundation/object/object.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/wide_string.h"
#include "platform/module.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"

namespace platform {
class ProcessLock;
}

class VDravelApp : public TZKObject {
    TZK_DECLARE_CLASS(VDravelApp, TZKObject)
public:
    VDravelApp();
    // Gives the instance lock back, then the arguments go, then the context, the image and the
    // environment.
    ~VDravelApp() override;

    // Start-up with the program's arguments after its own name, UTF-8 as the system passes them.
    // The first names the configuration or the program file and is taken off; a relative one is
    // taken from the directory the program was started in. The program's directory becomes the
    // current one. Null on success (also when another instance runs: Run then does nothing), else
    // a message.
    TZKError Initialize(platform::ModuleHandle instance, std::int32_t count, const char* const* arguments);
    // Appends the arguments of a command line given as one narrow text: blank-separated words, or
    // texts in double quotes (an unclosed quote takes the rest); a quote inside a word is kept.
    void ParseCommandLine(const char* commandLine);
    // Opens a resource that the program file carries ("IDR_DRAVEL" or "IDR_SCRIPT"; the type is
    // always raw data): *file becomes a memory file over its coded bytes (the caller's) and
    // *decodedLength what they decode to, or null when there is no such resource. A message when
    // the program's resource block is damaged.
    TZKError OpenResourceFile(const char* name, const char* type, TZKFileObject** file,
                              std::uint64_t* decodedLength);
    // Loads the program file as an executable image, else compiles it as script source, with the
    // file's directory as the save directory and on the search list. Null or a message.
    TZKError LoadProgramFile(const char* path);

    // Attaches the image to the main context, runs its initialisers and calls main with the
    // arguments as one Array of Strings. Null when main ran to its end (or nothing was run), else
    // the message that ended the run.
    TZKError Run();
    // Writes the main context's dump to the path, or to a file chosen by the user when there is
    // none (without a display: the file that QURELLO_DUMP_FILE names, and the path is printed;
    // without that the choice counts as cancelled). Null when written or cancelled, "ファイルを開け
    // ませんでした。" when the file cannot be created, else the writer's failure (no file is left).
    TZKError SaveDumpFile(const char* path);
    // The crash handler's log hook while Run runs: the main context's dump after the crash report.
    static void AppendCrashLog(TZKFileObject* file);

    bool IsAlreadyRunning() const { return alreadyRunning_; }
    VQSEnvironment& GetEnvironment() { return environment_; }
    VQSExecutionImage& GetImage() { return image_; }
    VQSContext& GetContext() { return context_; }
    const VObjArray<VQSObject>& GetArguments() const { return arguments_; }
    // The text that main returned when it returned a String, else null.
    const VWideString* GetResultText() const { return hasResultText_ ? &resultText_ : nullptr; }

private:
    // The steps of start-up after the arguments are known.
    TZKError Start();
    // The configuration file: read into the environment, the image that it names loaded, the
    // instance guard taken.
    TZKError StartFromConfiguration(const VString& path, VString* deviceTitle);
    TZKError LoadConfiguredImage();
    // The named resource decoded onto the queue: *found false when the program has none.
    TZKError LoadResource(const char* name, VStreamBuffer* queue, bool* found);
    TZKError TakeInstanceGuard();
    // The device settings from the file named by the title in the program's directory, and the
    // devices.
    TZKError StartDevices(const VString& programDirectory, const VString& deviceTitle);
    // The first argument as a narrow path, taken off the list and made absolute against the
    // directory the program was started in.
    VString TakeFirstArgument();

    platform::ModuleHandle instance_ = nullptr;
    platform::ProcessLock* instanceLock_ = nullptr;
    bool alreadyRunning_ = false;
    VQSEnvironment environment_;
    VQSExecutionImage image_;
    VQSContext context_;
    VObjArray<VQSObject> arguments_;
    VString errorText_;
    VString startDirectory_;
    VString programPath_;
    // The program file's resource block, read by the first resource look-up.
    bool resourcesRead_ = false;
    bool hasResources_ = false;
    VResourceBlock resources_{};
    VWideString resultText_;
    bool hasResultText_ = false;
};
