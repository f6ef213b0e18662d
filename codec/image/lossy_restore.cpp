// The output of a lossy macroblock row: the restore routines by destination depth, the motion
// prediction of difference frames and the smoothing after the frame.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "codec/frame/frame_arithmetic.h"
#include "codec/image/decoder.h"
#include "codec/image/image_records.h"
#include "codec/lossy/lossy_pixels.h"

namespace {

// An image record of the given pixels.
ImageBufferInfo Region(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                       std::uint32_t bitsPerPixel) {
    ImageBufferInfo region{};
    region.recordSize = kImageBufferInfoSize;
    region.pixels = pixels;
    region.width = width;
    region.height = height;
    // The pitch stays that of the surrounding image, so a region can name a block inside a larger
    // picture without copying it.
    region.pitch = pitch;
    region.bitsPerPixel = bitsPerPixel;
    return region;
}

// Where a displaced 16 x 16 block lies: its own position when it would leave the image.
void Displace(std::int32_t x, std::int32_t y, std::int8_t dx, std::int8_t dy, std::int32_t width,
              std::int32_t height, std::int32_t* outX, std::int32_t* outY) {
    // Vectors count half pixels. The shift rounds down, so -3 gives -2, and the mode bit of
    // HalfPixelMode supplies the half that brings it to -1.5.
    const std::int32_t tx = x + (dx >> 1), ty = y + (dy >> 1);
    // Only whole positions are tested; the extra column and row that a half-pixel mode needs are
    // dealt with in PredictBlockLine. In an image 20 pixels wide, the block at x = 16 falls back
    // to its own place unless it moves left by 12 or more.
    const bool outside = tx < 0 || ty < 0 || tx + 16 > width || ty + 16 > height;
    *outX = outside ? x : tx;
    *outY = outside ? y : ty;
}

// Bit 0 asks for the horizontal half and bit 1 for the vertical one: dx = 3, dy = -1 gives 3. The
// low bit of a negative odd value is set as well.
std::uint8_t HalfPixelMode(std::int8_t dx, std::int8_t dy) {
    return static_cast<std::uint8_t>(((dy & 1) << 1) | (dx & 1));
}

// Prefix sums of the coded vector bytes, modulo 256: down each column, then along each row.
void SumVectors(std::int8_t* vectors, std::uint32_t columns, std::uint32_t rows) {
    // Added as unsigned bytes so that the sum wraps: 120 + 20 ends as -116.
    const auto add = [](std::int8_t& to, std::int8_t from) {
        to = static_cast<std::int8_t>(static_cast<std::uint8_t>(to) + static_cast<std::uint8_t>(from));
    };
    // A macroblock has four vector bytes: forward x and y, then backward x and y.
    const std::uint32_t rowBytes = 4 * columns;
    // Rows go downwards because each adds the row above in its summed form.
    for (std::uint32_t r = 1; r < rows; ++r)
        for (std::uint32_t k = 0; k < rowBytes; ++k)
            add(vectors[r * rowBytes + k], vectors[(r - 1) * rowBytes + k]);
    // Starting at byte 4 adds each component to the same component of the left neighbour. After
    // both passes a vector is the sum of the coded ones above and to the left, itself included: in
    // a 2 x 2 grid of ones the last becomes 4.
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t k = 4; k < rowBytes; ++k)
            add(vectors[r * rowBytes + k], vectors[r * rowBytes + k - 4]);
}

}  // namespace

JVKOPDecoder::RestoreFunction JVKOPDecoder::GetLossyRestoreFunc(std::uint32_t, std::uint32_t bitsPerPixel,
                                                                std::uint32_t flags) {
    // The choice depends on both the destination depth and the coded channels; a null result means
    // that no routine serves the pair, so it has to be tested before use.
    const bool difference = (flags & kDecodeDifference) != 0;
    // The grey routines move one sample per pixel and the colour ones convert three.
    switch (bitsPerPixel) {
        case 8:
            if (lossy_.channels != 1) return nullptr;
            return difference ? &JVKOPDecoder::AddLossyGrey : &JVKOPDecoder::StoreLossyGrey;
        case 24:
            if (lossy_.channels < 3) return nullptr;
            return difference ? &JVKOPDecoder::RestoreLossyRGBDifference : &JVKOPDecoder::RestoreLossyRGB;
        case 32:
            if (lossy_.channels < 3) return nullptr;
            // Both conditions are needed: four coded channels under another format type take the
            // three-colour routines.
            if (info_.formatType == kAlphaImageFormatType && lossy_.channels == 4)
                return difference ? &JVKOPDecoder::RestoreLossyRGBADifference
                                  : &JVKOPDecoder::RestoreLossyRGBA;
            return difference ? &JVKOPDecoder::RestoreLossyRGBDifference : &JVKOPDecoder::RestoreLossyRGB;
        default:
            return nullptr;
    }
}

