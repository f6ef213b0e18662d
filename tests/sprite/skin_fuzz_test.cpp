// Damaged skins: bytes of the archive changed, cut off or inserted, and characters of the
// description changed. Loading and building every form must fail cleanly or build what it can;
// never read or write out of bounds (run it under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/sprite/skin_fixtures.h"

namespace {

// The forms "a" and "b" contain each other, so even the undamaged skin runs into the nesting
// limits. The rectangle with a height of 9 reaches past the 3 × 3 image it is cut from.
constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource><image id="g" src="g.bmp"/><image id="h" src="d\h.bmp"/><sound id="s" src="s.wav"/></resource>
  <declare_style>
    <s id="frame"><image upper_left="g:RECT(0,0,2,2)" upper="g" pane="h:RECT(1,1,1,1)" under_right="g"/></s>
    <s id="meter"><arrange type="horz" bar_x="1"/><frame left="g" right="h" way="g"/><bar left="h" right="h" way="h"/></s>
    <s id="knob"><arrange type="radio"/><normal image="g"/><pushed image="h:RECT(0,0,2,2)"/><mask image="h"/></s>
    <s id="label"><arrange width="20" height="10"/></s>
  </declare_style>
  <window id="a" bg="g:RECT(1,1,3,3)" x="3">
    <image rsrc="g"/><image rsrc="h:RECT(1,0,2,9)"/><static_frame style="frame" width="9" height="7"/>
    <progress_bar style="meter" width="12"/><button style="knob" width="8" height="8" focus_se="s"/>
    <static_text style="label"/><object style="b"/>
  </window>
  <page id="b" width="20" height="10"><object style="a"/></page>
</skin>)~";

// The text travels as a C string, so a NUL inside it would cut the description short there.
Bytes Sample(const std::string& description) {
    return SkinArchive(
        description.c_str(),
        {FileItem("g.bmp", kJVKOPEncodingCode, SolidBitmap(5, 4, 0x123456)),
         DirectoryItem("d", {FileItem("h.bmp", kJVKOPEncodingRaw, SolidBitmap(3, 3, 0x654321))}),
         FileItem("s.wav", kJVKOPEncodingRaw, ClickWave())});
}

// Loads the archive and builds each of its forms.
void LoadAndBuild(const Bytes& bytes) {
    // The load's result is not looked at, because damaged bytes may well be refused. The object
    // keeps its own copy of the bytes for as long as forms are built from it.
    LoadedSkin loaded(bytes);
    for (const char16_t* id : {u"a", u"b"}) {
        const VDescription* page = loaded.skin.FindPage(VWideString(id));
        // Damage can rename or remove a form, or end the load before any is registered, so a
        // missing form is no failure.
        if (page == nullptr) continue;
        VSpriteInterface form;
        if (loaded.skin.CreateFormPage(&form, *page) == 0) loaded.skin.CreateControls(&form, *page);
        // This ASSERT leaves only this function: the caller goes on with its next damaged sample.
        ASSERT_EQ(loaded.skin.GetNestingDepth(), 0);
    }
}

}  // namespace

TEST(SkinFuzz, DamagedArchivesLoadCleanly) {
    const Bytes sample = Sample(kSkin);
    ASSERT_FALSE(sample.empty());
    // The fixed seed and the plain remainders below give the same damage on each run, so a failure
    // can be repeated.
    std::mt19937 random(20261218);
    for (int n = 0; n < 300; ++n) {
        Bytes bytes = sample;
        // Makes one to six changes. The check for emptiness is needed because a cut at position 0
        // leaves no bytes, and the next remainder would divide by zero.
        for (std::uint32_t changes = 1 + random() % 6; changes > 0 && !bytes.empty(); --changes) {
            const std::size_t at = random() % bytes.size();
            // Half of the changes, values 2 and 3, flip a single bit; a quarter each cut the
            // archive off or insert a byte.
            switch (random() % 4) {
                case 0:
                    bytes.resize(at);
                    break;
                case 1:
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 static_cast<std::uint8_t>(random()));
                    break;
                default:
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
            }
        }
        LoadAndBuild(bytes);
    }
}

// The text is damaged before it is packed, so the archive around it stays well formed and the
// damage reaches the parser and the builders.
TEST(SkinFuzz, DamagedDescriptionsBuildCleanly) {
    // Characters that change numbers, names, references and the document's structure.
    static constexpr char kReplacements[] = "09-:,()<>/\"= HABRECTgh_";
    const std::string sample = kSkin;
    std::mt19937 random(33);
    for (int n = 0; n < 300; ++n) {
        std::string text = sample;
        // Makes one to four replacements, which keep the text's length. The terminating NUL of the
        // replacement list is left out of the choice.
        for (std::uint32_t changes = 1 + random() % 4; changes > 0; --changes)
            text[random() % text.size()] = kReplacements[random() % (sizeof kReplacements - 1)];
        LoadAndBuild(Sample(text));
    }
}
