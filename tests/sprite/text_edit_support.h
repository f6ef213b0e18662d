// The text edit through the headless window backend with the box font (16: Latin characters 8
// wide, Japanese ones 16, each a box one pixel in from its sides): an edit in a window sprite tree,
// focused, with keys, text and compositions injected as the user's and pumped on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sprite/edit/text_edit_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/support/message_pump.h"

class BoxEdit : public VTextEditSprite {
protected:
    platform::Font* CreateEditFont(const VLogFont&) override {
        font_ = platform::CreateBoxFont(16);
        return font_.get();
    }

private:
    std::unique_ptr<platform::Font> font_;
};

// Lines of 16 pixels in a text area of the style's size (no frame images).
inline EditTextStyle PlainEditStyle(bool multiline, std::int32_t width = 200, std::int32_t height = 64) {
    EditTextStyle style{};
    style.multiline = multiline ? 1 : 0;
    style.width = width;
    style.height = height;
    style.textTop = 0;
    style.textBottom = 15;
    style.caretInterval = 500;
    style.font.lfHeight = 16;
    style.textColor = 0xFF0000;
    style.selectionColor = 0xFFFFFF;
    style.caretColor = 0x0000FF;
    return style;
}

class EditWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
        platform::SetClipboardText(u"");
    }
    void TearDown() override {
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    // An edit of the style, with the options, focused in a window of the style's size; a second
    // call replaces the edit.
    void Open(const EditTextStyle& style, std::uint32_t flags = 0) {
        if (window.GetHandle() != 0) {
            tree.DeleteSprite(edit);
            edit = new BoxEdit;
        }
        if (window.GetHandle() == 0) {
            tree.CreateImage(kImageFormatRGB, style.width, style.height, 32, 0);
            tree.SetVisible(true);
        }
        ASSERT_EQ(edit->Create(style), 0);
        edit->SetEditFlags(flags);
        edit->SetVisible(true);
        tree.AddControl(VWideString(u"edit"), edit);
        if (window.GetHandle() == 0) {
            window.AttachInterface(&tree);
            ASSERT_EQ(window.Create("edit", 0, 0, 0, 0, style.width, style.height), nullptr);
            platform::ShowWindow(window.GetHandle(), 1);
            PumpMessages();
        }
        tree.SetFocus(edit);
        PumpMessages();
    }
    platform::WindowHandle Handle() const { return window.GetHandle(); }
    // A key pressed and released, with the modifier (0: none) held around it.
    void Press(std::uint32_t key, std::uint32_t modifier = 0) {
        // The key state is the user's at once: each change is handled before the next.
        if (modifier != 0) platform::headless::Key(Handle(), modifier, true);
        PumpMessages();
        platform::headless::Key(Handle(), key, true);
        PumpMessages();
        platform::headless::Key(Handle(), key, false);
        if (modifier != 0) platform::headless::Key(Handle(), modifier, false);
        PumpMessages();
    }
    void Type(const std::u16string& text) {
        platform::headless::Text(Handle(), text);
        PumpMessages();
    }
    std::u16string Text() const {
        const VWideString text = edit->GetText();
        return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }
    void SetText(const std::u16string& text) { edit->SetText(VWideString(text.c_str())); }
    std::pair<std::int32_t, std::int32_t> Selection() const {
        std::int32_t anchor = 0, caret = 0;
        edit->GetSelection(&anchor, &caret);
        return {anchor, caret};
    }

    VWindowSpriteInterface tree;
    VWindow window;
    BoxEdit* edit = new BoxEdit;  // owned by the tree once added
};
