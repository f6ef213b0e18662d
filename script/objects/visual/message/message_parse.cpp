// Reading a message text: plain runs between tags go to the layout, tags edit the style, the
// timing or the cursor, or place ruby, no-break groups and inline images.
#include <algorithm>

#include "graphics/image/vzr_image.h"
#include "script/objects/visual/message/message_text.h"
#include "sprite/skin/form_resource_manager.h"

namespace {

// These stand in where the attached style gives no size or line height.
constexpr std::int32_t kDefaultSize = 16;
constexpr std::int32_t kDefaultLineHeight = 16;
constexpr char16_t kLineFeed[] = u"\n";
constexpr char16_t kBackslash[] = u"\\";

}  // namespace

// Returns how many characters of text were used. That is the whole length when everything fitted,
// otherwise the place where the next page has to resume.
std::int32_t VMessageText::ParseMessage(const VWideString& text) {
    FlushCharacters();
    m_nNextStart = 0;
    const std::int32_t length = text.GetLength();
    VStreamWideString stream(text);
    std::int32_t position = 0;
    while (true) {
        std::int32_t next = text.FindCharFrom(u'\\', position);
        // Without a further tag the run reaches to the end of the text.
        if (next < 0) next = length;
        const VWideString run = text.Middle(position, next - position);
        const std::int32_t laidOut = OutputRun(run.GetText());
        // The page is full. If a run starting at 5 has 10 characters and 4 fit, position becomes
        // 9. An empty run between two adjacent tags does not count as short, so the loop goes on.
        if (laidOut < run.GetLength()) {
            position += laidOut;
            break;
        }
        position = next;
        if (position >= length) break;
        const VMessageTag tag = ReadMessageTag(stream, position);
        // Leaves before position moves past the tag, so the returned position is the tag's
        // backslash and the next page reads the tag again.
        if (!RunTag(tag)) break;
        position = tag.end;
    }
    // Characters are shown only when the layout is finished, so those of a group that was taken
    // back never appear.
    for (std::int32_t i = m_nFirstPending; i < GetCharacterCount(); ++i) m_characters[i]->SetVisible(true);
    m_nElapsed = 0;
    m_messageText.Append(text);
    return position;
}

