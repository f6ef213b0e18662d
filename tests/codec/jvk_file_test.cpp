// The image file reader at each depth, its header records and texts, and the difference-frame
// pixel operations.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/file/difference_image.h"
#include "codec/file/jvk_file.h"
#include "image_fixtures.h"
#include "jvk_fixtures.h"

namespace {

// Builds small image files in memory, opens them to a chosen level and checks what the reader has
// gathered: result, flags, records, palette, texts and sequence table. BuildJVKFile lays out the
// bytes, and OpenedFile keeps them together with the reader so that a test can query it
// afterwards. A null result means success; a failure comes back as a message constant or as an
// error code. The last test opens no file: it subtracts, adds and halves pixel blocks in place, so
// the order of its calls matters.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

// The members stand in order of dependence: the view is opened on this object's own copy of the
// bytes and the reader on the view. A caller may therefore pass a temporary, and destruction runs
// from the reader back to the bytes.
struct OpenedFile {
    OpenedFile(const std::vector<std::uint8_t>& bytes, std::int32_t level) : data(bytes) {
        view.Open(data.data(), static_cast<std::uint32_t>(data.size()));
        result = file.Open(&view, level);
    }
    std::vector<std::uint8_t> data;
    VMemoryFile view;
    JVKFile file;
    TZKError result;
};

// The negative height shows whether the sign survives encoding into the record and reading back.
const JVKImageInfo kInfo = LosslessInfo(12, -7, 24, 1, kJVKHuffmanCode, 3);

TEST(JVKFile, OpensToEachLevel) {
    // The unknown record between the palette and the frame has to be passed over for level 3 to
    // arrive at the frame.
    const auto bytes =
        BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(kInfo)}},
                     {{"Palette ", {1, 2, 3, 4, 5, 6}}, {"Extra   ", {9}}, {"ImageFrm", {0xAB, 0xCD}}});
    struct Case {
        std::int32_t level;
        std::uint32_t flags;
        const char* innermost;  // null: at the top level
    };
    // Bit 0x40 joins the flags at level 3, because the palette lies in the stream and is met on
    // the walk to the frame.
    const Case cases[] = {{0, 0, nullptr}, {1, 0x05, nullptr}, {2, 0x05, "Stream  "}, {3, 0x45, "ImageFrm"}};
    for (const Case& c : cases) {
        OpenedFile opened(bytes, c.level);
        ASSERT_EQ(opened.result, nullptr) << c.level;
        EXPECT_EQ(opened.file.flags, c.flags) << c.level;
        const QPXRecordFrame* record = opened.file.GetCurrentRecord();
        if (c.innermost == nullptr) {
            EXPECT_TRUE(record == nullptr || record->next == nullptr) << c.level;
        } else {
            EXPECT_TRUE(IsRecordTag(record, c.innermost)) << c.level;
        }
    }
    OpenedFile atFrame(bytes, 3);
    EXPECT_EQ(atFrame.file.imageInfo.height, -7);
    EXPECT_EQ(atFrame.file.imageInfo.architecture, kJVKHuffmanCode);
    std::uint8_t frame[4] = {};
    // Asking for 4 bytes yields 2: the read stops at the end of the frame record.
    EXPECT_EQ(atFrame.file.Read(frame, 4), 2u);
    EXPECT_EQ(frame[0], 0xAB);
    // A short palette record leaves the rest of the palette zero.
    EXPECT_EQ(atFrame.file.palette[5], 6);
    EXPECT_EQ(atFrame.file.palette[6], 0);
    EXPECT_EQ(atFrame.file.palette[1023], 0);
}

