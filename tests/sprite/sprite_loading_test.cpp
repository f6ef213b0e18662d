// Image sprites loaded from the system's image files: the transfer flags follow the loaded
// format, and a file that does not load keeps the previous flags and reports the loader's error.
#include <gtest/gtest.h>

#include <vector>

#include "codec/image/encoder.h"
#include "foundation/file/memory_file.h"
#include "sprite/base/image_sprite.h"
#include "tests/codec/image_fixtures.h"
#include "tests/codec/jvk_fixtures.h"

namespace {

// Encodes one frame and wraps it into a complete file in memory. The same info initialises the
// encoder and is written as the image record, because the loader must decode with the settings
// that were used for encoding. The checks are EXPECT, as ASSERT cannot be used in a function that
// returns a value.
std::vector<std::uint8_t> StillImageFile(const JVKImageInfo& info, const ImageBufferInfo& source) {
    JVKOPEncoder encoder;
    EXPECT_EQ(encoder.Initialize(&info), 0);
    const std::vector<std::uint8_t> frame = WriteCoded(
        [&](JVKOPEncodeContext& context) { EXPECT_EQ(encoder.EncodeImage(&source, &context, 0), 0); });
    return BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(info)}},
                        {{"ImageFrm", frame}});
}

}  // namespace

TEST(SpriteLoading, TheLoadedFormatSetsTheFlagsAndAFailedLoadKeepsThem) {
    struct Case {
        std::uint32_t bits, format, flags;
    };
    // An image without alpha clears the flags, and one with alpha leaves just the alpha transfer.
    const Case cases[] = {{24, kImageFormatRGB, 0}, {32, kImageFormatAlphaRGB, kTransferAlpha}};
    for (const Case& c : cases) {
        TestImage source(13, 9, c.bits);
        FillPhotoLike(source, 3);
        std::vector<std::uint8_t> bytes =
            StillImageFile(LosslessInfo(13, 9, c.bits, c.format, kJVKHuffmanCode, 2), source.info);
        VMemoryFile file;
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        VImageSprite sprite;
        VSpriteParam param;
        // A value that neither format leads to is set first. Starting from 0, the 24-bit case
        // would pass even if loading did not touch the flags.
        param.nFlags = kTransferRamp;
        param.ptDstPos = {5, 6};
        sprite.SetParameter(param);
        // LoadImage answers null on success and an error otherwise.
        ASSERT_EQ(sprite.LoadImage(&file), nullptr) << c.bits;
        sprite.GetParameter(&param);
        EXPECT_EQ(param.nFlags, c.flags);
        ImageRect rect;
        sprite.GetRect(&rect);
        // The difference is the full width, so the right edge is exclusive here. The left edge
        // shows that loading kept the position.
        EXPECT_EQ(rect.right - rect.left, 13);
        EXPECT_EQ(rect.left, 5);

        std::vector<std::uint8_t> garbage(64, 0x5A);
        VMemoryFile bad;
        bad.Open(garbage.data(), static_cast<std::uint32_t>(garbage.size()));
        // The flags are set again so that a load that resets them before it fails would be
        // noticed.
        param.nFlags = kTransferRamp;
        sprite.SetParameter(param);
        EXPECT_NE(sprite.LoadImage(&bad), nullptr);
        sprite.GetParameter(&param);
        EXPECT_EQ(param.nFlags, kTransferRamp);
    }
}
