/*
 * Exercises the building of an execution image: code bytes, function positions, shared constant
 * strings and variable tables that are linked into one code block. Writes and patches go to the
 * code being built, while readers see a view that changes only when UpdateCodeView runs.
 * ResolveLinks then fills the four-byte slots recorded earlier, putting in the number of a
 * constant string or variable. It works on the view, so the tests write first, update the view and
 * link last. Names without a definition are counted and listed, not treated as errors, whereas a
 * slot outside the view is an error.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"

using namespace image_test;

namespace {

// Stands in the four bytes before the number of a constant string; the number itself follows in
// the next four.
constexpr std::int32_t kConstStringMarker = static_cast<std::int32_t>(0x80000000u);
constexpr const char* kBadVariableSlot = "不正な変数ポインタがあります";
constexpr const char* kBadConstStringSlot = "不正な固定文字列参照があります。";

TEST(ImageBuildTest, InlineStringIsLengthThenUnitsLittleEndian) {
    VQSExecutionImage image;
    // One byte ahead of the strings puts them at odd positions, so the layout cannot depend on
    // alignment.
    image.WriteByte(0x07);
    ASSERT_TRUE(image.WriteString(VWideString(u"A\u3042")));
    ASSERT_TRUE(image.WriteString(VWideString(u"")));
    EXPECT_EQ(image.GetCodeSize(), 0u) << "the view changes only when it is updated";
    image.UpdateCodeView();
    // The length counts 16-bit units, not bytes: 2 for the four bytes that follow. The unit 0x3042
    // is stored low byte first as 0x42, 0x30, and an empty string is its zero length alone.
    const std::vector<std::uint8_t> expected = {0x07, 2, 0, 0, 0, 0x41, 0x00, 0x42, 0x30, 0, 0, 0, 0};
    EXPECT_EQ(CodeBytes(image), expected);
    EXPECT_EQ(image.GetCodeLength(), expected.size());
}

// Code written a few bytes at a time spans many chunks: every patch lands on its own bytes, and
// the view afterwards holds exactly what was written.
TEST(ImageBuildTest, PatchesAcrossALongCodeLandWhereTheyPoint) {
    VQSExecutionImage image;
    std::vector<std::uint8_t> expected;
    for (std::uint32_t i = 0; expected.size() < 300000; ++i) {
        // Steps of 7 run through all 256 byte values before repeating, so bytes shifted by a small
        // distance do not match.
        const auto byte = static_cast<std::uint8_t>(i * 7);
        ASSERT_TRUE(image.WriteByte(byte));
        expected.push_back(byte);
        if (i % 1000 == 0) {
            ASSERT_TRUE(image.WriteString(VWideString(u"ab")));
            // The same string as bytes: a four-byte length of 2, then two units. It breaks up the
            // run of single-byte writes.
            expected.insert(expected.end(), {2, 0, 0, 0, 'a', 0, 'b', 0});
        }
    }
    // 4093 leaves 1 when divided by 4, so the patches go through all four alignments. They are
    // also far enough apart not to overlap.
    for (std::uint32_t position = 0; position + 4 <= expected.size(); position += 4093) {
        const auto value = static_cast<std::int32_t>(position * 3 + 1);
        ASSERT_TRUE(image.PatchInt32(position, value));
        for (int k = 0; k < 4; ++k) expected[position + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    // Three bytes remain from this position and a patch needs four, so it is refused as a whole.
    EXPECT_FALSE(image.PatchInt32(static_cast<std::uint32_t>(expected.size()) - 3, 0));
    image.UpdateCodeView();
    EXPECT_EQ(CodeBytes(image), expected);
}

// Writes, patches and views taken in turn, as a compiler does while it patches jumps: the bytes
// written after a patch or a view follow those before it, and a clear drops the bytes not yet
// seen by any view.
TEST(ImageBuildTest, WritesBetweenPatchesAndViewsFollowOneAnother) {
    VQSExecutionImage image;
    std::vector<std::uint8_t> expected;
    for (std::uint32_t i = 0; expected.size() < 200000; ++i) {
        const std::uint8_t operand[] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                        0x5A};
        // Writes one, two or three bytes in turn, so the writes fall out of step with any even
        // block size.
        ASSERT_TRUE(image.WriteBytes(operand, 1 + i % 3));
        expected.insert(expected.end(), operand, operand + 1 + i % 3);
        // The length includes bytes that no view has shown yet, which is what makes it usable as a
        // patch position.
        ASSERT_EQ(image.GetCodeLength(), expected.size());
        // The first round has written a single byte, too few for a patch of four, so the size is
        // tested as well.
        if (i % 97 == 0 && expected.size() >= 4) {
            // Now the latest bytes, now some far back.
            const std::uint32_t position =
                i % 2 == 0 ? static_cast<std::uint32_t>(expected.size() - 4) : i / 3;
            ASSERT_TRUE(image.PatchInt32(position, static_cast<std::int32_t>(i)));
            for (int k = 0; k < 4; ++k) expected[position + k] = static_cast<std::uint8_t>(i >> (8 * k));
        }
        // A view is taken while writing goes on. The writes and patches of later rounds must still
        // reach the code, and the next comparison would show any that were lost.
        if (i % 1009 == 0) {
            image.UpdateCodeView();
            ASSERT_EQ(CodeBytes(image), expected);
        }
    }
    image.UpdateCodeView();
    EXPECT_EQ(CodeBytes(image), expected);

    // Written after the last view, so only the code being built knows this byte. It must not come
    // back in front of 0x22 after the clear.
    image.WriteByte(0x11);
    image.Clear();
    EXPECT_EQ(image.GetCodeLength(), 0u);
    image.WriteByte(0x22);
    image.UpdateCodeView();
    EXPECT_EQ(CodeBytes(image), std::vector<std::uint8_t>{0x22});
}

// References made in one order end up numbered in text order, one entry and one number per text.
TEST(ImageBuildTest, ConstStringsShareOneEntryAndAreNumberedInTextOrder) {
    VQSExecutionImage image;
    const char16_t* texts[] = {u"beta", u"alpha", u"beta", u"gamma", u"", u"alpha"};
    std::vector<std::int32_t> slots;
    for (const char16_t* text : texts) {
        // A reference takes eight bytes, marker first, so its number lies 4 past the current
        // length. The position is noted before the write moves the end.
        slots.push_back(static_cast<std::int32_t>(image.GetCodeLength()) + 4);
        ASSERT_TRUE(image.WriteConstStringRef(VWideString(text)));
    }
    image.UpdateCodeView();
    // Six references use four different texts; the empty string counts as one of them.
    ASSERT_EQ(image.GetConstStringCount(), 4);
    const char16_t* sorted[] = {u"", u"alpha", u"beta", u"gamma"};
    for (std::int32_t n = 0; n < 4; ++n) {
        ASSERT_NE(image.GetConstString(n), nullptr);
        EXPECT_EQ(image.GetConstString(n)->GetText().Compare(sorted[n]), 0) << n;
    }
    EXPECT_EQ(image.GetConstString(4), nullptr);
    EXPECT_EQ(image.GetConstString(-1), nullptr);

    ASSERT_EQ(image.ResolveLinks(), nullptr);
    // With the texts sorted as empty, alpha, beta and gamma, the references in writing order
    // become 2, 1, 2, 3, 0 and 1.
    const std::int32_t expected[] = {2, 1, 2, 3, 0, 1};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(SlotAt(image, slots[i] - 4), kConstStringMarker) << i;
        EXPECT_EQ(SlotAt(image, slots[i]), expected[i]) << i;
    }
}

TEST(ImageBuildTest, ResolveLinksTwiceGivesTheSameCode) {
    VQSExecutionImage image;
    image.GetDeclaredGlobals().AddVariable(u"f", new VQSInteger(1));
    image.GetDeclaredGlobals().AddVariable(u"g", new VQSInteger(1));
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"g");
    // Has no definition in any table. Linking still succeeds, and the name is what remains in the
    // unresolved count at the end.
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"never");
    image.WriteConstStringRef(VWideString(u"z"));
    const std::int32_t slot = EmitSlot(image, 0);
    ASSERT_TRUE(image.AddUnresolvedReference(VQSExecutionImage::kGlobalSpace, u"g", slot));
    image.WriteConstStringRef(VWideString(u"a"));
    image.UpdateCodeView();

    ASSERT_EQ(image.ResolveLinks(), nullptr);
    const std::vector<std::uint8_t> once = CodeBytes(image);
    ASSERT_EQ(image.ResolveLinks(), nullptr);
    EXPECT_EQ(CodeBytes(image), once);
    // The reference to z takes bytes 0 to 7 with its number at 4, the variable slot takes 8 to 11,
    // and the reference to a has its number at 16. Sorted, a is 0 and z is 1.
    EXPECT_EQ(SlotAt(image, 4), 1) << "z sorts after a";
    EXPECT_EQ(SlotAt(image, slot), 1);
    EXPECT_EQ(SlotAt(image, 16), 0);
    EXPECT_EQ(image.GetUnresolvedCount(), 1);
}

TEST(ImageBuildTest, FunctionsAreFoundByExactNameAndNeverRedefined) {
    VQSExecutionImage image;
    ASSERT_EQ(image.AddFunction(u"main", 12), nullptr);
    ASSERT_EQ(image.AddFunction(u"Main", 40), nullptr);
    EXPECT_STREQ(image.AddFunction(u"main", 99), "既に定義されている関数を追加しようとしました。");

    ASSERT_NE(image.FindFunction(u"main"), nullptr);
    // The refused definition at 99 must not have replaced the first position.
    EXPECT_EQ(*image.FindFunction(u"main"), 12);
    EXPECT_EQ(*image.FindFunction(u"Main"), 40);
    EXPECT_EQ(image.FindFunction(u"mai"), nullptr);
    EXPECT_EQ(image.FindFunction(u"main "), nullptr);
}

TEST(ImageBuildTest, UnresolvedReferencesNeedTheirNameDeclaredFirst) {
    VQSExecutionImage image;
    EXPECT_FALSE(image.AddUnresolvedReference(VQSExecutionImage::kGlobalSpace, u"x", 0));
    image.DeclareUnresolvedName(VQSExecutionImage::kDataSpace, u"x");
    EXPECT_FALSE(image.AddUnresolvedReference(VQSExecutionImage::kGlobalSpace, u"x", 0)) << "another space";
    // Recorded before any code exists. The position is not compared with the code at this point,
    // only when the links are resolved.
    EXPECT_TRUE(image.AddUnresolvedReference(VQSExecutionImage::kDataSpace, u"x", 0));
    // Declaring again keeps the positions recorded so far.
    image.DeclareUnresolvedName(VQSExecutionImage::kDataSpace, u"x");
    EmitSlot(image, 0);
    image.GetDataObjects().AddVariable(u"first", new VQSInteger(0));
    image.GetDataObjects().AddVariable(u"x", new VQSInteger(0));
    image.UpdateCodeView();
    ASSERT_EQ(image.ResolveLinks(), nullptr);
    // x is the second data object, so its slot receives 1. This also shows that the position
    // recorded before the repeated declaration was kept.
    EXPECT_EQ(SlotAt(image, 0), 1);
    EXPECT_EQ(image.GetUnresolvedCount(), 0);
}

// Global entries come first in name order, then the data entries; anything else is empty.
TEST(ImageBuildTest, UnresolvedNamesAreCountedAndNamedByIndex) {
    VQSExecutionImage image;
    // Declared first but listed last, because the data names follow the global ones. alpha is
    // declared twice and counts once, which leaves three names.
    image.DeclareUnresolvedName(VQSExecutionImage::kDataSpace, u"d");
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"zeta");
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"alpha");
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"alpha");
    image.UpdateCodeView();
    ASSERT_EQ(image.ResolveLinks(), nullptr);
    ASSERT_EQ(image.GetUnresolvedCount(), 3);

    const struct {
        std::int32_t index;
        const char16_t* name;
    } cases[] = {{0, u"alpha"}, {1, u"zeta"}, {2, u"d"}, {3, u""}, {-1, u""}, {0x7FFFFFFF, u""}};
    for (const auto& c : cases) {
        // Filled beforehand, so an index outside the list has to clear the text and not just leave
        // it.
        VWideString out(u"stale");
        EXPECT_EQ(image.GetUnresolvedName(out, c.index).Compare(c.name), 0) << c.index;
    }
}

// Binding writes only slots that lie wholly inside the code view; a bad entry stays unbound.
TEST(ImageBuildTest, BindingChecksTheWholeSlot) {
    // Three slots make 12 bytes. An offset of -4 gives position 8, the last whole slot; -3 and -1
    // would run past the end, and 0 starts there.
    const struct {
        std::int32_t offsetFromEnd;
        bool accepted;
    } cases[] = {{-4, true}, {-3, false}, {-1, false}, {0, false}};
    for (const auto& c : cases) {
        VQSExecutionImage image;
        image.GetDeclaredGlobals().AddVariable(u"g", new VQSInteger(0));
        image.GetDeclaredGlobals().AddVariable(u"h", new VQSInteger(0));
        image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"h");
        for (int i = 0; i < 3; ++i) EmitSlot(image, 0x11111111);
        const std::int32_t position = static_cast<std::int32_t>(image.GetCodeLength()) + c.offsetFromEnd;
        // A valid position comes first in the same entry. In the refused cases it must stay
        // unwritten too, so the positions have to be checked before the first write.
        image.AddUnresolvedReference(VQSExecutionImage::kGlobalSpace, u"h", 0);
        image.AddUnresolvedReference(VQSExecutionImage::kGlobalSpace, u"h", position);
        image.UpdateCodeView();
        const std::vector<std::uint8_t> before = CodeBytes(image);
        if (c.accepted) {
            EXPECT_EQ(image.ResolveLinks(), nullptr);
            EXPECT_EQ(SlotAt(image, position), 1);
            EXPECT_EQ(image.GetUnresolvedCount(), 0);
        } else {
            EXPECT_STREQ(image.ResolveLinks(), kBadVariableSlot) << c.offsetFromEnd;
            EXPECT_EQ(CodeBytes(image), before) << "nothing of the entry is written";
            // The name h is defined, yet it still counts as unresolved because its slots were not
            // filled.
            EXPECT_EQ(image.GetUnresolvedCount(), 1);
        }
    }
}

TEST(ImageBuildTest, NegativePositionIsRefused) {
    VQSExecutionImage image;
    image.GetDataObjects().AddVariable(u"d", new VQSInteger(0));
    image.DeclareUnresolvedName(VQSExecutionImage::kDataSpace, u"d");
    EmitSlot(image, 0);
    // Adding accepts the negative position; it is refused only when the links are resolved.
    image.AddUnresolvedReference(VQSExecutionImage::kDataSpace, u"d", -2);
    image.UpdateCodeView();
    EXPECT_STREQ(image.ResolveLinks(), kBadVariableSlot);
}

// A constant-string slot written after the last view update is outside the view.
TEST(ImageBuildTest, ConstStringSlotOutsideTheViewIsRefused) {
    VQSExecutionImage image;
    image.WriteConstStringRef(VWideString(u"kept"));
    image.UpdateCodeView();
    // Takes bytes 8 to 15, while the view still ends at 8. The slot of the first string lies
    // inside, so the error comes from this one.
    image.WriteConstStringRef(VWideString(u"late"));
    EXPECT_STREQ(image.ResolveLinks(), kBadConstStringSlot);
}

TEST(ImageBuildTest, ClearEmptiesEverything) {
    VQSExecutionImage image;
    // Differs from the width of 64 expected after the clear, so the reset is visible.
    image.SetIntegerWidth(32);
    image.AddFunction(u"f", 0);
    image.WriteConstStringRef(VWideString(u"s"));
    image.GetDeclaredGlobals().AddVariable(u"g", new VQSInteger(1));
    image.GetDataObjects().AddVariable(u"d", new VQSInteger(1));
    image.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, u"u");
    image.GetInitializers().Add(nullptr);
    image.GetSecondaryEntries().Add(nullptr);
    image.UpdateCodeView();

    image.Clear();
    EXPECT_EQ(image.GetCode(), nullptr);
    EXPECT_EQ(image.GetCodeSize(), 0u);
    EXPECT_EQ(image.GetCodeLength(), 0u);
    EXPECT_EQ(image.GetHeaderWord(), 1);
    EXPECT_EQ(image.GetIntegerWidth(), 64);
    EXPECT_EQ(image.FindFunction(u"f"), nullptr);
    EXPECT_EQ(image.GetConstStringCount(), 0);
    EXPECT_EQ(image.GetDeclaredGlobals().GetCount(), 0);
    EXPECT_EQ(image.GetDataObjects().GetCount(), 0);
    EXPECT_EQ(image.GetUnresolvedCount(), 0);
    EXPECT_EQ(image.GetInitializers().GetCount(), 0);
    EXPECT_EQ(image.GetSecondaryEntries().GetCount(), 0);
    // The tables work again from empty.
    image.WriteConstStringRef(VWideString(u"t"));
    // The same kind of entry gets counted from one again, so the string s from before the clear
    // has left nothing behind.
    EXPECT_EQ(image.GetConstStringCount(), 1);
}

// A run-time global hides a data object of the same name.
TEST(ImageBuildTest, FindVariableLooksAtGlobalsBeforeDataObjects) {
    VQSExecutionImage image;
    auto* global = new VQSInteger(1);
    auto* shadowed = new VQSInteger(2);
    auto* data = new VQSString(u"data");
    image.GetGlobalVariables().AddVariable(u"screen", global);
    image.GetDataObjects().AddVariable(u"screen", shadowed);
    image.GetDataObjects().AddVariable(u"table", data);
    image.GetDeclaredGlobals().AddVariable(u"declared", new VQSInteger(3));

    // Compares addresses, so the result must be the stored object itself and not a copy or the
    // data object of the same name.
    EXPECT_EQ(image.FindVariable(u"screen"), global);
    EXPECT_EQ(image.FindVariable(u"table"), data);
    EXPECT_EQ(image.FindVariable(u"declared"), nullptr) << "declared globals are not run-time globals";
    EXPECT_EQ(image.FindVariable(u"Screen"), nullptr);
}

}  // namespace
