// Plug-in libraries: loading each once, starting and stopping them, and finding their exports.
#include <atomic>
#include <string>

#include "foundation/file/file_path.h"
#include "foundation/core/text_compare.h"
#include "platform/path.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_interface.h"

namespace {

// The shared object behind a configured name: the name itself, and for a "name.dll" also "name.so"
// and "libname.so" beside it.
platform::ModuleHandle LoadLibraryFile(const VString& path) {
    // The name as given is tried first, so an existing "name.dll" wins over any ".so" beside it.
    if (platform::ModuleHandle handle = platform::LoadModule(path.GetText())) return handle;
    VString copy(path);
    // Other extensions, and names without one, get no second try; "dll" matches in any letter
    // case.
    if (CompareTextNoCase(copy.GetFileExtension(), "dll") != 0) return nullptr;
    const VString directory = path.ParseFileDirectory();
    const VString title = path.ParseFileTitle();
    // For "name.dll" the bare "name.so" is tried before "libname.so". The directory and title are
    // joined with no separator added between them.
    for (const char* prefix : {"", "lib"}) {
        VString candidate(directory);
        candidate.AppendText(prefix);
        candidate.Append(title);
        candidate.AppendText(".so");
        if (platform::ModuleHandle handle = platform::LoadModule(candidate.GetText())) return handle;
    }
    return nullptr;
}

// Stays null until InstallCallbackTableSource runs; until then Attach and Detach are handed a null
// callback table.
std::atomic<VQSCallbackTableSource> callbackTableSource{nullptr};

VQS_CONTEXT_INTERFACE* CallbackTableOf(VQSContext* context) {
    const VQSCallbackTableSource source = callbackTableSource.load(std::memory_order_acquire);
    return context != nullptr && source != nullptr ? source(context) : nullptr;
}

}  // namespace

void InstallCallbackTableSource(VQSCallbackTableSource source) {
    // The release store pairs with the acquire load in CallbackTableOf, so a thread that sees the
    // new source also sees what was written before it was installed.
    callbackTableSource.store(source, std::memory_order_release);
}

VQSEnvironment::VPluginModule::VPluginModule(const VString& fileName, platform::ModuleHandle handle)
    : fileName_(fileName), handle_(handle) {}

VQSEnvironment::VPluginModule::~VPluginModule() {
    // The module owns its handle. Unloading does not call Detach, so Stop has to run first, while
    // the plug-in's code is still loaded; pointers from FindFunction end here too.
    platform::FreeModule(handle_);
}

void* VQSEnvironment::VPluginModule::FindFunction(const char* name) const {
    return platform::FindModuleSymbol(handle_, name);
}

void VQSEnvironment::VPluginModule::Start(VQSContext* context) {
    // Needs the table that LoadModule sets from the entry point. The flag keeps a second Start
    // from attaching twice.
    if (table_ == nullptr || started_) return;
    if (table_->Attach != nullptr) table_->Attach(table_, CallbackTableOf(context));
    started_ = true;
}

void VQSEnvironment::VPluginModule::Stop(VQSContext* context) {
    if (table_ == nullptr || !started_) return;
    if (table_->Detach != nullptr) table_->Detach(table_, CallbackTableOf(context));
    // Clearing the flag lets a later Start attach the plug-in again.
    started_ = false;
}

// Returns 0 when the library is loaded or was already, and 1 on failure. Variables are expanded
// before the comparison, so two spellings that expand to the same name, letter case aside, load
// once.
std::int32_t VQSEnvironment::LoadModule(const char16_t* file, VQSContext* context) {
    VString name = VString::VStringFromWideText(ExpandPath(file).GetText(), -1);
    for (std::int32_t i = 0; i < modules_.GetCount(); ++i) {
        if (modules_.GetAt(i)->GetFileName().CompareNoCase(name.GetText()) == 0) return 0;
    }
    // A relative name is found beside the program, never along the system's library paths.
    const VString path = platform::IsAbsolutePath(name.GetText())
                             ? name
                             : MakePathFromBase(baseDirectory_.GetText(), name.GetText());
    const platform::ModuleHandle handle = LoadLibraryFile(path);
    if (handle == nullptr) return 1;
    auto* module = new VPluginModule(name, handle);
    if (module == nullptr) {
        platform::FreeModule(handle);
        return 1;
    }
    if (modules_.Add(module) < 0) {
        // The destructor releases the handle, so it is not freed separately here.
        delete module;
        return 1;
    }
    // A library without the entry point stays loaded for its exports and is never started.
    const auto entry =
        reinterpret_cast<VQS_PLUGIN_ENTRYPOINT_FUNCTION>(module->FindFunction(VQS_PLUGIN_ENTRYPOINT_NAME));
    if (entry == nullptr) return 0;
    module->SetTable(entry());
    // Falls back on the context given to SetBaseDirectory. With neither, the module stays loaded
    // but unstarted, its table ready for a later Start.
    if (context == nullptr) context = context_;
    if (context != nullptr) module->Start(context);
    return 0;
}

void* VQSEnvironment::FindModuleFunction(const char* name) const {
    for (std::int32_t i = 0; i < modules_.GetCount(); ++i) {
        // The first module in array order that exports the name wins.
        if (void* function = modules_.GetAt(i)->FindFunction(name)) return function;
    }
    return nullptr;
}
