#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/codepage.h"
#include "platform/window/window_backend.h"

namespace platform {

namespace {
std::mutex g_responderLock;
MessageBoxResponder g_responder = nullptr;
void* g_responderUser = nullptr;
}  // namespace

int ShowMessageBoxOnStandardError(const char* caption, const char* text, int buttons) {
    const std::string c = AnsiToUtf8(caption != nullptr ? caption : "");
    const std::string t = AnsiToUtf8(text != nullptr ? text : "");
    std::fprintf(stderr, "%s\n%s\n", c.c_str(), t.c_str());
    std::fflush(stderr);
    switch (buttons) {
        case kMessageBoxYesNo:
            return kIdNo;
        case kMessageBoxOkCancel:
        case kMessageBoxYesNoCancel:
            return kIdCancel;
        default:
            return kIdOk;
    }
}

// A box goes to the window backend, started for it when no window was made yet (a start-up
// error), so that a game started from the desktop shows it in a window; without a display the
// headless backend puts it on standard error.
int ShowMessageBox(const char* caption, const char* text, int buttons) {
    {
        std::lock_guard<std::mutex> lock(g_responderLock);
        if (g_responder != nullptr) return g_responder(caption, text, buttons, g_responderUser);
    }
    return ActiveWindowBackend()->ShowMessageBox(caption, text, buttons);
}

void SetMessageBoxResponder(MessageBoxResponder responder, void* user) {
    std::lock_guard<std::mutex> lock(g_responderLock);
    g_responder = responder;
    g_responderUser = user;
}

}  // namespace platform
