// Loading skin archives: resources, styles and forms kept by id, the texts that end a load, and
// the lookups that later loads and duplicate ids leave.
#include <gtest/gtest.h>

#include "graphics/animation/vzr_animation.h"
#include "sound/source/wave_sound.h"
#include "sound/stream/zub_sound_stream.h"
#include "sprite/skin/skin_messages.h"
#include "tests/sound/zub_test_support.h"
#include "tests/sprite/skin_fixtures.h"

namespace {

// The sources reach into a subdirectory, the styles use two different tags, and the last element
// is neither a window nor a page, so it must not become a form.
constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource>
    <image id="panel" src="panel.bmp"/>
    <image id="parts" src="img\parts.bmp"/>
    <sound id="click" src="click.wav" way="static"/>
  </resource>
  <declare_style>
    <frame id="frame"><image pane="parts"/></frame>
    <text id="label"/>
  </declare_style>
  <window id="main" bg="panel"/>
  <page id="sub" width="40" height="20"/>
  <other id="ignored"/>
</skin>)~";

// Each entry is stored in a different encoding. Only click.wav is scrambled with the key, so the
// description and both images can be read without it.
std::vector<ArchiveItem> SkinEntries() {
    return {FileItem("panel.bmp", kJVKOPEncodingRaw, SolidBitmap(6, 4, 0x336699)),
            DirectoryItem("img", {FileItem("parts.bmp", kJVKOPEncodingCode, SolidBitmap(3, 2, 0xCC0000))}),
            FileItem("click.wav", kJVKOPEncodingCodeCrypt, ClickWave())};
}

// The element must not be null, as it is used at once. The text is copied out, so the result stays
// valid after the element goes.
std::u16string Attribute(const VDescription* element, const char16_t* name) {
    VWideString value;
    element->GetString(value, name, nullptr);
    return std::u16string(value.GetText());
}

}  // namespace

TEST(SkinLoading, ResourcesStylesAndFormsAreKeptById) {
    // The scrambled entry needs a password that the skin does not give: the sound is reported.
    LoadedSkin loaded(SkinArchive(kSkin, SkinEntries(), "key"));
    // A resource that cannot be opened does not fail the load: the result is null, and the sound
    // shows up only as a message.
    ASSERT_EQ(loaded.result, nullptr);
    RecordingSkin& skin = loaded.skin;
    ASSERT_EQ(skin.errors, (std::vector<std::string>{"sound タグ : click.wav を開けませんでした。"}));
    // The unreadable sound leaves no empty place among the resources; just the two images count.
    EXPECT_EQ(skin.GetResourceCount(), 2);
    const auto* panel =
        TZKDynamicCast<VZRAnimation>(skin.FindResource(VWideString(u"panel")), "VZRAnimation");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetImage()->width, 6);
    // Pixel (5, 3) is the last one of the 6 × 4 image, so the bitmap was read to its end.
    EXPECT_EQ(ImageGetPixel(panel->GetImage(), 5, 3) & 0xFFFFFFu, 0x336699u);
    const auto* parts =
        TZKDynamicCast<VZRAnimation>(skin.FindResource(VWideString(u"parts")), "VZRAnimation");
    // This image lies in the archive's "img" directory, reached through the backslash in its
    // source path.
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetImage()->height, 2);
    EXPECT_EQ(skin.FindResource(VWideString(u"Panel")), nullptr);  // ids are case-sensitive

    EXPECT_EQ(skin.GetStyleCount(), 2);
    ASSERT_NE(skin.FindStyle(VWideString(u"frame")), nullptr);
    // A style keeps the tag it was declared with, and the tag need not be a fixed word: this skin
    // uses "frame" and "text".
    EXPECT_EQ(std::u16string(skin.FindStyle(VWideString(u"frame"))->GetTag().GetText()), u"frame");
    EXPECT_EQ(skin.FindStyle(VWideString(u"none")), nullptr);

    // Window and page elements are both forms and share one lookup.
    EXPECT_EQ(skin.GetPageCount(), 2);
    EXPECT_EQ(Attribute(skin.FindPage(VWideString(u"main")), u"bg"), u"panel");
    EXPECT_EQ(Attribute(skin.FindPage(VWideString(u"sub")), u"width"), u"40");
    EXPECT_EQ(skin.FindPage(VWideString(u"ignored")), nullptr);
    // The manager keeps copies: the caller's description may go.
    loaded.description.DeleteAllChildren();
    // The child elements have been deleted from the caller's description, so this text can only
    // come from the manager's copy.
    EXPECT_EQ(Attribute(skin.FindPage(VWideString(u"main")), u"bg"), u"panel");

    skin.DeleteContents();
    // Resources, styles and forms are all dropped together, which one sum can show because a count
    // is not negative.
    EXPECT_EQ(skin.GetResourceCount() + skin.GetStyleCount() + skin.GetPageCount(), 0);
}

