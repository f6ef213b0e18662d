// What the environment asks of the subsystems above the script run time: archive readers (image and
// archive codecs), downloads (network access), registry values, icons and cursors (display and
// windows). Each subsystem fills its entries at start-up, before scripts run; an entry left empty
// is a service that is not there: archives then do not open, downloads give no file, registry keys
// do not open and no icon or cursor is loaded.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "platform/module.h"

class VString;

// An archive of the file search list. It reads like the archive's own file object: after
// DescendFileByPath, Duplicate gives a file that reads the open member on its own.
class VQSArchiveFile : public TZKFileObject {
    TZK_DECLARE_CLASS(VQSArchiveFile, TZKFileObject)
public:
    // Reads the container header and the root directory of a file open for reading (which stays
    // the caller's and must outlive the archive's use). 0, or non-zero when it is no archive.
    virtual std::int32_t Open(TZKFileObject* file) = 0;
    // Closes an open member and every directory level; safe on a closed archive.
    virtual void Close() = 0;
    // Opens the member by its path ("\" separators, narrow); the key deciphers ciphered members.
    // 0 when the member is open, non-zero when it is not there.
    virtual std::int32_t DescendFileByPath(const char* path, const char* key) = 0;
    // Closes the open member: 0, or 1 when its checksum did not match.
    virtual std::int32_t AscendFile() = 0;
};

// Kinds of the images the program shows for the pointer and the window.
enum class VQSImageKind : std::int32_t { kIcon, kCursor };

// Roots of the registry, in the order of their names (HKEY_CLASSES_ROOT ... HKEY_DYN_DATA).
constexpr std::int32_t kRegistryRootCount = 7;

struct VQSEnvironmentServices {
    // A new, closed archive reader, owned by the caller.
    VQSArchiveFile* (*createArchive)() = nullptr;

    // A download that reads like a file (GET with a 10 s time-out, agent "QurelloScript"), or null.
    TZKFileObject* (*openHttpFile)(const char* url) = nullptr;
    // An FTP download without user name and password (10 s time-out), or null.
    TZKFileObject* (*openFtpFile)(const char* url) = nullptr;
    // A session for "https://" names with the platform's proxy settings whose downloads are cached
    // in the directory; kept by the environment even when it could not be opened. Null only when
    // no session object can be made.
    TZKObject* (*createInternetSession)(const char* cacheDirectory, std::uint32_t cacheLimit) = nullptr;
    // A download through the session that reads like a file (reads wait for the data), or null.
    TZKFileObject* (*openInternetFile)(TZKObject* session, const char* url) = nullptr;

    // Opens the key below the root (0 .. kRegistryRootCount - 1) and reads the string value of the
    // name (null: the key's default value) into out, or the default text when the value is
    // missing. False, out untouched, when the key does not open.
    bool (*readRegistryString)(std::int32_t root, const char* subKey, const char* valueName,
                               const char* defaultText, VString* out) = nullptr;

    // An icon or cursor from the resources of the module, by name; null when there is none. The
    // loader keeps the handles it gives.
    void* (*loadResourceImage)(VQSImageKind kind, platform::ModuleHandle module, const char* name) = nullptr;
    // The same from a file.
    void* (*loadFileImage)(VQSImageKind kind, const char* file) = nullptr;
};
