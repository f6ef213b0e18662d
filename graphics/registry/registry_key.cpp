/*
 * Holds at most one open registry key and turns the platform's success flags into 0 or 1 for
 * callers. Both ways of opening go through one routine that first closes the key held before, and
 * instance reads and writes fail or give their default while no key is open. Numbers are stored as
 * little-endian bytes, and the typed reads fetch raw bytes through one shared helper. Those reads
 * ignore the stored type and go by length alone, so a getter may decode a value that another
 * setter wrote.
 */
#include "graphics/registry/registry_key.h"

#include <cstring>
#include <string>

#include "foundation/core/little_endian.h"

// A key never opened or already closed needs no check here, since CloseKey returns at once for it.
VRegistryKey::~VRegistryKey() {
    CloseKey();
}

int VRegistryKey::Open(HKEY parent, const char* subKey, bool create) {
    // There is room for one handle only, so the old key goes first. If that close fails, the old
    // key stays in use; if the later open fails, the object is left closed.
    if (CloseKey() != 0) return 1;
    // A local handle keeps m_key and m_open unchanged until the platform reports success.
    HKEY key = 0;
    if (!platform::OpenRegistryKey(parent, subKey, create, &key)) return 1;
    m_key = key;
    m_open = true;
    return 0;
}

int VRegistryKey::OpenKey(HKEY parent, const char* subKey, std::uint32_t) {
    return Open(parent, subKey, false);
}

int VRegistryKey::CreateKey(HKEY parent, const char* subKey, std::uint32_t) {
    return Open(parent, subKey, true);
}

int VRegistryKey::CloseKey() {
    if (!m_open) return 0;
    if (!platform::CloseRegistryKey(m_key)) return 1;
    m_open = false;
    m_key = 0;
    return 0;
}

int VRegistryKey::DeleteKey(HKEY parent, const char* subKey) {
    return platform::DeleteRegistryKey(parent, subKey) ? 0 : 1;
}

int VRegistryKey::DeleteValue(const char* name) {
    return m_open && platform::DeleteRegistryValue(m_key, name) ? 0 : 1;
}

int VRegistryKey::SetBinary(const char* name, const void* bytes, std::uint32_t length) {
    // A null pointer is accepted only with length 0, which asks for an empty value.
    if (!m_open || (!bytes && length)) return 1;
    return platform::SetRegistryValue(m_key, name, platform::RegistryType::kBinary, bytes, length) ? 0 : 1;
}

int VRegistryKey::SetInteger32(const char* name, std::int32_t value) {
    std::uint8_t bytes[4];
    // The cast keeps the two's complement bits: -2 is stored as FE FF FF FF.
    WriteLittleEndian32(bytes, static_cast<std::uint32_t>(value));
    return m_open && platform::SetRegistryValue(m_key, name, platform::RegistryType::kInteger32, bytes, 4)
               ? 0
               : 1;
}

int VRegistryKey::SetInteger64(const char* name, std::int64_t value) {
    std::uint8_t bytes[8];
    WriteLittleEndian64(bytes, static_cast<std::uint64_t>(value));
    return m_open && platform::SetRegistryValue(m_key, name, platform::RegistryType::kInteger64, bytes, 8)
               ? 0
               : 1;
}

int VRegistryKey::SetString(const char* name, const char* text) {
    if (!m_open || !text) return 1;
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    return platform::SetRegistryValue(m_key, name, platform::RegistryType::kString, text, length) ? 0 : 1;
}

int VRegistryKey::SetReal(const char* name, double value) {
    std::uint64_t bits;
    // The double's bit pattern is copied, not converted: 1.0 becomes six zero bytes, then F0 3F.
    // GetReal reverses these steps.
    std::memcpy(&bits, &value, 8);
    std::uint8_t bytes[8];
    WriteLittleEndian64(bytes, bits);
    return m_open && platform::SetRegistryValue(m_key, name, platform::RegistryType::kBinary, bytes, 8) ? 0
                                                                                                        : 1;
}

bool VRegistryKey::ReadValue(const char* name, std::string* bytes) const {
    platform::RegistryType type;
    // The type is fetched because the call returns it, then dropped.
    return m_open && platform::GetRegistryValue(m_key, name, &type, bytes);
}

std::uint32_t VRegistryKey::GetBinary(const char* name, void* buffer, std::uint32_t length) {
    std::string bytes;
    // A value larger than the buffer is not read, as a short buffer fails the system's read.
    if (!buffer || !ReadValue(name, &bytes) || bytes.size() > length) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<std::uint32_t>(bytes.size());
}

bool VRegistryKey::ReadInteger(const char* name, std::uint32_t size, std::uint64_t* value) const {
    std::string bytes;
    // The size must not exceed 8, the room in the padded array; the callers pass 4 and 8.
    if (!ReadValue(name, &bytes) || bytes.size() > size) return false;
    std::uint8_t padded[8] = {};
    // Bytes 34 12 give 0x1234. There is no sign extension, so a single FF reads as 255, and an
    // empty value reads as 0, not as the default.
    std::memcpy(padded, bytes.data(), bytes.size());
    *value = ReadLittleEndian64(padded);
    return true;
}

std::int32_t VRegistryKey::GetInteger32(const char* name, std::int32_t defaultValue) {
    std::uint64_t value;
    // With at most 4 bytes read, the upper half is zero and the narrowing loses nothing; FF FF FF
    // FF comes back as -1.
    return ReadInteger(name, 4, &value) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value))
                                        : defaultValue;
}

std::int64_t VRegistryKey::GetInteger64(const char* name, std::int64_t defaultValue) {
    std::uint64_t value;
    return ReadInteger(name, 8, &value) ? static_cast<std::int64_t>(value) : defaultValue;
}

double VRegistryKey::GetReal(const char* name, double defaultValue) {
    std::string bytes;
    if (!ReadValue(name, &bytes) || bytes.size() != 8) return defaultValue;
    const std::uint64_t bits = ReadLittleEndian64(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

std::unique_ptr<VString> VRegistryKey::GetString(const char* name, const char* defaultText) {
    std::uint32_t longest = 0;
    std::string bytes;
    if (!m_open || !platform::GetRegistryLongestValue(m_key, &longest) || !ReadValue(name, &bytes)) {
        // A null default becomes an empty text.
        return std::unique_ptr<VString>(new VString(defaultText ? defaultText : ""));
    }
    // The text ends at its first NUL; a value without one ends with its bytes.
    const std::size_t end = bytes.find('\0');
    return std::unique_ptr<VString>(new VString(VString::VStringFromText(
        bytes.data(), static_cast<std::int32_t>(end == std::string::npos ? bytes.size() : end))));
}
