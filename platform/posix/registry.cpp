// The key store: a key is a directory, its values one file "%values" in it. Directory names are
// the key names in UTF-8 with ASCII folded to lower case and "/", "%", control characters and the
// names "." and ".." escaped as %XX, so no name can leave the store or meet the value file.
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr const char* kValueFile = "%values";
constexpr const char* kValueFileTemporary = "%values.tmp";

// Held by each public function for its whole run. It guards openKeys and nextKey, and keeps the
// read, change and rewrite of a value file in one piece among this process's threads.
std::mutex storeLock;
std::unordered_map<RegistryKey, std::string> openKeys;  // handle -> directory
RegistryKey nextKey = 1;

// Settings that are unset or not absolute paths are passed over. With neither usable the result is
// empty, which KeyDirectory hands on and the public functions turn into false.
std::string StoreRoot() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/qurello/registry";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/qurello/registry";
    return {};
}

const char* RootName(RegistryKey key) {
    switch (key) {
        case kRegistryClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case kRegistryCurrentUser:
            return "HKEY_CURRENT_USER";
        case kRegistryLocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case kRegistryUsers:
            return "HKEY_USERS";
        case kRegistryCurrentConfig:
            return "HKEY_CURRENT_CONFIG";
        default:
            return nullptr;
    }
}

// The directory of an open key or root; empty when the key is not open. Called under the lock.
std::string KeyDirectory(RegistryKey key) {
    if (const char* root = RootName(key)) {
        const std::string store = StoreRoot();
        return store.empty() ? std::string() : store + "/" + root;
    }
    // An opened key keeps the path it was opened with, whereas a root's path is worked out from
    // the environment on each call.
    const auto found = openKeys.find(key);
    return found == openKeys.end() ? std::string() : found->second;
}

// Folds ASCII letters only, as EscapeComponent does for key names; other bytes must match exactly,
// so accented letters in different case count as different.
bool FoldedEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return false;
    }
    return true;
}

// Escaping "%" itself keeps the mapping unambiguous: "A/B" becomes "a%2Fb", while a name spelled
// "a%2Fb" becomes "a%252fb". Bytes of 0x80 and above pass through, so UTF-8 sequences stay whole.
std::string EscapeComponent(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + ('a' - 'A'));
        } else if (c < 0x20 || c == 0x7F || c == '/' || c == '%') {
            // Three characters and the terminating zero fit exactly.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    return out;
}

