// The folders that stand for the system's own ones: the system directory, the system drive and the
// user's application-data folder. Narrow paths with "/" separators and no trailing separator
// (except the root itself).
#pragma once
#include <string>

namespace platform {

// The directory of the system's shared libraries.
std::string GetSystemDirectory();
// The root that the system directory lies on.
std::string GetSystemDrive();
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share; empty when neither can be told.
std::string GetUserDataDirectory();

}  // namespace platform