// False tells ParseMessage to stop in front of this tag. Tags that only edit the style, timing or
// alignment return true even when what they refer to is missing, so they cannot hold up the
// message.
bool VMessageText::RunTag(const VMessageTag& tag) {
    using Kind = VMessageTagKind;
    // An argument the tag does not have reads as an empty string instead of indexing past the end.
    const auto text = [&](std::size_t index) {
        return index < tag.texts.size() ? tag.texts[index] : VWideString();
    };
    switch (tag.kind) {
        case Kind::kIgnored:
            return true;
        case Kind::kBackslash:
            // The backslash is a single character, so anything but 1 means it was not placed and
            // the tag must be read again.
            return OutputRun(kBackslash) == 1;
        case Kind::kBold:
            EditStyleFlag(u"bold", tag.numbers[0] != 0);
            return true;
        case Kind::kItalic:
            EditStyleFlag(u"italic", tag.numbers[0] != 0);
            return true;
        case Kind::kColour: {
            const std::uint32_t shadow = static_cast<std::uint32_t>(tag.numbers[1]);
            // A null pointer marks a tag that gave no shadow colour, which differs from one that
            // gave the colour 0.
            SetTextColors(static_cast<std::uint32_t>(tag.numbers[0]), tag.hasSecond ? &shadow : nullptr);
            return true;
        }
        case Kind::kStyleColour:
            if (m_pAttachedStyle == nullptr) return true;
            for (const char16_t* element : {u"text", u"shadow"}) {
                // Copied whole: an element the style lacks goes from the current style too.
                const std::int32_t index = m_currentStyle.FindChildIndex(0, element);
                const VDescription* from = m_pAttachedStyle->GetChildByTag(0, element);
                if (from == nullptr) {
                    if (index >= 0) m_currentStyle.DeleteChildAt(index);
                } else if (VDescription* into = m_currentStyle.GetOrCreateChild(0, element)) {
                    into->CopyFrom(*from);
                }
            }
            // The loop edited m_currentStyle directly, so the result is realized here, once for
            // both elements.
            RealizeStyle();
            return true;
        case Kind::kCenter:
            m_nAlign = kAlignCenter;
            return true;
        case Kind::kRight:
            m_nAlign = kAlignRight;
            return true;
        case Kind::kFace:
            SetFaceName(text(0));
            return true;
        case Kind::kStyleFace: {
            VWideString face;
            if (m_pAttachedStyle != nullptr) m_pAttachedStyle->GetPathString(face, u"font", u"face", u"");
            SetFaceName(face);
            return true;
        }
        case Kind::kSize:
            // A relative size builds on the current one, so it adds up: from 16, +4 twice gives 20
            // and then 24.
            EditStyleInteger(u"font", u"size",
                             tag.relative ? CurrentSize() + tag.numbers[0] : tag.numbers[0]);
            return true;
        case Kind::kStyleSize:
            EditStyleInteger(u"font", u"size", AttachedInteger(u"font", u"size", kDefaultSize));
            return true;
        case Kind::kStyle:
            if (m_pStyleSource != nullptr) {
                // An empty name selects m_styleName. A name that is not found leaves the current
                // style as it is.
                const VDescription* style =
                    m_pStyleSource->FindStyle(text(0).IsEmpty() ? m_styleName : text(0));
                if (style != nullptr) ReplaceCurrentStyle(*style);
            }
            return true;
        case Kind::kLineHeight: {
            // A relative line height starts from the attached style, not from the current height,
            // so it does not add up: with a base of 20, +4 twice stays at 24.
            const std::int32_t base = AttachedInteger(u"arrange", u"line_height", kDefaultLineHeight);
            SetLineHeight(tag.relative ? base + tag.numbers[0] : tag.numbers[0]);
            return true;
        }
        case Kind::kStyleLineHeight:
            SetLineHeight(AttachedInteger(u"arrange", u"line_height", kDefaultLineHeight));
            return true;
        case Kind::kLineBreak:
            // The result is ignored and the tag counts as used, so a break that does not fit is
            // not repeated at the top of the next page.
            OutputRun(kLineFeed);
            return true;
        case Kind::kGroup:
            return OutputGroup(tag.texts);
        case Kind::kRuby:
            return OutputRuby(text(0), text(1)) == 0;
        case Kind::kDelay:
            // A delay given by a tag is taken as it stands; the speed ratio is applied only to the
            // default delay below.
            m_nDelay = tag.numbers[0];
            m_nDuration = tag.hasSecond ? tag.numbers[1] : m_nDefaultDuration;
            return true;
        case Kind::kDefaultDelay:
            // The ratio is in 256ths: a default of 50 with ratio 128 gives 25, and 256 leaves it
            // unchanged. The product is formed in 64 bits because it may not fit in 32.
            m_nDelay = static_cast<std::int32_t>(std::int64_t{m_nDefaultDelay} * m_nSpeedRatio / 256);
            m_nDuration = m_nDefaultDuration;
            return true;
        case Kind::kImage:
            return OutputImage(text(0));
    }
    return true;
}

// Lines are broken between segments where the next one does not fit. The whole group is taken back
// if the page ends inside it.
bool VMessageText::OutputGroup(const std::vector<VWideString>& segments) {
    // Remembered so that the segments already placed can be removed together with the one that
    // failed.
    const std::int32_t first = GetCharacterCount();
    for (const VWideString& segment : segments) {
        if (segment.IsEmpty()) continue;
        const ImageRect& area = m_layout.m_rArea;
        const ImagePoint& cursor = m_layout.m_ptPosition;
        // Measured anew for each segment, since the one before moved the cursor. With area.right
        // at 400 and the cursor at 360 there is room for 40: a segment 40 wide stays on the line,
        // one 48 wide starts a new one.
        const std::int32_t room = m_layout.m_bVertical ? area.bottom - cursor.y : area.right - cursor.x;
        if (m_layout.GetTextWidth(segment.GetText()) > room) OutputRun(kLineFeed);
        if (OutputRun(segment.GetText()) < segment.GetLength()) {
            // The group is never split: it comes again whole on the next page.
            DeleteCharactersFrom(first);
            return false;
        }
    }
    return true;
}

bool VMessageText::OutputImage(const VWideString& id) {
    // An image that cannot be had counts as done, here and in the checks below. Returning false
    // would make every following page stop at the same tag.
    if (m_pStyleSource == nullptr) return true;
    // Null when the resource found is not a VZRImage.
    VZRImage* image = TZKDynamicCast<VZRImage>(m_pStyleSource->FindResource(id), "VZRImage");
    if (image == nullptr || image->GetImage() == nullptr) return true;
    auto sprite = std::make_unique<VMsgImageSprite>();
    // A copy: the skin's image may go while the message still shows it.
    if (sprite->CopyImage(image->GetImage(), 0) == nullptr) return true;
    // Only a failed placement ends the page, and the image tag is then read again on the next one.
    return PlaceInlineSprite(std::move(sprite), 1) == 0;
}
