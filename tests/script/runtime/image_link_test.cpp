/*
 * Links one script image into another and checks the merged result: code is appended, recorded
 * slots are renumbered, addresses are shifted and names are checked for clashes. Target and Module
 * are the two sides used by most tests; their sizes and variable counts are the source of the
 * expected numbers, so changing either means recomputing those. Link appends and merges, and
 * ResolveLinks afterwards binds names that were still open. Both return null on success and a
 * message otherwise.
 */
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"

using namespace image_test;

namespace {

constexpr auto kGlobal = VQSExecutionImage::kGlobalSpace;
constexpr auto kData = VQSExecutionImage::kDataSpace;

// The cast is unchecked, so the number must belong to an integer, and the value is narrowed to 32
// bits, which the small values used here survive.
std::int32_t IntegerValue(VQSGlobal& space, std::int32_t number) {
    return static_cast<std::int32_t>(static_cast<VQSInteger*>(space.GetElementAt(number))->GetValue());
}

// The module linked in: two globals used through resolved references, a data object, a function
// at offset 4, an initialiser and a secondary entry, 16 bytes of code.
struct Module {
    VQSExecutionImage image;
    std::int32_t firstGlobalSlot = 0;
    std::int32_t secondGlobalSlot = 0;
    std::int32_t dataSlot = 0;

    Module() {
        image.GetDeclaredGlobals().AddVariable(u"x", new VQSInteger(10));
        image.GetDeclaredGlobals().AddVariable(u"y", new VQSInteger(11));
        image.GetDataObjects().AddVariable(u"table", new VQSInteger(12));
        // The four slots land at 0, 4, 8 and 12. The first three hold variable numbers within the
        // module: globals 0 and 1 and data object 0.
        firstGlobalSlot = EmitSlot(image, 0);
        secondGlobalSlot = EmitSlot(image, 1);
        dataSlot = EmitSlot(image, 0);
        // This slot is not recorded as a reference, so linking must copy it unchanged. It also
        // brings the code to 16 bytes, which makes 12 the last position where a whole slot fits.
        EmitSlot(image, 0x7F7F7F7F);
        image.AddResolvedReference(kGlobal, firstGlobalSlot);
        image.AddResolvedReference(kGlobal, secondGlobalSlot);
        image.AddResolvedReference(kData, dataSlot);
        image.AddFunction(u"helper", 4);
        AddListNumber(image.GetInitializers(), 8);
        AddListNumber(image.GetSecondaryEntries(), 12);
        // Comes last because Link goes by the view: a slot written later counts as lying outside
        // the code.
        image.UpdateCodeView();
    }
};

// The image linked into: three globals, one data object, a function and 6 bytes of code.
struct Target {
    VQSExecutionImage image;

