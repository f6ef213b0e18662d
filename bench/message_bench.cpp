// A 400-character message page laid out into character sprites with border and shadow, and 100
// ticks of its fade-in, beside what a program would otherwise do: the same glyphs taken from the
// platform font (FreeType) and drawn with shadow and outline into one image each, and a plain
// loop fading an array of characters.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "platform/font.h"
#include "script/objects/visual/message/message_text.h"

namespace {

// The benchmarks form two pairs: MessageLayout against PlainGlyphPage for building a page, and
// MessageTicks against PlainFadeTicks for animating it. The message side works through Page, which
// joins a sprite server and a message object and can be laid out again and again. The plain side
// repeats the style's font size, shadow offset and fade times as literal numbers, so the two must
// be changed together. Compare looks the results up by function name and prints a ratio when both
// of a pair have run.
constexpr std::int32_t kPageCharacters = 400;
constexpr std::int32_t kTicks = 100;
constexpr std::int32_t kTickMilliseconds = 16;

// 400 Japanese characters with a colour change, bold and one ruby group among them.
const std::u16string& PageText() {
    static const std::u16string text = [] {
        const std::u16string sentence =
            u"今日はいい天気ですね。川沿いの道をゆっくり歩いて、花を見ながら帰りましょう。";
        std::u16string plain;
        while (plain.size() < kPageCharacters) plain += sentence;
        plain.resize(kPageCharacters);
        // The pieces add up to 100 + 100 + 198 = 398 characters, and the two under the ruby
        // complete the 400. The commands and the ruby reading make the string itself longer than
        // that.
        return u"\\c;FF8000:" + plain.substr(0, 100) + u"\\c;FFFFFF:\\b" + plain.substr(100, 100) + u"\\nb" +
               plain.substr(200, 198) + u"\\r;天気;てんき:";
    }();
    return text;
}

std::unique_ptr<VDescription> PageStyle() {
    auto style = std::make_unique<VDescription>();
    style->SetPathString(u"font", u"face", u"ＭＳ ゴシック");
    style->SetPathString(u"font", u"size", u"16");
    style->SetPathString(u"arrange", u"line_height", u"24");
    style->SetPathString(u"text", u"color", u"0FFFFFFH");
    style->SetPathString(u"shadow", u"x", u"2");
    style->SetPathString(u"shadow", u"y", u"2");
    style->SetPathString(u"shadow", u"transparency", u"64");
    style->SetPathString(u"border", u"color", u"0202060H");
    return style;
}

// Everything that is set once is done in the constructor, so the benchmarks time Lay or the ticks
// without it.
struct Page {
    Page() {
        host.CreateImage(kImageFormatAlphaRGB, 640, 480, 32, 0);
        message.SetArea({0, 0, 639, kMessageNoLimit}, false);
        message.ReplaceCurrentStyle(*PageStyle());
        message.SetBordering(true);
        // PlainFadeTicks uses the same numbers: a start 8 ms after the previous character, a fade
        // of 200 ms and a transparency of 256 to begin with.
        message.SetDefaultSpeed(8, 200, 256);
        message.ClearCharacters();
    }
    // Clearing first makes each call start from an empty page, so one Page serves all iterations.
    // The result is ParseMessage's count.
    std::int32_t Lay() {
        message.ClearCharacters();
        return message.ParseMessage(VWideString(PageText().c_str()));
    }
    // Must be declared before the message, which is built on it and has to be destroyed first.
    VSpriteServer host;
    VMessageText message{host};
};

void MessageLayout(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        // The count is compared with the whole string, commands included, so a smaller one means
        // that parsing stopped early.
        if (page.Lay() != static_cast<std::int32_t>(PageText().size()))
            state.SkipWithError("the page did not fit");
    }
    state.SetItemsProcessed(state.iterations() * kPageCharacters);
}

