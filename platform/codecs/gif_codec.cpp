// GIF through giflib, read record by record so that every size is seen before its pixels: each
// frame is composed onto the one before it (with its disposal and transparent colour) and handed
// over as a whole BGRA picture of the logical screen; transparent pixels are 0 in all four bytes.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image_codec.h"

namespace platform {
namespace {

// Disposal codes of the GIF format that change the picture after its frame; with any other value
// the frame simply stays in place.
constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// Gives giflib fewer bytes than asked at the end of the data: with 10 left and 16 wanted it copies
// 10 and returns 10. The position never passes the size, so the subtraction cannot wrap, and a
// negative count is taken as 0.
int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(count, 0)), input->size - input->position);
    std::memcpy(out, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

struct FrameControl {
    int disposal = 0;
    // -1 equals no palette index, so nothing is transparent by default.
    int transparent = -1;
};

// A composed picture the sink gave, with what its frame covered.
struct Composed {
    // Points into the sink's memory and is not owned; null means that no such picture exists yet.
    PictureRows rows{nullptr, 0};
    GifImageDesc area{};
    int disposal = 0;
};

// Walks the records of one open GIF. Extensions fill a FrameControl, which the next image uses;
// ReadFrame then builds the picture from the last one and draws the frame's lines over it. The
// rows of the last two completed pictures are read again for later frames, so the sink must keep
// them in place and unchanged while Run works.
class GifReader {
public:
    GifReader(GifFileType* gif, PictureSink& sink) : gif_(gif), sink_(sink) {}

    // The number of pictures completed.
    int Run() {
        GifRecordType type;
        FrameControl control;
        // A damaged or cut-off record ends the loop but does not undo the pictures already
        // completed.
        while (DGifGetRecordType(gif_, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                if (!ReadExtension(control)) break;
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif_) != GIF_OK || !ReadFrame(control)) break;
                // A graphics control extension applies to one image only, so the next starts from
                // the defaults.
                control = FrameControl{};
            }
        }
        return completed_;
    }

private:
    bool ReadExtension(FrameControl& control) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) != GIF_OK) return false;
        // block[0] is the length and the data follows it. A packed byte of 0x09, for example,
        // gives disposal 2 and a set transparency bit, so the index is taken from block[4].
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            control.disposal = (block[1] >> 2) & 7;
            control.transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        // The remaining sub-blocks must be read through to the null one, or the next record would
        // be looked for in the middle of this extension.
        while (block != nullptr)
            if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return false;
        return true;
    }

    bool ReadFrame(const FrameControl& control) {
        const GifImageDesc& desc = gif_->Image;
        // The frame's own palette takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif_->SColorMap;
        if (map == nullptr || desc.Width <= 0 || desc.Height <= 0) return false;
        // The picture has the size of the logical screen, not of the frame, which may cover only
        // part of it.
        const PictureFormat format{gif_->SWidth, gif_->SHeight, PicturePixels::kBgra, nullptr, 0};
        const PictureRows rows = sink_.BeginPicture(format);
        if (rows.first == nullptr) return false;
        StartFrom(rows);
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Interlaced lines arrive in four passes. For a height of 10 they are rows 0 and 8, then
        // 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        static constexpr int kPassStart[] = {0, 4, 2, 1};
        static constexpr int kPassStep[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int step = desc.Interlace ? kPassStep[pass] : 1;
            for (int y = desc.Interlace ? kPassStart[pass] : 0; y < desc.Height; y += step) {
                // A failure here leaves the picture without EndPicture and uncounted.
                if (DGifGetLine(gif_, line.data(), desc.Width) != GIF_OK) return false;
                PutLine(rows, desc, y, line, map, control.transparent);
            }
        }
        sink_.EndPicture();
        ++completed_;
        // The older picture must be saved before last_ is overwritten, since StartFrom may need it
        // to undo the frame just drawn.
        before_ = last_;
        last_ = Composed{rows, desc, control.disposal};
        return true;
    }

    // The new picture begins as the last one after its frame's disposal.
    void StartFrom(const PictureRows& rows) {
        const std::size_t rowBytes = static_cast<std::size_t>(gif_->SWidth) * 4;
        for (int y = 0; y < gif_->SHeight; ++y) {
            // Rows are addressed by the pitch but only the pixel bytes are written, so any padding
            // stays untouched.
            std::uint8_t* to = rows.first + y * rows.pitch;
            if (last_.rows.first == nullptr)
                std::memset(to, 0, rowBytes);
            else
                std::memcpy(to, last_.rows.first + y * last_.rows.pitch, rowBytes);
        }
        if (last_.rows.first == nullptr) return;
        if (last_.disposal != kDisposeBackground && last_.disposal != kDisposePrevious) return;
        const GifImageDesc& area = last_.area;
        // The frame may reach beyond the screen. With a screen 100 wide, Left 90 and Width 20 give
        // 90 to 100, so 40 bytes per row are restored.
        const int left = std::clamp(area.Left, 0, gif_->SWidth);
        const int right = std::clamp(area.Left + area.Width, 0, gif_->SWidth);
        for (int y = std::max(area.Top, 0); y < std::min(area.Top + area.Height, gif_->SHeight); ++y) {
            std::uint8_t* to = rows.first + y * rows.pitch + left * 4;
            const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
            // Without an earlier picture to go back to, the area is cleared to transparent
            // instead.
            if (last_.disposal == kDisposePrevious && before_.rows.first != nullptr)
                std::memcpy(to, before_.rows.first + y * before_.rows.pitch + left * 4, bytes);
            else
                std::memset(to, 0, bytes);
        }
    }

    void PutLine(const PictureRows& rows, const GifImageDesc& desc, int y,
                 const std::vector<GifPixelType>& line, const ColorMapObject* map, int transparent) const {
        const int top = desc.Top + y;
        if (top < 0 || top >= gif_->SHeight) return;
        std::uint8_t* row = rows.first + top * rows.pitch;
        for (int x = 0; x < desc.Width; ++x) {
            const int column = desc.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            // Skipped pixels keep what StartFrom put there, which is how earlier frames show
            // through. The last test keeps an index beyond a short palette from reading past its
            // colours.
            if (column < 0 || column >= gif_->SWidth || index == transparent || index >= map->ColorCount)
                continue;
            const GifColorType& colour = map->Colors[index];
            std::uint8_t* pixel = row + column * 4;
            pixel[0] = colour.Blue;
            pixel[1] = colour.Green;
            pixel[2] = colour.Red;
            pixel[3] = 255;
        }
    }

    GifFileType* gif_;
    PictureSink& sink_;
    int completed_ = 0;
    Composed last_;
    Composed before_;
};

class GifImageCodec final : public ImageCodec {
public:
    bool Recognises(const std::uint8_t* data, std::size_t size) const override {
        return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
    }

    int Decode(const std::uint8_t* data, std::size_t size, PictureSink& sink) const override {
        MemoryInput input{data, size, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&input, ReadMemory, &error);
        if (gif == nullptr) return 1;
        // The input lives on this stack frame and giflib holds its address, so the file has to be
        // closed before returning. One completed picture is enough for success (0), even if a
        // later frame fails.
        const int completed = GifReader(gif, sink).Run();
        DGifCloseFile(gif, &error);
        return completed > 0 ? 0 : 1;
    }

    int Encode(const PictureSource&, std::vector<std::uint8_t>&) const override { return 1; }
    bool CanEncode() const override { return false; }
};

}  // namespace

const ImageCodec& GifCodec() {
    // Built once on first use and shared by all callers; the codec has no state of its own.
    static const GifImageCodec codec;
    return codec;
}

}  // namespace platform
