/*
 * Walks the RIFF chunks of an AVI file and turns the first video stream that has a format chunk
 * into image buffers for a sink. AviReader::Run goes through the top-level lists: the stream
 * headers fill stream_ and found_, Decodable derives layout, palette and frame time from them, and
 * ReadFrames then decodes the stream's data chunks. The walk stops at the first 'movi' list, so
 * the header list must come before it. AviFile does the reading, with positions counted from the
 * start of the file.
 */
#include "graphics/media/avi_reader.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/image/image_buffer.h"
#include "graphics/foreign/foreign_codecs.h"
#include "graphics/foreign/dib.h"

namespace {

constexpr std::uint32_t kChunkHeaderSize = 8;
constexpr std::uint32_t kStreamHeaderSize = 48;  // the part of 'strh' we read

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
bool Is(const std::uint8_t* fourcc, const char* text) {
    return std::memcmp(fourcc, text, 4) == 0;
}

struct Chunk {
    std::uint8_t id[4];
    std::uint64_t data;  // position of the data
    std::uint64_t size;  // clipped to the enclosing list
    std::uint64_t next;  // position of the following chunk
};

struct VideoStream {
    // Counted over the 'strl' lists of any kind, not just video; it gives the two digits that the
    // stream's data chunks begin with.
    std::uint32_t number = 0;
    std::uint32_t scale = 0, rate = 0;
    std::vector<std::uint8_t> format;  // 'strf': the DIB header and its palette
};

class AviFile {
public:
    explicit AviFile(TZKFileObject* file) : file_(file), length_(file->GetLargeLength()) {}

    // The chunk at the position inside a list that ends at `end`; false past its end.
    bool ChunkAt(std::uint64_t position, std::uint64_t end, Chunk* chunk) {
        std::uint8_t head[kChunkHeaderSize];
        // The header must lie inside the enclosing list, which also keeps end - chunk->data below
        // from wrapping.
        if (position + kChunkHeaderSize > end || !ReadAt(position, head, sizeof head)) return false;
        std::memcpy(chunk->id, head, 4);
        chunk->data = position + kChunkHeaderSize;
        const std::uint64_t size = Little32(head + 4);
        chunk->size = std::min(size, end - chunk->data);
        // Uses the unclipped size plus a pad byte after odd sizes: a chunk at 100 with 5 bytes has
        // its data at 108 and its successor at 114. A size that overruns the list puts the
        // successor past `end`, so the walk stops there.
        chunk->next = chunk->data + size + (size & 1);
        return true;
    }

    bool ReadAt(std::uint64_t position, void* to, std::uint64_t count) {
        // Compared by subtraction, once the position is known to be in the file, so that no sum
        // can overflow.
        if (position > length_ || count > length_ - position) return false;
        return file_->SeekLarge(static_cast<std::int64_t>(position), kSeekBegin) == position &&
               file_->Read(to, static_cast<std::uint32_t>(count)) == count;
    }

    std::uint64_t Length() const { return length_; }

private:
    TZKFileObject* file_;
    std::uint64_t length_;
};

// Takes the one frame that a motion-JPEG picture decodes to.
class SingleFrame final : public FrameSink {
public:
    ~SingleFrame() override {
        if (frame != nullptr) ImageRelease(frame);
    }
    // Keeps the reference it is handed and returns false to end the decoding after one picture.
    bool AddFrame(ImageBuffer* image, std::uint32_t) override {
        frame = image;
        return false;
    }
    ImageBuffer* frame = nullptr;
};

class AviReader {
public:
    AviReader(TZKFileObject* file, FrameSink& frames) : file_(file), frames_(frames) {}

