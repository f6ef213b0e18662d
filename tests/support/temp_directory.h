// A fresh directory for one test, removed with everything in it when the object goes away.
#pragma once
#include <string>

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory (plain ASCII, so also a valid narrow path), without a trailing separator.
    const std::string& Path() const { return path_; }
    // Relative names are UTF-8, as the disk holds them.
    std::string Join(const std::string& relative) const { return path_ + "/" + relative; }
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    void MakeDirectory(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
};

// Disk names in tests are written as u8"" literals (narrow literals are Shift-JIS).
inline std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}
