// Glyph images of 1,000 distinct kanji at 24 pixels, with a new font (cold) and with one whose
// glyphs are already rendered (cached), beside the same glyphs loaded and rendered through
// FreeType directly; and the layout of a 4 KB Japanese message with the prohibition and word
// rules, beside a greedy line break without them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "platform/codepage.h"
#include "sprite/font/real_font_image.h"

namespace {

// Two groups of benchmarks run here, glyph rendering and line layout, each with a plain baseline
// that does the same work on the same characters. The kanji and the message are built once and
// shared, and the font is opened through OpenGothic except in the FreeType baseline, which finds
// its file through fontconfig. Work that should not count is done once before the timed loop.
// Compare then looks the results up by function name and divides their rates.
constexpr int kKanji = 1000;
constexpr std::int32_t kPixels = 24;

// The first 1,000 kanji of the first JIS level, in Shift-JIS order from 0x889F.
const std::u16string& Kanji() {
    static const std::u16string kanji = [] {
        std::string bytes;
        // The bound counts bytes, two per kanji. Lead byte 0x88 supplies 94 codes from 0x9F, the
        // next four leads 188 each, and the last 154 end at 0x8DDA.
        for (int code = 0x889F; static_cast<int>(bytes.size()) < kKanji * 2; ++code) {
            const int trail = code & 0xFF;
            // Trail bytes run from 0x40 to 0xFC without 0x7F; other values form no character and
            // are stepped over, which also carries the code into the next lead byte.
            if (trail < 0x40 || trail == 0x7F || trail > 0xFC) continue;
            bytes += static_cast<char>(code >> 8);
            bytes += static_cast<char>(trail);
        }
        std::u16string wide(kKanji, u'\0');
        platform::AnsiToWide(bytes.data(), static_cast<int>(bytes.size()), wide.data(), kKanji);
        return wide;
    }();
    return kanji;
}

std::unique_ptr<platform::Font> OpenGothic() {
    return platform::OpenFont({"MS Gothic", -kPixels, 0, 400, false});
}

void LayOutKanji(VRealFontImage& text, benchmark::State& state) {
    // Images from an earlier pass are removed and the position is reset, so that the count checked
    // below belongs to this pass alone.
    text.DeleteAllCharImages();
    // Wide enough that the line never fills: 1,000 glyphs of 24 pixels take 24,000 of 1,048,576.
    text.m_rArea = {0, 0, 1 << 20, 1 << 20};
    text.m_ptPosition = {0, 0};
    if (text.OutputText(Kanji().c_str()) != kKanji || text.GetCharImageCount() != kKanji) {
        state.SkipWithError("the kanji did not all get glyph images");
    }
}

void GlyphImagesCold(benchmark::State& state) {
    for (auto _ : state) {
        // The font is opened inside the loop so that no pass finds glyphs rendered by the one
        // before. It is declared before the text object, which holds a raw pointer to it, and so
        // is destroyed after it.
        std::unique_ptr<platform::Font> font = OpenGothic();
        VRealFontImage text;
        text.m_pFont = font.get();
        LayOutKanji(text, state);
    }
    state.SetItemsProcessed(state.iterations() * kKanji);
}

void GlyphImagesCached(benchmark::State& state) {
    std::unique_ptr<platform::Font> font = OpenGothic();
    VRealFontImage text;
    text.m_pFont = font.get();
    // An untimed pass renders the glyphs first; the loop then measures layout with the same font
    // and text object.
    LayOutKanji(text, state);
    for (auto _ : state) LayOutKanji(text, state);
    state.SetItemsProcessed(state.iterations() * kKanji);
}

std::string GothicFile() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    // Fontconfig expects both substitutions to be applied to the pattern before matching.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // The match is the nearest installed font, so a result does not prove that the requested
    // family exists.
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the matched pattern, so it is copied before that pattern is
        // destroyed. Without a match the path stays empty.
        path = reinterpret_cast<const char*>(file);
    }
    if (found != nullptr) FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

