// The lossless image frame: round trips through the encoder and decoder for every pixel format,
// frames built by hand that pin the restoration rules, the destination and header checks, and
// damaged frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "image_fixtures.h"

namespace {

// Checks the lossless coder from two sides. Encode and Decode run whole images through a fresh
// encoder and decoder and compare pixels, while HandFrame and HuffmanFrame write the fields of a
// frame directly, so that expected pixels can be worked out by hand without the encoder. Both
// kinds of frame are written through WriteCoded and read by the same Decode helpers, where 0 means
// success and 1 a refusal. The remaining tests vary the destination, the image information, the
// header word or the frame's bytes around a frame that is known to decode.
std::vector<std::uint8_t> Encode(const JVKImageInfo& info, const ImageBufferInfo& image,
                                 std::uint32_t flags = 0) {
    JVKOPEncoder encoder;
    EXPECT_EQ(encoder.Initialize(&info), 0);
    return WriteCoded(
        [&](JVKOPEncodeContext& context) { EXPECT_EQ(encoder.EncodeImage(&image, &context, flags), 0); });
}

struct Format {
    const char* name;
    std::uint32_t bitsPerPixel;
    std::uint32_t formatType;
    // Round trips compare just this many bytes of each pixel. A 32-bit colour image has a fourth
    // byte that the frame does not carry, so comparing all four would fail on the random values
    // put there by FillPhotoLike.
    std::uint32_t codedBytes;  // bytes of each pixel that the frame carries
};

const Format kFormats[] = {
    {"palette indices", 8, 1, 1}, {"grey", 8, 2, 1},
    {"5:5:5", 16, 1, 2},          {"24-bit colour", 24, 1, 3},
    {"32-bit colour", 32, 1, 3},  {"32-bit with alpha", 32, kAlphaImageFormatType, 4},
};

struct Geometry {
    std::int32_t width, height;
    std::uint32_t degree;
};

// A block is 2^degree pixels on a side, and the sizes are chosen for how blocks meet the edges. 37
// x 23 at degree 3 gives 5 x 3 blocks, the last column 5 pixels wide and the last row 7 high; 16 x
// 16 at degree 4 is exactly one block; 5 x 70 at degree 5 is narrower than a single block.
const Geometry kGeometries[] = {{1, 1, 1},   {1, 1, 3},  {2, 2, 1},  {37, 23, 3}, {33, 17, 2},
                                {16, 16, 4}, {5, 70, 5}, {67, 3, 2}, {40, 29, 3}};

TEST(LosslessImage, EveryFormatSizeAndCodeRoundTripsExactly) {
    const std::int32_t architectures[] = {kJVKGammaCode, kJVKHuffmanCode, kJVKArithmeticCode};
    const std::uint32_t efforts[] = {0, kEncodeEffortQuick, kEncodeEffortPlanar, kEncodeEffortNone};
    unsigned seed = 1;
    for (const Format& format : kFormats) {
        for (const Geometry& geometry : kGeometries) {
            for (const std::int32_t architecture : architectures) {
                for (const std::uint32_t version : {kJVKFileVersion, kJVKImageVersionOpCodes}) {
                    for (const bool reversed : {false, true}) {
                        // The seed rises by one in each innermost pass, and an architecture has
                        // four passes (two versions, two directions), so it meets all four efforts
                        // for each format and size. The pairing is fixed: the first version
                        // unreversed takes index 1, reversed index 2. Adding a value to the
                        // version list or another inner loop changes which combinations are
                        // covered.
                        const std::uint32_t effort = efforts[seed % 4];
                        SCOPED_TRACE(std::string(format.name) + " " + std::to_string(geometry.width) + "x" +
                                     std::to_string(geometry.height) + " d" +
                                     std::to_string(geometry.degree) + " arch " +
                                     std::to_string(architecture) + " effort " + std::to_string(effort) +
                                     (reversed ? " reversed" : ""));
                        TestImage source(geometry.width, geometry.height, format.bitsPerPixel,
                                         format.formatType);
                        FillPhotoLike(source, ++seed);
                        // The reversed case changes the sign of the height alone. The same
                        // information goes to the encoder and the decoder, so the two reversals
                        // must cancel and the samples still compare in the same order.
                        const JVKImageInfo info = LosslessInfo(
                            geometry.width, reversed ? -geometry.height : geometry.height,
                            format.bitsPerPixel, format.formatType, architecture, geometry.degree, version);
                        const std::vector<std::uint8_t> frame = Encode(info, source.info, effort);
                        // The frame must end on a whole 32-bit word, whatever number of bits the
                        // blocks took.
                        ASSERT_EQ(frame.size() % 4, 0u);
                        // A second, fresh encoder must give identical bytes, so the output may not
                        // depend on leftover state or uninitialised memory.
                        EXPECT_EQ(Encode(info, source.info, effort), frame) << "written twice";
                        TestImage decoded(geometry.width, geometry.height, format.bitsPerPixel,
                                          format.formatType);
                        // The filler makes a pixel that was not written stand out, and serves
                        // below to show that the decoder leaves the fourth byte of a 32-bit colour
                        // image as it found it.
                        std::memset(decoded.bytes.data(), 0xEE, decoded.bytes.size());
                        ASSERT_EQ(Decode(info, frame, decoded.info), 0);
                        ASSERT_EQ(decoded.Samples(format.codedBytes), source.Samples(format.codedBytes));
                        if (format.bitsPerPixel == 32 && format.codedBytes == 3) {
                            EXPECT_EQ(decoded.Pixel(0, 0)[3], 0xEE) << "the uncoded fourth byte is kept";
                        }
                    }
                }
            }
        }
    }
}

TEST(LosslessImage, LargeImageRoundTripsThroughABottomUpBuffer) {
    // At degree 3 this makes 128 x 65 blocks, the last ones 7 pixels wide and 5 high. The random
    // alpha plane alone has 528,891 bytes, far beyond the 65,536 that WriteCoded makes room for,
    // so the output file also has to grow while the frame is written.
    TestImage source(1023, 517, 32, kAlphaImageFormatType, true);
    FillPhotoLike(source, 77);
    const JVKImageInfo info = LosslessInfo(1023, 517, 32, kAlphaImageFormatType, kJVKArithmeticCode, 3);
    const std::vector<std::uint8_t> frame = Encode(info, source.info);
    TestImage decoded(1023, 517, 32, kAlphaImageFormatType, true);
    ASSERT_EQ(Decode(info, frame, decoded.info), 0);
    EXPECT_TRUE(decoded.Samples(4) == source.Samples(4));
}

// A frame written field by field: header word, separator, then the blocks.
std::vector<std::uint8_t> HandFrame(
    std::int32_t architecture, std::uint32_t header,
    const std::function<void(JVKOPEncodeContext&, JVKOPHuffmanTree*)>& blocks) {
    // The order is part of the format: header word, one zero bit, then the preparation of the
    // code, then the blocks. The tree handed to the callback codes op codes and starts empty in
    // each frame. There is no preparation for the arithmetic code here, so this helper serves
    // gamma and Huffman frames. Finish must come last, before WriteCoded takes the length.
    return WriteCoded([&](JVKOPEncodeContext& context) {
        context.WriteBits(header, 32);
        context.WriteBits(0, 1);
        JVKOPHuffmanTree tree;
        tree.Initialize();
        if (architecture == kJVKGammaCode) context.PrepareGammaEncoding();
        if (architecture == kJVKHuffmanCode) context.PrepareHuffmanEncoding(1);
        blocks(context, &tree);
        context.Finish();
    });
}

TEST(LosslessRestoration, GreyBlockOfOnesSumsInBothDirections) {
    const std::vector<std::uint8_t> ones(16, 1);
    // A grey frame carries no op codes, so the callback writes nothing but the 16 symbols of the
    // single 4 x 4 block.
    const auto frame = HandFrame(kJVKGammaCode, 0x01000000, [&](JVKOPEncodeContext& c, JVKOPHuffmanTree*) {
        c.Encode(ones.data(), 16);
    });
    TestImage out(4, 4, 8, 2);
    ASSERT_EQ(Decode(LosslessInfo(4, 4, 8, 2, kJVKGammaCode, 2), frame, out.info), 0);
    // Summing along a row turns the ones into 1, 2, 3, 4, and summing down the columns then
    // multiplies by the row number: the pixel at x = 2, y = 1 becomes 3 * 2 = 6, and the last one
    // 16.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*out.Pixel(x, y), (x + 1) * (y + 1)) << x << "," << y;
}

// Three-channel 2 x 2 blocks coded with the Huffman code: each block an op code and 12 symbols.
struct HandBlock {
    std::uint32_t opCode;
    // Four symbols for each channel, also where the image edge cuts the block: 12 for three
    // channels and 16 with alpha.
    std::vector<std::uint8_t> symbols;
};

std::vector<std::uint8_t> HuffmanFrame(const std::vector<HandBlock>& blocks) {
    // One tree codes the op codes of all blocks and adapts as it goes, so each op code must be
    // written just before its block's symbols, in the order in which the decoder meets them.
    return HandFrame(kJVKHuffmanCode, 0x08000008, [&](JVKOPEncodeContext& c, JVKOPHuffmanTree* tree) {
        for (const HandBlock& block : blocks) {
            c.EncodeHuffmanSymbol(tree, block.opCode);
            c.Encode(block.symbols.data(), static_cast<std::uint32_t>(block.symbols.size()));
        }
    });
}

TEST(LosslessRestoration, HandBuiltThreeChannelBlocks) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::vector<HandBlock> blocks;
        std::vector<std::uint8_t> expected;  // blue, green, red per pixel, row by row
    };
    const std::vector<std::uint8_t> planar = {1, 2, 3, 4, 10, 20, 30, 40, 100, 110, 120, 130};
    // The op codes are put together from parts: the low four bits choose the transform, 0x10 fills
    // by columns, 0x20 interleaves the channels, 0x40 sums along rows and 0x80 down columns. In
    // the line buffer case the first block ends with 10 and 12, the middle block of 50s has no
    // vertical sum, and the third block's ones give 11 and 13, not 51. In the carry case a plain
    // block ending in 9 makes the next block start at 9 + 1 = 10.
    const Case cases[] = {
        {"op 0 planar rows stores the symbols as they came",
         2,
         2,
         {{0x00, planar}},
         {1, 10, 100, 2, 20, 110, 3, 30, 120, 4, 40, 130}},
        {"planar columns", 2, 2, {{0x10, planar}}, {1, 10, 100, 3, 30, 120, 2, 20, 110, 4, 40, 130}},
        {"interleaved rows", 2, 2, {{0x20, planar}}, {1, 2, 3, 4, 10, 20, 30, 40, 100, 110, 120, 130}},
        {"interleaved columns", 2, 2, {{0x30, planar}}, {1, 2, 3, 30, 40, 100, 4, 10, 20, 110, 120, 130}},
        {"transform 7 adds plane 0 to planes 1 and 2",
         2,
         2,
         {{0x07, planar}},
         {1, 11, 101, 2, 22, 112, 3, 33, 123, 4, 44, 134}},
        {"transform 14 adds plane 2 to plane 1",
         2,
         2,
         {{0x0E, planar}},
         {1, 110, 100, 2, 130, 110, 3, 150, 120, 4, 170, 130}},
        // The carry of plane 0 from the first block shows the order: adding plane 0 after its
        // running sum would give green 8 and 9.
        {"transform undone before the horizontal prediction",
         4,
         1,
         {{0x00, {7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {0x45, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {7, 0, 0, 7, 0, 0, 8, 1, 0, 9, 2, 0}},
        {"a block without horizontal prediction still leaves the carry",
         4,
         1,
         {{0x00, {7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {0x40, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {7, 0, 0, 9, 0, 0, 10, 0, 0, 11, 0, 0}},
        {"a block without vertical prediction leaves the line buffer",
         2,
         6,
         {{0x80, {5, 6, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
          {0x00, {50, 50, 50, 50, 0, 0, 0, 0, 0, 0, 0, 0}},
          {0x80, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {5,  0, 0, 6,  0, 0, 10, 0, 0, 12, 0, 0, 50, 0, 0, 50, 0, 0,
          50, 0, 0, 50, 0, 0, 11, 0, 0, 13, 0, 0, 11, 0, 0, 13, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage out(c.width, c.height, 24);
        // Degree 1 gives 2 x 2 blocks, so a 4 x 1 image takes two blocks side by side, each with
        // its lower row cut off, and a 2 x 6 image takes three on top of each other.
        ASSERT_EQ(Decode(LosslessInfo(c.width, c.height, 24, 1, kJVKHuffmanCode, 1), HuffmanFrame(c.blocks),
                         out.info),
                  0);
        EXPECT_EQ(out.Samples(3), c.expected);
    }
}

TEST(LosslessRestoration, OpCodeTableBeforeTheBlocks) {
    // Two blocks of a 4 x 2 image: op 0xC7 then 0xC0, their symbols in planar-row order.
    std::vector<std::uint8_t> symbols(24, 0);
    // Transform 7 copies this 1 into the other two planes before any summing, so the whole first
    // block becomes 1 in all three channels. The second block has transform 0, so its 2 stays in
    // plane 0: the top row continues from the carry as 1 + 0 = 1, then 1 + 2 = 3.
    symbols[0] = 1;   // block 0, plane 0, top left
    symbols[13] = 2;  // block 1, plane 0, top right
    // The carry of a row is taken before the vertical step: block 0 leaves 1 for the top rows and
    // 0 for the bottom ones, so block 1's bottom row is its top row again.
    const std::vector<std::uint8_t> expected = {1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1,
                                                1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1};
    struct Case {
        const char* name;
        std::int32_t architecture;
        std::vector<std::uint8_t> frame;
    };
    const Case cases[] = {
        {"gamma: 4-bit entries, one gamma block through all blocks", kJVKGammaCode,
         WriteCoded([&](JVKOPEncodeContext& c) {
             // Bit 0x100 of the header word announces the op-code table, which moves all op codes
             // in front of the separator bit.
             c.WriteBits(0x01000100, 32);
             // WriteBits takes its bits from the top of the word, so a 4-bit value is shifted up
             // by 28. The gamma table holds just the transform number; both predictions apply
             // regardless, as the expected pixels, shared with the 0xC7 and 0xC0 of the Huffman
             // case, show.
             c.WriteBits(0x7u << 28, 4);
             c.WriteBits(0x0u << 28, 4);
             c.WriteBits(0, 1);
             c.PrepareGammaEncoding();
             // Both blocks go into one call, because the gamma code's runs continue across the
             // block boundary.
             c.Encode(symbols.data(), 24);
             c.Finish();
         })},
        {"Huffman: entries are symbols of the op-code tree", kJVKHuffmanCode,
         WriteCoded([&](JVKOPEncodeContext& c) {
             c.WriteBits(0x08000108, 32);
             JVKOPHuffmanTree tree;
             tree.Initialize();
             // With the Huffman code the whole op code, prediction bits included, is one symbol.
             // The table is written before the separator and before the symbol coder is prepared.
             c.EncodeHuffmanSymbol(&tree, 0xC7);
             c.EncodeHuffmanSymbol(&tree, 0xC0);
             c.WriteBits(0, 1);
             c.PrepareHuffmanEncoding(1);
             c.Encode(symbols.data(), 12);
             c.Encode(symbols.data() + 12, 12);
             c.Finish();
         })},
    };
    for (const Case& c : cases) {
        TestImage out(4, 2, 24);
        ASSERT_EQ(Decode(LosslessInfo(4, 2, 24, 1, c.architecture, 1), c.frame, out.info), 0) << c.name;
        EXPECT_EQ(out.Samples(3), expected) << c.name;
    }
}

TEST(LosslessRestoration, StoresByDestinationDepthAndImageKind) {
    const std::vector<std::uint8_t> symbols = {1, 2, 3, 4, 10, 20, 30, 40, 100, 110, 120, 130, 7, 8, 9, 6};
    struct Case {
        const char* name;
        std::uint32_t imageFormat;
        std::uint32_t destinationBits;
        std::uint32_t flags;
        std::vector<std::uint8_t> before;  // every byte of the first pixel before decoding
        std::vector<std::uint8_t> expected;
    };
    // The first pixel decodes to 1, 10, 100 and, with alpha, 7. A difference frame adds these to
    // the bytes already there: 250 + 10 = 260 wraps to 4 and 250 + 7 = 257 to 1. For 16 bits the
    // low five bits of each plane are kept, not the high ones: 100 & 31 = 4, so the word is 1 +
    // (10 << 5) + (4 << 10) = 0x1141, stored as 0x41, 0x11.
    const Case cases[] = {
        {"3-channel image into 32 bits keeps the fourth byte", 1, 32, 0, {0, 0, 0, 0x5A}, {1, 10, 100, 0x5A}},
        {"alpha image into 32 bits receives plane 3",
         kAlphaImageFormatType,
         32,
         0,
         {0, 0, 0, 0x5A},
         {1, 10, 100, 7}},
        {"difference frames add modulo 256", 1, 24, kDecodeDifference, {200, 10, 0}, {201, 20, 100}},
        {"alpha difference adds all four",
         kAlphaImageFormatType,
         32,
         kDecodeDifference,
         {200, 250, 0, 250},
         {201, 4, 100, 1}},
        {"8-bit destination takes plane 0", 1, 8, 0, {0}, {1}},
        {"16-bit destination keeps five bits of each plane",
         1,
         16,
         0,
         {0, 0},
         {static_cast<std::uint8_t>((1 | (10 << 5) | ((100 & 31) << 10)) & 0xFF),
          static_cast<std::uint8_t>((1 | (10 << 5) | ((100 & 31) << 10)) >> 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t channels = (c.imageFormat & 0x04000000) != 0 ? 4 : 3;
        // The planes follow one another, so a three-channel block simply leaves off the last four
        // symbols, those of plane 3.
        const std::vector<std::uint8_t> blockSymbols(symbols.begin(), symbols.begin() + 4 * channels);
        const auto frame = HuffmanFrame({{0x00, blockSymbols}});
        TestImage out(2, 2, c.destinationBits);
        std::memcpy(out.Pixel(0, 0), c.before.data(), c.before.size());
        // The image information stays at 32 bits in all cases; the depth of the destination alone
        // decides how a pixel is stored.
        ASSERT_EQ(Decode(LosslessInfo(2, 2, 32, c.imageFormat, kJVKHuffmanCode, 1), frame, out.info, c.flags),
                  0);
        EXPECT_EQ(std::vector<std::uint8_t>(out.Pixel(0, 0), out.Pixel(0, 0) + c.before.size()), c.expected);
    }
}

TEST(LosslessImage, RowOrderFollowsHeightSignAndRequest) {
    TestImage source(3, 4, 24);
    FillPhotoLike(source, 3);
    struct Case {
        std::int32_t codedHeight;
        std::uint32_t flags;
        bool upsideDown;
    };
    // A negative height and the row order flag each turn the image over, so the two together
    // cancel.
    const Case cases[] = {
        {4, 0, false}, {4, kDecodeRowOrder, true}, {-4, 0, true}, {-4, kDecodeRowOrder, false}};
    const std::vector<std::uint8_t> frame =
        Encode(LosslessInfo(3, 4, 24, 1, kJVKHuffmanCode, 1), source.info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codedHeight);
        SCOPED_TRACE(c.flags);
        TestImage out(3, 4, 24);
        // The frame holds the rows top first; decoding it as an image of the given height sign.
        ASSERT_EQ(Decode(LosslessInfo(3, c.codedHeight, 24, 1, kJVKHuffmanCode, 1), frame, out.info, c.flags),
                  0);
        // Nine bytes are the three pixels of a row; the padding that fills the row up to 12 bytes
        // is left out of the comparison.
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(0, std::memcmp(out.Pixel(0, c.upsideDown ? 3 - y : y), source.Pixel(0, y), 9)) << y;
    }
}

TEST(LosslessImage, OnePixelPerBlockAndDestinationSizes) {
    TestImage source(9, 5, 32, kAlphaImageFormatType);
    FillPhotoLike(source, 8);
    const JVKImageInfo info = LosslessInfo(9, 5, 32, kAlphaImageFormatType, kJVKArithmeticCode, 2);
    const std::vector<std::uint8_t> frame = Encode(info, source.info);
    TestImage reduced(3, 2, 32);
    ASSERT_EQ(Decode(info, frame, reduced.info, kDecodeOnePixelPerBlock), 0);
    // Blocks of 4 x 4 cover 9 x 5 pixels in 3 x 2 blocks. Each gives its top left pixel, fully
    // restored: reduced pixel (2, 1) is source pixel (8, 4), which lies in a block cut down to a
    // single pixel.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx)
            EXPECT_EQ(0, std::memcmp(reduced.Pixel(bx, by), source.Pixel(4 * bx, 4 * by), 4))
                << bx << "," << by;
    struct Case {
        std::int32_t width, height;
        std::uint32_t flags;
        std::int32_t result;
    };
    // The size a destination must have depends on the flag: one pixel for each block, or the full
    // image. One column or one row too few is refused with 1.
    const Case cases[] = {{3, 2, kDecodeOnePixelPerBlock, 0},
                          {2, 2, kDecodeOnePixelPerBlock, 1},
                          {3, 1, kDecodeOnePixelPerBlock, 1},
                          {9, 5, 0, 0},
                          {8, 5, 0, 1},
                          {9, 4, 0, 1}};
    for (const Case& c : cases) {
        TestImage out(c.width, c.height, 32);
        EXPECT_EQ(Decode(info, frame, out.info, c.flags), c.result) << c.width << "x" << c.height;
    }
}

TEST(LosslessImage, InitializeRefusesWhatItCannotDecode) {
    struct Case {
        const char* name;
        std::function<void(JVKImageInfo&)> change;
    };
    // Each case spoils an otherwise valid 8 x 8 description, so a refusal can be put down to that
    // change. The pixel count case uses 32767 on both sides, just under the side length refused
    // above, so that the product is what is tested.
    const Case cases[] = {
        {"lossy transformation", [](JVKImageInfo& i) { i.transformation = kJVKLossyDCT; }},
        {"unknown transformation", [](JVKImageInfo& i) { i.transformation = 7; }},
        {"unknown architecture", [](JVKImageInfo& i) { i.architecture = -2; }},
        {"unknown format type", [](JVKImageInfo& i) { i.formatType = 3; }},
        {"blocking degree 0", [](JVKImageInfo& i) { i.blockingDegree = 0; }},
        {"blocking degree too large", [](JVKImageInfo& i) { i.blockingDegree = 31; }},
        {"unknown version", [](JVKImageInfo& i) { i.version = 0x00020300; }},
        {"width above the maximum", [](JVKImageInfo& i) { i.width = 32768; }},
        {"height above the maximum", [](JVKImageInfo& i) { i.height = -32768; }},
        {"too many pixels", [](JVKImageInfo& i) { i.width = i.height = 32767; }},
        {"zero width", [](JVKImageInfo& i) { i.width = 0; }},
        {"negative width", [](JVKImageInfo& i) { i.width = -5; }},
    };
    for (const Case& c : cases) {
        JVKImageInfo info = LosslessInfo(8, 8, 24, 1, kJVKHuffmanCode, 2);
        c.change(info);
        JVKOPDecoder decoder;
        EXPECT_EQ(decoder.Initialize(&info), 1) << c.name;
        JVKOPEncoder encoder;
        EXPECT_EQ(encoder.Initialize(&info), 1) << c.name;
    }
    // 16384 * 16384 is 2^28. At degree 8 a block is 256 pixels wide, so a row has 16384 / 256 = 64
    // blocks.
    JVKImageInfo largest = LosslessInfo(16384, 16384, 8, 2, kJVKHuffmanCode, 8);
    JVKOPDecoder decoder;
    EXPECT_EQ(decoder.Initialize(&largest), 0) << "2^28 pixels is allowed";
    EXPECT_EQ(decoder.GetGeometry().blocksPerRow, 64u);
}

TEST(LosslessImage, HeaderCombinations) {
    struct Case {
        std::int32_t architecture;
        std::uint32_t header;
        bool accepted;
    };
    const Case cases[] = {
        {kJVKGammaCode, 0x01000000, true},       {kJVKGammaCode, 0x01000008, false},
        {kJVKHuffmanCode, 0x08000008, true},     {kJVKHuffmanCode, 0x08000000, false},
        {kJVKHuffmanCode, 0x08010008, false},    {kJVKHuffmanCode, 0x08000208, false},
        {kJVKArithmeticCode, 0x10000008, true},  {kJVKArithmeticCode, 0x10000108, false},
        {kJVKArithmeticCode, 0x08000008, false}, {kJVKHuffmanCode, 0x10000008, false},
    };
    TestImage source(4, 4, 8, 2);
    FillPhotoLike(source, 4);
    for (const Case& c : cases) {
        const JVKImageInfo info = LosslessInfo(4, 4, 8, 2, c.architecture, 2);
        std::vector<std::uint8_t> frame = Encode(info, source.info);
        // The encoder's header word is overwritten in place, most significant byte first, and the
        // rest of the frame stays as encoded. The decoder must therefore judge the combination
        // from the header and the architecture; an accepted header still has to decode the blocks
        // behind it.
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(c.header >> (24 - 8 * i));
        TestImage out(4, 4, 8, 2);
        const std::int32_t result = Decode(info, frame, out.info);
        if (c.accepted)
            EXPECT_EQ(result, 0) << std::hex << c.header;
        else
            EXPECT_EQ(result, 1) << std::hex << c.header;
    }
}

TEST(LosslessImage, ProgressHookCountsBlocksAndItsValueEndsTheDecode) {
    class CountingDecoder : public JVKOPDecoder {
    public:
        std::int32_t OnDecodedBlock(std::int32_t row, std::int32_t column, void*) override {
            calls.push_back({row, column});
            // The call is recorded before the comparison, so stopAt counts from 1 and the block
            // that stops the decode is itself in the list. With -1 the comparison does not hold
            // and the decode runs to its end.
            return static_cast<std::int32_t>(calls.size()) == stopAt ? 42 : 0;
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> calls;
        std::int32_t stopAt = -1;
    };
    TestImage source(10, 7, 24);
    FillPhotoLike(source, 6);
    const JVKImageInfo info = LosslessInfo(10, 7, 24, 1, kJVKGammaCode, 2);
    const std::vector<std::uint8_t> frame = Encode(info, source.info);
    CountingDecoder decoder;
    ASSERT_EQ(decoder.Initialize(&info), 0);
    TestImage out(10, 7, 24);
    ASSERT_EQ(Decode(decoder, frame, out.info), 0);
    // 10 x 7 pixels in blocks of 4 make 3 columns and 2 rows, so the last call reports row 1,
    // column 2.
    ASSERT_EQ(decoder.calls.size(), 6u);
    EXPECT_EQ(decoder.calls.back(), (std::pair<std::int32_t, std::int32_t>{1, 2}));
    decoder.calls.clear();
    decoder.stopAt = 4;
    // A value other than 0 from the hook becomes the decoder's own result, here 42, and no further
    // block is reported. The decoder is used again without a new Initialize.
    EXPECT_EQ(Decode(decoder, frame, out.info), 42);
    EXPECT_EQ(decoder.calls.size(), 4u);
}

TEST(LosslessImage, DifferenceFrameCopiesItsForwardReferenceOnce) {
    TestImage base(6, 6, 24), change(6, 6, 24);
    FillPhotoLike(base, 10);
    FillPhotoLike(change, 11);
    const JVKImageInfo info = LosslessInfo(6, 6, 24, 1, kJVKHuffmanCode, 2);
    const std::vector<std::uint8_t> frame = Encode(info, change.info);
    JVKOPDecoder decoder;
    ASSERT_EQ(decoder.Initialize(&info), 0);
    TestImage out(6, 6, 24);
    // The forward reference is copied into the destination before the differences are added, so
    // the zeros in the new image do not matter and each sample is base plus change, modulo 256.
    decoder.SetReferenceImages(&base.info, nullptr);
    ASSERT_EQ(Decode(decoder, frame, out.info, kDecodeDifference), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.Pixel(x, y)[c],
                          static_cast<std::uint8_t>(base.Pixel(x, y)[c] + change.Pixel(x, y)[c]));
    // The reference is forgotten: the next difference adds to what the destination holds.
    const std::vector<std::uint8_t> first = out.Samples(3);
    ASSERT_EQ(Decode(decoder, frame, out.info, kDecodeDifference), 0);
    // No reference was set again, so this run adds the change to the previous result. Had the base
    // been copied once more, the sample would equal the first result.
    EXPECT_EQ(out.Pixel(0, 0)[0], static_cast<std::uint8_t>(first[0] + change.Pixel(0, 0)[0]));
    // The destination as its own reference adds to itself; a reference overlapping it at another
    // place is refused rather than read while written.
    decoder.SetReferenceImages(&out.info, nullptr);
    ASSERT_EQ(Decode(decoder, frame, out.info, kDecodeDifference), 0);
    ImageBufferInfo shifted = out.info;
    // Three bytes are one pixel, so the reference covers almost the same memory as the
    // destination, one pixel further on. Copying between the two would read pixels already
    // overwritten.
    shifted.pixels += 3;
    decoder.SetReferenceImages(&shifted, nullptr);
    EXPECT_EQ(Decode(decoder, frame, out.info, kDecodeDifference), 1);
}

TEST(LosslessImage, DamagedFramesFailCleanly) {
    std::mt19937 random(2024);
    for (const std::int32_t architecture : {kJVKGammaCode, kJVKHuffmanCode, kJVKArithmeticCode}) {
        TestImage source(21, 13, 32, kAlphaImageFormatType);
        FillPhotoLike(source, 12);
        const JVKImageInfo info = LosslessInfo(21, 13, 32, kAlphaImageFormatType, architecture, 2);
        const std::vector<std::uint8_t> frame = Encode(info, source.info);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<std::uint8_t> damaged = frame;
            // One trial in three shortens the frame to less than half, possibly to nothing; the
            // others flip up to four bits anywhere, the header word included. The fixed seed
            // repeats the same damage on each run.
            if (trial % 3 == 0) {
                damaged.resize(random() % (damaged.size() / 2));
            } else {
                for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                    damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            }
            TestImage out(21, 13, 32);
            const std::int32_t result = Decode(info, damaged, out.info);
            // A flipped bit may still leave a frame that can be decoded, just to other pixels, so
            // both results are accepted there. A shortened frame has to be refused, because its
            // blocks need more data than is left.
            EXPECT_TRUE(result == 0 || result == 1) << result;
            if (trial % 3 == 0) {
                EXPECT_EQ(result, 1) << "a frame cut in half is short";
            }
        }
    }
}

}  // namespace
