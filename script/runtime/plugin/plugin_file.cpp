/*
 * Passes file operations on to the entries of a stream table that the file only points to, testing
 * each entry for null first so that a library may leave it out.
 */
#include "script/runtime/plugin/plugin_file.h"

VPluginFile::VPluginFile(VQS_STREAM_INTERFACE* stream) : stream_(stream) {
    // Both directions are claimed without looking at the table, so a missing Read or Write entry
    // shows only as a count of 0.
    attributes_.store(kFileRead | kFileWrite);
}

TZKFileObject* VPluginFile::Duplicate() {
    return new VPluginFile(stream_);
}

std::uint32_t VPluginFile::Read(void* buffer, std::uint32_t count) {
    return stream_->Read != nullptr ? stream_->Read(stream_, buffer, count) : 0;
}

std::uint32_t VPluginFile::Write(const void* buffer, std::uint32_t count) {
    return stream_->Write != nullptr ? stream_->Write(stream_, buffer, count) : 0;
}

std::uint32_t VPluginFile::GetLength() {
    return stream_->GetLength != nullptr ? stream_->GetLength(stream_) : 0;
}

std::uint32_t VPluginFile::Seek(std::int32_t offset, int method) {
    return stream_->Seek != nullptr ? stream_->Seek(stream_, offset, method) : 0;
}

std::uint32_t VPluginFile::GetPosition() {
    return stream_->GetPosition != nullptr ? stream_->GetPosition(stream_) : 0;
}

int VPluginFile::SetEndOfFile() {
    return stream_->SetEndOfFile != nullptr ? stream_->SetEndOfFile(stream_) : 1;
}
