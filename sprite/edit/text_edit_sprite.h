// The text edit control: a single- or multi-line editor drawn entirely with sprites. A frame of
// three skin images, a text area into which every character is copied from a cache of glyph
// sprites, and a rectangle as the caret. It takes keys and characters from its window, input-method
// results, mouse selection, a popup menu and the clipboard; it keeps undo and redo lists, refuses
// characters by class, limits the text in characters or Shift-JIS bytes, and notifies its parent of
// every change (0) and of the loss of focus (1). Another edit can show its text as a view.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/draw/draw_context.h"
#include "graphics/font/font_object.h"
#include "sprite/edit/text_edit_line.h"
#include "sprite/font/real_font_image.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/shape/shape_sprite.h"
#include "sprite/style/style_records.h"

// Option flags.
constexpr std::uint32_t kEditReturn = 0x0001;         // Enter and pasted line feeds make new lines
constexpr std::uint32_t kEditTab = 0x0002;            // Tab inserts or indents
constexpr std::uint32_t kEditAutoIndent = 0x0004;     // Enter repeats the previous line's blanks
constexpr std::uint32_t kEditLineTabIndent = 0x0008;  // recorded only
constexpr std::uint32_t kEditReadOnly = 0x0010;
constexpr std::uint32_t kEditDenyAlphabet = 0x1000;  // typed ASCII letters
constexpr std::uint32_t kEditDenyNumber = 0x2000;    // typed ASCII digits
constexpr std::uint32_t kEditDenySingleByte = 0x4000;
constexpr std::uint32_t kEditDenyDoubleByte = 0x8000;

// Notifications to the parent.
constexpr std::int32_t kEditNotifyChanged = 0;
constexpr std::int32_t kEditNotifyKillFocus = 1;

// Commands of the popup menu, also accepted from the window.
constexpr std::uint32_t kEditCommandClear = 0xE120;
constexpr std::uint32_t kEditCommandCopy = 0xE122;
constexpr std::uint32_t kEditCommandCut = 0xE123;
constexpr std::uint32_t kEditCommandPaste = 0xE125;
constexpr std::uint32_t kEditCommandSelectAll = 0xE12A;
constexpr std::uint32_t kEditCommandUndo = 0xE12B;
constexpr std::uint32_t kEditCommandRedo = 0xE12C;

// Older undo records kept when one is added: the list holds at most this many plus one.
constexpr std::int32_t kEditUndoLimit = 256;
// Pixels kept free right of the caret when a single-line edit scrolls.
constexpr std::int32_t kSingleLineCaretMargin = 8;
// Milliseconds between selection updates while a drag scrolls.
constexpr std::uint32_t kDragUpdateInterval = 100;

class VStreamWideString;
class VWindow;

class VTextEditSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VTextEditSprite, VSpriteInterface)
public:
    VTextEditSprite();
    ~VTextEditSprite() override;

    // Builds the look from the style and empties the text: 0, or 1 when an image cannot be made.
    std::int32_t Create(const EditTextStyle& style);
    // Takes the caret, colours and font of the style, keeping text, selection and scroll.
    void ChangeStyle(const EditTextStyle& style);

    VWideString GetText() const override;
    void SetText(const VWideString& text) override;
    void SetFontFace(const VWideString& face) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void OnMouseLeave(std::uint32_t, std::int32_t, std::int32_t) override {}
    bool OnSetCursor(std::int32_t x, std::int32_t y) override;
    bool OnMouseWheel(std::uint32_t keys, std::int32_t delta, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnRButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnRButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnTimer(std::uintptr_t timerId) override;
    bool OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) override;
    // Reads the "option" element, then the base's elements.
    std::int32_t SendCommand(const VDescription& description) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    // Always with the timer bit: the window timer blinks the caret and scrolls drags.
    std::uint32_t SetAttributeFlags(std::uint32_t flags) override;

    // The range of neighbours of the same class around the index of the line; its class.
    virtual std::int32_t GetWordRange(std::int32_t line, std::int32_t index, std::int32_t* start,
                                      std::int32_t* end);
    virtual std::int32_t GetCharClass(char16_t character);
    virtual void RedrawText(bool toViews);
    virtual void RedrawLine(std::int32_t line, bool toViews);
    // Draws glyph `index` of the line at (x, y) of the context's target; its advance.
    virtual std::int32_t DrawChar(ImageDrawContext* context, std::int32_t line, std::int32_t index,
                                  std::int32_t x, std::int32_t y, bool selected);
    // The lines joined, every line feed written as CR LF.
    virtual std::u16string GetTextString();
    // Replaces the whole text; null leaves a multi-line edit that accepts Enter empty.
    virtual void SetTextString(const std::u16string* text);
    virtual void GetSelection(std::int32_t* anchor, std::int32_t* caret);
    // (0, negative) selects everything; other values are clamped to the text.
    virtual void SetSelection(std::int32_t anchor, std::int32_t caret);
    virtual std::u16string GetSelectedText();
    // The characters between two positions, in either order.
    virtual std::u16string GetTextRange(std::int32_t from, std::int32_t to);
    virtual bool HasSelection();
    virtual bool CanCut();
    virtual bool CanPaste();
    virtual void Clear();
    virtual void RemoveSelection(TextEditUndoRecord* record);
    virtual void Cut();
    virtual void CutTo(TextEditUndoRecord* record);
    virtual void Copy();
    virtual void CopyToClipboard();
    virtual void Paste();
    virtual void PasteTo(TextEditUndoRecord* record);
    virtual void ReplaceSelection(std::u16string_view text);
    // Replaces the selection by the characters that the options and the limit accept.
    virtual void InsertText(std::u16string_view text, TextEditUndoRecord* record);
    virtual bool CanUndo();
    virtual bool CanRedo();
    virtual void Undo();
    virtual void Redo();
    virtual std::unique_ptr<VCharImageSprite> CreateCharImage(char16_t code);
    virtual void RenderCharImage(VCharImageSprite* glyph);
    // Lays the lines out from the line (negative: all of them).
    virtual void LayoutLines(std::int32_t firstLine, bool redraw);
    virtual void OnLineLaidOut(TextEditLine*) {}
    virtual void OnScrolled() {}
    virtual void OnLayoutChanged();

    // Takes the record: kept, merged into the last one, or dropped when it records nothing.
    void PushUndo(TextEditUndoRecord record);
    // Stores the selection, scrolls the caret into view while focused, places the caret, redraws.
    void UpdateSelection(std::int32_t anchor, std::int32_t caret);

    std::int32_t LineFromPosition(std::int32_t position);
    std::int32_t GetLineStart(std::int32_t line);
    std::int32_t GetTextLength() { return GetLineStart(GetLineCount()); }
    std::int32_t GetLineCount();
    const TextEditLine* GetLine(std::int32_t index);
    std::int32_t GetLineLength(std::int32_t line);
    std::u16string GetLineText(std::int32_t line);
    // Pixels from the start of its line to the position.
    std::int32_t GetPositionX(std::int32_t position);
    // The position nearest to x (text area pixels) on the line.
    std::int32_t PositionFromLineX(std::int32_t line, std::int32_t x);
    // x and y in the control's image coordinates.
    std::int32_t PositionFromPoint(std::int32_t x, std::int32_t y);
    void GetScrollPosition(std::int32_t* x, std::int32_t* firstLine) const;
    void ScrollTo(std::int32_t x, std::int32_t firstLine);
    std::int32_t GetLayoutWidth() const { return m_nLayoutWidth; }
    // The first match of the pattern (the text-pattern language) from the position on, or the last
    // one before it when the direction is negative, searched a paragraph at a time: its position
    // and, in *end, the position after it; -1 when none matches or the pattern does not compile.
    // The matcher (null: a new one) holds each paragraph's text while it is searched.
    std::int32_t FindText(const VWideString& pattern, std::int32_t start, std::int32_t direction,
                          std::int32_t* end, VStreamWideString* matcher);
    // Appends a line of the characters that an insertion would accept.
    void AppendLine(std::u16string_view text);

    std::uint32_t GetEditFlags() const { return m_nFlags; }
    void SetEditFlags(std::uint32_t flags);
    std::int32_t GetLimit() const { return m_nLimit; }
    // 0 none, n characters, -n Shift-JIS bytes.
    void SetLimit(std::int32_t limit) { m_nLimit = limit; }
    bool IsMultiline() const { return m_nMultiline != 0; }
    void SetCaretEnabled(bool enabled);
    std::int32_t GetLineHeight() const { return m_nLineHeight; }
    void SetTabWidth(std::int32_t pixels);
    void SetLeftSpace(std::int32_t pixels);
    // -1 wraps at the text area, 0 never, n at n pixels.
    void SetWordWrap(std::int32_t setting);
    const std::u16string& GetPunctuation() const { return m_punctuation; }
    void SetPunctuation(std::u16string_view text) { m_punctuation = text; }
    bool IsPunctuation(char16_t character) const;
    void SetCursorName(const VWideString& name) { m_cursorName = name; }
    void RelayoutAll();
    void AttachView(VTextEditSprite* view);
    void DetachView(VTextEditSprite* view);

    const VImageSprite& GetFrameSprite() const { return m_frameSprite; }
    const VImageSprite& GetTextSprite() const { return m_textSprite; }
    const VRectangleSprite& GetCaret() const { return m_caret; }
    bool IsComposing() const { return m_bComposing; }
    std::int32_t GetMouseMode() const { return m_nMouseMode; }
    std::size_t GetUndoCount() { return Document()->m_undo.size(); }
    std::size_t GetRedoCount() { return Document()->m_redo.size(); }

protected:
    // The font of the description, owned by the control until the next call; null when none can
    // be made.
    virtual platform::Font* CreateEditFont(const VLogFont& logFont);

