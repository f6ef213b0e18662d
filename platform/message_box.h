// Message boxes. Without a display the caption and text go to standard error and the box gives
// its negative answer (No, Cancel, or OK for a box that has only OK).
#pragma once

namespace platform {

enum MessageBoxButtons {
    kMessageBoxOk = 0,
    kMessageBoxOkCancel = 1,
    kMessageBoxYesNoCancel = 3,
    kMessageBoxYesNo = 4
};
enum MessageBoxResult { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Caption and text are narrow (Shift-JIS).
int ShowMessageBox(const char* caption, const char* text, int buttons);

// Tests answer boxes themselves: while a responder is set it gives the result.
using MessageBoxResponder = int (*)(const char* caption, const char* text, int buttons, void* user);
void SetMessageBoxResponder(MessageBoxResponder responder, void* user);

}  // namespace platform
