// A store of keys with typed values, kept as files under $XDG_CONFIG_HOME/qurello/registry (else
// ~/.config/qurello/registry). Keys hang below five fixed roots and are named by paths of narrow
// (Shift-JIS) components separated by "\"; names of keys and values are matched without regard to
// ASCII case. Every change of a key's values rewrites its value file whole through a temporary file
// and a rename, so a failure never leaves half a file. There are no access rights.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// An open key; 0 is none. The roots are always open and never closed.
using RegistryKey = std::uintptr_t;
constexpr RegistryKey kRegistryClassesRoot = 0x80000000;
constexpr RegistryKey kRegistryCurrentUser = 0x80000001;
constexpr RegistryKey kRegistryLocalMachine = 0x80000002;
constexpr RegistryKey kRegistryUsers = 0x80000003;
constexpr RegistryKey kRegistryCurrentConfig = 0x80000005;

// The type codes that values carry.
enum class RegistryType : std::uint32_t {
    kNone = 0,
    kString = 1,
    kExpandString = 2,
    kBinary = 3,
    kInteger32 = 4,
    kMultiString = 7,
    kInteger64 = 11,
};

// Opens the key at the path below the parent (an empty path opens the parent again); with create,
// missing keys on the way are made. False when the key is missing (without create), the parent is
// not open, or a component is empty.
bool OpenRegistryKey(RegistryKey parent, const char* path, bool create, RegistryKey* key);
// Closes a key opened above; false for a key that is not open.
bool CloseRegistryKey(RegistryKey key);
// Deletes the key at the path, which must exist and have no keys below it.
bool DeleteRegistryKey(RegistryKey parent, const char* path);

// Writes a value, replacing one of the same name. A null or empty name is the key's default value.
bool SetRegistryValue(RegistryKey key, const char* name, RegistryType type, const void* data,
                      std::uint32_t length);
// Reads a value's type and bytes; false when it is missing.
bool GetRegistryValue(RegistryKey key, const char* name, RegistryType* type, std::string* data);
bool DeleteRegistryValue(RegistryKey key, const char* name);
// The length in bytes of the key's longest value (0 without values).
bool GetRegistryLongestValue(RegistryKey key, std::uint32_t* length);

}  // namespace platform
