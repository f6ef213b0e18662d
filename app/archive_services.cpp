/*
 * Lets the environment open archives by registering a factory for readers. A reader passes its
 * calls on to the archive object it holds: it is opened, descended to a member by path, and then
 * duplicated to hand that member out. The duplicate comes back as a separate read-only file object
 * that owns the copy it reads through.
 */
#include "app/archive_services.h"

#include <memory>

#include "codec/archive/jvkop_archive.h"
#include "script/runtime/environment/environment.h"

namespace {

// An archive member handed to a caller. The environment makes the archive the member's
// underlying file; the member therefore reads through a file of its own, which it owns.
class VArchiveMember : public TZKFileObject {
    TZK_DECLARE_CLASS(VArchiveMember, TZKFileObject)
public:
    // Takes ownership of the file, which must not be null: its attributes are read here, so both
    // Duplicate methods return before reaching this constructor when the copy fails.
    explicit VArchiveMember(TZKFileObject* file) : file_(file) { attributes_ = file->GetAttributes(); }

    TZKFileObject* Duplicate() override {
        // Copies the inner file and not this wrapper, so the new member gets a file object of its
        // own and each member deletes only the one it holds.
        TZKFileObject* copy = file_->Duplicate();
        if (copy == nullptr) return nullptr;
        auto* member = new VArchiveMember(copy);
        if (member == nullptr) delete copy;
        return member;
    }
    std::uint32_t Read(void* buffer, std::uint32_t count) override { return file_->Read(buffer, count); }
    // Members are read only.
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::uint32_t GetLength() override { return file_->GetLength(); }
    std::uint32_t Seek(std::int32_t offset, int method) override { return file_->Seek(offset, method); }
    std::uint32_t GetPosition() override { return file_->GetPosition(); }
    std::uint64_t GetLargeLength() override { return file_->GetLargeLength(); }
    std::uint64_t SeekLarge(std::int64_t offset, int method) override {
        return file_->SeekLarge(offset, method);
    }
    std::uint64_t GetLargePosition() override { return file_->GetLargePosition(); }

private:
    std::unique_ptr<TZKFileObject> file_;
};

class VArchiveReader : public VQSArchiveFile {
    TZK_DECLARE_CLASS(VArchiveReader, VQSArchiveFile)
public:
    std::int32_t Open(TZKFileObject* file) override { return archive_.Open(file, nullptr); }
    void Close() override { archive_.Close(); }
    // Members are decoded whole, so that the copy handed out reads them on its own.
    std::int32_t DescendFileByPath(const char* path, const char* key) override {
        return archive_.DescendFileByPath(path, key, false);
    }
    std::int32_t AscendFile() override { return archive_.AscendFile(); }

    TZKFileObject* Duplicate() override {
        // Yields a member, not a second reader: the result offers plain reading and cannot descend
        // or ascend.
        TZKFileObject* copy = archive_.Duplicate();
        if (copy == nullptr) return nullptr;
        auto* member = new VArchiveMember(copy);
        if (member == nullptr) delete copy;
        return member;
    }
    std::uint32_t Read(void* buffer, std::uint32_t count) override { return archive_.Read(buffer, count); }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::uint32_t GetLength() override { return archive_.GetLength(); }
    std::uint32_t Seek(std::int32_t offset, int method) override { return archive_.Seek(offset, method); }
    std::uint32_t GetPosition() override { return archive_.GetPosition(); }
    std::uint64_t GetLargeLength() override { return archive_.GetLargeLength(); }
    std::uint64_t SeekLarge(std::int64_t offset, int method) override {
        return archive_.SeekLarge(offset, method);
    }
    std::uint64_t GetLargePosition() override { return archive_.GetLargePosition(); }

private:
    JVKOPArchive archive_;
};

VQSArchiveFile* CreateArchiveReader() {
    // Each call makes a reader with an archive object of its own, so two open archives do not
    // share a position.
    return new VArchiveReader;
}

}  // namespace

void InstallArchiveServices() {
    // Starts from the services already set and replaces one entry, since setting a fresh table
    // would drop the others.
    VQSEnvironmentServices services = VQSEnvironment::GetServices();
    services.createArchive = &CreateArchiveReader;
    VQSEnvironment::SetServices(services);
}
