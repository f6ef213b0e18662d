/*
 * Gets a save file name without a dialog: an installed chooser answers, or else an environment
 * variable named by the request.
 */
#include "platform/save_file_dialog.h"

#include <cstdlib>
#include <mutex>

#include "platform/codepage.h"

namespace platform {

namespace {
std::mutex g_chooserLock;
SaveFileChooser g_chooser = nullptr;
void* g_chooserUser = nullptr;
}  // namespace

std::string PresetSaveFileName(const char* variable) {
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    return value != nullptr && *value != '\0' ? Utf8ToAnsi(value) : std::string();
}

std::string ChooseSaveFileName(const SaveFileRequest& request) {
    {
        std::lock_guard<std::mutex> lock(g_chooserLock);
        // Runs under the lock, so the chooser must not call back into these functions; once
        // SetSaveFileChooser returns, the previous chooser is no longer running.
        if (g_chooser != nullptr) return g_chooser(request, g_chooserUser);
    }
    return PresetSaveFileName(request.presetVariable);
}

void SetSaveFileChooser(SaveFileChooser chooser, void* user) {
    std::lock_guard<std::mutex> lock(g_chooserLock);
    g_chooser = chooser;
    g_chooserUser = user;
}

}  // namespace platform
