// Layered documents: PackBits, the records as stored (negative layer counts, opacity, too many
// channels), channel placement with alpha and user masks, the merged image, writing and reading
// back, the loader's three ways of loading layers, and damaged sizes.
#include <gtest/gtest.h>

#include "graphics/media/media_loader.h"
#include "graphics/psd/packbits.h"
#include "graphics/psd/psd_file.h"
#include "tests/graphics/media/media_fixtures.h"

namespace {

// A header byte n below 0x80 is followed by n + 1 literal bytes, a larger one repeats the next
// byte 257 - n times. So 0x80 is a run of 257 - 128 = 129 here, where common PackBits readers skip
// it.
TEST(PackBits, RunsLiteralsAndTheRunOfOneHundredTwentyNine) {
    std::uint8_t row[140];
    const std::uint8_t run129[] = {0x80, 7};
    UnpackBitsRow(run129, 2, row, 140);
    EXPECT_EQ(std::count(row, row + 129, 7), 129);
    EXPECT_EQ(row[129], 0) << "the rest of a short row is zero";
    // 2 copies three literals, 0xFE repeats 9 for 257 - 254 = 3 bytes, and 0x7F asks for 128
    // literals that are not there. The last two bytes must become zero instead of keeping the 7s
    // of the first call.
    const std::uint8_t mixed[] = {2, 1, 2, 3, 0xFE, 9, 0x7F};  // the last literal is cut off by the input
    UnpackBitsRow(mixed, sizeof mixed, row, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 8), (std::vector<std::uint8_t>{1, 2, 3, 9, 9, 9, 0, 0}));

    // An empty row, a single byte that needs the full 2 × size, a run between literals, 300 equal
    // bytes that no single packet can hold, and a run at the very end.
    const std::vector<std::vector<std::uint8_t>> rows = {
        {}, {5}, {1, 1}, {1, 2, 3, 3, 3, 4}, std::vector<std::uint8_t>(300, 8), {1, 2, 1, 2, 1, 2, 2}};
    for (const auto& source : rows) {
        std::vector<std::uint8_t> packed;
        const std::size_t size = PackBitsRow(source.data(), source.size(), packed);
        EXPECT_EQ(size, packed.size());
        EXPECT_LE(size, 2 * source.size());
        std::vector<std::uint8_t> back(source.size());
        UnpackBitsRow(packed.data(), packed.size(), back.data(), back.size());
        EXPECT_EQ(back, source);
    }
    std::vector<std::uint8_t> packed;
    const std::uint8_t pair[] = {4, 4, 4};
    PackBitsRow(pair, 3, packed);
    EXPECT_EQ(packed, (std::vector<std::uint8_t>{0xFE, 4}));
}

// Builds the merged-image section: a 16-bit compression code of 0 for raw, then one byte per pixel
// and channel. With all planes alike, a value of 7 reads back as 0x070707.
std::vector<std::uint8_t> Merged(std::uint32_t channels, std::uint32_t pixels, std::uint8_t value) {
    Bytes out;
    return out.Be16(0).Fill(channels * pixels, value).data;
}

// A square layer of one colour, (red, 0x22, 0x33), stored as alpha (-1), red, green, blue. Bottom
// and right are exclusive, so each plane must hold exactly size × size bytes.
PsdLayer RgbaLayer(std::int32_t top, std::int32_t left, std::int32_t size, std::uint8_t red,
                   std::uint8_t alpha, const char* name) {
    const auto plane = [&](std::uint8_t v) { return RawChannel(std::vector<std::uint8_t>(size * size, v)); };
    return {top,
            left,
            top + size,
            left + size,
            {{-1, plane(alpha)}, {0, plane(red)}, {1, plane(0x22)}, {2, plane(0x33)}},
            "norm",
            255,
            PsdLayerExtra({}, name)};
}