// The escaped components of a narrow key path; false for an empty component.
bool SplitKeyPath(const char* path, std::vector<std::string>* components) {
    components->clear();
    // The split comes after the conversion because in UTF-8 a backslash byte is never part of a
    // longer character.
    const std::string text = AnsiToUtf8(path ? path : "");
    if (text.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\\', start);
        const std::string name = text.substr(start, end == std::string::npos ? end : end - start);
        if (name.empty()) return false;
        components->push_back(EscapeComponent(name));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// lstat does not follow a link in the last component, so a symbolic link does not count as a key
// even if it leads to a directory.
bool IsDirectory(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Makes the directories of the store's root on the way to a key.
bool MakeDirectories(const std::string& path) {
    if (IsDirectory(path)) return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (!MakeDirectories(path.substr(0, slash))) return false;
    // When mkdir fails, the second look accepts a directory that another process made in the
    // meantime.
    return ::mkdir(path.c_str(), 0700) == 0 || IsDirectory(path);
}

struct StoredValue {
    std::string name;
    RegistryType type;
    std::string data;
};

// Hex keeps spaces, line breaks and zero bytes out of the value file, whose fields and lines are
// divided by them. "A1" becomes "4131", and empty bytes become "-" so that the field can still be
// seen.
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// Fails on an odd length or on a pair that strtol cannot read to its end; the output may then hold
// the bytes decoded so far.
bool FromHex(const std::string& text, std::string* bytes) {
    bytes->clear();
    if (text == "-") return true;
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end;
        const long value = std::strtol(pair, &end, 16);
        if (*end) return false;
        *bytes += static_cast<char>(value);
    }
    return true;
}

// The values of a key: one line a value, "type name data" with name and data in hex. Lines that do
// not read are passed over.
std::vector<StoredValue> ReadValues(const std::string& directory) {
    std::vector<StoredValue> values;
    const int file = ::open((directory + "/" + kValueFile).c_str(), O_RDONLY | O_CLOEXEC);
    // A key without a value file simply has no values, so this is not reported as an error.
    if (file < 0) return values;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Moved on before the checks below, so that each continue goes to the next line.
        start = end + 1;
        // If there is no first space, first + 1 wraps to 0 and the second search fails as well.
        const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        StoredValue value;
        char* typeEnd;
        value.type = static_cast<RegistryType>(std::strtoul(line.c_str(), &typeEnd, 10));
        // The number must end right at the first space: "1x 41 42" is passed over.
        if (typeEnd != line.c_str() + first) continue;
        if (!FromHex(line.substr(first + 1, second - first - 1), &value.name)) continue;
        if (!FromHex(line.substr(second + 1), &value.data)) continue;
        values.push_back(std::move(value));
    }
    return values;
}

// Replaces the whole value file. The text goes to a temporary file in the same directory, is
// flushed to disk and then renamed over the old file, so a reader finds either the old set or the
// new one. On failure the temporary file is removed and the old values stay.
bool WriteValues(const std::string& directory, const std::vector<StoredValue>& values) {
    std::string text;
    for (const StoredValue& value : values) {
        text += std::to_string(static_cast<std::uint32_t>(value.type)) + " " + ToHex(value.name) + " " +
                ToHex(value.data) + "\n";
    }
    const std::string temporary = directory + "/" + kValueFileTemporary;
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return false;
    std::size_t written = 0;
    // write may take only part of the text, so the loop goes on from where it stopped; an error or
    // a zero count leaves written short and the file incomplete.
    while (written < text.size()) {
        const ssize_t put = ::write(file, text.data() + written, text.size() - written);
        if (put <= 0) break;
        written += put;
    }
    const bool complete = written == text.size() && ::fsync(file) == 0;
    // close stands first in the condition so that it runs whatever came before, and the rename is
    // reached only when everything else succeeded.
    if (::close(file) != 0 || !complete ||
        ::rename(temporary.c_str(), (directory + "/" + kValueFile).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A null name means the value with the empty name. The result points into the vector and holds
// only until the vector changes.
StoredValue* FindValue(std::vector<StoredValue>& values, const char* name) {
    const std::string wanted = name ? name : "";
    for (StoredValue& value : values) {
        if (FoldedEqual(value.name, wanted)) return &value;
    }
    return nullptr;
}

}  // namespace

// With create set, missing directories are made and an existing key is opened just the same;
// without it the key must exist. Each call gives a new handle, even for a key that is already
// open, and *key is written only on success.
bool OpenRegistryKey(RegistryKey parent, const char* path, bool create, RegistryKey* key) {
    std::lock_guard<std::mutex> guard(storeLock);
    std::string directory = KeyDirectory(parent);
    std::vector<std::string> components;
    if (directory.empty() || !SplitKeyPath(path, &components)) return false;
    for (const std::string& component : components) directory += "/" + component;
    if (create ? !MakeDirectories(directory) : !IsDirectory(directory)) return false;
    const RegistryKey opened = nextKey++;
    openKeys.emplace(opened, directory);
    *key = opened;
    return true;
}

// A second close of the same handle returns false. The directory and its values stay.
bool CloseRegistryKey(RegistryKey key) {
    std::lock_guard<std::mutex> guard(storeLock);
    return openKeys.erase(key) == 1;
}

// Deletes only a key without subkeys. An empty path is refused, so neither a root nor the parent
// handle's own key can be removed this way. Handles open on the deleted key stay in openKeys until
// they are closed.
bool DeleteRegistryKey(RegistryKey parent, const char* path) {
    std::lock_guard<std::mutex> guard(storeLock);
    std::string directory = KeyDirectory(parent);
    std::vector<std::string> components;
    if (directory.empty() || !SplitKeyPath(path, &components) || components.empty()) return false;
    for (const std::string& component : components) directory += "/" + component;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return false;
    bool hasKeys = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // Anything besides the two value files counts as a subkey. The check comes before any
        // unlink, so a refused delete leaves the values in place.
        if (name != "." && name != ".." && name != kValueFile && name != kValueFileTemporary) hasKeys = true;
    }
    ::closedir(listing);
    if (hasKeys) return false;
    ::unlink((directory + "/" + kValueFile).c_str());
    ::unlink((directory + "/" + kValueFileTemporary).c_str());
    return ::rmdir(directory.c_str()) == 0;
}

bool SetRegistryValue(RegistryKey key, const char* name, RegistryType type, const void* data,
                      std::uint32_t length) {
    std::lock_guard<std::mutex> guard(storeLock);
    const std::string directory = KeyDirectory(key);
    // A root's directory is made on its first value; a deleted key's is not made again.
    if (directory.empty() || (RootName(key) ? !MakeDirectories(directory) : !IsDirectory(directory))) {
        return false;
    }
    std::vector<StoredValue> values = ReadValues(directory);
    // Null data stores an empty value, whatever the length says.
    const std::string bytes(static_cast<const char*>(data), data ? length : 0);
    // Replacing keeps the stored spelling of the name: setting "NAME" over "Name" changes type and
    // data, and the value is still called "Name".
    if (StoredValue* value = FindValue(values, name)) {
        value->type = type;
        value->data = bytes;
    } else {
        values.push_back({name ? name : "", type, bytes});
    }
    return WriteValues(directory, values);
}

// The type and data are written only when the value is found.
bool GetRegistryValue(RegistryKey key, const char* name, RegistryType* type, std::string* data) {
    std::lock_guard<std::mutex> guard(storeLock);
    const std::string directory = KeyDirectory(key);
    if (directory.empty()) return false;
    std::vector<StoredValue> values = ReadValues(directory);
    const StoredValue* value = FindValue(values, name);
    if (!value) return false;
    *type = value->type;
    *data = value->data;
    return true;
}

bool DeleteRegistryValue(RegistryKey key, const char* name) {
    std::lock_guard<std::mutex> guard(storeLock);
    const std::string directory = KeyDirectory(key);
    if (directory.empty()) return false;
    std::vector<StoredValue> values = ReadValues(directory);
    const StoredValue* value = FindValue(values, name);
    if (!value) return false;
    // The pointer's distance from the start of the vector is the value's index.
    values.erase(values.begin() + (value - values.data()));
    return WriteValues(directory, values);
}

// Measures the data in bytes as decoded, not the names or the hex text. A key without values gives
// 0 and true; only a key that is not open, or a root without a store, gives false.
bool GetRegistryLongestValue(RegistryKey key, std::uint32_t* length) {
    std::lock_guard<std::mutex> guard(storeLock);
    const std::string directory = KeyDirectory(key);
    if (directory.empty()) return false;
    std::uint32_t longest = 0;
    for (const StoredValue& value : ReadValues(directory)) {
        if (value.data.size() > longest) longest = static_cast<std::uint32_t>(value.data.size());
    }
    *length = longest;
    return true;
}

}  // namespace platform
