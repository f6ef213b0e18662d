// The creation records that the skin's controls take, filled from style elements by the style
// parsers. A record starts zero-filled (value-initialised); image members point either to a
// resource's own image record or to a caller's image holder, which must outlive the control's
// create operation.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"
#include "graphics/font/log_font.h"

// Alignments of a static text.
constexpr std::int32_t kAlignLeft = 0;
constexpr std::int32_t kAlignTop = 1;  // vertical writing
constexpr std::int32_t kAlignRight = 2;
constexpr std::int32_t kAlignCenter = 3;
constexpr std::int32_t kAlignAccordance = 4;  // justified; also any unknown word

// Transparency runs from opaque to invisible.
constexpr std::int32_t kStyleOpaque = 0;
constexpr std::int32_t kStyleInvisible = 256;

// StaticTextStyle::flags: the style has a border element.
constexpr std::uint32_t kStaticTextBorder = 0x01;

struct StaticTextStyle {
    std::int32_t align;
    const char16_t* text;  // set by the control's creator, never by the parser
    VLogFont font;
    ImageRect layout;  // inclusive
    std::uint32_t textColor;
    std::int32_t textTransparency;
    std::uint32_t shadowColor;
    std::int32_t shadowTransparency;
    std::int32_t shadowX;
    std::int32_t shadowY;
    std::int32_t lineHeight;
    std::int32_t indent;
    std::uint32_t flags;
    std::uint32_t borderColor;
    std::int32_t borderTransparency;
};

// The nine pieces of a frame, in this order.
enum FramePiece : std::int32_t {
    kFrameUpperLeft,
    kFrameUpper,
    kFrameUpperRight,
    kFrameLeft,
    kFramePane,
    kFrameRight,
    kFrameUnderLeft,
    kFrameUnder,
    kFrameUnderRight,
    kFramePieceCount
};

struct FrameImages {
    const ImageBufferInfo* images[kFramePieceCount];
};

struct ProgressBarStyle {
    std::int32_t horizontal;
    std::int32_t width;
    std::int32_t height;
    std::int32_t barX;
    std::int32_t barY;
    const ImageBufferInfo* frameLeft;
    const ImageBufferInfo* frameRight;
    const ImageBufferInfo* frameWay;
    const ImageBufferInfo* barLeft;
    const ImageBufferInfo* barRight;
    const ImageBufferInfo* barWay;
};

// Button types.
constexpr std::int32_t kButtonImage = 0;
constexpr std::int32_t kButtonImagePerState = 1;
constexpr std::int32_t kButtonPush = 2;
constexpr std::int32_t kButtonCheck = 3;
constexpr std::int32_t kButtonRadio = 4;
constexpr std::int32_t kButtonNone = 5;  // a scroll bar without that arrow

// ButtonStyle::flags: the button is hit anywhere inside its image.
constexpr std::uint32_t kButtonMaskRect = 0x01;

// Button states, in the order of the state images.
constexpr std::int32_t kButtonStateCount = 7;

struct ButtonStyle {
    std::int32_t type;
    std::uint32_t flags;
    const ImageBufferInfo* images[kButtonStateCount];
    const ImageBufferInfo* mask;
    std::int32_t width;
    std::int32_t height;
    StaticTextStyle textStyles[kButtonStateCount];
};

// Thumb states of a scroll bar: normal, focus, tracking, disabled.
constexpr std::int32_t kThumbStateCount = 4;

struct ScrollBarStyle {
    std::int32_t horizontal;
    std::int32_t width;
    std::int32_t height;
    std::int32_t upX;
    std::int32_t upY;
    ButtonStyle upButton;
    std::int32_t downX;
    std::int32_t downY;
    ButtonStyle downButton;
    std::int32_t trackX;  // the track's origin
    std::int32_t trackY;
    ImageRect track;  // margins of the thumb's travel inside the track
    std::int32_t trackLength;
    const ImageBufferInfo* columnImages[kThumbStateCount];
    const ImageBufferInfo* thumbImages[kThumbStateCount];
};

struct EditTextStyle {
    std::int32_t multiline;
    std::int32_t width;
    std::int32_t height;
    const ImageBufferInfo* frameLeft;
    const ImageBufferInfo* frameRight;
    const ImageBufferInfo* frameWay;
    std::int32_t textTop;  // the rows of the frame that the text line takes
    std::int32_t textBottom;
    std::int32_t caretWidth;
    std::int32_t caretHeight;
    std::int32_t caretInterval;  // milliseconds of one blink phase
    VLogFont font;
    std::uint32_t textColor;
    std::uint32_t selectionColor;
    std::uint32_t caretColor;
};

// Row states of a list view: normal, focus, pushed, pushed_focus.
constexpr std::int32_t kListRowStateCount = 4;

struct ListViewStateStyle {
    StaticTextStyle textStyle;
    std::uint32_t backColor;
};

struct ListViewStyle {
    std::int32_t multipleSelection;
    std::int32_t width;
    std::int32_t height;
    std::int32_t lineHeight;
    ListViewStateStyle states[kListRowStateCount];
};

// ComboListStyle::type.
constexpr std::int32_t kComboList = 0;
constexpr std::int32_t kComboDropDown = 1;
constexpr std::int32_t kComboListOnly = 2;

// ComboListStyle::parts: the part elements that the style has.
constexpr std::uint32_t kComboEditText = 0x01;
constexpr std::uint32_t kComboDropButton = 0x02;
constexpr std::uint32_t kComboListFrame = 0x04;
constexpr std::uint32_t kComboListView = 0x08;
constexpr std::uint32_t kComboListScroll = 0x10;

struct ComboListStyle {
    std::int32_t type;
    std::uint32_t parts;
    std::int32_t width;
    std::int32_t height;
    EditTextStyle edit;
    ButtonStyle dropButton;
    FrameImages listFrame;
    ListViewStyle list;
    ScrollBarStyle listScroll;
};
