/*
 * Holds one image buffer under an ownership mark and fills it from image files. Both loaders drop
 * the held image, open the file, settle which image record and size to use, and pass them to
 * DecodeInto, which allocates the buffer and decodes with progress reports; the flip follows only
 * on success. image_ and ownership_ are changed together, since release depends on both. A load
 * that fails late can still leave a buffer held, so callers must judge by the returned message and
 * not by GetImage.
 */
#include "graphics/image/vzr_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_file.h"
#include "graphics/draw/draw_context.h"
#include "graphics/draw/image_transfer.h"

const char* const kVZRMessageCannotOpen = "画像ファイルを開けませんでした。";
const char* const kVZRMessageNoBuffer = "展開する画像バッファを確保できませんでした。";
const char* const kVZRMessageUnsupported = "未対応の画像フォーマットです。";
const char* const kVZRMessageDecodeFailed = "画像の展開に失敗しました。";
const char* const kVZRMessageNoHeader = "ファイルヘッダを読み込めませんでした。";
const char* const kVZRMessageNoImageData = "画像データがありません。";
const char* const kVZRMessageNoPreview = "プレビュー画像がありません";
const char* const kVZRMessageImageNotFound = "画像データが見つかりません";

namespace {

constexpr std::uint32_t kLoaderInputBuffer = 65536;
constexpr std::uint32_t kFastPreviewFlags = kDecodeFastLossy | kDecodeNoSmoothing;

// The sign of the height only tells the row order, so -480 counts as 480 when sizes are compared
// or allocated.
std::int32_t AbsoluteHeight(const JVKImageInfo& info) {
    return info.height < 0 ? -info.height : info.height;
}

}  // namespace

// Turns the block position into a running count from 1: with 10 columns and 8 rows, row 2, column
// 3 reports 24 of 80, and the last block reports 80 of 80. The callback's answer goes back to the
// decoder as it is.
std::int32_t VZRImageDecoder::OnDecodedBlock(std::int32_t row, std::int32_t column, void*) {
    if (callback_ == nullptr) return 0;
    const std::uint32_t columns = GetBlocksPerRow();
    const std::uint32_t rows = GetBlockRows();
    return callback_(owner_, parameter_,
                     static_cast<std::uint32_t>(row) * columns + static_cast<std::uint32_t>(column) + 1,
                     columns * rows);
}

VZRImage::~VZRImage() {
    // In a destructor the virtual call reaches this class's DeleteImage, not an override.
    if (image_ != nullptr && ownership_ != kVZRImageBorrowed) DeleteImage();
}

std::int32_t VZRImage::DeleteImage() {
    std::int32_t result = 0;
    if (image_ != nullptr && ownership_ != kVZRImageBorrowed) result = ImageRelease(image_);
    // A borrowed image is merely forgotten. Resetting both fields makes a second call harmless.
    image_ = nullptr;
    ownership_ = kVZRImageBorrowed;
    return result;
}

void VZRImage::AttachImage(ImageBuffer* image) {
    // Only the held image is let go: a derived image keeps whatever else it holds.
    VZRImage::DeleteImage();
    // The release above has already set the ownership to borrowed.
    image_ = image;
}

void VZRImage::CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect) {
    VZRImage::DeleteImage();
    if (source == nullptr) return;
    image_ = ImageCreateBufferFrom(source, rect, kImageCreateView);
    // A view is a buffer object of its own and is released like an owned one.
    ownership_ = kVZRImageView;
}

ImageBuffer* VZRImage::CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                   std::uint32_t bitsPerPixel, std::uint32_t flags) {
    // Unlike AttachImage this goes through the virtual call, so a derived image can drop whatever
    // else it holds.
    DeleteImage();
    // If the creation fails, the mark stays on a null image, which is harmless because each
    // release tests the pointer first.
    ownership_ = kVZRImageOwned;
    image_ = ImageCreateBuffer(formatType, width, height, bitsPerPixel, flags);
    return image_;
}

ImageBuffer* VZRImage::CopyImage(const ImageBufferInfo* image, std::uint32_t flags) {
    DeleteImage();
    ownership_ = kVZRImageOwned;
    image_ = image != nullptr ? ImageDuplicateBuffer(image, flags) : nullptr;
    return image_;
}