void MessageTicks(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        // The page is laid out again, untimed, so that each iteration runs the same first 1600 ms
        // of the fade.
        state.PauseTiming();
        page.Lay();
        state.ResumeTiming();
        for (std::int32_t tick = 0; tick < kTicks; ++tick) page.message.AdvanceTime(kTickMilliseconds);
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

// The same characters straight from the platform font: each glyph into a 32-bit image of its
// own with a one-pixel outline, the shadow and the text, as a program drawing text itself would.
void PlainGlyphPage(benchmark::State& state) {
    std::unique_ptr<platform::Font> font = platform::OpenFont({"MS Gothic", 16, 0, 0, false});
    std::u16string plain;
    // Drops the commands, which are ASCII. What is left is the 400 characters and the three of the
    // ruby reading, so the resize below cuts 403 to 400.
    for (char16_t c : PageText()) {
        if (c >= 0x3000) plain += c;
    }
    plain.resize(kPageCharacters);
    std::vector<std::vector<std::uint32_t>> images(plain.size());
    platform::GlyphBitmap glyph;
    for (auto _ : state) {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (!font->GetGlyph(plain[i], true, &glyph) || glyph.width == 0) continue;
            // The glyph starts at 2, 2, and the rest is room for outline and shadow. A glyph 16
            // wide gives 22 columns: text in 2 to 17, outline up to 18, shadow up to 19.
            const std::int32_t w = glyph.width + 4 + 2;
            const std::int32_t h = glyph.height + 4 + 2;
            std::vector<std::uint32_t>& image = images[i];
            // The vectors live outside the timed loop, so after the first pass this clears storage
            // they already have.
            image.assign(static_cast<std::size_t>(w) * h, 0);
            // Coverage of 0 to 64 is scaled to 0 to 255, so 32 becomes 127. Positions outside the
            // glyph give 0, which lets the outline and shadow look past its edges.
            const auto level = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
                if (x < 0 || y < 0 || x >= glyph.width || y >= glyph.height) return 0;
                return glyph.pixels[static_cast<std::size_t>(y) * glyph.width + x] * 255u / 64u;
            };
            for (std::int32_t y = 0; y < h; ++y) {
                for (std::int32_t x = 0; x < w; ++x) {
                    const std::int32_t gx = x - 2;
                    const std::int32_t gy = y - 2;
                    // The highest level among the pixel and its four direct neighbours widens the
                    // glyph by one pixel, without the diagonals.
                    const std::uint32_t outline =
                        std::max({level(gx - 1, gy), level(gx + 1, gy), level(gx, gy - 1), level(gx, gy + 1),
                                  level(gx, gy)});
                    const std::uint32_t shadow = level(gx - 2, gy - 2) * 3 / 4;
                    const std::uint32_t text = level(gx, gy);
                    const std::uint32_t alpha = std::max({outline, shadow, text});
                    // Blends white text over a dark 0x20: level 255 gives 255, 127 gives 143 and 0
                    // gives 32.
                    const std::uint32_t grey = (text * 255 + (255 - text) * 0x20) / 255;
                    image[static_cast<std::size_t>(y) * w + x] = alpha << 24 | grey << 16 | grey << 8 | grey;
                }
            }
        }
        benchmark::DoNotOptimize(images.data());
    }
    state.SetItemsProcessed(state.iterations() * kPageCharacters);
}

// A plain array of characters faded and eased by the same rule, without sprites.
void PlainFadeTicks(benchmark::State& state) {
    struct Character {
        std::int32_t start, transparency, x, y;
    };
    std::vector<Character> characters(kPageCharacters);
    for (auto _ : state) {
        // Starts the fade afresh for each iteration. When the clock ends at 1600 ms, characters 0
        // to 175 have finished, 176 to 200 are in their fade and the rest are still waiting.
        for (std::int32_t i = 0; i < kPageCharacters; ++i) characters[i] = {i * 8, 256, 0, 0};
        std::int32_t clock = 0;
        for (std::int32_t tick = 0; tick < kTicks; ++tick) {
            clock += kTickMilliseconds;
            for (Character& c : characters) {
                const std::int32_t t = clock - c.start;
                if (t < 0) continue;
                // A finished character is set to its end state again on each later tick, so it
                // still costs a little.
                if (t >= 200) {
                    c = {c.start, 0, 0, 0};
                    continue;
                }
                // The squared remainder slows the movement towards the end: at 100 ms it is 0.25,
                // so x is 2 and the transparency 128.
                const double e = (1.0 - t / 200.0) * (1.0 - t / 200.0);
                c.transparency = 256 - t * 256 / 200;
                c.x = static_cast<std::int32_t>(e * 10.0);
            }
        }
        benchmark::DoNotOptimize(characters.data());
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

// Compare prints these times as ms, in line with the unit set here.
BENCHMARK(MessageLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGlyphPage)->Unit(benchmark::kMillisecond);
BENCHMARK(MessageTicks)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFadeTicks)->Unit(benchmark::kMillisecond);

void Compare(const BenchMeasures& measures) {
    // A benchmark that did not run gives 0, which the tests below take as absent.
    const auto find = [&](const char* name) {
        const auto at = measures.find(name);
        return at != measures.end() ? at->second.realTime : 0.0;
    };
    const double layout = find("MessageLayout");
    const double plain = find("PlainGlyphPage");
    const double ticks = find("MessageTicks");
    const double plainTicks = find("PlainFadeTicks");
    if (layout > 0 && plain > 0)
        std::printf("page layout: %.3f ms (target under 2 ms); plain glyph drawing / ours: %.2fx\n", layout,
                    plain / layout);
    // A measured time covers all 100 ticks, so 5 ms is 0.05 ms a tick. The ratio needs no such
    // division, as both loops run the same number; above 1 ours is faster.
    if (ticks > 0 && plainTicks > 0)
        std::printf("one tick: %.4f ms (target under 0.1 ms); plain fade loop / ours: %.2fx\n",
                    ticks / kTicks, plainTicks / ticks);
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
