// Start-up: the arguments, the configuration or the program file, the image, the instance guard
// and the devices.
#include "app/dravel_app.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/device_settings.h"
#include "app/dravel_compiler.h"
#include "app/source_text.h"
#include "app/resource_block.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "graphics/gamewindow/game_window.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/process_lock.h"
#include "platform/signals.h"
#include "platform/window.h"
#include "script/compiler/expression_text.h"
#include "script/runtime/values/qs_string.h"

namespace {

// What a later start of the same game asks of the first.
constexpr const char* kRaiseRequest = "raise";

// "scheme://": the environment would fetch such a name over the network.
bool HasUrlScheme(const char* path) {
    std::int32_t i = 0;
    while ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z') ||
           (i > 0 &&
            ((path[i] >= '0' && path[i] <= '9') || path[i] == '+' || path[i] == '-' || path[i] == '.'))) {
        ++i;
    }
    // A single letter before ":" is a drive.
    return i >= 2 && std::strncmp(path + i, "://", 3) == 0;
}

VString NarrowOf(const VWideString& text) {
    return VString::VStringFromWideText(text.GetText(), text.GetLength());
}

}  // namespace

VDravelApp::VDravelApp() = default;

VDravelApp::~VDravelApp() {
    platform::ReleaseProcessLock(instanceLock_);
}

TZKError VDravelApp::Initialize(platform::ModuleHandle instance, std::int32_t count,
                                const char* const* arguments) {
    instance_ = instance;
    startDirectory_.AssignText(platform::GetCurrentDirectory().c_str());
    for (std::int32_t i = 0; i < count; ++i) {
        auto* argument = new VQSString(platform::Utf8ToWide(arguments[i]).c_str());
        if (argument == nullptr || arguments_.Add(argument) < 0) {
            delete argument;
            return kNoMemoryMessage;
        }
    }
    return Start();
}

void VDravelApp::ParseCommandLine(const char* commandLine) {
    const VWideString text =
        VWideString::VWideStringFromNarrowText(commandLine != nullptr ? commandLine : "", -1);
    const char16_t* p = text.GetText();
    for (;;) {
        while (*p != 0 && *p <= 32) ++p;
        if (*p == 0) return;
        const char16_t* start;
        const char16_t* end;
        if (*p == u'"') {
            start = ++p;
            while (*p != 0 && *p != u'"') ++p;
            end = p;
            if (*p == u'"') ++p;
        } else {
            start = p;
            while (*p > 32) ++p;
            end = p;
        }
        const VWideString word =
            VWideString::VWideStringWithLength(start, static_cast<std::int32_t>(end - start));
        auto* argument = new VQSString(word.GetText());
        if (argument != nullptr && arguments_.Add(argument) < 0) delete argument;
    }
}

VString VDravelApp::TakeFirstArgument() {
    VQSString* first = VQSStringCast(arguments_.GetAt(0));
    VString path = first != nullptr ? NarrowOf(first->GetText()) : VString("");
    arguments_.DeleteRange(0, 1);
    // Only a name from the root or on a drive is whole; any other ("a:b.qs" too) is a file below the
    // directory the program was started in.
    if (platform::IsPathSeparator(path.GetText()[0]) || platform::HasDriveLetter(path.GetText())) return path;
    VString joined(startDirectory_);
    joined.AppendChar('/');
    joined.Append(path);
    return VString(platform::GetFullPath(joined.GetText()).c_str());
}

TZKError VDravelApp::Start() {
    // The program's directory is the current one and the environment's base.
    programPath_.AssignText(platform::Utf8ToAnsi(platform::ProgramFileName()).c_str());
    const VString programDirectory(
        platform::WithoutTrailingSeparator(programPath_.ParseFileDirectory().GetText()).c_str());
    platform::SetCurrentDirectory(programDirectory.GetText());
    environment_.SetBaseDirectory(programDirectory.GetText(), &context_);

    // A packaged program's own configuration comes first; every argument then goes to main.
    VStreamBuffer configuration;
    bool packaged = false;
    if (const TZKError error = LoadResource("IDR_DRAVEL", &configuration, &packaged)) return error;
    VString deviceTitle = programPath_.ParseFileTitle();
    if (packaged) {
        const VByteBlock text = configuration.GetReadBuffer(0);
        VMemoryFile file;
        file.Open(text.data, text.length);
        if (environment_.Load(&file, instance_) != 0) return "設定ファイルの読み込みに失敗しました。";
        if (const TZKError error = LoadConfiguredImage()) return error;
        if (const TZKError error = TakeInstanceGuard()) return error;
        if (alreadyRunning_) return nullptr;
        return StartDevices(programDirectory, deviceTitle);
    }

    VString name;
    if (arguments_.GetCount() > 0) {
        name = TakeFirstArgument();
    } else {
        name = programDirectory;
        name.AppendChar('/');
        name.Append(programPath_.ParseFileTitle());
        name.AppendText(".xml");
    }

    // The device settings come from the file named after the configuration, or after the program
    // when a program file was named, with the extension .xml in the program's directory.
    VString extension(name);
    if (VString(extension.GetFileExtension()).CompareNoCase("xml") != 0) {
        if (const TZKError error = LoadProgramFile(name.GetText())) return error;
    } else {
        if (const TZKError error = StartFromConfiguration(name, &deviceTitle)) return error;
        if (alreadyRunning_) return nullptr;
    }
    return StartDevices(programDirectory, deviceTitle);
}

