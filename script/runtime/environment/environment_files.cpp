// The file search list (directories and archives), downloads by URL, and the save directory.
#include <cstring>
#include <string>

#include "foundation/file/file_path.h"
#include "foundation/file/raw_file.h"
#include "foundation/core/text_compare.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "script/runtime/environment/environment.h"

namespace {

constexpr std::uint32_t kArchiveOpenFlags = kFileRead | kFileShareRead;
constexpr std::uint32_t kInternetCacheLimit = 0x100000;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Index past the character at i: a double-byte character is stepped over whole, so that a trail
// byte equal to "\" is never taken for a separator.
std::size_t NextChar(const std::string& text, std::size_t i) {
    return platform::IsAnsiLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? i + 2
                                                                                                : i + 1;
}

// A name that leads out of the directory it is opened in: absolute, on a drive, or with a ".."
// component.
bool LeavesDirectory(const std::string& name) {
    if (platform::IsAbsolutePath(name.c_str())) return true;
    std::size_t start = 0;
    std::size_t i = 0;
    for (;;) {
        const bool end = i >= name.size();
        if (!end && !platform::IsPathSeparator(name[i])) {
            i = NextChar(name, i);
            continue;
        }
        if (i - start == 2 && name.compare(start, 2, "..") == 0) return true;
        if (end) return false;
        start = ++i;
    }
}

// The part after the last separator.
std::string FileNamePart(const std::string& name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); i = NextChar(name, i)) {
        if (platform::IsPathSeparator(name[i])) start = i + 1;
    }
    return name.substr(start);
}

// Archive members are named with "\" separators.
std::string ArchiveMemberPath(const char* name) {
    std::string path = name;
    for (std::size_t i = 0; i < path.size(); i = NextChar(path, i)) {
        if (path[i] == '/') path[i] = '\\';
    }
    return path;
}

// The path narrow, without one trailing separator.
VString NarrowDirectory(const VWideString& path) {
    const VString narrow = VString::VStringFromWideText(path.GetText(), -1);
    return VString(platform::WithoutTrailingSeparator(narrow.GetText()).c_str());
}

TZKFileObject* OpenRawFile(const char* path, std::uint32_t flags) {
    auto* file = new VRawFile;
    if (file == nullptr) return nullptr;
    if (file->Open(path, flags) != 0) {
        delete file;
        return nullptr;
    }
    return file;
}

}  // namespace

VQSEnvironment::VSearchEntry::VSearchEntry(bool isArchive, const VString& path, const char* key)
    : path_(path), key_(key != nullptr ? key : ""), isArchive_(isArchive) {}

VQSEnvironment::VSearchEntry::~VSearchEntry() {
    CloseArchive();
    delete archive_;
}

void VQSEnvironment::VSearchEntry::CloseArchive() {
    if (!IsOpen()) return;
    if (archive_ != nullptr) archive_->Close();
    rawFile_.Close();
}

std::int32_t VQSEnvironment::VSearchEntry::OpenArchive() {
    if (rawFile_.Open(path_.GetText(), kArchiveOpenFlags) != 0) return 1;
    // Without a registered archive reader no archive opens.
    if (archive_ == nullptr && GetServices().createArchive != nullptr)
        archive_ = GetServices().createArchive();
    if (archive_ == nullptr || archive_->Open(&rawFile_) != 0) {
        CloseArchive();
        return 1;
    }
    return 0;
}

TZKFileObject* VQSEnvironment::VSearchEntry::OpenMember(const char* name) {
    if (archive_ == nullptr || !IsOpen()) return nullptr;
    const std::string path = ArchiveMemberPath(name);
    if (archive_->DescendFileByPath(path.c_str(), key_.GetText()) != 0) return nullptr;
    TZKFileObject* member = archive_->Duplicate();
    archive_->AscendFile();  // a checksum mismatch does not keep the member from being read
    if (member != nullptr) member->SetUnderlyingFile(archive_);
    return member;
}

