// One open key of the registry with typed reads (with defaults) and writes. Results are 0 for
// success and 1 for failure unless said otherwise; nothing is reported as text. Texts are narrow.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/object/object.h"
#include "foundation/text/narrow_string.h"
#include "platform/registry.h"

// A parent key: one of the store's roots (platform::kRegistryCurrentUser …) or an open key.
using HKEY = platform::RegistryKey;

class VRegistryKey : public TZKObject {
    TZK_DECLARE_CLASS(VRegistryKey, TZKObject)
public:
    VRegistryKey() = default;
    ~VRegistryKey() override;
    VRegistryKey(const VRegistryKey&) = delete;
    VRegistryKey& operator=(const VRegistryKey&) = delete;

    // The access rights are taken for the callers that pass them: the store has none.
    int OpenKey(HKEY parent, const char* subKey, std::uint32_t access);
    // Opens the key, making it first when it is missing.
    int CreateKey(HKEY parent, const char* subKey, std::uint32_t access);
    // 0, or 1 when the close fails (the key then stays open and is closed again later).
    int CloseKey();
    // Only a key without keys below it is deleted.
    static int DeleteKey(HKEY parent, const char* subKey);
    int DeleteValue(const char* name);

    int SetBinary(const char* name, const void* bytes, std::uint32_t length);
    int SetInteger32(const char* name, std::int32_t value);
    int SetInteger64(const char* name, std::int64_t value);
    // Stored with the text's length in bytes, without the terminating NUL.
    int SetString(const char* name, const char* text);
    int SetReal(const char* name, double value);

    // The number of bytes read into the buffer, 0 on failure.
    std::uint32_t GetBinary(const char* name, void* buffer, std::uint32_t length);
    // A value of any type of at most 4 (8) bytes is read as a little-endian integer, its missing
    // high bytes zero; a missing or longer value gives the default.
    std::int32_t GetInteger32(const char* name, std::int32_t defaultValue);
    std::int64_t GetInteger64(const char* name, std::int64_t defaultValue);
    // Only a value of exactly 8 bytes is a real; anything else gives the default.
    double GetReal(const char* name, double defaultValue);
    // The text up to its first NUL, or a copy of the default when the value cannot be read; null
    // only when memory runs out.
    std::unique_ptr<VString> GetString(const char* name, const char* defaultText);

    bool IsOpen() const { return m_open; }

private:
    int Open(HKEY parent, const char* subKey, bool create);
    // The value's bytes, when the key is open and the value exists.
    bool ReadValue(const char* name, std::string* bytes) const;
    // Reads a value of at most size bytes as a little-endian integer.
    bool ReadInteger(const char* name, std::uint32_t size, std::uint64_t* value) const;

    HKEY m_key = 0;
    bool m_open = false;
};