// Each glyph loaded, rendered in grey and copied out, as a program using FreeType itself would.
void FreeTypeGlyphs(benchmark::State& state) {
    const std::string file = GothicFile();
    FT_Library library;
    FT_Init_FreeType(&library);
    std::vector<std::vector<unsigned char>> images(kKanji);
    for (auto _ : state) {
        // The face is opened in each pass, like the font in GlyphImagesCold, while the library is
        // set up once outside the timing.
        FT_Face face;
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
            state.SkipWithError("no IPA Gothic face");
            break;
        }
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, kPixels);
        for (int i = 0; i < kKanji; ++i) {
            FT_Load_Char(face, Kanji()[i], FT_LOAD_RENDER);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // The glyph slot is reused by the next load, so the pixels must be copied now. The
            // pitch is the byte length of a row including padding, which makes rows * pitch the
            // whole buffer.
            images[i].assign(bitmap.buffer, bitmap.buffer + bitmap.rows * bitmap.pitch);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * kKanji);
}

// About 4 KB of UTF-16: sentences with commas, stops, brackets, small kana and a Latin word.
const std::u16string& Message() {
    static const std::u16string message = [] {
        const std::u16string sentence =
            u"「今日はいい天気ですね。」と彼女は言った。ちょっと散歩に出かけましょう、"
            u"川沿いの道をゆっくり歩いて、information を集めながら。";
        // Only whole sentences are added: 29 of 69 characters give 2,001 UTF-16 units, or 4,002
        // bytes, and a thirtieth would pass 2,048.
        std::u16string text;
        while (text.size() + sentence.size() <= 2048) text += sentence;
        return text;
    }();
    return message;
}

std::vector<std::int32_t> MessageAdvances(platform::Font& font) {
    std::vector<std::int32_t> advances;
    // One entry per UTF-16 unit, so an advance has the same index as its character in the message.
    for (char16_t c : Message()) advances.push_back(font.GetAdvance(c));
    return advances;
}

void LayoutOfMessage(benchmark::State& state) {
    std::unique_ptr<platform::Font> font = OpenGothic();
    // The result is dropped; the call moves whatever the font does only at a first lookup out of
    // the timed loop.
    MessageAdvances(*font);
    std::vector<VPlacedChar> placed;
    for (auto _ : state) {
        VTextLayout layout;
        layout.m_rArea = {0, 0, 600, 1 << 20};
        placed.clear();
        // Advances are fetched inside the loop here and in the greedy version, so the two differ
        // only in how lines are broken.
        const std::vector<std::int32_t> advances = MessageAdvances(*font);
        layout.LayOut(Message().data(), static_cast<std::int32_t>(Message().size()), advances.data(),
                      font->GetAdvance(u'-'), &placed);
        benchmark::DoNotOptimize(placed.data());
    }
    // Two bytes per UTF-16 unit.
    state.SetBytesProcessed(state.iterations() * Message().size() * 2);
}

// Breaks wherever the next character would cross the edge.
void GreedyLayoutOfMessage(benchmark::State& state) {
    std::unique_ptr<platform::Font> font = OpenGothic();
    MessageAdvances(*font);
    std::vector<VPlacedChar> placed;
    for (auto _ : state) {
        placed.clear();
        const std::vector<std::int32_t> advances = MessageAdvances(*font);
        std::int32_t x = 0;
        std::int32_t y = 0;
        for (std::size_t i = 0; i < advances.size(); ++i) {
            // A character ending exactly on the edge still fits: with advances of 24, 25
            // characters fill 600 and the 26th starts a new line.
            if (x + advances[i] > 600) {
                x = 0;
                y += 16;
            }
            placed.push_back({Message()[i], x, y});
            x += advances[i];
        }
        benchmark::DoNotOptimize(placed.data());
    }
    state.SetBytesProcessed(state.iterations() * Message().size() * 2);
}

void Compare(const BenchMeasures& measures) {
    const auto ratio = [&](const char* ours, const char* theirs, const char* what) {
        const auto a = measures.find(ours);
        const auto b = measures.find(theirs);
        // A pair is skipped when a filter left out either side or when the baseline has no rate to
        // divide by.
        if (a == measures.end() || b == measures.end() || b->second.rate == 0) return;
        // These are rates, not times, so a value above 1 means ours is faster.
        std::printf("%-40s ours / %s: %.2fx\n", ours, what, a->second.rate / b->second.rate);
    };
    ratio("GlyphImagesCold", "FreeTypeGlyphs", "FreeType directly");
    ratio("GlyphImagesCached", "FreeTypeGlyphs", "FreeType directly");
    ratio("LayoutOfMessage", "GreedyLayoutOfMessage", "greedy break");
}

}  // namespace

// The registered name is the function's name, which Compare uses as its key; renaming a function
// without changing the string there makes its ratio vanish without an error.
BENCHMARK(GlyphImagesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(GlyphImagesCached)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTypeGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutOfMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(GreedyLayoutOfMessage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
