// The text edit on a 10,000-line text: one keystroke in the middle (typing a character and taking
// it back with Backspace, so the text stays the same), laid out from the edited line, and a paste
// of 10,000 lines into an empty edit. Beside each: what a user would write instead, the text in one
// std::u16string with the character inserted and every line measured and wrapped again from the
// start (it keeps no glyphs and draws nothing). At the end: each time against its target (a
// keystroke under 1 ms, a paste under 200 ms) and our speed over the plain way.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "platform/font.h"
#include "platform/window_messages.h"
#include "platform/virtual_keys.h"
#include "sprite/edit/text_edit_sprite.h"

namespace {

constexpr int kLines = 10000;
constexpr std::int32_t kWidth = 640, kHeight = 480;
constexpr char16_t kLineText[] = u"The quick brown fox jumps over the lazy dog, 0123456789.\n";

class BoxEdit : public VTextEditSprite {
protected:
    platform::Font* CreateEditFont(const VLogFont&) override {
        font_ = platform::CreateBoxFont(16);
        return font_.get();
    }

private:
    std::unique_ptr<platform::Font> font_;
};

std::u16string ManyLines() {
    std::u16string text;
    for (int i = 0; i < kLines; ++i) text += kLineText;
    return text;
}

std::unique_ptr<BoxEdit> MakeEdit() {
    auto edit = std::make_unique<BoxEdit>();
    EditTextStyle style{};
    style.multiline = 1;
    style.width = kWidth;
    style.height = kHeight;
    style.textBottom = 15;
    style.caretInterval = 500;
    style.font.lfHeight = 16;
    style.textColor = 0xFFFFFF;
    edit->Create(style);
    edit->SetEditFlags(kEditReturn);
    return edit;
}

// The plain way: the whole text in one string, every line broken again after each change with the
// same advances and wrap width as the edit.
class PlainText {
public:
    PlainText() {
        const std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
        for (std::size_t c = 0; c < advances_.size(); ++c)
            advances_[c] = c < 32 ? 0 : font->GetAdvance(static_cast<char32_t>(c));
    }
    void Insert(std::size_t at, std::u16string_view text) {
        text_.insert(at, text);
        Relayout();
    }
    void Erase(std::size_t at, std::size_t count) {
        text_.erase(at, count);
        Relayout();
    }
    void Clear() { text_.clear(); }
    std::size_t LineCount() const { return starts_.size(); }

private:
    void Relayout() {
        const std::int32_t wrap = kWidth - 16;  // the edit's automatic wrap: the area less a font height
        starts_.clear();
        starts_.push_back(0);
        std::int32_t running = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char16_t c = text_[i];
            if (c == u'\n') {
                starts_.push_back(i + 1);
                running = 0;
                continue;
            }
            const std::int32_t advance = advances_[c];
            if (running + advance > wrap) {
                starts_.push_back(i);
                running = 0;
            }
            running += advance;
        }
    }

    std::u16string text_;
    std::vector<std::size_t> starts_;
    std::array<std::int32_t, 65536> advances_{};
};

void EditKeystroke(benchmark::State& state) {
    const std::unique_ptr<BoxEdit> edit = MakeEdit();
    const std::u16string text = ManyLines();
    edit->SetTextString(&text);
    const std::int32_t middle = edit->GetLineStart(kLines / 2) + 10;
    // The edited line is in view, so each keystroke also redraws it.
    edit->ScrollTo(0, kLines / 2 - 10);
    edit->SetSelection(middle, middle);
    for (auto _ : state) {
        edit->OnKeyMessage(nullptr, platform::WM_CHAR, u'x', 0);
        edit->OnKeyMessage(nullptr, platform::WM_KEYDOWN, platform::VK_BACK, 0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    state.counters["lines"] = edit->GetLineCount();
}

void PlainKeystroke(benchmark::State& state) {
    PlainText plain;
    plain.Insert(0, ManyLines());
    const std::size_t middle = (kLines / 2) * (std::size(kLineText) - 1) + 10;
    for (auto _ : state) {
        plain.Insert(middle, u"x");
        plain.Erase(middle, 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    state.counters["lines"] = static_cast<double>(plain.LineCount());
}

void EditPaste(benchmark::State& state) {
    const std::unique_ptr<BoxEdit> edit = MakeEdit();
    const std::u16string text = ManyLines();
    for (auto _ : state) {
        state.PauseTiming();
        edit->SetTextString(nullptr);
        state.ResumeTiming();
        edit->ReplaceSelection(text);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["lines"] = edit->GetLineCount();
}

void PlainPaste(benchmark::State& state) {
    PlainText plain;
    const std::u16string text = ManyLines();
    for (auto _ : state) {
        plain.Clear();
        plain.Insert(0, text);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["lines"] = static_cast<double>(plain.LineCount());
}

void Compare(const BenchMeasures& measures) {
    const auto report = [&measures](const char* ours, const char* plain, const char* what, double factor,
                                    const char* target) {
        const auto a = measures.find(ours);
        const auto b = measures.find(plain);
        if (a == measures.end() || b == measures.end() || a->second.realTime <= 0) return;
        std::printf(
            "%s: %.3f ms (target %s); plain string with a full relayout %.3f ms; ours over it: %.2gx\n", what,
            a->second.realTime * factor, target, b->second.realTime * factor,
            b->second.realTime / a->second.realTime);
    };
    // A keystroke run types and takes back one character: two keystrokes.
    report("EditKeystroke", "PlainKeystroke", "keystroke in 10,000 lines", 0.5, "under 1 ms");
    report("EditPaste", "PlainPaste", "paste of 10,000 lines", 1.0, "under 200 ms");
}

}  // namespace

BENCHMARK(EditKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(EditPaste)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPaste)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
