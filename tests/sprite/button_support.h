// Helpers of the button and scroll bar tests: a parent that records notifications, a face catalog
// without TrueType faces, button styles whose state pictures are marked by one pixel value, and
// a button that writes its text in the box font.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/font.h"
#include "sprite/button/button_sprite.h"
#include "tests/sprite/sprite_support.h"

struct Notification {
    VSpriteInterface* sender;
    std::int32_t notification;
    std::int32_t parameter;
};

// The parent of the controls: records what they notify.
class Panel : public VSpriteInterface {
public:
    void Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) override {
        notifications.push_back({sender, notification, parameter});
    }
    std::vector<Notification> notifications;
};

// Every face list resolves to its last face.
class NoTrueTypeFaces : public VFontFaceCatalog {
public:
    bool IsTrueTypeFace(const char*) const override { return false; }
};

// The pixel that marks state i's picture.
inline std::uint32_t Mark(std::int32_t state) {
    return 0xFF000010u + static_cast<std::uint32_t>(state);
}

struct FreeImage {
    void operator()(ImageBuffer* image) const { ImageDeleteBuffer(image); }
};
using ImagePointer = std::unique_ptr<ImageBuffer, FreeImage>;

// A style of the type with a picture for each listed state, all of one size.
class StyleFixture {
public:
    StyleFixture(std::int32_t type, std::initializer_list<std::int32_t> states, std::int32_t width = 10,
                 std::int32_t height = 10) {
        style.type = type;
        style.width = width;
        style.height = height;
        for (std::int32_t state : states) {
            pictures_.emplace_back(FilledImage(kImageFormatAlphaRGB, width, height, Mark(state)));
            style.images[state] = pictures_.back().get();
        }
    }
    ButtonStyle style{};

private:
    std::vector<ImagePointer> pictures_;
};

// A button whose text is laid out in the box font of height 16.
class BoxFontButton : public VButtonSprite {
public:
    using VButtonSprite::VButtonSprite;
    platform::Font* CreateStyleFont(const VLogFont& logFont) override {
        lastFont = logFont;
        font_ = platform::CreateBoxFont(16);
        return font_.get();
    }
    VLogFont lastFont{};

private:
    std::unique_ptr<platform::Font> font_;
};