    int Run(std::uint32_t frameLimit) {
        Chunk riff;
        std::uint8_t type[4];
        if (!file_.ChunkAt(0, file_.Length(), &riff) || !Is(riff.id, "RIFF") ||
            !file_.ReadAt(riff.data, type, 4) || !Is(type, "AVI "))
            return 1;
        // ChunkAt has clipped the size to the file length, so a cut-off file is walked as far as
        // it goes.
        const std::uint64_t end = riff.data + riff.size;
        Chunk movi{};
        bool haveMovi = false;
        Chunk chunk;
        for (std::uint64_t at = riff.data + 4; !haveMovi && file_.ChunkAt(at, end, &chunk); at = chunk.next) {
            if (!Is(chunk.id, "LIST") || !file_.ReadAt(chunk.data, type, 4)) continue;
            if (Is(type, "hdrl")) ReadHeaders(chunk);
            if (Is(type, "movi")) {
                movi = chunk;
                haveMovi = true;
            }
        }
        if (!haveMovi || !found_ || !Decodable()) return 1;
        return ReadFrames(movi, frameLimit) > 0 ? 0 : 1;
    }

private:
    void ReadHeaders(const Chunk& hdrl) {
        const std::uint64_t end = hdrl.data + hdrl.size;
        std::uint32_t number = 0;
        std::uint8_t type[4];
        Chunk chunk;
        for (std::uint64_t at = hdrl.data + 4; file_.ChunkAt(at, end, &chunk); at = chunk.next) {
            if (!Is(chunk.id, "LIST") || !file_.ReadAt(chunk.data, type, 4) || !Is(type, "strl")) continue;
            // A stream that ReadStream rejects leaves found_ false, so the next one is tried. The
            // number goes up either way: with sound first and video second, the video stream is
            // number 1 and its chunks are named '01db' or '01dc'.
            if (!found_) ReadStream(chunk, number);
            ++number;
        }
    }

    void ReadStream(const Chunk& strl, std::uint32_t number) {
        const std::uint64_t end = strl.data + strl.size;
        std::uint8_t header[kStreamHeaderSize];
        bool video = false;
        VideoStream stream;
        stream.number = number;
        Chunk chunk;
        for (std::uint64_t at = strl.data + 4; file_.ChunkAt(at, end, &chunk); at = chunk.next) {
            if (Is(chunk.id, "strh") && chunk.size >= kStreamHeaderSize &&
                file_.ReadAt(chunk.data, header, sizeof header)) {
                video = Is(header, "vids");
                stream.scale = Little32(header + 20);
                stream.rate = Little32(header + 24);
            } else if (Is(chunk.id, "strf") && chunk.size >= kDibHeaderSize) {
                stream.format.resize(chunk.size);
                if (!file_.ReadAt(chunk.data, stream.format.data(), chunk.size)) stream.format.clear();
            }
        }
        if (!video || stream.format.empty()) return;
        stream_ = std::move(stream);
        found_ = true;
    }

    // Sets layout_, jpeg_, palette_ and frameTime_, which ReadFrames and DecodeFrame rely on.
    // palette_ points into stream_.format, so stream_ must not change afterwards.
    bool Decodable() {
        if (!DescribeDib(stream_.format.data(), &layout_)) return false;
        const std::uint32_t compression = layout_.compression;
        jpeg_ = std::memcmp(&compression, "MJPG", 4) == 0;
        if (!jpeg_ && compression != kDibUncompressed) return false;
        palette_ = stream_.format.data() + Little32(stream_.format.data());
        // The header length is checked against the format first, so the subtraction that gives the
        // room for the palette cannot wrap.
        if (Little32(stream_.format.data()) > stream_.format.size() ||
            std::uint64_t{layout_.paletteCount} * 4 > stream_.format.size() - Little32(stream_.format.data()))
            return false;
        // Scale over rate is a frame's duration in seconds: scale 1001 and rate 30000 give 33.37
        // ms, stored as 33. A rate of 0 cannot be divided by and takes the default.
        frameTime_ = stream_.rate == 0
                         ? kDefaultFrameTime
                         : static_cast<std::uint32_t>(std::lround(1000.0 * stream_.scale / stream_.rate));
        return true;
    }

