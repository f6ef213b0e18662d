/*
 * Claims a randomly named directory under the system's temporary path and resolves the file
 * helpers' relative names against it until the destructor removes the tree.
 */
#include "tests/support/temp_directory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() / ("qurello-" + std::to_string(random()));
        std::error_code error;
        // True only if this call made the directory; a name already taken leads to another try, so
        // the destructor cannot remove a directory that was there before.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
}

TempDirectory::~TempDirectory() {
    std::error_code error;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, error);
}

void TempDirectory::WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(Join(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDirectory::ReadFile(const std::string& relative) const {
    std::ifstream in(Join(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDirectory::MakeDirectory(const std::string& relative) const {
    fs::create_directories(Join(relative));
}

bool TempDirectory::Exists(const std::string& relative) const {
    std::error_code error;
    // Links are not followed, so a dangling one still exists.
    return fs::symlink_status(Join(relative), error).type() != fs::file_type::not_found;
}
