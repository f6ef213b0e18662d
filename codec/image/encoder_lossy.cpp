// The lossy path of the image encoder: macroblocks are loaded with their surroundings, turned
// into Y, U, V, transformed with the DCT or the lapped transform, quantised per macroblock and
// written with the quantisation tables, the scales and the motion data of difference frames.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "codec/image/encoder.h"
#include "codec/motion/motion_search.h"
#include "codec/transform/block_transforms.h"
#include "codec/transform/float_arrays.h"

namespace {

// The area loaded around a macroblock: 3 x 3 blocks of 8 x 8 from 8 pixels left of and above it.
constexpr std::int32_t kBlockSide = 8;
constexpr std::int32_t kAreaSide = 24;
constexpr std::int32_t kAreaSamples = kAreaSide * kAreaSide;
constexpr std::int32_t kAreaPositions = 9;
// The transforms leave coefficients at 8 / 2 times the scale the decoder reconstructs from.
constexpr float kCoefficientScale = 0.25f;

// The header's fourth byte, which the decoder does not read, and the frame flag that tells the
// animation reader to supply two references.
constexpr std::uint32_t kLossyFourthByte = 8;
constexpr std::uint32_t kFrameTwoReferences = 0x02;
constexpr std::uint32_t kSmoothingCopyFlag = 0x01;
constexpr std::uint32_t kSmoothingIntraFlag = 0x02;

// An area block outside a lapped image borrows the mean of the first present one of these
// (positions 0..8 row by row): the centre of its row, of its column, the first of its row, the
// top of its column, the last of its row, the bottom of its column, the centre.
void BorrowOrder(std::int32_t position, std::int32_t order[7]) {
    const std::int32_t row = position / 3, column = position % 3;
    const std::int32_t list[7] = {row * 3 + 1, 3 + column, row * 3, column, row * 3 + 2, 6 + column, 4};
    std::copy(list, list + 7, order);
}

// The quarter's top-left sample in the area: the macroblock itself for the DCT, the blocks
// half a block earlier for the lapped transform, whose decoding trails by one block.
std::int32_t QuarterOrigin(bool lapped) {
    return lapped ? 0 : kBlockSide;
}

}  // namespace

std::int32_t JVKOPEncoder::InitializeLossy() {
    if (!MakeLossyLayout(info_, &lossy_)) return 1;
    const std::uint32_t channels = lossy_.geometry.channels;
    const std::int32_t height = info_.height < 0 ? -info_.height : info_.height;
    geometry_ = {kLossyBlockingDegree,
                 kBlockSide,
                 kBlockArea,
                 channels,
                 channels * kBlockArea,
                 static_cast<std::uint32_t>((info_.width + 7) >> 3),
                 static_cast<std::uint32_t>((height + 7) >> 3)};
    // The geometry's grid is that of the image's own transformation, the larger of the two.
    const std::size_t codedColumns = lossy_.geometry.macroblocksPerRow;
    const std::size_t macroblocks = codedColumns * lossy_.geometry.macroblockRows;
    const std::size_t coefficients = macroblocks * lossy_.geometry.blocksPerMacroblock * kBlockArea;
    const std::size_t imageMacroblocks = static_cast<std::size_t>(lossy_.geometry.imageMacroblocksPerRow) *
                                         lossy_.geometry.imageMacroblockRows;
    const bool allocated = samples_.Reserve(geometry_.samples) && area_.Reserve(channels * kAreaSamples) &&
                           blocks_.Reserve(lossy_.geometry.blocksPerMacroblock * kBlockArea) &&
                           leftStates_.Reserve(lossy_.slots * kBlockArea) &&
                           upperStates_.Reserve(codedColumns * lossy_.slots * kBlockArea) &&
                           coefficients_.Reserve(coefficients) && scales_.Reserve(2 * macroblocks) &&
                           quantised_.Reserve(coefficients) && opTree_.Reserve(1) &&
                           motionTypes_.Reserve(imageMacroblocks) &&
                           motionVectors_.Reserve(4 * imageMacroblocks);
    if (!allocated) {
        Release();
        return 1;
    }
    ready_ = true;
    return 0;
}