private:
    struct CachedGlyph {
        char16_t code;
        std::unique_ptr<VCharImageSprite> sprite;
    };
    enum MouseMode : std::int32_t { kMouseNone = 0, kMouseChars = 1, kMouseWords = 2 };

    // The edit whose text this one shows: the end of the chain of owners.
    VTextEditSprite* Document();
    std::vector<std::unique_ptr<TextEditLine>>& Lines() { return Document()->m_lines; }
    // The glyph of the code from the cache, made on first use.
    VCharImageSprite* TakeGlyph(char16_t code);
    // Whether an insertion keeps the character (line feeds only where Enter makes lines).
    bool AcceptsChar(char16_t character) const;
    std::int32_t FontHeight() const;
    void EmptyDocument();
    void ApplyStyle(const EditTextStyle& style);
    // 0, or 1 when an image cannot be made.
    std::int32_t BuildFrame(const EditTextStyle& style);
    // Splits the line at its inner line feeds and wraps it at the width; true when it was split.
    bool BreakLine(std::size_t index, std::int32_t wrap, bool* byPunctuation);
    // Pulls glyphs of the next line onto the line while they fit; true when any moved.
    bool PullGlyphs(std::size_t index, std::int32_t wrap);
    std::int32_t WrapWidth();
    void PlaceCaret(std::int32_t caretX);
    void ShowCaret();
    void PlaceComposition();
    // The characters' count in the limit's unit: characters, or Shift-JIS bytes for a byte limit.
    std::int32_t AllowanceFor(std::u16string_view text);
    std::int32_t SelectionStart() const { return std::min(m_nAnchor, m_nCaret); }
    std::int32_t SelectionEnd() const { return std::max(m_nAnchor, m_nCaret); }
    void ForEachView(void (VTextEditSprite::*operation)(bool), bool argument);
    // Key handling.
    bool OnKeyDown(std::uintptr_t key);
    bool OnChar(char16_t character);
    bool OnImeComposition(VWindow* window, std::intptr_t flags);
    bool OnMenuCommand(std::uint32_t command);
    void MoveSelection(std::int32_t position, bool shift);
    void InsertTyped(std::u16string_view text);
    void InsertAutoIndent();
    void BlockIndent(bool outdent);
    std::int32_t WordLeft(std::int32_t caret);
    std::int32_t WordRight(std::int32_t caret);
    void ShowPopupMenu();
    // The control's point as a text area point, with whether it lies inside the area.
    bool InTextArea(std::int32_t x, std::int32_t y) const;
    void TakeFocus();
    void RepaintNow();

    std::int32_t m_nMultiline = 0;
    std::uint32_t m_nFlags = 0;
    std::int32_t m_nLimit = 0;
    VTextEditSprite* m_pDocumentOwner = nullptr;  // not owned
    std::vector<VTextEditSprite*> m_views;        // not owned
    VImageSprite m_frameSprite;                   // children for the control's life
    VImageSprite m_textSprite;
    std::vector<std::unique_ptr<TextEditLine>> m_lines;
    ImageDrawContextPointer m_drawContext;
    VRealFontImage m_fontImage;
    std::vector<CachedGlyph> m_glyphCache;               // sorted by code
    std::array<VCharImageSprite*, 128> m_asciiGlyphs{};  // the cache's ASCII entries, found at once
    std::unique_ptr<VFontObject> m_fontObject;
    VLogFont m_logFont{};
    std::uint32_t m_rgbText = 0;
    std::uint32_t m_rgbSelection = 0;
    std::uint32_t m_rgbCaret = 0;
    std::int32_t m_nTabWidth = 0;
    std::int32_t m_nLayoutWidth = 0;
    std::int32_t m_nWrap = -1;
    std::int32_t m_nPageLines = 8;
    std::int32_t m_nLeftSpace = 0;
    std::int32_t m_nScrollX = 0;
    std::int32_t m_nFirstLine = 0;
    std::int32_t m_nLineHeight = 0;
    VRectangleSprite m_caret;
    std::int32_t m_nCaretWidth = 0;
    std::int32_t m_nCaretHeight = 0;
    std::uint32_t m_nBlinkInterval = 0;
    std::int32_t m_nAnchor = 0;
    std::int32_t m_nCaret = 0;
    std::int32_t m_nUndoLimit = kEditUndoLimit;
    std::deque<TextEditUndoRecord> m_undo;
    std::deque<TextEditUndoRecord> m_redo;
    std::int32_t m_nMouseMode = kMouseNone;
    bool m_bFocused = false;
    bool m_bCaretEnabled = true;
    bool m_bComposing = false;
    // Units of a committed composition that the window also types; they are not inserted twice.
    std::u16string m_resultEcho;
    std::uint32_t m_nBlinkStart = 0;
    std::uint32_t m_nLastDragUpdate = 0;
    std::u16string m_punctuation;
    VWideString m_cursorName;
};

// The object as a text edit, or null.
VTextEditSprite* VTextEditSpriteCast(VSpriteInterface* control);
