// The environment's life (construction, reset, release), the registered services of later
// subsystems, and the program icon and cursors.
#include "script/runtime/environment/environment.h"

#include "foundation/core/text_compare.h"
#include "platform/path.h"

namespace {

VQSEnvironmentServices g_services;

// Appends an owned copy of the text; a copy that cannot be made leaves the list as it was.
void AppendCopy(VObjArray<VString>& list, const char* text) {
    auto* copy = new VString(text != nullptr ? text : "");
    if (copy != nullptr && list.Add(copy) < 0) delete copy;
}

// An icon or cursor by resource name or from a file, through the window subsystem's loaders;
// null while they are not there.
void* LoadResourceImage(VQSImageKind kind, platform::ModuleHandle module, const char* name) {
    return g_services.loadResourceImage != nullptr ? g_services.loadResourceImage(kind, module, name)
                                                   : nullptr;
}

void* LoadFileImage(VQSImageKind kind, const char* file) {
    if (file == nullptr || file[0] == '\0' || g_services.loadFileImage == nullptr) return nullptr;
    return g_services.loadFileImage(kind, file);
}

}  // namespace

const VQSEnvironmentServices& VQSEnvironment::GetServices() {
    return g_services;
}

void VQSEnvironment::SetServices(const VQSEnvironmentServices& services) {
    g_services = services;
}

VQSEnvironment::VQSEnvironment() = default;

VQSEnvironment::~VQSEnvironment() {
    Clear();
}

std::int32_t VQSEnvironment::Initialize(TZKFileObject* file, VQSContext* context) {
    std::string directory = platform::GetCurrentDirectory();
    pathVariables_.DeleteAll();
    SetBaseDirectory(directory.c_str(), context);
    Clear();
    module_ = platform::GetProgramModule();
    return file != nullptr ? Load(file, module_) : 0;
}

void VQSEnvironment::Clear() {
    icon_ = nullptr;
    iconName_.FreeBuffer();
    iconNames_.DeleteAll();
    iconFiles_.DeleteAll();
    cursors_.RemoveAll();
    cursorFiles_.DeleteAll();
    cursorNames_.RemoveAll();
    searchList_.DeleteAll();
    modules_.DeleteAll();
    caption_.FreeBuffer();
    displayWidth_ = 640;
    displayHeight_ = 480;
    displayDepth_ = 0;
    displayFrequency_ = 0;
    cooperationLevel_ = kCooperateNormal;
    delete internetSession_;
    internetSession_ = nullptr;
}

std::int32_t VQSEnvironment::SetIcon(const char* id, const char* file) {
    // The first icon element, or the one named IDI_MAIN, names the program's icon.
    if (module_ != nullptr && (iconName_.IsEmpty() || CompareText(id, "IDI_MAIN") == 0)) {
        iconName_.AssignText(id);
        icon_ = LoadResourceImage(VQSImageKind::kIcon, module_, id);
    }
    if (icon_ == nullptr) icon_ = LoadFileImage(VQSImageKind::kIcon, file);
    AppendCopy(iconNames_, id);
    AppendCopy(iconFiles_, file);
    return 0;
}

std::int32_t VQSEnvironment::AddCursor(const char* id, const char* file) {
    void* cursor = LoadResourceImage(VQSImageKind::kCursor, module_, id);
    if (cursor == nullptr) cursor = LoadFileImage(VQSImageKind::kCursor, file);
    // Name n and handle n belong together: the name's number is the handle's index.
    const std::int32_t number = cursors_.Add(cursor);
    AppendCopy(cursorFiles_, file);
    if (number >= 0) {
        auto* name = new VWideString(VWideString::VWideStringFromNarrowText(id, -1));
        // A name that cannot be kept takes its handle with it, so that the numbers stay in step.
        if (cursorNames_.AddTag(name) != number) cursors_.RemoveAt(number);
    }
    return cursor != nullptr ? 0 : 1;
}

void* VQSEnvironment::FindCursor(const char16_t* name) const {
    return cursors_.GetAt(cursorNames_.FindTag(name));
}
