// Running the script, the dump file and the crash-log hook.
#include <cstdio>
#include <string>

#include "app/dravel_app.h"
#include "app/main_function.h"
#include "foundation/system/crash_handler.h"
#include "foundation/file/raw_file.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/save_file_dialog.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/vm/context_dump_writer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

namespace {

constexpr const char* kDumpFileVariable = "QURELLO_DUMP_FILE";
constexpr std::uint32_t kCrashLockTimeoutMs = 1000;
// Enough releases to let go of every hold that the main thread may still have on the tree.
constexpr std::int32_t kMaxScreenUnlocks = 100;

// The script's "screen" window, when it is one, closes with the run: its tree is emptied under
// the lock (which waits for the window thread and other script threads to leave it), every hold
// this thread still has is let go, and the display closes.
void CloseScreenWindow(VQSExecutionImage* image) {
    VQSWindow* screen = VQSWindowCast(VQSObject::GetRealObject(image->FindVariable(u"screen")));
    if (screen == nullptr) return;
    screen->LockSpriteTree(-1);
    if (VWindowSpriteInterface* tree = screen->GetWindowInterface()) tree->DetachAllSprites();
    for (std::int32_t i = 0; i < kMaxScreenUnlocks && screen->UnlockSpriteTree() == 0; ++i) {
    }
    screen->CloseDisplayWindow();
}

}  // namespace

TZKError VDravelApp::Run() {
    if (alreadyRunning_) return nullptr;
    errorText_.FreeBuffer();
    hasResultText_ = false;
    context_.SetEnvironment(&environment_);
    VQurelloScript::SetMainContext(&context_);
    SetExceptionLogHook(&AppendCrashLog);

    TZKError error = context_.AttachImage(&image_, true);
    if (error == nullptr) {
        VQSObject* result = nullptr;
        error = CallMainFunction(&context_, &image_, &arguments_, &result);
        if (const VQSString* text = VQSStringCast(VQSObject::GetRealObject(result))) {
            hasResultText_ = resultText_.Assign(text->GetText());
        }
        delete result;
    }
    // A failure keeps its message, whose text may lie in the context.
    if (error != nullptr) errorText_.AssignText(GetErrorMessage(error));
    CloseScreenWindow(&image_);

    SetExceptionLogHook(nullptr);
    VQurelloScript::SetMainContext(nullptr);
    // Even a failure with an empty message is a failure.
    return error != nullptr ? errorText_.GetText() : nullptr;
}

TZKError VDravelApp::SaveDumpFile(const char* path) {
    std::string chosen;
    if (path != nullptr) {
        chosen = path;
    } else {
        const platform::SaveFileRequest request{"ダンプファイル (*.txt)", "*.txt", "ダンプファイル保存",
                                                "txt", kDumpFileVariable};
        chosen = platform::ChooseSaveFileName(request);
        if (chosen.empty()) return nullptr;
    }
    const bool created = platform::GetPathKind(chosen.c_str()) == platform::PathKind::kMissing;
    VRawFile file;
    if (file.Open(chosen.c_str(), kFileCreate | kFileWrite) != 0) return "ファイルを開けませんでした。";
    const std::int32_t result = WriteContextDump(&context_, &file);
    file.Close();
    if (result != 0) {
        // No half-written dump is left behind; what was there before is not ours to remove.
        if (created) platform::DeleteFile(chosen.c_str());
        return MakeErrorCode(result);
    }
    if (path == nullptr) {
        // Nobody saw a dialog: the path tells where the dump went.
        const std::string text = platform::AnsiToUtf8("ダンプファイルを保存しました: " + chosen);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    return nullptr;
}

void VDravelApp::AppendCrashLog(TZKFileObject* file) {
    VQSContext* context = VQurelloScript::GetMainContext();
    if (context == nullptr) return;
    // A thread that runs a script pauses the main context first; if that fails it dumps anyway.
    const bool locked =
        VQurelloScript::GetCurrentContext() != nullptr && context->Lock(kCrashLockTimeoutMs) == 0;
    WriteContextDump(context, file);
    if (locked) context->Unlock();
}