    // The frames of the stream in the order stored; lists inside 'movi' ('rec ') are entered.
    std::uint32_t ReadFrames(const Chunk& movi, std::uint32_t frameLimit) {
        char name[2] = {static_cast<char>('0' + stream_.number / 10 % 10),
                        static_cast<char>('0' + stream_.number % 10)};
        const std::uint64_t end = movi.data + movi.size;
        std::uint32_t count = 0;
        ImageBuffer* last = nullptr;  // borrowed from the sink, for chunks that repeat the frame
        Chunk chunk;
        for (std::uint64_t at = movi.data + 4;
             (frameLimit == 0 || count < frameLimit) && file_.ChunkAt(at, end, &chunk);) {
            if (Is(chunk.id, "LIST")) {
                // Skips just the list's header and type, so its chunks are walked as if they stood
                // directly in 'movi', and the walk runs on into whatever follows the list.
                at = chunk.data + 4;
                continue;
            }
            at = chunk.next;
            // Wanted chunks have the stream's two digits and then 'db' or 'dc'; sound, index and
            // other streams' chunks are passed over.
            if (std::memcmp(chunk.id, name, 2) != 0 ||
                (chunk.id[2] != 'd' || (chunk.id[3] != 'b' && chunk.id[3] != 'c')))
                continue;
            // An empty chunk repeats the previous picture, so the last frame is copied. Before the
            // first frame there is nothing to copy, and the chunk goes to DecodeFrame.
            ImageBuffer* frame =
                chunk.size == 0 && last != nullptr ? ImageDuplicateBuffer(last, 0) : DecodeFrame(chunk);
            if (frame == nullptr) break;
            last = frame;
            // Counted before the sink answers, so a sink that stops at the first frame still makes
            // Run succeed.
            ++count;
            if (!frames_.AddFrame(frame, frameTime_)) break;
        }
        return count;
    }

    // Reads the whole chunk into memory, then decodes a JPEG or copies DIB rows. The frame's
    // reference goes to the caller; null makes ReadFrames stop.
    ImageBuffer* DecodeFrame(const Chunk& chunk) {
        std::vector<std::uint8_t> data(chunk.size);
        if (!file_.ReadAt(chunk.data, data.data(), data.size())) return nullptr;
        if (jpeg_) {
            SingleFrame single;
            if (DecodeForeignFrames(data.data(), data.size(), single) != 0 ||
                single.frame->width != layout_.width || single.frame->height != layout_.height)
                return nullptr;
            ImageBuffer* frame = single.frame;
            // Cleared so that the destructor of `single` does not release the frame being
            // returned.
            single.frame = nullptr;
            return frame;
        }
        // Checked before a buffer is made, as the row loop reads rowBytes * height bytes without
        // further tests.
        if (std::uint64_t{layout_.rowBytes} * static_cast<std::uint64_t>(layout_.height) > data.size())
            return nullptr;
        ImageBuffer* frame = CreateDibBuffer(layout_, palette_);
        if (frame == nullptr) return nullptr;
        for (std::int32_t y = 0; y < layout_.height; ++y)
            PutDibRow(frame, layout_, y,
                      data.data() + std::size_t{layout_.rowBytes} * static_cast<std::size_t>(y));
        FinishDibBuffer(frame);
        return frame;
    }

    AviFile file_;
    FrameSink& frames_;
    VideoStream stream_;
    bool found_ = false;
    DibLayout layout_{};
    const std::uint8_t* palette_ = nullptr;
    bool jpeg_ = false;
    std::uint32_t frameTime_ = kDefaultFrameTime;
};

}  // namespace

int ReadAviFrames(TZKFileObject* file, std::uint32_t frameLimit, FrameSink& frames) {
    return AviReader(file, frames).Run(frameLimit);
}