TEST(SkinLoading, SoundsLoadFromWaveFiles) {
    LoadedSkin loaded(SkinArchive(R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin><resource><sound id="click" src="click.wav"/></resource></skin>)~",
                                  {FileItem("click.wav", kJVKOPEncodingCode, ClickWave())}));
    ASSERT_EQ(loaded.result, nullptr);
    EXPECT_TRUE(loaded.skin.errors.empty());
    const auto* sound =
        TZKDynamicCast<VWaveSound>(loaded.skin.FindResource(VWideString(u"click")), "VWaveSound");
    ASSERT_NE(sound, nullptr);
    // The length is in bytes and leaves the file's headers out: 64 mono samples of 2 bytes each
    // make 128.
    EXPECT_EQ(sound->GetDataLength(), 128u);
}

// Sounds of the system's own files: the way, or else the length the file gives, decides whether
// they are decoded when loaded or as they play.
TEST(SkinLoading, CodedSoundsAreDecodedWholeOnlyWhenShort) {
    // Both sound files are built from this one record and the same coded blocks; only the sample
    // count written into them differs.
    JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 16, 10, 8000);
    const std::vector<ZUBCodedBlock> blocks =
        EncodeBlocks(info, nullptr, AsBytes(ToneSamples(3000, 1)), 1000);
    // The count is set after the blocks have been coded and must be in place before the file is
    // built, since the file carries it.
    info.sampleCount = 3000;
    const Bytes shortSound = BuildSoundFile(info, blocks);
    info.sampleCount = 100000;  // the file's own word decides, whatever its blocks hold
    const Bytes longSound = BuildSoundFile(info, blocks);
    LoadedSkin loaded(SkinArchive(
        R"~(<skin><resource>
  <sound id="short" src="short"/><sound id="long" src="long"/><sound id="streamed" src="short" way="dynamic"/>
</resource></skin>)~",
        {FileItem("short", kJVKOPEncodingRaw, shortSound), FileItem("long", kJVKOPEncodingCode, longSound)}));
    ASSERT_EQ(loaded.result, nullptr);
    EXPECT_TRUE(loaded.skin.errors.empty());
    // A count of 3000 is decoded whole and one of 100000 is streamed from memory. The third sound
    // uses the short file again, but way="dynamic" makes it stream, so the way outranks the
    // length. The exact limit between the two is not fixed here.
    const struct {
        const char16_t* id;
        ZUBSoundStream::Mode mode;
    } cases[] = {{u"short", ZUBSoundStream::kNotStreaming},
                 {u"long", ZUBSoundStream::kStreamMemory},
                 {u"streamed", ZUBSoundStream::kStreamMemory}};
    for (const auto& c : cases) {
        const auto* sound =
            TZKDynamicCast<ZUBSoundStream>(loaded.skin.FindResource(VWideString(c.id)), "ZUBSoundStream");
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetMode(), c.mode);
    }
}

// The resource and style sections are both optional: leaving them out is neither a failure nor a
// reason to skip the forms.
TEST(SkinLoading, ASkinWithoutResourcesOrStylesStillRegistersItsForms) {
    LoadedSkin loaded(SkinArchive(R"~(<skin><page id="a"/><window id="b"/></skin>)~"));
    ASSERT_EQ(loaded.result, nullptr);
    EXPECT_EQ(loaded.skin.GetResourceCount() + loaded.skin.GetStyleCount(), 0);
    EXPECT_EQ(loaded.skin.GetPageCount(), 2);
}

