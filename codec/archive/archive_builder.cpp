/*
 * Checks a whole file list, then writes it as an archive through a temporary file, one directory
 * level inside another. BuildArchive drives the order: Check before anything is created,
 * ListEntries for the root directory, opening the archive, the recursive Write, Close, and last
 * the move onto the target. Fail sets the message and returns false, so the steps chain on one
 * bool.
 */
#include "codec/archive/archive_builder.h"

#include "codec/archive/jvkop_archive.h"
#include "foundation/file/file_path.h"
#include "foundation/file/raw_file.h"
#include "platform/directory.h"

namespace {

// Files are copied in pieces of this size, so a large file needs no more memory than a small one.
constexpr std::uint32_t kCopyStep = 64 * 1024;

class ArchiveBuilder {
public:
    ArchiveBuilder(const char* key, VString* message) : key_(key != nullptr ? key : ""), message_(message) {}

    // Checks the names and passwords of the items and everything below them.
    bool Check(const VObjArray<JVKOPFileList::VFileItem>& items, const VString& path) {
        for (std::int32_t i = 0; i < items.GetCount(); ++i) {
            const JVKOPFileList::VFileItem& item = *items.GetAt(i);
            const VString itemPath = MakePathFromBase(path.GetText(), item.name.GetText());
            if (!IsArchiveEntryName(item.name.GetText()))
                return Fail(itemPath, " はアーカイブの項目名にできません。");
            if (item.IsDirectory()) {
                // The inner call has already set the message with the full path of the bad item,
                // so it is only passed on.
                if (!Check(item.children, itemPath)) return false;
            } else if ((item.encoding & kJVKOPEncodingCrypt) != 0 && Password(item)[0] == '\0') {
                return Fail(itemPath, " を暗号化する鍵がありません。");
            }
        }
        return true;
    }

    // Writes the items of the current directory, taking the files from the directory.
    bool Write(JVKOPArchive* archive, const VObjArray<JVKOPFileList::VFileItem>& items,
               const VString& source) {
        for (std::int32_t i = 0; i < items.GetCount(); ++i) {
            const JVKOPFileList::VFileItem& item = *items.GetAt(i);
            const VString path = MakePathFromBase(source.GetText(), item.name.GetText());
            if (item.IsDirectory()) {
                // The list of the subdirectory has to be complete before the descent, because
                // DescendDirectory writes it at the head of the new record. Offsets and sizes are
                // filled in as the files are written, and AscendDirectory then writes the list
                // again.
                JVKOPDirectoryArray entries;
                if (!ListEntries(item.children, &entries)) return Fail(path, " の目録を作れませんでした。");
                if (archive->DescendDirectory(item.name.GetText(), &entries) != 0)
                    return Fail(path, " をアーカイブに書き込めませんでした。");
                if (!Write(archive, item.children, path)) return false;
                if (archive->AscendDirectory() != 0)
                    return Fail(path, " をアーカイブに書き込めませんでした。");
            } else if (!WriteFile(archive, item, path)) {
                return false;
            }
        }
        return true;
    }

    static bool ListEntries(const VObjArray<JVKOPFileList::VFileItem>& items, JVKOPDirectoryArray* entries) {
        for (std::int32_t i = 0; i < items.GetCount(); ++i) {
            const JVKOPFileList::VFileItem& item = *items.GetAt(i);
            if (entries->AddFileEntry(item.name.GetText(), item.attributes, item.encoding, nullptr) ==
                nullptr)
                return false;
        }
        return true;
    }

    bool Fail(const VString& subject, const char* text) {
        message_->Assign(subject);
        message_->AppendText(text);
        return false;
    }

private:
    // The result points into the item or to the borrowed key_, so both must outlive its use. It is
    // not null, because the constructor turns a null key into an empty text.
    const char* Password(const JVKOPFileList::VFileItem& item) const {
        return item.password.IsEmpty() ? key_ : item.password.GetText();
    }

    bool WriteFile(JVKOPArchive* archive, const JVKOPFileList::VFileItem& item, const VString& path) {
        VRawFile file;
        if (file.Open(path.GetText(), kFileRead | kFileShareRead) != 0)
            return Fail(path, " を開けませんでした。");
        if (archive->DescendFile(item.name.GetText(), Password(item), false) != 0)
            return Fail(path, " をアーカイブに書き込めませんでした。");
        VHeapBlock<std::uint8_t> buffer;
        bool copied = buffer.Reserve(kCopyStep);
        // Testing copied first ends the loop after a failed allocation or a short write, before
        // another read. With full reads, a 150 KB file goes in pieces of 64, 64 and 22 KB, and the
        // next read returns 0.
        for (std::uint32_t n; copied && (n = file.Read(buffer.Get(), kCopyStep)) != 0;) {
            copied = archive->Write(buffer.Get(), n) == n;
        }
        // A file that grew or shrank while it was read is stored as it was read.
        if (archive->AscendFile() != 0 || !copied) return Fail(path, " をアーカイブに書き込めませんでした。");
        return true;
    }

    const char* key_;
    VString* message_;
};

}  // namespace

TZKError BuildArchive(const JVKOPFileList& list, const char* sourceDirectory, const char* target,
                      const char* key, VString* message) {
    ArchiveBuilder builder(key, message);
    const VString source(sourceDirectory != nullptr ? sourceDirectory : "");
    if (!builder.Check(list.GetItems(), VString(""))) return message->GetText();

    VString temporary(target);
    temporary.AppendText(".building");
    JVKOPDirectoryArray root;
    VRawFile file;
    if (!ArchiveBuilder::ListEntries(list.GetItems(), &root)) {
        builder.Fail(VString(target), " の目録を作れませんでした。");
        return message->GetText();
    }
    if (file.Open(temporary.GetText(), kFileCreate | kFileRead | kFileWrite) != 0) {
        builder.Fail(temporary, " を作れませんでした。");
        return message->GetText();
    }
    JVKOPArchive archive;
    // Fail returns false, so a failed Open sets the message and makes built false in one
    // expression.
    bool built = archive.Open(&file, &root) == 0 || builder.Fail(temporary, " に書き込めませんでした。");
    built = built && builder.Write(&archive, list.GetItems(), source);
    // Close runs after a failed Write too, but its own failure is reported only if nothing failed
    // earlier, which keeps the first message.
    if (archive.Close() != 0 && built) built = builder.Fail(temporary, " に書き込めませんでした。");
    // The file is closed before the move and the delete, which can fail on a file that is still
    // open.
    file.Close();
    if (built && !platform::MoveFile(temporary.GetText(), target, true)) {
        built = builder.Fail(VString(target), " を置き換えられませんでした。");
    }
    if (!built) {
        platform::DeleteFile(temporary.GetText());
        return message->GetText();
    }
    return nullptr;
}