void JVKOPDecoder::StoreLossyGrey() {
    for (std::uint32_t l = 0; l < lines_; ++l)
        std::memcpy(target_ + static_cast<std::intptr_t>(l) * targetPitch_, scanLines_.Get() + l * scanPitch_,
                    lossy_.width);
}

// The target must already hold the picture the difference applies to, as no prediction is made
// here. Coded values are signed halves: the byte 0xF6 is -10 and counts as -20, so a pixel of 15
// ends at 0 after clamping.
void JVKOPDecoder::AddLossyGrey() {
    for (std::uint32_t l = 0; l < lines_; ++l) {
        std::uint8_t* out = target_ + static_cast<std::intptr_t>(l) * targetPitch_;
        const std::uint8_t* values = scanLines_.Get() + l * scanPitch_;
        for (std::uint32_t x = 0; x < lossy_.width; ++x)
            out[x] = static_cast<std::uint8_t>(
                std::clamp(out[x] + 2 * static_cast<std::int8_t>(values[x]), 0, 255));
    }
}

// Byte 3 of a 32-bit destination takes the alpha plane, which an image without alpha leaves 0.
void JVKOPDecoder::RestoreLossyRGB() {
    for (std::uint32_t l = 0; l < lines_; ++l)
        WriteKeyLine(target_ + static_cast<std::intptr_t>(l) * targetPitch_, targetBytesPerPixel_,
                     scanLines_.Get() + l * scanPitch_, planeStride_, lossy_.width);
}

void JVKOPDecoder::RestoreLossyRGBA() {
    // GetLossyRestoreFunc picks this routine for 32-bit destinations only, and the plain RGB
    // routine then does all the work.
    assert(targetBytesPerPixel_ == 4);
    RestoreLossyRGB();
}

void JVKOPDecoder::RestoreLossyRGBDifference() {
    RestoreLossyDifference(3);
}

void JVKOPDecoder::RestoreLossyRGBADifference() {
    RestoreLossyDifference(4);
}

void JVKOPDecoder::RestoreLossyDifference(std::uint32_t bytes) {
    // The block path handles 16 pixels of 4 bytes at a time, so it needs a width without a
    // remainder and 32-bit pixels in the target and in each reference in use. A width of 640 gives
    // 40 blocks; 650 takes the general path.
    const bool blockLines = lossy_.width % 16 == 0 && targetBytesPerPixel_ == 4 &&
                            forwardView_.bitsPerPixel == 32 &&
                            (!hasBackward_ || backwardView_.bitsPerPixel == 32);
    if (!blockLines) {
        // The prediction goes into the target first, because AddDoubled adds the converted
        // differences to what stands there. This path works with whole-pixel positions and does
        // not look at the half-pixel modes.
        PredictMacroblockRow();
        ConvertScanlines();
        for (std::uint32_t l = 0; l < lines_; ++l)
            AddDoubled(target_ + static_cast<std::intptr_t>(l) * targetPitch_, targetBytesPerPixel_,
                       scanLines_.Get() + l * scanPitch_, planeStride_, lossy_.width, bytes);
        return;
    }
    // Whole 16-pixel blocks of 32-bit pixels: predicted at half-pixel positions line by line,
    // with the unclamped conversion added.
    std::uint8_t prediction[64];
    // Here the prediction of a block line goes to a local buffer and reaches the target only
    // together with its differences.
    for (std::uint32_t l = 0; l < lines_; ++l) {
        std::uint8_t* out = target_ + static_cast<std::intptr_t>(l) * targetPitch_;
        const std::uint8_t* values = scanLines_.Get() + l * scanPitch_;
        for (std::uint32_t b = 0; b < lossy_.width / 16; ++b) {
            PredictBlockLine(recordRow_[b], l, prediction);
            AddDoubledConversion(out + 64 * b, prediction, values + 16 * b, planeStride_, 16);
        }
    }
}

// Converts in place, so it may run only once for a macroblock row; a second run would convert
// values already converted.
void JVKOPDecoder::ConvertScanlines() {
    assert(planes_ == 4 && (lossyFlags_ & kDecodeDifference) != 0);
    for (std::uint32_t l = 0; l < lines_; ++l)
        ConvertDifferenceLine(scanLines_.Get() + l * scanPitch_, planeStride_, lossy_.width);
}

