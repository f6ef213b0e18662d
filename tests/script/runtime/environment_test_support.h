// Fixtures of the environment tests: configurations loaded from text, the services of later
// subsystems played by fakes (an archive reader over a small text format of its own, downloads,
// registry values, icons and cursors), and readers for what a file object holds.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/text/narrow_string.h"
#include "foundation/core/text_compare.h"
#include "script/runtime/environment/environment.h"

namespace environment_test {

// A memory file holding a copy of the bytes, positioned at its start.
inline std::unique_ptr<VMemoryFile> MemoryFile(const std::string& bytes) {
    std::unique_ptr<VMemoryFile> file(new VMemoryFile);
    file->Create(static_cast<std::uint32_t>(bytes.size()));
    file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file->Seek(0, kSeekBegin);
    return file;
}

inline std::int32_t LoadText(VQSEnvironment& environment, const std::string& xml) {
    return environment.Load(MemoryFile(xml).get(), platform::GetProgramModule());
}

// Everything a file object holds from its position on; "<null>" for no file.
inline std::string ReadAll(TZKFileObject* file) {
    if (file == nullptr) return "<null>";
    std::string bytes;
    char buffer[256];
    while (std::uint32_t n = file->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
}

// Opens through the environment and reads the whole file.
inline std::string OpenAndRead(VQSEnvironment& environment, const char* name, std::uint32_t flags = 0x12) {
    std::unique_ptr<TZKFileObject> file(environment.OpenFile(name, flags));
    return ReadAll(file.get());
}

inline std::string Text(const VString& text) {
    return text.GetText();
}

inline std::u16string Wide(const VWideString& text) {
    return text.GetText();
}

// The Shift-JIS bytes of UTF-16 text.
inline std::string NarrowOf(const char16_t* text) {
    return VString::VStringFromWideText(text, -1).GetText();
}

// The bytes of a fake archive: "ARCHIVE\n", then one line per member, "path=contents" or, for a
// ciphered member, "path:key=contents" (paths with "\" separators).
inline std::string ArchiveBytes(const std::vector<std::string>& lines) {
    std::string bytes = "ARCHIVE\n";
    for (const std::string& line : lines) bytes += line + "\n";
    return bytes;
}

// An archive reader over the fake format; member paths compare without regard to ASCII case.
class FakeArchive : public VQSArchiveFile {
public:
    static inline int opened = 0;  // successful Opens since the counter was last cleared

    std::int32_t Open(TZKFileObject* file) override {
        const std::string bytes = ReadAll(file);
        if (bytes.rfind("ARCHIVE\n", 0) != 0) return 1;
        std::size_t start = 8;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            const std::string line = bytes.substr(start, end - start);
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                std::string path = line.substr(0, equals);
                std::string key;
                if (const std::size_t colon = path.find(':'); colon != std::string::npos) {
                    key = path.substr(colon + 1);
                    path.resize(colon);
                }
                members_.push_back({path, key, line.substr(equals + 1)});
            }
            start = end + 1;
        }
        ++opened;
        return 0;
    }
    void Close() override {
        members_.clear();
        open_ = nullptr;
    }
    std::int32_t DescendFileByPath(const char* path, const char* key) override {
        for (const Member& member : members_) {
            if (CompareTextNoCase(member.path.c_str(), path) == 0 && member.key == key) {
                open_ = &member;
                return 0;
            }
        }
        return 1;
    }
    std::int32_t AscendFile() override {
        open_ = nullptr;
        return 0;
    }
    TZKFileObject* Duplicate() override {
        return open_ != nullptr ? MemoryFile(open_->contents).release() : nullptr;
    }
    std::uint32_t Read(void*, std::uint32_t) override { return 0; }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::uint32_t GetLength() override { return 0; }
    std::uint32_t Seek(std::int32_t, int) override { return 0; }
    std::uint32_t GetPosition() override { return 0; }

private:
    struct Member {
        std::string path;
        std::string key;
        std::string contents;
    };
    std::vector<Member> members_;
    const Member* open_ = nullptr;
};

// Downloads answer with their URL as contents; sessions count themselves.
class FakeSession : public TZKObject {
public:
    static inline int made = 0;
    static inline int deleted = 0;
    static inline std::string cacheDirectory;
    ~FakeSession() override { ++deleted; }
};

struct FakeRegistryValue {
    std::int32_t root;
    std::string subKey;
    std::string name;  // empty: the key's default value
    std::string value;
};

// The fakes of one test, installed while the object lives; the services before it come back
// afterwards.
class FakeServices {
public:
    static inline std::vector<FakeRegistryValue> registry;
    // Keys that open; a value is read only from a key listed here.
    static inline std::vector<std::pair<std::int32_t, std::string>> registryKeys;
    static inline std::map<std::string, void*> resourceImages;  // by name, for icons and cursors alike
    static inline std::map<std::string, void*> fileImages;

    explicit FakeServices(bool installAll = true) : saved_(VQSEnvironment::GetServices()) {
        FakeArchive::opened = 0;
        FakeSession::made = FakeSession::deleted = 0;
        FakeSession::cacheDirectory.clear();
        registry.clear();
        registryKeys.clear();
        resourceImages.clear();
        fileImages.clear();
        VQSEnvironmentServices services;
        if (installAll) {
            services.createArchive = [] { return static_cast<VQSArchiveFile*>(new FakeArchive); };
            services.openHttpFile = [](const char* url) { return Download("http ", url); };
            services.openFtpFile = [](const char* url) { return Download("ftp ", url); };
            services.createInternetSession = [](const char* cache, std::uint32_t limit) {
                EXPECT_EQ(limit, 0x100000u);
                ++FakeSession::made;
                FakeSession::cacheDirectory = cache;
                return static_cast<TZKObject*>(new FakeSession);
            };
            services.openInternetFile = [](TZKObject* session, const char* url) {
                EXPECT_NE(dynamic_cast<FakeSession*>(session), nullptr);
                return Download("https ", url);
            };
            services.readRegistryString = &ReadRegistry;
            services.loadResourceImage = [](VQSImageKind, platform::ModuleHandle module, const char* name) {
                EXPECT_EQ(module, platform::GetProgramModule());
                return Find(resourceImages, name);
            };
            services.loadFileImage = [](VQSImageKind, const char* file) { return Find(fileImages, file); };
        }
        VQSEnvironment::SetServices(services);
    }
    ~FakeServices() { VQSEnvironment::SetServices(saved_); }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

private:
    static TZKFileObject* Download(const std::string& kind, const char* url) {
        return MemoryFile(kind + url).release();
    }
    static void* Find(const std::map<std::string, void*>& images, const char* name) {
        const auto it = images.find(name != nullptr ? name : "");
        return it != images.end() ? it->second : nullptr;
    }
    static bool ReadRegistry(std::int32_t root, const char* subKey, const char* name, const char* defaultText,
                             VString* out) {
        bool opens = false;
        for (const auto& key : registryKeys) opens = opens || (key.first == root && key.second == subKey);
        if (!opens) return false;
        out->AssignText(defaultText);
        for (const FakeRegistryValue& value : registry) {
            if (value.root == root && value.subKey == subKey && value.name == (name != nullptr ? name : "")) {
                out->AssignText(value.value.c_str());
            }
        }
        return true;
    }

    VQSEnvironmentServices saved_;
};

}  // namespace environment_test
