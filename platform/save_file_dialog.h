// The save-file dialog. Without a display there is nobody to ask: a file named beforehand in the
// request's environment variable is taken, and without one the dialog counts as cancelled.
#pragma once
#include <string>

namespace platform {

struct SaveFileRequest {
    const char* filterName;        // narrow, e.g. "error log file (*.log)"
    const char* pattern;           // "*.log"
    const char* title;             // narrow
    const char* defaultExtension;  // "log"
    const char* presetVariable;    // the environment variable that may name the file
};

// The narrow path named by the environment variable, or empty.
std::string PresetSaveFileName(const char* variable);
// The narrow path chosen, or empty when cancelled.
std::string ChooseSaveFileName(const SaveFileRequest& request);

// Tests answer the dialog themselves: while a chooser is set it gives the path.
using SaveFileChooser = std::string (*)(const SaveFileRequest& request, void* user);
void SetSaveFileChooser(SaveFileChooser chooser, void* user);

}  // namespace platform
