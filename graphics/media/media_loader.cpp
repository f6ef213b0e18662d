/*
 * Fills a loader with the frames of a picture or video and converts them to a requested format and
 * depth. LoadMediaFile and LoadMediaStream try readers in turn, a failed attempt leading to the
 * next. Decoded frames come in through AppendFrame, which sums their display times in loadTime_;
 * ShowFirstFrame must follow to build the sequence, set the total time and clear the sum, before
 * ConvertFrames replaces frames where needed. Readers of many frames deliver through Frames, which
 * decides when to stop.
 */
#include "graphics/media/media_loader.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "codec/file/jvk_file.h"
#include "foundation/file/raw_file.h"
#include "graphics/convert/format_convert.h"
#include "graphics/foreign/foreign_codecs.h"
#include "graphics/media/avi_reader.h"
#include "graphics/media/bmp_file.h"
#include "graphics/media/media_services.h"

namespace {

// All frames of one load together stay below this, whatever the budget, so that a small file of
// many frames cannot take all memory.
constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 30;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The result is a view into `path` and lasts no longer than it. 'a.tar.bmp' gives 'bmp'; a name
// without a dot gives an empty view.
std::string_view ExtensionOf(const char* path) {
    const std::string_view text(path);
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

std::uint64_t ImageBytes(const ImageBufferInfo* image) {
    return static_cast<std::uint64_t>(std::abs(std::int64_t{image->imageSize}));
}

TZKError OpenForReading(VRawFile& file, const char* path) {
    return file.Open(path, kFileRead | kFileShareRead) == 0 ? nullptr : MakeErrorCode(1);
}

}  // namespace

// Frames from the readers of many-frame files, kept until the byte budget is spent.
class VZRMediaLoader::Frames final : public FrameSink {
public:
    Frames(VZRMediaLoader& loader, std::uint32_t byteBudget) : loader_(loader), budget_(byteBudget) {}

