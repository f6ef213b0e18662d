// The sprite interface: hit testing by alpha, key colour and the hit_transparency flag, routing of
// clicks, hover and capture down the tree, focus along the path from the root and the tab order,
// the ID index with its duplicates, and the attribute elements of a description.
#include "sprite/interface/sprite_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sprite/sprite_support.h"

namespace {

// A control that records the events that reach it.
class Control : public VSpriteInterface {
public:
    // A 20 × 20 image at (x, y): opaque, or with alpha whose left half is transparent.
    Control(std::int32_t x, std::int32_t y, bool halfTransparent = false, bool tabStop = true) {
        // Columns 0 to 9 get alpha 0x10 when halfTransparent is set. That is not zero, yet the hit
        // test is expected to treat it as transparent.
        CreateImage(kImageFormatAlphaRGB, 20, 20, 32, 0);
        for (std::int32_t py = 0; py < 20; ++py)
            for (std::int32_t px = 0; px < 20; ++px)
                ImageSetPixel(GetImage(), px, py, halfTransparent && px < 10 ? 0x10000000 : 0xFF808080);
        SetPosition(x, y);
        SetVisible(true);
        // The tab stop is added to the flags the base class starts with, so its other defaults
        // stay.
        SetAttributeFlags(GetAttributeFlags() | (tabStop ? kAttributeTabStop : 0));
    }
    // The base class goes first and offers the click to the children. A click is recorded here
    // only when no child took it, and true tells the caller to look no further.
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override {
        if (VSpriteInterface::OnLButtonDown(keys, x, y)) return true;
        clicks.push_back(ImagePoint{x, y});
        return true;
    }
    void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) override {
        ++leaves;
        VSpriteInterface::OnMouseLeave(keys, x, y);
    }
    void OnSetFocus() override {
        ++focused;
        VSpriteInterface::OnSetFocus();
    }
    void OnKillFocus() override {
        ++unfocused;
        VSpriteInterface::OnKillFocus();
    }
    void CancelCapture() override {
        ++cancelled;
        VSpriteInterface::CancelCapture();
    }
    std::vector<ImagePoint> clicks;
    // The counters are raised before the base class runs. The focus tests compare them with "at
    // least 1", so they do not depend on how often a handler is called while the focus moves.
    int leaves = 0, focused = 0, unfocused = 0, cancelled = 0;
};

VWideString Id(const char16_t* text) {
    return VWideString(text);
}

// A 200 × 200 root.
class Tree : public ::testing::Test {
protected:
    // The root is made visible and left without a control, so each test lays out its own tree.
    void SetUp() override {
        root.CreateImage(kImageFormatRGB, 200, 200, 32, 0);
        root.SetVisible(true);
    }
    // The returned pointer is for looking at the control only. The tree keeps the control, and a
    // test deletes one itself only after detaching it.
    Control* Add(const char16_t* id, Control* control, VSpriteInterface* parent = nullptr) {
        (parent != nullptr ? parent : &root)->AddControl(Id(id), control);
        return control;
    }
    VSpriteInterface root;
};

}  // namespace

TEST_F(Tree, ClicksOnTransparentPixelsPassToTheControlBehindUnlessAChildIsThere) {
    // Both controls cover columns 10 to 29, and the one added first lies in front. A click at x =
    // 12 falls on column 2 of front, in its transparent half; x = 25 is column 15, in the opaque
    // half.
    Control* front = Add(u"front", new Control(10, 10, true));
    Control* back = Add(u"back", new Control(10, 10));
    EXPECT_TRUE(root.OnLButtonDown(0, 12, 15));  // front's transparent half
    EXPECT_TRUE(front->clicks.empty());
    ASSERT_EQ(back->clicks.size(), 1u);
    // Handlers get the point in their parent's coordinates.
    EXPECT_EQ(back->clicks[0].x, 12);
    // The values are 12 and 15, not 2 and 5: the control's own position has not been subtracted.
    EXPECT_EQ(back->clicks[0].y, 15);
    EXPECT_TRUE(root.OnLButtonDown(0, 25, 15));  // front's opaque half
    EXPECT_EQ(front->clicks.size(), 1u);
    // The position (0, 0) is relative to front, so inner covers the same area with opaque pixels.
    // The click at (12, 15) that went through before now stops at inner, and the count of back
    // stays at 1.
    Control* inner = Add(u"inner", new Control(0, 0), front);
    EXPECT_TRUE(root.OnLButtonDown(0, 12, 15));  // transparent, but the child is under the point
    EXPECT_EQ(inner->clicks.size(), 1u);
    EXPECT_EQ(back->clicks.size(), 1u);
    // No control covers this point and the root does not handle clicks itself, so the answer is
    // false.
    EXPECT_FALSE(root.OnLButtonDown(0, 150, 150));
}