// The steps depend on each other: the buffer must exist before it can take the palette, and the
// decoder needs the record's information before it can decode.
TZKError VZRImage::DecodeInto(TZKFileObject* frame, const JVKImageInfo& info, std::int32_t width,
                              std::int32_t height, const std::uint8_t* palette, bool hasPalette,
                              std::uint32_t flags, VZRProgressCallback callback, std::uintptr_t parameter) {
    // The size comes from the file: it is checked before anything is allocated for it.
    if (!IsImageSizeAllowed(width, height)) return kVZRMessageNoBuffer;
    // Records of 24 bits are decoded into 32-bit pixels; other depths are kept.
    const std::uint32_t bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
    if (CreateImage(info.formatType, width, height, bits, 0) == nullptr) return kVZRMessageNoBuffer;
    // Copies at most 256 entries of four bytes, and fewer when the buffer's own palette is
    // smaller.
    if ((image_->formatType & kImageFormatPalette) != 0 && hasPalette && image_->palette != nullptr)
        std::memcpy(image_->palette, palette, std::min<std::size_t>(image_->paletteCount, 256) * 4);
    VZRImageDecoder decoder(this, callback, parameter);
    JVKOPDecodeContext context(kLoaderInputBuffer);
    context.SetInputFile(frame);
    if (decoder.Initialize(&info) != 0) return kVZRMessageUnsupported;
    // Announces the start with 0 of 0 once the buffer exists. The answer is ignored here, so
    // cancelling is possible from the first block on. A callback that computes a percentage must
    // expect the zero total.
    if (callback != nullptr) callback(this, parameter, 0, 0);
    if (decoder.DecodeImage(image_, &context, flags) != 0) return kVZRMessageDecodeFailed;
    return nullptr;
}

TZKError VZRImage::LoadJVKImage(TZKFileObject* file, VZRProgressCallback callback, std::uintptr_t parameter) {
    DeleteImage();
    JVKFile jvk;
    if (file == nullptr || jvk.Open(file, kJVKOpenKeyFrame) != nullptr || (jvk.flags & kJVKHasImageInfo) == 0)
        return kVZRMessageCannotOpen;
    const JVKImageInfo& info = jvk.imageInfo;
    // Reading goes on from where Open left the file, so no search through the records is needed
    // here. info refers into jvk, which must outlive the decoding.
    if (const TZKError error = DecodeInto(&jvk, info, info.width, AbsoluteHeight(info), jvk.palette,
                                          (jvk.flags & kJVKHasPalette) != 0, 0, callback, parameter);
        error != nullptr)
        return error;
    ImageFlipVertical(image_);
    return nullptr;
}

