// The sound that a Resource loads: a coded sound stream (or a WAVE sound read into the same
// object) that may own the duplicate of the file it streams from, and that tells where its play
// stands so that a saved Resource can resume it.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/stream/file_object.h"
#include "sound/stream/zub_sound_stream.h"

class VQSSoundResource : public ZUBSoundStream {
    TZK_DECLARE_CLASS(VQSSoundResource, ZUBSoundStream)
public:
    VQSSoundResource() = default;
    // Closes the stream before the file it reads goes.
    ~VQSSoundResource() override;

    // The file the stream reads from in streaming mode, taken over.
    void KeepSourceFile(std::unique_ptr<TZKFileObject> file) { sourceFile_ = std::move(file); }
    // The loop point that the file's "rewind-point" tag names, kept when the sound was loaded:
    // false when the file has no such tag.
    void SetFileRewindPoint(bool present, std::int32_t point) {
        hasFileRewindPoint_ = present;
        fileRewindPoint_ = point;
    }
    bool GetFileRewindPoint(std::int32_t* point) const {
        *point = fileRewindPoint_;
        return hasFileRewindPoint_;
    }
    // The samples per channel that the file's sound information gives (0 when it has none), for
    // sounds that stream and so hold no data of their own.
    void SetFileSampleCount(std::uint32_t count) { fileSampleCount_ = count; }
    std::uint32_t GetFileSampleCount() const { return fileSampleCount_; }
    // Whether the passes to come loop, and the next sample the sound hands to the device.
    bool IsLooping();
    std::uint32_t GetNextSample();

private:
    std::unique_ptr<TZKFileObject> sourceFile_;
    bool hasFileRewindPoint_ = false;
    std::int32_t fileRewindPoint_ = 0;
    std::uint32_t fileSampleCount_ = 0;
};