void JVKOPEncoder::LoadMacroblockArea(const ImageBufferInfo& image, LoadFunction load, bool difference,
                                      bool lapped, std::int32_t left, std::int32_t top) {
    const std::uint32_t channels = lossy_.geometry.channels;
    bool present[kAreaPositions] = {};
    for (std::int32_t position = 0; position < kAreaPositions; ++position) {
        // The DCT reads only the macroblock itself, the lower right four blocks of the area.
        if (!lapped && (position < 4 || position == 6)) continue;
        const std::int32_t x = left + (position % 3) * kBlockSide, y = top + (position / 3) * kBlockSide;
        const std::int32_t areaOffset = (position / 3) * kBlockSide * kAreaSide + (position % 3) * kBlockSide;
        // Blocks start on multiples of 8, so one that reaches into the image starts inside it.
        present[position] = x >= 0 && y >= 0 && x < image.width && y < image.height;
        if (!present[position]) {
            for (std::uint32_t c = 0; c < channels; ++c)
                for (std::int32_t j = 0; j < kBlockSide; ++j)
                    std::fill_n(area_.Get() + c * kAreaSamples + areaOffset + j * kAreaSide, kBlockSide,
                                0.0f);
            continue;
        }
        blockWidth_ = static_cast<std::uint32_t>(std::min(kBlockSide, image.width - x));
        blockHeight_ = static_cast<std::uint32_t>(std::min(kBlockSide, image.height - y));
        source_ = image.pixels + static_cast<std::intptr_t>(y) * image.pitch +
                  static_cast<std::intptr_t>(x) * sourceBytesPerPixel_;
        (this->*load)();
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::uint8_t* plane = samples_.Get() + c * kBlockArea;
            // A block cut by the image's edge repeats its last column and row.
            for (std::uint32_t j = 0; j < blockHeight_; ++j)
                std::fill(plane + j * kBlockSide + blockWidth_, plane + (j + 1) * kBlockSide,
                          plane[j * kBlockSide + blockWidth_ - 1]);
            for (std::uint32_t j = blockHeight_; j < kBlockSide; ++j)
                std::memcpy(plane + j * kBlockSide, plane + (blockHeight_ - 1) * kBlockSide, kBlockSide);
            float* out = area_.Get() + c * kAreaSamples + areaOffset;
            for (std::int32_t j = 0; j < kBlockSide; ++j) {
                if (difference)
                    ConvertInt8ToFloat(out + j * kAreaSide,
                                       reinterpret_cast<const std::int8_t*>(plane + j * kBlockSide),
                                       kBlockSide);
                else
                    ConvertUInt8ToFloat(out + j * kAreaSide, plane + j * kBlockSide, kBlockSide);
            }
        }
    }
    if (!lapped) return;
    // The lapped transform reaches over the image's edges: blocks there continue the image flat.
    for (std::int32_t position = 0; position < kAreaPositions; ++position) {
        if (present[position]) continue;
        std::int32_t order[7];
        BorrowOrder(position, order);
        std::int32_t from = -1;
        for (std::int32_t candidate : order)
            if (present[candidate]) {
                from = candidate;
                break;
            }
        if (from < 0 && present[0] != present[8]) from = present[0] ? 0 : 8;
        if (from < 0 && present[2] != present[6]) from = present[2] ? 2 : 6;
        if (from < 0) continue;
        const auto offset = [](std::int32_t p) {
            return (p / 3) * kBlockSide * kAreaSide + (p % 3) * kBlockSide;
        };
        for (std::uint32_t c = 0; c < channels; ++c) {
            float* plane = area_.Get() + c * kAreaSamples;
            float sum = 0;
            for (std::int32_t j = 0; j < kBlockSide; ++j)
                for (std::int32_t i = 0; i < kBlockSide; ++i) sum += plane[offset(from) + j * kAreaSide + i];
            const float mean = sum / kBlockArea;
            for (std::int32_t j = 0; j < kBlockSide; ++j)
                std::fill_n(plane + offset(position) + j * kAreaSide, kBlockSide, mean);
        }
    }
}