    // The frame is appended before the limits are tested, so the one that crosses a limit is kept.
    // With a budget of 1000 and frames of 400 bytes, 600 and then 200 remain; the third frame is
    // kept but ends the reading. A budget of 0 leaves just the kMaxFrameBytes limit.
    bool AddFrame(ImageBuffer* frame, std::uint32_t displayTime) override {
        const std::uint64_t bytes = ImageBytes(frame);
        total_ += bytes;
        loader_.AppendFrame(ImageReference(frame), displayTime);
        if (total_ >= kMaxFrameBytes) return false;
        if (budget_ == 0) return true;
        // Stopping on equality too keeps the remaining budget from reaching 0, which would be
        // taken for no budget.
        if (bytes >= budget_) return false;
        budget_ -= bytes;
        return true;
    }

private:
    VZRMediaLoader& loader_;
    std::uint64_t budget_;
    std::uint64_t total_ = 0;
};

VZRMediaLoader::~VZRMediaLoader() = default;

void VZRMediaLoader::AppendFrame(ImageReference frame, std::uint32_t displayTime) {
    AddFrameImage(frame.release());
    loadTime_ += displayTime;
}

// Plays the frames in the order they were added: three frames give the sequence 0, 1, 2. Without
// frames the sequence is empty and the result is 1.
int VZRMediaLoader::ShowFirstFrame() {
    std::vector<std::uint32_t> sequence(GetFrameImageCount());
    for (std::uint32_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
    SetFrameSequence(std::move(sequence));
    SetTotalTime(loadTime_);
    // Cleared so that the next load does not start with this one's time.
    loadTime_ = 0;
    return GetFrameImageCount() == 0 ? 1 : SetCurrentFrame(0);
}

// The extension just picks the first reader. If that one fails, its error is dropped and the file
// is tried as a JVK animation, then by the foreign decoders. frameLimit and byteBudget reach the
// PSD and AVI readers alone.
TZKError VZRMediaLoader::LoadMediaFile(const char* path, std::uint32_t format, std::uint32_t depth,
                                       std::uint32_t frameLimit, std::uint32_t byteBudget) {
    const std::string_view extension = ExtensionOf(path);
    if (EqualIgnoringCase(extension, "bmp") || EqualIgnoringCase(extension, "psd")) {
        VRawFile file;
        if (TZKError error = OpenForReading(file, path)) return error;
        const TZKError result =
            EqualIgnoringCase(extension, "bmp")
                ? LoadBMP(&file, format, depth)
                : LoadPSD(&file, format, depth, static_cast<std::int32_t>(frameLimit), byteBudget);
        if (result == nullptr) return nullptr;
    } else if (EqualIgnoringCase(extension, "avi")) {
        if (LoadAVI(path, format, depth, frameLimit, byteBudget) == nullptr) return nullptr;
    }
    VRawFile file;
    if (TZKError error = OpenForReading(file, path)) return error;
    if (LoadOwnFormat(&file, format, depth) == nullptr) return nullptr;
    file.Close();
    return LoadForeignFile(path, format, depth);
}

// There is no name to go by here, so the readers are tried in a fixed order, and the error
// returned is that of the last one.
TZKError VZRMediaLoader::LoadMediaStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth) {
    const std::uint64_t start = file->GetLargePosition();
    // Goes back to the entry position and not to 0, as the media may begin inside a larger stream.
    const auto rewind = [&] { file->SeekLarge(static_cast<std::int64_t>(start), kSeekBegin); };
    if (LoadOwnFormat(file, format, depth) == nullptr) return nullptr;
    rewind();
    if (LoadBMP(file, format, depth) == nullptr) return nullptr;
    rewind();
    if (LoadPSD(file, format, depth, 0, 0) == nullptr) return nullptr;
    rewind();
    return LoadForeignStream(file, format, depth);
}

TZKError VZRMediaLoader::LoadOwnFormat(TZKFileObject* file, std::uint32_t format, std::uint32_t depth) {
    if (TZKError error = LoadJVKAnimation(file, nullptr, 0)) return error;
    // Alpha marking is not applied to this format: 0, 0 makes ConvertFrames leave the frames as
    // they are.
    if (format == kMarkAlphaFormat)
        ConvertFrames(0, 0);
    else
        ConvertFrames(format, depth);
    return nullptr;
}

TZKError VZRMediaLoader::LoadBMP(TZKFileObject* file, std::uint32_t format, std::uint32_t depth) {
    // Cleared first, so that frames from an earlier load or attempt do not mix with the new one,
    // and a failure does not leave them behind.
    DeleteImage();
    ImageBuffer* image = nullptr;
    if (ReadBmpFile(file, &image) != 0) return MakeErrorCode(1);
    AppendFrame(ImageReference(image), 0);
    ShowFirstFrame();
    ConvertFrames(format, depth);
    return nullptr;
}

TZKError VZRMediaLoader::LoadAVI(const char* path, std::uint32_t format, std::uint32_t depth,
                                 std::uint32_t frameLimit, std::uint32_t byteBudget) {
    DeleteImage();
    VRawFile file;
    if (OpenForReading(file, path) != nullptr) return MakeErrorCode(1);
    return LoadAVIStream(&file, format, depth, frameLimit, byteBudget);
}

TZKError VZRMediaLoader::LoadAVIStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth,
                                       std::uint32_t frameLimit, std::uint32_t byteBudget) {
    DeleteImage();
    Frames frames(*this, byteBudget);
    const int result = ReadAviFrames(file, frameLimit, frames);
    // Called even after a failure, so that sequence and time match the frames held and loadTime_
    // does not carry over.
    ShowFirstFrame();
    if (result != 0) return MakeErrorCode(1);
    ConvertFrames(format, depth);
    return nullptr;
}

TZKError VZRMediaLoader::LoadForeignFile(const char* path, std::uint32_t format, std::uint32_t depth) {
    DeleteImage();
    VRawFile file;
    if (OpenForReading(file, path) != nullptr) return MakeErrorCode(1);
    return LoadForeignStream(&file, format, depth);
}