TZKError VDravelApp::StartDevices(const VString& programDirectory, const VString& deviceTitle) {
    VString devicePath = programDirectory;
    devicePath.AppendChar('/');
    devicePath.Append(deviceTitle);
    devicePath.AppendText(".xml");
    const VDeviceSettings settings = ReadDeviceSettingsFile(devicePath.GetText(), environment_);
    ApplyDisplaySettings(settings, &environment_);
    CreateDevices(settings);
    return nullptr;
}

TZKError VDravelApp::StartFromConfiguration(const VString& path, VString* deviceTitle) {
    VRawFile file;
    if (file.Open(path.GetText(), kFileRead | kFileShareRead) != 0) return "設定ファイルが見つかりません。";
    environment_.SetBaseDirectory(file.GetFullPath().ParseFileDirectory().GetText(), &context_);
    *deviceTitle = file.GetFullPath().ParseFileTitle();
    if (environment_.Load(&file, instance_) != 0) return "設定ファイルの読み込みに失敗しました。";
    file.Close();
    if (const TZKError error = LoadConfiguredImage()) return error;
    return TakeInstanceGuard();
}

TZKError VDravelApp::OpenResourceFile(const char* name, const char* type, TZKFileObject** file,
                                      std::uint64_t* decodedLength) {
    *file = nullptr;
    *decodedLength = 0;
    const std::int32_t kind = GetResourceKind(name);
    // Start-up asks for two resources: a program without a block is opened once, not twice.
    if (kind < 0 || (resourcesRead_ && !hasResources_)) return nullptr;
    VRawFile program;
    if (program.Open(programPath_.GetText(), kFileRead | kFileShareRead) != 0) return nullptr;
    if (!resourcesRead_) {
        if (const TZKError error = ReadResourceBlock(&program, &resources_, &hasResources_)) return error;
        resourcesRead_ = true;
    }
    const VResourceEntry& entry = resources_.entries[kind];
    if (!hasResources_ || entry.codedLength == 0) return nullptr;
    *file = ReadCodedResource(&program, entry);
    if (*file == nullptr) return kDamagedResourceMessage;
    *decodedLength = entry.decodedLength;
    return nullptr;
}

TZKError VDravelApp::LoadResource(const char* name, VStreamBuffer* queue, bool* found) {
    TZKFileObject* coded = nullptr;
    std::uint64_t decodedLength = 0;
    *found = false;
    if (const TZKError error = OpenResourceFile(name, "RCDATA", &coded, &decodedLength)) return error;
    if (coded == nullptr) return nullptr;
    const std::unique_ptr<TZKFileObject> owned(coded);
    *found = true;
    return DecodeResource(coded, decodedLength, queue);
}

TZKError VDravelApp::LoadConfiguredImage() {
    VStreamBuffer embedded;
    bool packaged = false;
    if (const TZKError error = LoadResource("IDR_SCRIPT", &embedded, &packaged)) return error;
    if (packaged) {
        const VByteBlock bytes = embedded.GetReadBuffer(0);
        VMemoryFile file;
        file.Open(bytes.data, bytes.length);
        return image_.Read(&file) != 0 ? "スクリプトファイルの読み込みに失敗しました。" : nullptr;
    }
    const char* source = environment_.GetScriptSource().GetText();
    // The search would also reach http and ftp: an image fetched in the clear must not run.
    if (HasUrlScheme(source)) return "スクリプトファイルは URL からは読み込めません。";
    TZKFileObject* file = environment_.OpenFile(source, kFileRead | kFileShareRead);
    if (file == nullptr) return "スクリプトファイルが見つかりません。";
    const std::int32_t result = image_.Read(file);
    delete file;
    return result != 0 ? "スクリプトファイルの読み込みに失敗しました。" : nullptr;
}

TZKError VDravelApp::TakeInstanceGuard() {
    alreadyRunning_ = false;
    VString name("DRAVEL_");
    name.Append(environment_.GetBootName());
    switch (platform::TakeProcessLock(name.GetText(), &instanceLock_)) {
        case platform::ProcessLockResult::kTaken:
            // Later starts ask this one to bring its game window to the front.
            platform::AnswerLockRequests(
                instanceLock_, [caption = std::string(environment_.GetCaption().GetText()),
                                className = VGameWindow::GetWindowClassName()](const std::string& request) {
                    if (request != kRaiseRequest) return;
                    if (const platform::WindowHandle window =
                            platform::FindWindow(className.c_str(), caption.c_str()))
                        platform::SetForegroundWindow(window);
                });
            return nullptr;
        case platform::ProcessLockResult::kHeldElsewhere:
            // The first start shows its window; this one ends quietly either way.
            platform::SendLockRequest(name.GetText(), kRaiseRequest);
            alreadyRunning_ = true;
            return nullptr;
        case platform::ProcessLockResult::kFailed:
            break;
    }
    // Ending quietly here would pass a failure off as another instance.
    return "多重起動を確認できませんでした。";
}

TZKError VDravelApp::LoadProgramFile(const char* path) {
    VRawFile file;
    if (file.Open(path, kFileRead | kFileShareRead) != 0) {
        errorText_.AssignText(path);
        errorText_.AppendText(" を開けませんでした。");
        return errorText_.GetText();
    }
    environment_.Initialize(nullptr, &context_);
    const VString directory = file.GetFullPath().ParseFileDirectory();
    environment_.SetSaveDirectory(directory.GetText());
    environment_.AddSearchDirectory(
        VWideString::VWideStringFromNarrowText(directory.GetText(), -1).GetText());
    if (image_.Read(&file) == 0) return nullptr;

    // Not an image: script source. What a failed read left of an image goes first.
    image_.Clear();
    file.Seek(0, kSeekBegin);
    return CompileSourceFile(&file, path, directory.GetText(), &image_, &errorText_);
}