void JVKOPEncoder::TransformMacroblock(const ImageBufferInfo& image, LoadFunction load, bool difference,
                                       bool lapped, std::uint32_t row, std::uint32_t column,
                                       float* coefficients) {
    const std::int32_t x = static_cast<std::int32_t>(column) * 16, y = static_cast<std::int32_t>(row) * 16;
    LoadMacroblockArea(image, load, difference, lapped, x - kBlockSide, y - kBlockSide);
    float* area = area_.Get();
    if (lossy_.geometry.channels >= 3) {
        if (lapped) {
            TransformColorPlanes(area, area + kAreaSamples, area + 2 * kAreaSamples, kAreaSamples);
        } else {
            for (std::int32_t j = kBlockSide; j < kAreaSide; ++j) {
                float* line = area + j * kAreaSide + kBlockSide;
                TransformColorPlanes(line, line + kAreaSamples, line + 2 * kAreaSamples, 2 * kBlockSide);
            }
        }
    }
    for (std::uint32_t n = 0; n < lossy_.geometry.blocksPerMacroblock; ++n) {
        const LossyBlockPlace& place = lossy_.blocks[n];
        const float* plane = area + place.plane * kAreaSamples;
        float* block = blocks_.Get() + n * kBlockArea;
        if (place.quarter == kLossyWholeMacroblock) {
            // Half-resolution chroma of the macroblock itself, 2 x 2 pixels a sample.
            for (std::int32_t j = 0; j < kBlockSide; ++j)
                for (std::int32_t i = 0; i < kBlockSide; ++i) {
                    const float* p = plane + (kBlockSide + 2 * j) * kAreaSide + kBlockSide + 2 * i;
                    block[j * kBlockSide + i] = (p[0] + p[1] + p[kAreaSide] + p[kAreaSide + 1]) * 0.25f;
                }
        } else {
            const std::int32_t origin = QuarterOrigin(lapped);
            const float* p = plane + (origin + (place.quarter >> 1) * kBlockSide) * kAreaSide + origin +
                             (place.quarter & 1) * kBlockSide;
            for (std::int32_t j = 0; j < kBlockSide; ++j)
                std::copy_n(p + j * kAreaSide, kBlockSide, block + j * kBlockSide);
        }
        if (lapped)
            LappedTransform8x8(block, leftStates_.Get() + place.leftSlot * kBlockArea,
                               upperStates_.Get() + (column * lossy_.slots + place.upperSlot) * kBlockArea);
        else
            FastDCT8x8(block);
        for (std::uint32_t k = 0; k < kBlockArea; ++k)
            coefficients[n * kBlockArea + k] = block[kZigzagOrder[k]] * kCoefficientScale;
    }
}

bool JVKOPEncoder::CodesDifference(std::size_t macroblock, bool difference) const {
    // Macroblocks that the motion search left unpredicted hold halved pixels, not differences.
    return difference && (motionCount_ == 0 || motionTypes_[macroblock] != kMacroblockIntra);
}

void JVKOPEncoder::QuantiseFrame(const LossyQuantiser& quantiser, bool difference,
                                 std::uint32_t macroblocks) {
    const std::uint32_t stride = lossy_.geometry.blocksPerMacroblock * kBlockArea;
    for (std::uint32_t index = 0; index < macroblocks; ++index) {
        QuantiseMacroblock(quantiser, coefficients_.Get() + index * stride,
                           CodesDifference(index, difference), scales_.Get() + 2 * index,
                           quantised_.Get() + index * stride);
    }
}

