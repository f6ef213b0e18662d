// A message laid out in the box font (size 16: Latin characters 8 wide with 6 × 12 boxes one pixel
// in, Japanese ones 16 wide with 14 × 12 boxes; the box of a line height of 16 sits on the line's
// top) on a host server with an image of its own, for the tests of the message's layout and timing.
#pragma once
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/font.h"
#include "script/objects/visual/message/message_text.h"

class BoxFontMessage : public VMessageText {
public:
    using VMessageText::VMessageText;
    bool boldFace = true;

protected:
    platform::Font* CreateStyleFont(VFontObject& font) override {
        fonts_.push_back(platform::CreateBoxFont(std::max(std::abs(font.GetLogFont().lfHeight), 4)));
        return fonts_.back().get();
    }
    bool HasBoldFace(const char*) override { return boldFace; }

private:
    std::vector<std::unique_ptr<platform::Font>> fonts_;
};

struct MessageFixture {
    // A surface of the size; the area from its left and top to its right, without a bottom
    // limit unless clipped.
    explicit MessageFixture(std::int32_t width = 200, std::int32_t height = 100, bool clip = false) {
        host.CreateImage(kImageFormatAlphaRGB, width, height, 32, 0);
        message.SetArea({0, 0, width - 1, clip ? height - 1 : kMessageNoLimit}, clip);
        message.RealizeStyle();
        message.ClearCharacters();
    }
    VSpriteParam Param(std::int32_t index) const {
        VSpriteParam param;
        message.GetCharacter(index)->GetParameter(&param);
        return param;
    }
    ImagePoint Rest(std::int32_t index) const {
        return {message.GetCharacter(index)->m_nRestX, message.GetCharacter(index)->m_nRestY};
    }
    const ImageBuffer& Image(std::int32_t index) const { return *message.GetCharacter(index)->GetImage(); }

    VSpriteServer host;
    BoxFontMessage message{host};
};

// A style element with the attributes given as (path, name, value) triples.
struct StyleAttribute {
    const char16_t* path;
    const char16_t* name;
    const char16_t* value;
};
inline std::unique_ptr<VDescription> MakeStyle(std::initializer_list<StyleAttribute> attributes) {
    auto style = std::make_unique<VDescription>();
    for (const StyleAttribute& a : attributes) style->SetPathString(a.path, a.name, a.value);
    return style;
}