TEST(PsdFile, ReadsRecordsOfANegativeCountWithOpacityNamesAndMasks) {
    std::vector<PsdLayer> layers = {RgbaLayer(0, 0, 2, 10, 255, "one"), RgbaLayer(1, 1, 2, 20, 255, "two"),
                                    RgbaLayer(2, 0, 2, 30, 255, "three")};
    layers[1].opacity = 128;
    // The mask's edges are big-endian 32-bit numbers: top 1, left 2, bottom 4, right 3, so height
    // 3 and width 1. Six more bytes make it 22 long; unless they are stepped over, the name after
    // them is misread.
    layers[2].extra =
        PsdLayerExtra({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 9, 9, 9, 9, 9, 9}, "three");
    // The count of -3 still means three layers; its sign only says something about the merged
    // image's alpha.
    MemoryInput input(PsdFile(3, 4, 4, layers, -3, Merged(3, 16, 0)));
    PSD::File document;
    ASSERT_EQ(document.ReadFile(&input.file), nullptr);
    ASSERT_EQ(document.GetLayerCount(), 3u);
    PSD::LayerInfo info;
    ASSERT_EQ(document.GetLayerInfo(&info, 1), 0);
    EXPECT_EQ(info.transparency, 127u);
    EXPECT_EQ(std::string(info.name.GetText()), "two");
    EXPECT_EQ(info.left, 1);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.maskWidth, 2) << "without mask data the mask is the layer";
    ASSERT_EQ(document.GetLayerInfo(&info, 0), 0);
    EXPECT_EQ(info.transparency, 0u);
    ASSERT_EQ(document.GetLayerInfo(&info, 2), 0);
    EXPECT_EQ(std::string(info.name.GetText()), "three") << "a mask longer than 20 bytes is skipped whole";
    EXPECT_EQ((std::vector<std::int32_t>{info.maskTop, info.maskLeft, info.maskHeight, info.maskWidth}),
              (std::vector<std::int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(document.GetLayerInfo(&info, 3), 1);
}

TEST(PsdFile, RefusesALayerOfTwentyFiveChannelsAndBadSignaturesAndShortHeaders) {
    PsdLayer wide = RgbaLayer(0, 0, 1, 1, 1, "x");
    // The four channels stay and 21 copies with id 3 bring the layer to 25. The whole file is
    // refused, not just the surplus channels.
    wide.channels.resize(25, {3, RawChannel({0})});
    MemoryInput tooMany(PsdFile(3, 1, 1, {wide}, 1, Merged(3, 1, 0)));
    PSD::File document;
    EXPECT_STREQ(document.ReadFile(&tooMany.file), PSD::kMessageReadFailed);
    // The signature is right, but only 6 of the header's 26 bytes exist, so the length decides. A
    // failed read leaves the document usable for the next file.
    MemoryInput shortHeader(std::vector<std::uint8_t>{'8', 'B', 'P', 'S', 0, 1});
    EXPECT_STREQ(document.ReadFile(&shortHeader.file), PSD::kMessageNoHeader);
    std::vector<std::uint8_t> bytes = PsdFile(3, 1, 1, {}, 0, Merged(3, 1, 0));
    bytes[3] = 'T';
    MemoryInput badSignature(bytes);
    EXPECT_STREQ(document.ReadFile(&badSignature.file), PSD::kMessageBadSignature);
}

TEST(PsdFile, PlacesColourAlphaAndAUserMaskThatMakesPixelsTransparent) {
    PsdLayer layer = RgbaLayer(0, 0, 2, 0x11, 0xC0, "masked");
    // A user mask covering only the right column, of value 0.
    layer.channels.push_back({-2, RawChannel({0, 0})});
    // The mask runs from top 0, left 1 to bottom 2, right 2: one column of two rows. Channel -2
    // takes its size from this rectangle, so it holds two bytes where the others hold four.
    layer.extra = PsdLayerExtra({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2}, "masked");
    MemoryInput input(PsdFile(3, 2, 2, {layer}, 1, Merged(3, 4, 0)));
    PSD::File document;
    ASSERT_EQ(document.ReadFile(&input.file), nullptr);
    VZRImage image;
    ASSERT_EQ(document.GetLayerImage(&image, 0), 0);
    const ImageBuffer* pixels = image.GetImage();
    EXPECT_EQ(pixels->formatType, kImageFormatAlpha | kImageFormatRGB);
    // Outside the mask rectangle the stored alpha 0xC0 stays. Inside it the mask's 0 brings alpha
    // to 0 and leaves the colour alone.
    EXPECT_EQ(ImageGetPixel(pixels, 0, 0), 0xC0112233u);
    EXPECT_EQ(ImageGetPixel(pixels, 1, 1), 0x00112233u);
    EXPECT_EQ(document.GetLayerImage(&image, 1), 1);
}

TEST(PsdFile, ReadsTheMergedImageRawOrPacked) {
    MemoryInput raw(PsdFile(4, 3, 2, {}, 0, Merged(4, 6, 0x5A)));
    PSD::File document;
    ASSERT_EQ(document.ReadFile(&raw.file), nullptr);
    VZRImage image;
    ASSERT_EQ(document.GetLayerImage(&image, -1), 0);
    EXPECT_EQ(image.GetImage()->formatType, kImageFormatAlpha | kImageFormatRGB);
    EXPECT_EQ(ImageGetPixel(image.GetImage(), 2, 1), 0x5A5A5A5Au);
    Bytes packed;
    // Compression 1 puts a table of 16-bit packed lengths before the data, one per row and
    // channel: 3 channels × 2 rows, each row packed into 2 bytes.
    packed.Be16(1);
    for (int row = 0; row < 3 * 2; ++row) packed.Be16(2);
    for (int row = 0; row < 3 * 2; ++row) packed.U8(0xFE).U8(row);  // three of the row's number
    MemoryInput rle(PsdFile(3, 3, 2, {}, 0, packed.data));
    ASSERT_EQ(document.ReadFile(&rle.file), nullptr);
    ASSERT_EQ(document.GetMergedImage(&image), 0);
    // Rows are stored plane after plane: red has rows 0 and 1, green 2 and 3, blue 4 and 5. The
    // lower row therefore gives 1, 3 and 5. Three channels carry no alpha, so the top byte is left
    // out.
    EXPECT_EQ(ImageGetPixel(image.GetImage(), 0, 1) & 0xFFFFFF, 0x010305u);
}

TEST(PsdFile, WritesA24BitBaseWithThreeChannelsModeThreeAndOneResolutionResource) {
    TestBuffer base(kImageFormatRGB, 5, 4, 24);
    FillPattern(base.image, 8, 0xFFFFFF);
    MemoryOutput out;
    PSD::File writer;
    ASSERT_EQ(writer.BeginWrite(&out.file, base.image), nullptr);
    ASSERT_EQ(writer.EndWrite(), nullptr);
    const std::vector<std::uint8_t> bytes = out.Data();
    // Header of 26 bytes, colour-mode length, resource length, 28 bytes of resources, layer
    // section length. This must hold before the fixed offsets below are read.
    ASSERT_GT(bytes.size(), 26u + 4 + 4 + 28 + 4);
    // Fields are big-endian, so a small number sits in the last byte: the channel count fills
    // bytes 12 and 13, the mode 24 and 25.
    EXPECT_EQ(bytes[13], 3);         // channels
    EXPECT_EQ(bytes[25], 3);         // mode
    EXPECT_EQ(bytes[26 + 3], 0);     // no colour-mode data
    EXPECT_EQ(bytes[30 + 3], 28);    // resources
    EXPECT_EQ(bytes[34 + 4], 0x03);  // id 1005
    EXPECT_EQ(bytes[34 + 5], 0xED);
    MemoryInput input(bytes);
    PSD::File reader;
    ASSERT_EQ(reader.ReadFile(&input.file), nullptr);
    VZRImage merged;
    ASSERT_EQ(reader.GetMergedImage(&merged), 0);
    EXPECT_TRUE(SamePixels(merged.GetImage(), base.image, 0xFFFFFF));
}

TEST(PsdFile, WritingNeedsABaseImageOfAKnownDepthAndABeginning) {
    PSD::File writer;
    MemoryOutput out;
    EXPECT_STREQ(writer.BeginWrite(&out.file, nullptr), PSD::kMessageNoBaseImage);
    TestBuffer sixteen(kImageFormatRGB, 2, 2, 16);
    EXPECT_STREQ(writer.BeginWrite(&out.file, sixteen.image), PSD::kMessageUnsupportedFormat);
    // The refused base left the writer unstarted, so there is nothing to end. The same writer can
    // still begin with a valid image afterwards.
    EXPECT_STREQ(writer.EndWrite(), PSD::kMessageNotReady);
    TestBuffer base(kImageFormatRGB, 2, 2, 32);
    ASSERT_EQ(writer.BeginWrite(&out.file, base.image), nullptr);
    EXPECT_STREQ(writer.AddLayer({nullptr, nullptr, 0, 0, 0, 0}), PSD::kMessageLayerImageNotGiven);
    EXPECT_STREQ(writer.AddLayer({sixteen.image, nullptr, 0, 0, 0, 0}), PSD::kMessageNoLayerImage);
}

TEST(PsdFile, LayersWrittenComeBackWithTheirPlaceNameOpacityAndPixels) {
    TestBuffer base(kImageFormatRGB, 6, 5, 32);
    TestBuffer layer(kImageFormatAlpha | kImageFormatRGB, 3, 2, 32);
    FillPattern(layer.image, 4, 0xFFFFFF);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            ImageSetPixel(layer.image, x, y, ImageGetPixel(layer.image, x, y) | 0xFF000000);
    TestBuffer grey(2, 2, 2, 8);
    FillPattern(grey.image, 1, 0xFF);
    struct Written {
        std::uint32_t transparency, opacity, back;
    };
    MemoryOutput out;
    PSD::File writer;
    ASSERT_EQ(writer.BeginWrite(&out.file, base.image), nullptr);
    // The first character goes into the top byte, so the key comes back from the file as "div " in
    // reading order.
    const std::uint32_t key = 'd' << 24 | 'i' << 16 | 'v' << 8 | ' ';
    ASSERT_EQ(writer.AddLayer({layer.image, "top", 2, 1, 129, key}), nullptr);
    ASSERT_EQ(writer.AddLayer({grey.image, nullptr, 0, 0, 256, key}), nullptr);
    ASSERT_EQ(writer.EndWrite(), nullptr);

    MemoryInput input(out.Data());
    PSD::File reader;
    ASSERT_EQ(reader.ReadFile(&input.file), nullptr);
    ASSERT_EQ(reader.GetLayerCount(), 2u);
    PSD::LayerInfo info;
    ASSERT_EQ(reader.GetLayerInfo(&info, 0), 0);
    EXPECT_EQ((std::vector<std::int32_t>{info.left, info.top, info.width, info.height}),
              (std::vector<std::int32_t>{2, 1, 3, 2}));
    EXPECT_EQ(std::string(info.name.GetText()), "top");
    EXPECT_EQ(std::string(info.blendKey.data(), 4), "div ");
    // Transparency runs to 256 but opacity is one byte, so the conversion shifts in the middle:
    // opacity 128 reads as 255 - 128 = 127, but 127 as 256 - 127 = 129. A written 256 comes back
    // as 255.
    EXPECT_EQ(info.transparency, 129u) << "opacity 127 reads as 129";
    ASSERT_EQ(reader.GetLayerInfo(&info, 1), 0);
    EXPECT_EQ(std::string(info.name.GetText()), "Layer 2");
    EXPECT_EQ(info.transparency, 255u) << "transparency 256 is stored as opacity 1";
    VZRImage image;
    ASSERT_EQ(reader.GetLayerImage(&image, 0), 0);
    EXPECT_TRUE(SamePixels(image.GetImage(), layer.image));
    ASSERT_EQ(reader.GetLayerImage(&image, 1), 0);
    EXPECT_EQ(image.GetImage()->formatType, 2u);
    EXPECT_TRUE(SamePixels(image.GetImage(), grey.image));
}

// A document of two opaque layers over a 4 × 4 canvas: red over the whole, blue in a corner.
std::vector<std::uint8_t> TwoLayers(const char* topKey = "norm") {
    const auto plane = [](std::int32_t size, std::uint8_t v) {
        return RawChannel(std::vector<std::uint8_t>(size * size, v));
    };
    PsdLayer bottom{0,
                    0,
                    4,
                    4,
                    {{-1, plane(4, 255)}, {0, plane(4, 200)}, {1, plane(4, 0)}, {2, plane(4, 0)}},
                    "norm",
                    255,
                    PsdLayerExtra({}, "bottom")};
    PsdLayer top{2,
                 2,
                 4,
                 4,
                 {{-1, plane(2, 255)}, {0, plane(2, 0)}, {1, plane(2, 0)}, {2, plane(2, 100)}},
                 topKey,
                 255,
                 PsdLayerExtra({}, "top")};
    // An empty rectangle without pixel bytes, placed between the two others so that skipping it
    // must not disturb the layer after it.
    PsdLayer empty{0, 0, 0, 0, {{-1, RawChannel({})}}, "norm", 255, PsdLayerExtra({}, "group")};
    // Layers are stored from the bottom up. The merged image is filled with 7, a value no layer
    // uses, which shows whether a load took it or the layers.
    return PsdFile(3, 4, 4, {bottom, empty, top}, 3, Merged(3, 16, 7));
}

TEST(PsdLoader, LoadsTheMergedImageAllLayersComposedOrAFramePerLayer) {
    VZRMediaLoader loader;
    MemoryInput merged(TwoLayers());
    // The fourth argument picks the way of loading: -1 takes the merged image, 0 composes all
    // layers into one frame, and the 5 further down makes a frame per layer.
    ASSERT_EQ(loader.LoadPSD(&merged.file, 0, 0, -1, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 1u);
    EXPECT_EQ(ImageGetPixel(loader.GetImage(), 3, 3) & 0xFFFFFF, 0x070707u);

    MemoryInput composed(TwoLayers());
    ASSERT_EQ(loader.LoadPSD(&composed.file, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 1u);
    EXPECT_EQ(ImageGetPixel(loader.GetImage(), 0, 0), 0xFFC80000u);
    EXPECT_EQ(ImageGetPixel(loader.GetImage(), 3, 3), 0xFF000064u);

    MemoryInput perLayer(TwoLayers());
    ASSERT_EQ(loader.LoadPSD(&perLayer.file, 0, 0, 5, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 2u) << "a layer without pixels makes no frame";
    EXPECT_EQ(ImageGetPixel(loader.GetFrameImage(1), 3, 3), 0xFF000064u);
    // A frame covers the whole canvas with its layer at its own place, so pixels outside the 2 × 2
    // corner are fully transparent.
    EXPECT_EQ(ImageGetPixel(loader.GetFrameImage(1), 0, 0), 0u);

    MemoryInput budget(TwoLayers());
    // A last argument of 1 stops after the first frame, and the call still succeeds. The count
    // also shows that a load replaces the frames of the previous one.
    ASSERT_EQ(loader.LoadPSD(&budget.file, 0, 0, 5, 1), nullptr);
    EXPECT_EQ(loader.GetFrameImageCount(), 1u);
}

TEST(PsdLoader, SavesFramesAsLayersAndLoadsThemBack) {
    VZRMediaLoader loader;
    MemoryInput input(TwoLayers());
    ASSERT_EQ(loader.LoadPSD(&input.file, 0, 0, 5, 0), nullptr);
    MemoryOutput out;
    ASSERT_EQ(loader.SavePSD(&out.file), nullptr);
    VZRMediaLoader back;
    MemoryInput saved(out.Data());
    ASSERT_EQ(back.LoadPSD(&saved.file, 0, 0, 5, 0), nullptr);
    ASSERT_EQ(back.GetFrameImageCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(SamePixels(back.GetFrameImage(i), loader.GetFrameImage(i))) << i;
}

TEST(PsdLoader, RefusesLayerRectanglesAndChannelLengthsBeyondTheMaximumOrTheData) {
    // Each change is applied to a fresh, valid 2 × 2 layer before the file is built, so it alone
    // must cause the refusal.
    struct Damage {
        const char* what;
        std::function<void(PsdLayer&)> apply;
    };
    // 20000 × 20000 claims 400 million pixels from channels of four. The integer limits make right
    // minus left 4294967295, too large for a signed 32-bit width. channels[1] is red: cut to 3
    // bytes, it keeps its two-byte compression code and one pixel. The packed form claims two rows
    // of 0x7FFF = 32767 bytes and has none.
    const Damage damages[] = {
        {"a layer 40000 pixels wide", [](PsdLayer& l) { l.right = 40000; }},
        {"a layer of 20000 × 20000", [](PsdLayer& l) { l.right = l.bottom = 20000; }},
        {"a right edge before the left", [](PsdLayer& l) { l.right = -5; }},
        {"edges at the integer limits", [](PsdLayer& l) { l.left = INT32_MIN, l.right = INT32_MAX; }},
        {"a channel shorter than its rows", [](PsdLayer& l) { l.channels[1].data.resize(3); }},
        {"an unknown compression", [](PsdLayer& l) { l.channels[1].data[1] = 3; }},
        {"packed rows longer than the channel",
         [](PsdLayer& l) { l.channels[1].data = {0, 1, 0x7F, 0xFF, 0x7F, 0xFF}; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        PsdLayer layer = RgbaLayer(0, 0, 2, 1, 255, "l");
        damage.apply(layer);
        MemoryInput input(PsdFile(3, 2, 2, {layer}, 1, Merged(3, 4, 0)));
        VZRMediaLoader loader;
        EXPECT_NE(loader.LoadPSD(&input.file, 0, 0, 1, 0), nullptr);
        EXPECT_EQ(loader.GetFrameImageCount(), 0u);
    }
    // A merged image of more rows than the file holds.
    MemoryInput merged(PsdFile(3, 30000, 8000, {}, 0, Merged(3, 4, 0)));
    // The merged image claims 3 × 30000 × 8000 = 720 million bytes where the file holds 12.
    VZRMediaLoader loader;
    EXPECT_NE(loader.LoadPSD(&merged.file, 0, 0, -1, 0), nullptr);
}

}  // namespace