void JVKOPDecoder::PredictBlockLine(const MotionRecord& record, std::uint32_t line, std::uint8_t* out) const {
    // Fast decoding masks out both mode bits, which leaves the whole-pixel position.
    const std::uint32_t modeMask = (lossyFlags_ & kDecodeFastLossy) != 0 ? 0 : 3;
    const auto source = [line](const ImageBufferInfo& view, std::int32_t x, std::int32_t y) {
        const std::int32_t row = y + static_cast<std::int32_t>(line);
        const std::uint8_t* p = view.pixels + static_cast<std::intptr_t>(row) * view.pitch + 4 * x;
        // Half-pixel modes also need the row below and the pixel to the right. On the last row the
        // row itself stands in for the one below, and the flag tells when pixel 16 would lie
        // outside: with a view 640 wide, that is at x = 624.
        return PredictionSource{p, row + 1 < view.height ? p + view.pitch : p, x + 16 >= view.width};
    };
    if (record.hasForward)
        PredictLine(out, source(forwardView_, record.forwardX, record.forwardY),
                    record.forwardMode & modeMask);
    if (record.hasBackward) {
        const PredictionSource backward = source(backwardView_, record.backwardX, record.backwardY);
        // Without a forward reference the backward line is the prediction and no average is taken.
        if (!record.hasForward) {
            PredictLine(out, backward, record.backwardMode & modeMask);
            return;
        }
        // A second buffer is needed because out already holds the forward line.
        std::uint8_t other[64];
        PredictLine(other, backward, record.backwardMode & modeMask);
        AverageInto(out, other, 64);
        return;
    }
    // With neither reference the prediction is zero, so the macroblock's own values make up the
    // whole pixel.
    if (!record.hasForward) std::memset(out, 0, 64);
}

void JVKOPDecoder::PredictMacroblockRow() {
    const std::uint32_t bits = targetBytesPerPixel_ * 8;
    // The last block may be narrower: a width of 40 gives blocks of 16, 16 and 8 pixels.
    for (std::uint32_t b = 0; b * 16 < lossy_.width; ++b) {
        const MotionRecord& record = recordRow_[b];
        const auto width = static_cast<std::int32_t>(std::min<std::uint32_t>(16, lossy_.width - 16 * b));
        // Taken from the lines of the current row, which can be fewer than 16 at the bottom of the
        // image.
        const auto height = static_cast<std::int32_t>(lines_);
        ImageBufferInfo block =
            Region(target_ + 16 * b * targetBytesPerPixel_, width, height, targetPitch_, bits);
        const auto at = [&](const ImageBufferInfo& view, std::int32_t x, std::int32_t y) {
            // The recorded positions come from Displace, so they are either wholly inside the
            // image or the block's own place.
            return Region(view.pixels + static_cast<std::intptr_t>(y) * view.pitch + x * BytesPerPixel(view),
                          width, height, view.pitch, view.bitsPerPixel);
        };
        // Stands in for an absent reference, so that both records exist whatever the flags say.
        const ImageBufferInfo none = Region(nullptr, width, height, 0, bits);
        const ImageBufferInfo forward =
            record.hasForward ? at(forwardView_, record.forwardX, record.forwardY) : none;
        const ImageBufferInfo backward =
            record.hasBackward ? at(backwardView_, record.backwardX, record.backwardY) : none;
        // A macroblock with neither reference goes to the copy with a source whose pixel pointer
        // is null.
        if (record.hasForward && record.hasBackward)
            AverageImages(&block, &forward, &backward);
        else
            CopyImagePixels(&block, record.hasBackward ? &backward : &forward);
    }
}

