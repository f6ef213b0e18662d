// Archives written into memory files for the archive tests: a tree of named entries with their
// encodings and contents.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/archive/jvkop_archive.h"
#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

struct ArchiveItem {
    std::string name;
    std::uint32_t encoding;
    Bytes data;
    std::vector<ArchiveItem> children;  // a directory when `directory` is set
    bool directory = false;
};

inline ArchiveItem FileItem(std::string name, std::uint32_t encoding, Bytes data) {
    return ArchiveItem{std::move(name), encoding, std::move(data), {}, false};
}

inline ArchiveItem DirectoryItem(std::string name, std::vector<ArchiveItem> children) {
    return ArchiveItem{std::move(name), 0, {}, std::move(children), true};
}

inline void ListItems(const std::vector<ArchiveItem>& items, JVKOPDirectoryArray* entries) {
    for (const ArchiveItem& item : items) {
        entries->AddFileEntry(item.name.c_str(), item.directory ? kJVKOPAttributeDirectory : 0, item.encoding,
                              nullptr);
    }
}

// Writes the items into the open archive's current directory; false at the first failure.
inline bool WriteItems(JVKOPArchive& archive, const std::vector<ArchiveItem>& items, const char* password) {
    for (const ArchiveItem& item : items) {
        if (item.directory) {
            JVKOPDirectoryArray entries;
            ListItems(item.children, &entries);
            if (archive.DescendDirectory(item.name.c_str(), &entries) != 0) return false;
            if (!WriteItems(archive, item.children, password) || archive.AscendDirectory() != 0) return false;
            continue;
        }
        if (archive.DescendFile(item.name.c_str(), password, false) != 0) return false;
        const auto size = static_cast<std::uint32_t>(item.data.size());
        if (size != 0 && archive.Write(item.data.data(), size) != size) return false;
        if (archive.AscendFile() != 0) return false;
    }
    return true;
}

// The bytes of an archive holding the items; empty when writing failed.
inline Bytes WriteArchive(const std::vector<ArchiveItem>& items, const char* password) {
    VMemoryFile file;
    file.Create(0);
    JVKOPDirectoryArray root;
    ListItems(items, &root);
    JVKOPArchive archive;
    if (archive.Open(&file, &root) != 0 || !WriteItems(archive, items, password) || archive.Close() != 0)
        return {};
    return Bytes(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

// Reads the whole open entry through the archive.
inline Bytes ReadOpenEntry(JVKOPArchive& archive) {
    Bytes data;
    std::uint8_t step[4096];
    for (std::uint32_t n; (n = archive.Read(step, sizeof step)) != 0;)
        data.insert(data.end(), step, step + n);
    return data;
}