// Resources and styles are added without a look at the ids already there, while a form takes the
// place of an earlier one with the same id.
TEST(SkinLoading, DuplicateIdsKeepResourcesAndStylesButReplaceForms) {
    LoadedSkin loaded(SkinArchive(R"~(<skin>
  <resource><image id="x" src="a.bmp"/><image id="x" src="b.bmp"/></resource>
  <declare_style><s id="s" n="1"/><s id="s" n="2"/></declare_style>
  <page id="p" n="1"/><window id="p" n="2"/>
</skin>)~",
                                  {FileItem("a.bmp", kJVKOPEncodingRaw, SolidBitmap(1, 1, 1)),
                                   FileItem("b.bmp", kJVKOPEncodingRaw, SolidBitmap(2, 2, 2))}));
    ASSERT_EQ(loaded.result, nullptr);
    EXPECT_EQ(loaded.skin.GetResourceCount(), 2);
    // Both images stay registered under "x". The test asks only that one is found and leaves open
    // which.
    EXPECT_NE(loaded.skin.FindResource(VWideString(u"x")), nullptr);
    EXPECT_EQ(loaded.skin.GetStyleCount(), 2);
    EXPECT_NE(loaded.skin.FindStyle(VWideString(u"s")), nullptr);
    EXPECT_EQ(loaded.skin.GetPageCount(), 1);
    // The window came second and replaced the page, so the two tags share one set of ids and the
    // later declaration wins.
    EXPECT_EQ(Attribute(loaded.skin.FindPage(VWideString(u"p")), u"n"), u"2");
}

TEST(SkinLoading, ASecondSkinReplacesTheFormsAndAddsToTheRest) {
    LoadedSkin loaded(SkinArchive(
        R"~(<skin><resource><image id="one" src="a.bmp"/></resource><declare_style><s id="s1"/></declare_style>
            <page id="first"/></skin>)~",
        {FileItem("a.bmp", kJVKOPEncodingRaw, SolidBitmap(1, 1, 1))}));
    ASSERT_EQ(loaded.result, nullptr);
    // Load opens the second archive through a file and a description that are gone when it
    // returns, so the lookups below depend on what the manager itself keeps.
    ASSERT_EQ(loaded.Load(SkinArchive(R"~(<skin><resource><image id="two" src="a.bmp"/></resource>
                                      <declare_style><s id="s2"/></declare_style><page id="second"/></skin>)~",
                                      {FileItem("a.bmp", kJVKOPEncodingRaw, SolidBitmap(1, 1, 1))})),
              nullptr);
    RecordingSkin& skin = loaded.skin;
    EXPECT_NE(skin.FindResource(VWideString(u"one")), nullptr);
    EXPECT_NE(skin.FindResource(VWideString(u"two")), nullptr);
    EXPECT_NE(skin.FindStyle(VWideString(u"s1")), nullptr);
    EXPECT_NE(skin.FindStyle(VWideString(u"s2")), nullptr);
    // Loading a skin drops the forms of the one before it, even those whose ids do not occur
    // again, while the resources and styles above remain.
    EXPECT_EQ(skin.FindPage(VWideString(u"first")), nullptr);
    EXPECT_NE(skin.FindPage(VWideString(u"second")), nullptr);
}

// The cases stop the load at three successive steps: opening the archive, opening "system.inf" in
// it, and finding the skin element.
TEST(SkinLoading, LoadFailuresReturnTheirTexts) {
    const struct {
        const char* name;
        Bytes archive;
        const char* message;
    } cases[] = {
        {"not an archive", TextEntry("<skin/>"), kSkinArchiveOpenFailed},
        {"no description",
         WriteArchive({FileItem("other.inf", kJVKOPEncodingRaw, TextEntry("<skin/>"))}, nullptr),
         kSkinDescriptionOpenFailed},
        {"no skin element", SkinArchive(R"~(<theme><page id="a"/></theme>)~"), kSkinTagMissing},
    };
    // Each case loads into a skin of its own, so the count of forms starts from zero.
    for (const auto& c : cases) {
        LoadedSkin loaded(c.archive);
        EXPECT_EQ(loaded.result, c.message) << c.name;
        // A failed load registers no forms. The last archive does contain a page, but it lies
        // under "theme" and is not picked up.
        EXPECT_EQ(loaded.skin.GetPageCount(), 0) << c.name;
    }
}