TZKError VZRMediaLoader::LoadThumbnailFile(const char* path, std::uint32_t maxWidth, std::uint32_t maxHeight,
                                           std::uint32_t options, ImageSize* size,
                                           VZRProgressCallback callback, std::uintptr_t parameter) {
    DeleteImage();
    VRawFile file;
    if (TZKError error = OpenForReading(file, path)) return error;
    bool own = false;
    {
        // Probes in a block of its own, so that `jvk` is gone before the file is rewound and read
        // again.
        JVKFile jvk;
        own = jvk.Open(&file, kJVKOpenKeyFrame) == nullptr;
    }
    if (own) {
        file.Seek(0, kSeekBegin);
        return LoadJVKImageToFit(&file, maxWidth, maxHeight, options, size, callback, parameter);
    }
    file.Seek(0, kSeekBegin);
    if (TZKError error = LoadForeignStream(&file, 0, 0)) return error;
    ImageBuffer* picture = GetImage();
    // Reports the size of the full picture, not of the thumbnail.
    if (size != nullptr) *size = {picture->width, picture->height};
    // Called once, before scaling; a nonzero answer cancels the load and deletes the picture.
    if (callback != nullptr && callback(this, parameter, 0, 1) != 0) {
        DeleteImage();
        return MakeErrorCode(1);
    }
    // The smaller ratio keeps the proportions and fits both sides: 800 x 600 into 100 x 100 gives
    // 0.125 and 0.167, so 0.125 is used, for about 100 x 75.
    const double scale = std::min(static_cast<double>(maxWidth) / picture->width,
                                  static_cast<double>(maxHeight) / picture->height);
    ImageReference thumbnail(CreateScaledImage(picture, scale));
    // The scaled copy must exist before this, because `picture` belongs to the frames deleted
    // here.
    DeleteImage();
    if (thumbnail == nullptr) return MakeErrorCode(1);
    AppendFrame(std::move(thumbnail), 0);
    ShowFirstFrame();
    return nullptr;
}

TZKError VZRMediaLoader::LoadForeignStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth) {
    DeleteImage();
    const std::uint64_t position = file->GetLargePosition();
    const std::uint64_t length = file->GetLargeLength();
    // The rest of the stream is read in one call with a 32-bit count, so a longer rest is refused.
    // The first test keeps the subtraction from wrapping.
    if (position > length || length - position > UINT32_MAX) return MakeErrorCode(1);
    std::vector<std::uint8_t> data(length - position);
    if (file->Read(data.data(), static_cast<std::uint32_t>(data.size())) != data.size())
        return MakeErrorCode(1);
    return LoadForeignBytes(data, format, depth);
}

// Adds to the frames already held, so a caller clears them first, as LoadForeignStream does.
TZKError VZRMediaLoader::LoadForeignBytes(const std::vector<std::uint8_t>& data, std::uint32_t format,
                                          std::uint32_t depth) {
    const MediaServicesScope services;
    Frames frames(*this, 0);
    const int result = DecodeForeignFrames(data.data(), data.size(), frames);
    ShowFirstFrame();
    if (result != 0) return MakeErrorCode(1);
    ConvertFrames(format, depth);
    return nullptr;
}

// Replaces frames whose format or depth differs from the request, where 0 means keep. Depth 16
// with format 0 converts a 32-bit frame and skips a 16-bit one. A frame that cannot be converted
// stays as it was, and the result is 0 even then.
std::int32_t VZRMediaLoader::ConvertFrames(std::uint32_t format, std::uint32_t depth) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(GetFrameImageCount()); ++i) {
        ImageBuffer* old = GetFrameImage(i);
        if (old == nullptr) continue;
        if (format == kMarkAlphaFormat) {
            // Changes the label and not the pixels, and just for plain 32-bit RGB; `depth` plays
            // no part.
            if (old->bitsPerPixel == 32 && old->formatType == kImageFormatRGB)
                old->formatType |= kImageFormatAlpha;
            continue;
        }
        if (!((format != 0 && format != old->formatType) || (depth != 0 && depth != old->bitsPerPixel)))
            continue;
        ImageBuffer* made = ImageCreateBuffer(format != 0 ? format : old->formatType, old->width, old->height,
                                              depth != 0 ? depth : old->bitsPerPixel, 0);
        if (made == nullptr) continue;
        // A negative pitch marks rows that run the other way in memory, so the new buffer is
        // flipped to match before it is filled.
        if (old->pitch < 0) ImageFlipVertical(made);
        if (ImageConvertFormat(made, old, 0) != 0) {
            ImageRelease(made);
            continue;
        }
        // The current image moves to the new buffer before the old one leaves the list.
        if (GetImage() == old) AttachImage(made);
        // The new frame goes in at i and pushes the old one to i + 1, so after the removal the
        // count and the later indexes are unchanged.
        InsertFrameImage(i, made);
        RemoveFrameImage(i + 1);
    }
    return 0;
}