TEST(JVKFile, HeaderFailuresGiveTheirMessages) {
    struct Case {
        const char* name;
        std::vector<JVKFixtureRecord> header;
        std::int32_t level;
        const char* message;  // null: a code
    };
    const std::vector<std::uint8_t> sound(kJVKSoundInfoSize, 0);
    const Case cases[] = {
        {"short file header",
         {{"FileHdr ", {1, 2, 3}}, {"ImageInf", ImageInfoRecord(kInfo)}},
         1,
         kJVKMessageNoFileHeader},
        {"greater version",
         {{"FileHdr ", FileHeaderRecord(0x00020101)}, {"ImageInf", ImageInfoRecord(kInfo)}},
         1,
         kJVKMessageBadVersion},
        {"no image or sound information", {{"FileHdr ", FileHeaderRecord()}}, 1, kJVKMessageNoImageInfo},
        {"short image information",
         {{"FileHdr ", FileHeaderRecord()}, {"ImageInf", {1, 2}}},
         1,
         kJVKMessageNoImageInfo},
        {"sound only, no key frame", {{"FileHdr ", FileHeaderRecord()}, {"SoundInf", sound}}, 3, nullptr},
        {"no file header", {{"ImageInf", ImageInfoRecord(kInfo)}}, 1, nullptr},
    };
    // The stream holds sound alone, so the level 3 case gets through the header and fails for want
    // of an image frame.
    for (const Case& c : cases) {
        OpenedFile opened(BuildJVKFile(c.header, {{"SoundStm", {1}}}), c.level);
        if (c.message != nullptr) {
            EXPECT_EQ(opened.result, c.message) << c.name;
        } else {
            // The null test comes with IsErrorCode so that a successful open cannot pass for a
            // failure code.
            EXPECT_TRUE(opened.result != nullptr && IsErrorCode(opened.result)) << c.name;
        }
    }
    // A sound-only file opens at the levels before the frame walk, and version 0x00020100 passes.
    for (std::int32_t level = 0; level < 3; ++level) {
        OpenedFile opened(BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"SoundInf", sound}}, {}), level);
        EXPECT_EQ(opened.result, nullptr) << level;
    }
    OpenedFile foreign(std::vector<std::uint8_t>(100, 0x41), 1);
    EXPECT_TRUE(IsErrorCode(foreign.result) && foreign.result != nullptr);
}