std::int32_t VQSEnvironment::AddSearchDirectory(const char16_t* path) {
    auto* entry = new VSearchEntry(false, NarrowDirectory(ExpandPath(path)), nullptr);
    if (entry != nullptr && searchList_.Add(entry) < 0) delete entry;
    return 0;
}

std::int32_t VQSEnvironment::AddArchive(const char16_t* path, const char* key) {
    const VString narrow = VString::VStringFromWideText(ExpandPath(path).GetText(), -1);
    for (std::int32_t i = 0; i < searchList_.GetCount(); ++i) {
        const VSearchEntry* listed = searchList_.GetAt(i);
        if (listed->IsArchive() && listed->GetPath().CompareNoCase(narrow.GetText()) == 0) return 0;
    }
    auto* entry = new VSearchEntry(true, narrow, key);
    if (entry == nullptr) return 1;
    if (searchList_.Add(entry) < 0) {
        delete entry;
        return 1;
    }
    return entry->OpenArchive();
}

TZKFileObject* VQSEnvironment::OpenFile(const char* name, std::uint32_t flags) {
    if (name == nullptr) return nullptr;
    if ((flags & kFileWrite) == 0) {
        bool isUrl = false;
        TZKFileObject* download = OpenDownload(name, &isUrl);
        if (isUrl) return download;
        if (TZKFileObject* file = OpenInSearchList(name, flags)) return file;
    }
    return OpenInSaveDirectory(name, flags);
}

TZKFileObject* VQSEnvironment::OpenDownload(const char* name, bool* isUrl) {
    const VQSEnvironmentServices& services = GetServices();
    *isUrl = true;
    if (StartsWith(name, "http://")) {
        return services.openHttpFile != nullptr ? services.openHttpFile(name) : nullptr;
    }
    if (StartsWith(name, "https://")) {
        if (services.openInternetFile == nullptr || services.createInternetSession == nullptr) return nullptr;
        if (internetSession_ == nullptr) {
            const VString cache = MakePathFromBase(saveDirectory_.GetText(), "temp");
            CreatePathDirectories(cache.GetText());
            internetSession_ = services.createInternetSession(cache.GetText(), kInternetCacheLimit);
            if (internetSession_ == nullptr) return nullptr;
        }
        return services.openInternetFile(internetSession_, name);
    }
    if (StartsWith(name, "ftp://")) {
        return services.openFtpFile != nullptr ? services.openFtpFile(name) : nullptr;
    }
    *isUrl = false;
    return nullptr;
}

TZKFileObject* VQSEnvironment::OpenInSearchList(const char* name, std::uint32_t flags) {
    const bool absolute = platform::IsAbsolutePath(name);
    for (std::int32_t i = 0; i < searchList_.GetCount(); ++i) {
        VSearchEntry* entry = searchList_.GetAt(i);
        if (entry->IsArchive()) {
            // An archive that could not be opened is tried again each time the search reaches it.
            if (!entry->IsOpen() && entry->OpenArchive() != 0) continue;
            if (TZKFileObject* member = entry->OpenMember(name)) return member;
            continue;
        }
        VString path(absolute ? name : entry->GetPath().GetText());
        if (!absolute) {
            path.AppendChar('\\');
            path.AppendText(name);
        }
        if (TZKFileObject* file = OpenRawFile(path.GetText(), flags)) return file;
    }
    return nullptr;
}

TZKFileObject* VQSEnvironment::OpenInSaveDirectory(const char* name, std::uint32_t flags) {
    std::string kept = name;
    // Unless other directories are accepted, what is opened here stays inside the save directory:
    // a name that would lead out of it keeps only its file name.
    if (!acceptOtherDirectory_ && LeavesDirectory(kept)) {
        kept = FileNamePart(kept);
        if (kept.empty() || kept == "." || kept == "..") return nullptr;
    }
    const VString path = MakePathFromBase(saveDirectory_.GetText(), kept.c_str());
    if ((flags & kFileCreate) != 0) CreatePathDirectories(path.GetText());
    return OpenRawFile(path.GetText(), flags);
}