TEST_F(Tree, AControlWithHitTransparencyIsNeverHit) {
    Control* front = Add(u"front", new Control(10, 10));
    Control* back = Add(u"back", new Control(10, 10));
    // The image of front is opaque throughout, so the flag alone lets the click through to back.
    front->SetAttributeFlags(front->GetAttributeFlags() | kAttributeHitTransparency);
    root.OnLButtonDown(0, 25, 15);
    EXPECT_TRUE(front->clicks.empty());
    EXPECT_EQ(back->clicks.size(), 1u);
}

TEST_F(Tree, DisablingTheFocusedControlClearsTheFocusOfEveryAncestor) {
    Control* dialog = Add(u"dlg", new Control(0, 0));
    Control* ok = Add(u"ok", new Control(0, 0), dialog);
    Control* other = Add(u"other", new Control(50, 50));
    // Only dialog is told of the focus. It passes the change upwards, so the root then points to
    // dialog, and the path root, dialog, ok is complete.
    dialog->SetFocus(ok);
    EXPECT_EQ(root.GetFocus(), dialog);
    EXPECT_EQ(dialog->GetFocus(), ok);
    EXPECT_GE(ok->focused, 1);
    other->Enable(false);  // not on the focus path: the focus stays
    EXPECT_EQ(root.GetFocus(), dialog);
    // Both links of the path have to go. If the root kept pointing to dialog, the focus would end
    // at a control without a focused child.
    ok->Enable(false);
    EXPECT_EQ(dialog->GetFocus(), nullptr);
    EXPECT_EQ(root.GetFocus(), nullptr);
    EXPECT_GE(ok->unfocused, 1);
}

TEST_F(Tree, TabWrapsFromTheLastStopAndAModalControlKeepsTheFocus) {
    Control* a = Add(u"a", new Control(0, 0));
    Add(u"skip", new Control(0, 0, false, false));
    Control* b = Add(u"b", new Control(0, 0));
    // With no focus yet, a forward step takes the first tab stop. "skip" has the tab stop switched
    // off and is passed over on the way from a to b.
    EXPECT_TRUE(root.MoveFocus(true));
    EXPECT_EQ(root.GetFocus(), a);
    EXPECT_TRUE(root.MoveFocus(true));
    EXPECT_EQ(root.GetFocus(), b);
    // False does not mean that nothing happened: the focus has moved, but by wrapping from the
    // last stop to the first. The backward step from a wraps to b and answers false in the same
    // way.
    EXPECT_FALSE(root.MoveFocus(true));
    EXPECT_EQ(root.GetFocus(), a);
    EXPECT_FALSE(root.MoveFocus(false));
    EXPECT_EQ(root.GetFocus(), b);
    Control* inside = Add(u"inside", new Control(0, 0), b);
    // With both the first and the end flag, b is a modal range of its own. The same forward step
    // from b wrapped to a above; here it is expected to stay on b and inside and to answer true.
    b->SetAttributeFlags(b->GetAttributeFlags() | kAttributeModalFirst | kAttributeModalEnd);
    b->SetFocus(inside);
    EXPECT_TRUE(root.MoveFocus(true));
    EXPECT_EQ(root.GetFocus(), b);
    EXPECT_EQ(b->GetFocus(), inside);
}

TEST_F(Tree, ASecondControlOfTheSameIdIsNotIndexed) {
    Control* first = Add(u"same", new Control(0, 0));
    // The control joins the tree although its ID is taken; only the index keeps pointing to the
    // first.
    Control* second = Add(u"same", new Control(0, 0));
    EXPECT_EQ(root.FindSpriteByID(Id(u"same"), false), first);
    // Detaching the unindexed one keeps the first findable.
    EXPECT_EQ(root.DetachSprite(second), 0);
    EXPECT_EQ(root.FindSpriteByID(Id(u"same"), false), first);
    // AddSprite makes second a child again without giving an ID.
    root.AddSprite(5, second);
    EXPECT_EQ(root.DetachSprite(first), 0);
    // Detaching first empties the index entry. The lookup does not fall back to second, though it
    // is still in the tree.
    EXPECT_EQ(root.FindSpriteByID(Id(u"same"), false), nullptr);
    // A detached control belongs to the test again; second stays with the root.
    delete first;
}