// Picks the full image or the preview first, then walks the records until the chosen one turns up,
// gathering the palette on the way.
TZKError VZRImage::LoadJVKImageToFit(TZKFileObject* file, std::uint32_t maxWidth, std::uint32_t maxHeight,
                                     std::uint32_t options, ImageSize* size, VZRProgressCallback callback,
                                     std::uintptr_t parameter) {
    DeleteImage();
    JVKFile jvk;
    if (file == nullptr || jvk.Open(file, kJVKOpenStream) != nullptr) return kVZRMessageNoHeader;
    if ((jvk.flags & kJVKHasImageInfo) == 0) return kVZRMessageNoImageData;
    std::uint32_t w = static_cast<std::uint32_t>(jvk.imageInfo.width);
    std::uint32_t h = static_cast<std::uint32_t>(AbsoluteHeight(jvk.imageInfo));
    // Filled before the choice below, so the caller learns the full size even when no preview is
    // found, and never gets the preview's size instead.
    if (size != nullptr) *size = {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};

    // tag, info, w and h must go on describing the same record; the preview branch replaces all
    // four.
    const char* tag = "ImageFrm";
    const JVKImageInfo* info = &jvk.imageInfo;
    if (w > maxWidth || h > maxHeight) {
        const JVKImageInfo& preview = jvk.previewInfo;
        // The preview must be smaller on both sides but is not itself held to the maximum. As
        // unsigned, a negative width becomes huge and fails the test.
        if ((jvk.flags & kJVKHasPreviewInfo) != 0 && static_cast<std::uint32_t>(preview.width) < w &&
            static_cast<std::uint32_t>(AbsoluteHeight(preview)) < h) {
            tag = "Preview ";
            info = &preview;
            w = static_cast<std::uint32_t>(preview.width);
            h = static_cast<std::uint32_t>(AbsoluteHeight(preview));
        } else if ((options & kFitAcceptFullImage) == 0) {
            return kVZRMessageNoPreview;
        }
    }

    std::uint8_t palette[kJVKPaletteSize] = {};
    bool hasPalette = false;
    while (jvk.DescendRecord(nullptr) == 0) {
        const QPXRecordFrame* record = jvk.GetCurrentRecord();
        if (IsRecordTag(record, "Palette ")) {
            // Clears an earlier palette, so a short record leaves zeros behind its entries. A
            // palette counts only if it comes before the image record.
            std::memset(palette, 0, sizeof palette);
            jvk.Read(palette, kJVKPaletteSize);
            hasPalette = true;
        } else if (IsRecordTag(record, tag)) {
            std::uint32_t flags = kFastPreviewFlags;
            if ((options & kFitNeverReduce) == 0 && info->transformation == kJVKLossless) {
                // The mask keeps the shift below 32, beyond which it would be undefined.
                const std::uint32_t d = info->blockingDegree & 31;
                // Reduces unless both reduced sides fall below half the maximum. With degree 3,
                // 800x600 reduces to 100x75: for a maximum of 160x120 that is accepted, as 100 is
                // not below 80; for 400x300 both sides are too small and the image is decoded in
                // full.
                if (!((w >> d) < maxWidth / 2 && (h >> d) < maxHeight / 2)) {
                    // Rounds up so that a partly filled block at the edge still gets its pixel:
                    // 801 wide gives 101.
                    w = (w + (1u << d) - 1) >> d;
                    h = (h + (1u << d) - 1) >> d;
                    flags = kDecodeOnePixelPerBlock;
                }
            }
            if (const TZKError error =
                    DecodeInto(&jvk, *info, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                               palette, hasPalette, flags, callback, parameter);
                error != nullptr)
                return error;
            // Scaling may replace the buffer, so the flip comes after it.
            if ((options & kFitScaleDown) != 0) ScaleToFit(maxWidth, maxHeight);
            ImageFlipVertical(image_);
            return nullptr;
        }
        // Leaves the record, read or not, so that the next descent finds the one after it.
        jvk.AscendRecord();
    }
    return kVZRMessageImageNotFound;
}

void VZRImage::ScaleToFit(std::uint32_t maxWidth, std::uint32_t maxHeight) {
    const std::uint32_t w = static_cast<std::uint32_t>(image_->width);
    const std::uint32_t h = static_cast<std::uint32_t>(image_->height);
    if (w <= maxWidth && h <= maxHeight) return;
    // The smaller ratio makes both sides fit and keeps the proportions: 800x600 into 400x400 takes
    // 0.5 and gives 400x300.
    const double s = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
    ImageBuffer* scaled = CreateScaledImage(image_, s);
    // Failing to scale is no load error; the larger image is kept.
    if (scaled == nullptr) return;
    // Released directly, because DeleteImage would reset the ownership that the scaled buffer
    // takes over.
    ImageRelease(image_);
    image_ = scaled;
}

ImageBuffer* CreateScaledImage(ImageBuffer* image, double scale) {
    const auto side = [scale](std::int32_t length) {
        // A 1000x1 image at 0.1 becomes 100x1, where rounding alone would give a height of 0.
        return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(length * scale)));
    };
    std::uint32_t formatType = image->formatType & 0xFFFFFF;
    if ((image->formatType & kImageFormatKeyColour) != 0) formatType |= kImageFormatAlpha;
    ImageBuffer* scaled = ImageCreateBuffer(formatType, side(image->width), side(image->height), 32, 0);
    if (scaled == nullptr) return nullptr;
    const ImageDrawContextPointer context(ImageCreateDrawContext());
    // The matrix keeps the exact factor although the sides were rounded.
    const float matrix[4] = {static_cast<float>(scale), 0.0f, 0.0f, static_cast<float>(scale)};
    ImageTransferParam param{};
    param.source = image;
    param.matrix = matrix;
    // The null test must come first, since the later conditions use the context. On failure the
    // new buffer is released here, and the source is left to the caller.
    if (context == nullptr || ImageDrawSetTarget(context.get(), scaled, nullptr, nullptr) != 0 ||
        context->operations.prepareTransfer(context.get(), &param) != 0) {
        ImageRelease(scaled);
        return nullptr;
    }
    context->operations.transfer(context.get());
    return scaled;
}
