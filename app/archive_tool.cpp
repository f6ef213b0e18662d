/*
 * Loads an XML file list and passes it, with its directory and an optional key, to the archive
 * builder; a list that cannot be opened or read ends in a message.
 */
#include "app/archive_tool.h"

#include <cstdlib>

#include "codec/archive/archive_builder.h"
#include "foundation/file/raw_file.h"

TZKError BuildArchiveFile(const char* listPath, const char* archivePath, VString* errorText) {
    VRawFile file;
    JVKOPFileList list;
    if (file.Open(listPath, kFileRead | kFileShareRead) != 0) {
        errorText->AssignText(listPath);
        errorText->AppendText(" を開けませんでした。");
        return errorText->GetText();
    }
    if (list.Load(&file) != 0) {
        errorText->AssignText(listPath);
        errorText->AppendText(" はファイルリストとして読めませんでした。");
        return errorText->GetText();
    }
    const char* key = std::getenv(kArchiveKeyVariable);
    // Taken from the full path, so that a list named without a directory still yields one.
    const VString directory = file.GetFullPath().ParseFileDirectory();
    return BuildArchive(list, directory.GetText(), archivePath, key, errorText);
}