TEST_F(Tree, ChildTextIsFoundThroughGrandchildren) {
    // A control that keeps its own text, so that the test can tell whether the request reached it.
    class Label : public Control {
    public:
        Label() : Control(0, 0) {}
        VWideString GetText() const override { return text; }
        void SetText(const VWideString& t) override { text.Assign(t); }
        VWideString text;
    };
    Control* frame = Add(u"frame", new Control(0, 0));
    auto* label = new Label;
    frame->AddControl(Id(u"label"), label);
    // The root has frame as its one child, so the request must go down a level to find the label.
    // Both calls answer 0 when the ID is found and GetChildText answers 1 when it is not.
    EXPECT_EQ(root.SetChildText(Id(u"label"), Id(u"hello")), 0);
    VWideString out;
    EXPECT_EQ(root.GetChildText(Id(u"label"), &out), 0);
    EXPECT_EQ(out.Compare(u"hello"), 0);
    EXPECT_EQ(root.GetChildText(Id(u"missing"), &out), 1);
    // With false the search stays among the root's direct children, so the label that was just
    // reached by its text is not found here.
    EXPECT_EQ(root.FindSpriteByID(Id(u"label"), false), nullptr);
}

TEST_F(Tree, CaptureHoldsTheWholePathAndReleaseCancelsItFromTheRoot) {
    Control* dialog = Add(u"dlg", new Control(0, 0));
    Control* button = Add(u"button", new Control(0, 0), dialog);
    Control* elsewhere = Add(u"else", new Control(100, 100));
    // As with the focus, each level stores the child that leads to the holder: the root holds
    // dialog, and dialog holds button.
    button->SetCapture(button);
    EXPECT_EQ(root.GetCapture(), dialog);
    EXPECT_EQ(dialog->GetCapture(), button);
    // The point lies inside elsewhere, which covers 100 to 119, and far outside button, so only
    // the capture can bring the click there.
    root.OnLButtonDown(0, 110, 110);  // goes to the capture, not to the control under the point
    EXPECT_TRUE(elsewhere->clicks.empty());
    EXPECT_EQ(button->clicks.size(), 1u);
    elsewhere->ReleaseCapture(elsewhere);  // not holding it: nothing
    EXPECT_EQ(root.GetCapture(), dialog);
    // The release starts in the middle of the path, yet the root's link is cleared as well. The
    // button must be cancelled exactly once, not once per level.
    dialog->ReleaseCapture(button);
    EXPECT_EQ(root.GetCapture(), nullptr);
    EXPECT_EQ(dialog->GetCapture(), nullptr);
    EXPECT_EQ(button->cancelled, 1);
}

TEST_F(Tree, HoverFollowsTheMouseAndTheOldHoverIsLeft) {
    Control* a = Add(u"a", new Control(0, 0));
    Control* b = Add(u"b", new Control(100, 100));
    // The first point lies in a and the second in b. The move to b has to send a its leave event,
    // since a sees no further mouse moves.
    root.OnMouseMove(0, 5, 5);
    EXPECT_EQ(root.GetHover(), a);
    root.OnMouseMove(0, 105, 105);
    EXPECT_EQ(root.GetHover(), b);
    EXPECT_EQ(a->leaves, 1);
    // The mouse leaves the root itself, so the leave goes on to the current hover, b, and the
    // hover is cleared.
    root.OnMouseLeave(0, 0, 0);
    EXPECT_EQ(root.GetHover(), nullptr);
    EXPECT_EQ(b->leaves, 1);
}

TEST_F(Tree, RequestsUpTheTreeAnswerOneWhenNothingHandlesThem) {
    Control* a = Add(u"a", new Control(0, 0));
    // These requests climb from parent to parent. The root is a plain interface with no window
    // behind it, so they come back with 1, not handled.
    EXPECT_EQ(a->SetMouseCursor(3), 1);
    EXPECT_EQ(a->PlaySoundEffect(1, 2), 1);
    ImagePoint p{1, 2};
    EXPECT_EQ(a->ToWindowPosition(&p), 1);  // no window above
}

TEST(SpriteInterface, TheAttributeElementsSetTheFlagsAndInputSwitches) {
    VDescription description;
    auto* flags = new VDescription;
    // The children are built on the heap and handed to the description, which keeps them; the test
    // does not delete them.
    flags->SetTag(u"basic_flag");
    flags->SetString(u"hit_transparency", u"true");
    flags->SetString(u"modal_end", u"yes");
    description.AddChild(flags);
    auto* input = new VDescription;
    input->SetTag(u"input");
    input->SetString(u"key", u"false");
    description.AddChild(input);
    VSpriteInterface control;
    // Traced through: hit_transparency is "true" and gets set, modal_end is "yes", which does not
    // count as true, and gets cleared, and the tab stop is not mentioned and stays.
    control.SetAttributeFlags(kAttributeModalEnd | kAttributeTabStop);
    EXPECT_EQ(control.SendCommand(description), 0);
    EXPECT_EQ(control.GetAttributeFlags(), kAttributeHitTransparency | kAttributeTabStop);
    EXPECT_FALSE(control.IsKeyInput());
    // The input element named only the key switch, so the wheel keeps its default, on.
    EXPECT_TRUE(control.IsWheelInput());
}