TEST(JVKFile, TextsSequenceAndRecordsInAnyOrder) {
    std::vector<std::uint8_t> wide = {0xFF, 0xFE};
    for (char16_t unit : std::u16string(u"#title 絵")) {
        wide.push_back(static_cast<std::uint8_t>(unit));
        wide.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    const std::string narrow = "#title 絵";  // Shift-JIS at run time
    // Five words make 20 bytes: two entries of 8, frame index then repetition count, and 4 bytes
    // left over. The image information comes last, after an unknown record, so the reader cannot
    // rely on a fixed order.
    const auto bytes = BuildJVKFile({{"FileHdr ", FileHeaderRecord()},
                                     {"Sequence", Words({2, 5, 0, 1, 7})},
                                     {"descript", wide},
                                     {"unknown ", {1, 2, 3}},
                                     {"cpyright", std::vector<std::uint8_t>(narrow.begin(), narrow.end())},
                                     {"PrevwInf", ImageInfoRecord(kInfo)},
                                     {"ImageInf", ImageInfoRecord(kInfo)}},
                                    {});
    OpenedFile opened(bytes, 1);
    ASSERT_EQ(opened.result, nullptr);
    // Six known records give six bits; testing for equality also shows that the unknown record
    // adds none.
    EXPECT_EQ(opened.file.flags, 0x01u | 0x02 | 0x04 | 0x10 | 0x20 | 0x80);
    const std::u16string expected = u"#title 絵";
    EXPECT_EQ(std::u16string(opened.file.description.GetText(), opened.file.description.GetLength()),
              expected);
    EXPECT_EQ(std::u16string(opened.file.copyright.GetText(), opened.file.copyright.GetLength()), expected);
    std::uint32_t count = 0;
    const JVKSequenceEntry* sequence = opened.file.GetSequenceTable(&count);
    ASSERT_EQ(count, 2u) << "the odd word at the end is not an entry";
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence[0].frameIndex, 2u);
    EXPECT_EQ(sequence[0].repetitionCount, 5u);
    EXPECT_EQ(sequence[1].repetitionCount, 1u);
    // Opening again forgets the earlier table.
    OpenedFile plain(
        BuildJVKFile({{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(kInfo)}}, {}), 1);
    // The count still holds 2 from the call above, so finding 0 shows that it is written even when
    // there is no table.
    EXPECT_EQ(plain.file.GetSequenceTable(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(DifferenceImage, SubtractAddAndHalve) {
    for (const std::uint32_t bits : {24u, 32u}) {
        // The second image is stored bottom-up, so the operations must step through each buffer by
        // its own pitch.
        TestImage image(5, 3, bits, 1), other(5, 3, bits, 1, true);
        FillPhotoLike(image, 1);
        FillPhotoLike(other, 2);
        image.Pixel(0, 0)[0] = 10;
        other.Pixel(0, 0)[0] = 20;
        const std::vector<std::uint8_t> original = image.bytes;
        ASSERT_EQ(SubtractImage(&image.info, &other.info), 0);
        // 10 - 20 = -10 wraps to 246, and 246 + 20 = 266 wraps back to 10, which is why the
        // addition restores the image without any carry being stored.
        EXPECT_EQ(image.Pixel(0, 0)[0], 246);
        ASSERT_EQ(AddDifferenceImage(&image.info, &other.info), 0);
        EXPECT_EQ(image.bytes, original) << bits;
    }
    struct Case {
        std::uint8_t a, b, halved;
    };
    // The difference is formed at full range and then halved towards zero: 10 - 13 = -3 gives -1
    // (0xFF), where a right shift would give -2, and 0 - 255 = -255 gives -127 (0x81).
    const Case cases[] = {{10, 13, 0xFF}, {13, 10, 1}, {0, 255, 0x81}, {255, 0, 127}, {7, 7, 0}};
    for (const Case& c : cases) {
        TestImage image(1, 1, 24), other(1, 1, 24);
        image.Pixel(0, 0)[1] = c.a;
        other.Pixel(0, 0)[1] = c.b;
        HalveDifferenceImage(&image.info, &other.info);
        EXPECT_EQ(image.Pixel(0, 0)[1], c.halved) << int(c.a) << "-" << int(c.b);
    }
    // The measure: the largest change of the difference between neighbours in scan order, over
    // colour channels, alpha only for images with the alpha flag.
    TestImage image(2, 2, 32, 1), other(2, 2, 32, 1);
    image.Pixel(1, 0)[2] = 100;  // red difference 0, 100, 0, 0: largest change 100
    image.Pixel(0, 1)[3] = 200;  // alpha difference 0, 0, 200, 0
    // Halving overwrites its first image, so the alpha run needs a copy taken beforehand. The
    // copied record still points at the first image's pixels until the next line redirects it.
    TestImage copy = image;
    copy.info.pixels = copy.bytes.data();
    EXPECT_EQ(HalveDifferenceImage(&image.info, &other.info), 100);
    copy.info.formatType = 1 | kImageFormatAlpha;
    EXPECT_EQ(HalveDifferenceImage(&copy.info, &other.info), 200);
    TestImage narrow(1, 2, 32);
    // Images of different size give 512, which no real measure reaches: the greatest change, from
    // -255 to 255, is 510.
    EXPECT_EQ(HalveDifferenceImage(&narrow.info, &other.info), 512);
    EXPECT_EQ(SubtractImage(&narrow.info, &other.info), 1);
    TestImage sixteen(2, 2, 16);
    TestImage sixteenOther(2, 2, 16);
    EXPECT_EQ(AddDifferenceImage(&sixteen.info, &sixteenOther.info), 1);
}

}  // namespace