    Target() {
        for (const char16_t* name : {u"a", u"b", u"c"})
            image.GetDeclaredGlobals().AddVariable(name, new VQSInteger(1));
        image.GetDataObjects().AddVariable(u"config", new VQSInteger(2));
        image.AddFunction(u"main", 0);
        // Six bytes are enough to move the module's code and leave its slots unaligned, at 6, 10,
        // 14 and 18.
        image.WriteBytes("\x01\x02\x03\x04\x05\x06", 6);
        image.UpdateCodeView();
    }
};

TEST(ImageLinkTest, LinkedCodeIsRelocatedAndItsVariablesRenumbered) {
    Target target;
    Module module;
    ASSERT_EQ(target.image.Link(module.image), nullptr);

    // The target's code size before linking. The module's 16 bytes follow it, giving 22, and each
    // address or position from the module grows by this amount.
    const std::int32_t base = 6;
    ASSERT_EQ(target.image.GetCodeSize(), 22u);
    // A slot grows by the number of variables the target already has in that space: globals 0 and
    // 1 become 3 and 4 after a, b and c, and data object 0 becomes 1 after "config".
    EXPECT_EQ(SlotAt(target.image, base + module.firstGlobalSlot), 3);
    EXPECT_EQ(SlotAt(target.image, base + module.secondGlobalSlot), 4);
    EXPECT_EQ(SlotAt(target.image, base + module.dataSlot), 1);
    EXPECT_EQ(SlotAt(target.image, base + 12), 0x7F7F7F7F) << "unrecorded bytes are copied as they are";

    VQSGlobal& globals = target.image.GetDeclaredGlobals();
    ASSERT_EQ(globals.GetCount(), 5);
    EXPECT_EQ(globals.GetNames().FindTag(u"x"), 3);
    EXPECT_EQ(globals.GetNames().FindTag(u"y"), 4);
    EXPECT_EQ(IntegerValue(globals, 4), 11);
    EXPECT_NE(globals.GetElementAt(3), module.image.GetDeclaredGlobals().GetElementAt(0))
        << "values are copies";
    EXPECT_EQ(module.image.GetDeclaredGlobals().GetCount(), 2) << "the linked image is only read";
    EXPECT_EQ(target.image.GetDataObjects().GetNames().FindTag(u"table"), 1);

    EXPECT_EQ(*target.image.FindFunction(u"main"), 0);
    EXPECT_EQ(*target.image.FindFunction(u"helper"), base + 4);
    EXPECT_EQ(GetListNumber(target.image.GetInitializers(), 0), base + 8);
    EXPECT_EQ(GetListNumber(target.image.GetSecondaryEntries(), 0), base + 12);
    EXPECT_EQ(SlotAt(module.image, module.secondGlobalSlot), 1) << "the linked image's code is unchanged";
}

// The renumbered references stay recorded: linking the result again shifts them once more.
TEST(ImageLinkTest, RelocatedReferencesAreRecordedForTheNextLink) {
    Module module;
    VQSExecutionImage middle;
    // Linking into an empty image shifts by nothing, so the slots still hold 0, 1 and 0. If the
    // recorded positions were not carried over, the second link would leave them so, where 4 and 1
    // are expected.
    ASSERT_EQ(middle.Link(module.image), nullptr);
    Target target;
    ASSERT_EQ(target.image.Link(middle), nullptr);
    EXPECT_EQ(SlotAt(target.image, 6 + module.secondGlobalSlot), 4);
    EXPECT_EQ(SlotAt(target.image, 6 + module.dataSlot), 1);
}

// Each case spoils the module in one way; what was merged before the failure stays merged.
TEST(ImageLinkTest, LinkStopsAtTheFirstFault) {
    const struct {
        const char* name;
        std::function<void(Module&)> spoil;
        const char* message;
    } cases[] = {
        {"address at the last byte", [](Module& m) { m.image.AddFunction(u"last", 15); }, nullptr},
        {"global defined twice",
         [](Module& m) { m.image.GetDeclaredGlobals().AddVariable(u"b", new VQSInteger(0)); },
         "変数 'b' が異なるモジュールで二重に定義されています。"},
        {"data object defined twice",
         [](Module& m) { m.image.GetDataObjects().AddVariable(u"config", new VQSInteger(0)); },
         "変数 'config' が異なるモジュールで二重に定義されています。"},
        {"global without a name",
         [](Module& m) { m.image.GetDeclaredGlobals().AddVariable(nullptr, new VQSInteger(0)); },
         "不正な大域変数を発見しました。"},
        {"global without a value", [](Module& m) { m.image.GetDeclaredGlobals().AddVariable(u"z", nullptr); },
         "不正な大域変数を発見しました。"},
        {"function defined twice", [](Module& m) { m.image.AddFunction(u"main", 0); },
         "関数 'main' が異なるモジュールで二重に定義されています。"},
        {"address equal to the code size", [](Module& m) { m.image.AddFunction(u"end", 16); },
         "end : 不正な関数アドレスが指定されています。"},
        {"negative address", [](Module& m) { m.image.AddFunction(u"back", -1); },
         "back : 不正な関数アドレスが指定されています。"},
        {"resolved slot past the end", [](Module& m) { m.image.AddResolvedReference(kGlobal, 13); },
         "不正な変数ポインタがあります"},
        {"negative resolved slot", [](Module& m) { m.image.AddResolvedReference(kData, -4); },
         "不正な変数ポインタがあります"},
        {"unresolved slot past the end",
         [](Module& m) {
             m.image.DeclareUnresolvedName(kGlobal, u"u");
             m.image.AddUnresolvedReference(kGlobal, u"u", 16);
         },
         "不正な変数ポインタがあります"},
        {"constant-string slot past the end",
         [](Module& m) {
             m.image.WriteConstStringRef(VWideString(u"late"));  // beyond the module's view
         },
         "不正な固定文字列参照があります。"},
    };
    for (const auto& c : cases) {
        Target target;
        Module module;
        // The fault is added after the module is complete, so a faulty global comes third, behind
        // x and y.
        c.spoil(module);
        const TZKError result = target.image.Link(module.image);
        if (c.message == nullptr) {
            EXPECT_EQ(result, nullptr) << c.name;
        } else {
            EXPECT_STREQ(result, c.message) << c.name;
        }
        // Three globals of the target and x and y from the module. The number holds in each case
        // because a faulty global is met after those two, and the other faults are found once the
        // globals are merged. A failed link thus leaves a partly merged target.
        EXPECT_EQ(target.image.GetDeclaredGlobals().GetCount(), 5) << c.name;
    }
}

TEST(ImageLinkTest, ComposedMessageLastsUntilTheNextOne) {
    Target target;
    Module first;
    first.image.GetDeclaredGlobals().AddVariable(u"a", new VQSInteger(0));
    // The clash on "a" comes after x and y were merged but before any function was, which the
    // following links rely on.
    const TZKError message = target.image.Link(first.image);
    ASSERT_STREQ(message, "変数 'a' が異なるモジュールで二重に定義されています。");
    // A link that succeeds leaves the text as it was.
    Module empty;
    // Without this, x would be reported as defined twice, since the failed link left it in the
    // target.
    empty.image.GetDeclaredGlobals().RemoveAll();
    empty.image.GetDataObjects().RemoveAll();
    EXPECT_EQ(target.image.Link(empty.image), nullptr);
    // Reads through the old pointer, which is allowed because no new message has been composed. It
    // must not be read after the failing link below.
    EXPECT_STREQ(message, "変数 'a' が異なるモジュールで二重に定義されています。");
    // The next failure composes the image's new text (the old one may be gone with it): the
    // helper function came with the module linked above.
    Module second;
    second.image.GetDeclaredGlobals().RemoveAll();
    second.image.GetDataObjects().RemoveAll();
    EXPECT_STREQ(target.image.Link(second.image),
                 "関数 'helper' が異なるモジュールで二重に定義されています。");
}

// Names unresolved in either image are bound once a declared global has them; the rest stay.
TEST(ImageLinkTest, UnresolvedNamesFromBothImagesAreBoundAfterLinking) {
    Target target;
    target.image.DeclareUnresolvedName(kGlobal, u"x");
    // Lands at 6, behind the target's own code, and brings the code to 10 bytes. That is the base
    // for the module's positions further down.
    const std::int32_t targetSlot = EmitSlot(target.image, 0);
    target.image.AddUnresolvedReference(kGlobal, u"x", targetSlot);
    target.image.UpdateCodeView();

    Module module;
    module.image.DeclareUnresolvedName(kGlobal, u"x");
    module.image.DeclareUnresolvedName(kData, u"missing");
    // Uses the filler slot at 12, whose value is easy to recognise, to show that Link moves the
    // position and leaves the contents for ResolveLinks.
    module.image.AddUnresolvedReference(kGlobal, u"x", 12);
    module.image.AddUnresolvedReference(kData, u"missing", 0);

    ASSERT_EQ(target.image.Link(module.image), nullptr);
    const std::int32_t base = 10;
    EXPECT_EQ(SlotAt(target.image, base + 12), 0x7F7F7F7F) << "moving a position leaves its slot alone";
    // "x" is open in both images but counts once after merging; "missing" is the other.
    ASSERT_EQ(target.image.GetUnresolvedCount(), 2);

    ASSERT_EQ(target.image.ResolveLinks(), nullptr);
    // x arrives as global 3, behind a, b and c, so the target's own slot and the module's slot,
    // now at 22, both receive 3.
    EXPECT_EQ(SlotAt(target.image, targetSlot), 3);
    EXPECT_EQ(SlotAt(target.image, base + 12), 3);
    ASSERT_EQ(target.image.GetUnresolvedCount(), 1);
    VWideString name;
    EXPECT_EQ(target.image.GetUnresolvedName(name, 0).Compare(u"missing"), 0);
}

TEST(ImageLinkTest, ConstantStringsOfBothImagesEndUpInOneTable) {
    VQSExecutionImage target;
    // A string reference takes eight bytes with its slot in the last four. The first slot is
    // computed while the code is still empty, giving 4, and the second is then at 12.
    const std::int32_t targetSlots[] = {static_cast<std::int32_t>(target.GetCodeLength()) + 4, 12};
    target.WriteConstStringRef(VWideString(u"m"));
    target.WriteConstStringRef(VWideString(u"b"));
    target.UpdateCodeView();

    VQSExecutionImage module;
    module.WriteConstStringRef(VWideString(u"b"));
    module.WriteConstStringRef(VWideString(u"a"));
    module.UpdateCodeView();

    ASSERT_EQ(target.Link(module), nullptr);
    ASSERT_EQ(target.ResolveLinks(), nullptr);
    // Four references give three strings, because "b" is shared. Sorted, the table is a, b, m, so
    // the target's slots become 2 and 1 and the module's, moved by 16, become 1 and 0.
    ASSERT_EQ(target.GetConstStringCount(), 3);
    EXPECT_EQ(target.GetConstString(0)->GetText().Compare(u"a"), 0);
    EXPECT_EQ(target.GetConstString(2)->GetText().Compare(u"m"), 0);
    EXPECT_EQ(SlotAt(target, targetSlots[0]), 2);
    EXPECT_EQ(SlotAt(target, targetSlots[1]), 1);
    EXPECT_EQ(SlotAt(target, 16 + 4), 1);
    EXPECT_EQ(SlotAt(target, 16 + 12), 0);
}

TEST(ImageLinkTest, AnImageIsNotLinkedIntoItself) {
    VQSExecutionImage image;
    image.WriteConstStringRef(VWideString(u"s"));
    image.UpdateCodeView();
    EXPECT_STREQ(image.Link(image), "内部エラーが発生しました。");
    // One string reference is eight bytes. A size of 16 would mean the code had been appended
    // before the refusal.
    EXPECT_EQ(image.GetCodeSize(), 8u);
}

}  // namespace