std::int32_t JVKOPEncoder::EncodeLossyFrame(const ImageBufferInfo& image, JVKOPEncodeContext* context,
                                            std::uint32_t flags) {
    const LoadFunction load = GetLossyLoadFunc(image.formatType, image.bitsPerPixel, flags);
    if (load == nullptr) return 1;
    // Difference frames are always coded with the DCT on the image's own grid.
    const bool difference = (flags & kEncodeDifference) != 0;
    const bool lapped = !difference && info_.transformation == kJVKLossyLapped;
    LossyGeometry grid = lossy_.geometry;
    SetLossyGrid(&grid, lapped ? kJVKLossyLapped : kJVKLossyDCT);
    const std::uint32_t columns = grid.macroblocksPerRow, rows = grid.macroblockRows;
    const std::uint32_t stride = lossy_.geometry.blocksPerMacroblock * kBlockArea;

    BuildQuantisationTables(parameter_, 1.0f, lapped, &tables_);
    const LossyQuantiser quantiser{&tables_, &parameter_, &lossy_, lapped, difference};
    std::fill_n(upperStates_.Get(), static_cast<std::size_t>(columns) * lossy_.slots * kBlockArea, 0.0f);
    sourcePitch_ = image.pitch;
    sourceBytesPerPixel_ = image.bitsPerPixel / 8;
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::fill_n(leftStates_.Get(), lossy_.slots * kBlockArea, 0.0f);
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::size_t index = static_cast<std::size_t>(r) * columns + c;
            float* coefficients = coefficients_.Get() + index * stride;
            TransformMacroblock(image, load, difference, lapped, r, c, coefficients);
            QuantiseMacroblock(quantiser, coefficients, CodesDifference(index, difference),
                               scales_.Get() + 2 * index, quantised_.Get() + index * stride);
            if (const std::int32_t hook =
                    OnEncodedBlock(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c));
                hook != 0)
                return hook;
        }
    }

    const std::uint32_t macroblocks = columns * rows;
    const JVKOPEncoderParameter& p = parameter_;
    if (p.minimumFrameSize < p.maximumFrameSize) {
        const std::uint64_t bits = context->EstimateGammaBlockLength(quantised_.Get(), macroblocks * stride);
        const double scale = RateControlScale(bits / 8, p.minimumFrameSize, p.maximumFrameSize);
        if (scale != 1.0) {
            BuildQuantisationTables(parameter_, static_cast<float>(scale), lapped, &tables_);
            QuantiseFrame(quantiser, difference, macroblocks);
        }
    }
    return WriteLossyFrame(context, !lapped, macroblocks);
}

std::int32_t JVKOPEncoder::WriteLossyFrame(JVKOPEncodeContext* context, bool transformOverride,
                                           std::uint32_t macroblocks) {
    std::uint32_t frameFlags = 0;
    if (motionCount_ != 0)
        frameFlags = referenceCount_ == 2 ? kFrameMotionData | kFrameTwoReferences : kFrameMotionData;
    if ((parameter_.smoothingFlags & kSmoothingCopyFlag) != 0)
        frameFlags |= kFrameSmoothIntoTarget;
    else if ((parameter_.smoothingFlags & kSmoothingIntraFlag) != 0)
        frameFlags |= kFrameSmoothInPlace;
    std::int32_t failed =
        context->WriteBits(kLossyFrameKind << 24 | frameFlags << 16 |
                               (transformOverride ? kTransformOverrideDCT : 0u) << 8 | kLossyFourthByte,
                           32);
    failed |= context->WriteBits(0, 1);
    opTree_[0].Initialize();
    if (failed != 0 || context->PrepareHuffmanEncoding(0) != 0) return 1;
    for (const std::uint8_t* table : {tables_.bytes[0], tables_.bytes[1]})
        for (std::uint32_t k = 0; k < kBlockArea; ++k)
            failed |= context->EncodeHuffmanSymbol(opTree_.Get(), table[k]);
    const std::uint32_t coefficientCount = macroblocks * lossy_.geometry.blocksPerMacroblock * kBlockArea;
    if (failed != 0 || context->EncodeGammaBytes(scales_.Get(), 2 * macroblocks) < 2 * macroblocks) return 1;
    if (motionCount_ != 0 &&
        (context->EncodeGammaBytes(motionTypes_.Get(), motionCount_) < motionCount_ ||
         context->EncodeGammaBytes(motionVectors_.Get(), 4 * motionCount_) < 4 * motionCount_))
        return 1;
    if (context->Encode(quantised_.Get(), coefficientCount) < coefficientCount || context->Finish() != 0)
        return 1;
    ClearMotion();
    return 0;
}