// Has to run before the first macroblock row of the frame is written, because the destination
// still holds the previous picture and may be copied from here. False means that a reference
// cannot be used or that memory for the copy could not be had.
bool JVKOPDecoder::MakeMotionRecords(const ImageBufferInfo& destination) {
    const LossyGeometry& g = lossy_;
    const auto width = static_cast<std::int32_t>(g.width), height = static_cast<std::int32_t>(g.height);
    // A reference must cover the image at a depth the prediction reads. One that is the
    // destination itself is read from a copy of the previous frame; one that overlaps it
    // otherwise would be read while it is written.
    const auto prepare = [&](const ImageBufferInfo& reference, ImageBufferInfo* view) {
        *view = OrientedCopy(reference, info_.height, lossyFlags_);
        // Compared after OrientedCopy, since that call can give the view another start and pitch
        // than the reference had.
        if (view->pixels == destination.pixels && view->pitch == destination.pitch) {
            // The copy is packed without padding, so its pitch is simply the bytes of one image
            // row.
            const std::int32_t pitch = width * static_cast<std::int32_t>(BytesPerPixel(destination));
            if (!ownPrevious_.Reserve(static_cast<std::size_t>(pitch) * height)) return false;
            for (std::int32_t y = 0; y < height; ++y)
                std::memcpy(ownPrevious_.Get() + static_cast<std::size_t>(y) * pitch,
                            destination.pixels + static_cast<std::intptr_t>(y) * destination.pitch,
                            static_cast<std::size_t>(pitch));
            *view = Region(ownPrevious_.Get(), width, height, pitch, destination.bitsPerPixel);
            return true;
        }
        return view->pixels != nullptr && view->width >= width && view->height >= height &&
               (view->bitsPerPixel == 24 || view->bitsPerPixel == 32) && HasRowRoom(*view) &&
               !Overlap(*view, destination);
    };
    // Without a forward reference the destination's pixels are the previous frame.
    if (!prepare(hasForward_ ? forward_ : destination, &forwardView_)) return false;
    if (hasBackward_ && !prepare(backward_, &backwardView_)) return false;

    std::int8_t* vectors = vectors_.Get();
    // Sums in place, so it must run exactly once for each set of coded vectors and before any of
    // them is read below.
    SumVectors(vectors, g.imageMacroblocksPerRow, g.imageMacroblockRows);
    for (std::uint32_t r = 0; r < g.imageMacroblockRows; ++r)
        for (std::uint32_t c = 0; c < g.imageMacroblocksPerRow; ++c) {
            const std::uint32_t index = r * g.imageMacroblocksPerRow + c;
            // Read as signed, so the stored byte 255 is type -1.
            const auto type = static_cast<std::int8_t>(types_[index]);
            const std::int8_t* v = vectors + 4 * index;
            MotionRecord& record = records_[index];
            const auto x = static_cast<std::int32_t>(16 * c), y = static_cast<std::int32_t>(16 * r);
            // Type 1 is forward, -1 backward and 2 both; other types have no reference. If the
            // frame has no backward reference, type 2 falls back to forward alone and type -1 to
            // none.
            record.hasForward = type == 1 || type == 2;
            record.hasBackward = hasBackward_ && (type == -1 || type == 2);
            // Positions and modes are filled in even for an absent reference; the prediction
            // routines look at the flags before using them.
            Displace(x, y, v[0], v[1], width, height, &record.forwardX, &record.forwardY);
            Displace(x, y, v[2], v[3], width, height, &record.backwardX, &record.backwardY);
            record.forwardMode = HalfPixelMode(v[0], v[1]);
            record.backwardMode = HalfPixelMode(v[2], v[3]);
        }
    return true;
}

void JVKOPDecoder::SmoothLossyFrame(const ImageBufferInfo& destination, std::uint32_t frameFlags) {
    ImageBufferInfo image = destination;
    // The size comes from the geometry, where the height is already positive.
    image.width = static_cast<std::int32_t>(lossy_.width);
    image.height = static_cast<std::int32_t>(lossy_.height);
    // The order of the tests is the precedence: decoding flags that rule out smoothing win over
    // the frame's wishes, and smoothing into a target wins over smoothing in place. After the call
    // hasSmoothingTarget_ is still set only if the target was written.
    if ((lossyFlags_ & (kDecodeFastLossy | kDecodeNoSmoothing)) != 0) {
        hasSmoothingTarget_ = false;
    } else if ((frameFlags & kFrameSmoothIntoTarget) != 0 || (lossyFlags_ & kDecodeSmoothIntoTarget) != 0) {
        if (!hasSmoothingTarget_) return;
        ImageBufferInfo target = OrientedCopy(smoothingTarget_, info_.height, lossyFlags_);
        SmoothImage(&target, &image, nullptr);
    } else if ((frameFlags & kFrameSmoothInPlace) != 0) {
        // Without motion data the frame has no types of its own: every macroblock counts as 0.
        if ((frameFlags & kFrameMotionData) == 0)
            std::memset(types_.Get(), 0,
                        static_cast<std::size_t>(lossy_.imageMacroblocksPerRow) * lossy_.imageMacroblockRows);
        // In-place smoothing passes the macroblock types along, unlike smoothing into a target.
        SmoothImage(&image, nullptr, types_.Get());
        hasSmoothingTarget_ = false;
    } else {
        hasSmoothingTarget_ = false;
    }
}
