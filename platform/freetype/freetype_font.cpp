#include <cassert>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/font.h"
#include "platform/freetype/freetype_library.h"

namespace platform {
namespace {

// The size of a request that gives none: that of the system's default text.
constexpr std::int32_t kDefaultEmHeight = 16;
constexpr std::int32_t kBoldWeight = 600;

std::int32_t RoundPixels(FT_Pos value) {
    return static_cast<std::int32_t>((value + 32) >> 6);
}

// The file and face index that fontconfig matches to the request, with whether the face found is
// already bold and slanted.
struct FaceMatch {
    std::string file;
    int index = 0;
    bool bold = false;
    bool slanted = false;
};

bool MatchFace(const FreeTypeLibrary& ft, const FontRequest& request, FaceMatch* match) {
    FcPattern* pattern = ft.FcPatternCreate();
    if (pattern == nullptr) return false;
    const std::string family = MapFaceName(request.faceName);
    if (!family.empty()) {
        ft.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    // Text here is Japanese first: an unknown name falls back to a face that has its characters.
    ft.FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    const bool bold = request.weight >= kBoldWeight;
    ft.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    ft.FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    ft.FcConfigSubstitute(ft.config, pattern, FcMatchPattern);
    ft.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = ft.FcFontMatch(ft.config, pattern, &result);
    ft.FcPatternDestroy(pattern);
    if (found == nullptr) return false;
    FcChar8* file = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    const bool ok = ft.FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) match->file = reinterpret_cast<const char*>(file);
    ft.FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
    ft.FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    ft.FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    // For a face without the bold or slanted form, fontconfig reports the weight and slant asked
    // for and marks the match for emboldening or a shearing matrix.
    FcBool embolden = FcFalse;
    FcMatrix* shear = nullptr;
    ft.FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
    const bool sheared = ft.FcPatternGetMatrix(found, FC_MATRIX, 0, &shear) == FcResultMatch;
    match->bold = weight >= FC_WEIGHT_DEMIBOLD && !embolden;
    match->slanted = slant != FC_SLANT_ROMAN && !sheared;
    ft.FcPatternDestroy(found);
    return ok;
}

// Levels of a rendered FreeType bitmap, grey (256 levels) or mono (1 bit per pixel).
void CopyLevels(const FT_Bitmap& bitmap, GlyphBitmap* glyph) {
    const std::int32_t width = static_cast<std::int32_t>(bitmap.width);
    const std::int32_t height = static_cast<std::int32_t>(bitmap.rows);
    glyph->width = width;
    glyph->height = height;
    glyph->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::int32_t stride = std::abs(bitmap.pitch);
    for (std::int32_t y = 0; y < height; ++y) {
        // A negative pitch stores the rows bottom-up.
        const std::int32_t row = bitmap.pitch >= 0 ? y : height - 1 - y;
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * stride;
        std::uint8_t* target = glyph->pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                target[x] = (source[x >> 3] >> (7 - (x & 7))) & 1;
            } else {
                target[x] = static_cast<std::uint8_t>((source[x] * (kGlyphGreyLevels - 1) + 127) / 255);
            }
        }
    }
}

class FreeTypeFont : public Font {
public:
    FreeTypeFont(const FreeTypeLibrary& ft, FT_Face face, bool embolden, bool oblique)
        : ft_(ft), face_(face), embolden_(embolden), oblique_(oblique) {}
    ~FreeTypeFont() override {
        std::lock_guard<std::mutex> lock(FreeTypeFaceLock());
        ft_.FT_Done_Face(face_);
    }

    FontMetrics GetMetrics() const override {
        const FT_Size_Metrics& size = face_->size->metrics;
        const std::int32_t ascent = RoundPixels(size.ascender);
        const std::int32_t descent = -RoundPixels(size.descender);
        return {ascent, descent, ascent + descent};
    }
    std::int32_t GetAdvance(char32_t character) override { return Measure(character).advance; }
    std::int32_t GetLeftBearing(char32_t character) override { return Measure(character).leftBearing; }

    bool GetGlyph(char32_t character, bool grey, GlyphBitmap* glyph) override {
        auto cached = glyphs_.find(GlyphKey(character, grey));
        if (cached == glyphs_.end()) {
            // A character the face lacks draws nothing rather than the face's missing-glyph box.
            if (ft_.FT_Get_Char_Index(face_, character) == 0) return false;
            if (!Load(character, grey)) return false;
            cached = RenderLoaded(character, grey);
            if (cached == glyphs_.end()) return false;
        }
        *glyph = cached->second;
        return true;
    }

private:
    struct CharMeasure {
        std::int32_t advance;
        std::int32_t leftBearing;
    };

    using GlyphCache = std::unordered_map<std::uint64_t, GlyphBitmap>;

    static std::uint64_t GlyphKey(char32_t character, bool grey) {
        return (static_cast<std::uint64_t>(character) << 1) | (grey ? 1 : 0);
    }

    bool Load(char32_t character, bool grey) {
        const FT_UInt index = ft_.FT_Get_Char_Index(face_, character);
        const FT_Int32 target = grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
        if (ft_.FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | target) != 0) return false;
        if (embolden_) ft_.FT_GlyphSlot_Embolden(face_->glyph);
        if (oblique_) ft_.FT_GlyphSlot_Oblique(face_->glyph);
        return true;
    }

    // Measuring loads the grey glyph, which the text drawn next asks for: it is rendered then, so
    // that each glyph is loaded once.
    const CharMeasure& Measure(char32_t character) {
        auto known = measures_.find(character);
        if (known != measures_.end()) return known->second;
        CharMeasure measure{0, 0};
        if (character >= 0x20 && Load(character, true)) {
            measure.advance = RoundPixels(face_->glyph->advance.x);
            measure.leftBearing = static_cast<std::int32_t>(face_->glyph->metrics.horiBearingX >> 6);
            if (ft_.FT_Get_Char_Index(face_, character) != 0 &&
                glyphs_.count(GlyphKey(character, true)) == 0) {
                RenderLoaded(character, true);
            }
        }
        return measures_.emplace(character, measure).first->second;
    }

    // Renders the glyph just loaded into the cache; the cache's end when it cannot be rendered.
    GlyphCache::iterator RenderLoaded(char32_t character, bool grey) {
        FT_GlyphSlot slot = face_->glyph;
        if (ft_.FT_Render_Glyph(slot, grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return glyphs_.end();
        if (slot->bitmap.pixel_mode != (grey ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO)) return glyphs_.end();
        GlyphBitmap glyph;
        CopyLevels(slot->bitmap, &glyph);
        glyph.originX = slot->bitmap_left;
        glyph.originY = slot->bitmap_top;
        glyph.advance = RoundPixels(slot->advance.x);
        glyph.levels = grey ? kGlyphGreyLevels : kGlyphMonoLevels;
        return glyphs_.emplace(GlyphKey(character, grey), std::move(glyph)).first;
    }

    const FreeTypeLibrary& ft_;
    FT_Face face_;
    bool embolden_;
    bool oblique_;
    std::unordered_map<char32_t, CharMeasure> measures_;
    GlyphCache glyphs_;
};

bool SetSize(const FreeTypeLibrary& ft, FT_Face face, const FontRequest& request) {
    FT_Size_RequestRec size{};
    // A positive height is the cell (ascent plus descent), a negative one the em square.
    size.type = request.height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    const std::int32_t height = request.height == 0 ? kDefaultEmHeight : std::abs(request.height);
    size.height = static_cast<FT_Long>(height) * 64;
    // The average width of a Japanese face is that of its half-width characters, half its em.
    size.width = request.width > 0 ? static_cast<FT_Long>(request.width) * 2 * 64 : 0;
    return ft.FT_Request_Size(face, &size) == 0;
}

}  // namespace

bool HasBoldFace(std::string_view faceName) {
    const FreeTypeLibrary* ft = LoadFreeTypeLibrary();
    FontRequest request;
    request.faceName = std::string(faceName);
    request.weight = kBoldWeight;
    FaceMatch match;
    return ft != nullptr && MatchFace(*ft, request, &match) && match.bold;
}

std::unique_ptr<Font> OpenFont(const FontRequest& request) {
    const FreeTypeLibrary* ft = LoadFreeTypeLibrary();
    if (ft == nullptr) return nullptr;
    FaceMatch match;
    if (!MatchFace(*ft, request, &match)) return nullptr;
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> lock(FreeTypeFaceLock());
        if (ft->FT_New_Face(ft->freeType, match.file.c_str(), match.index, &face) != 0) return nullptr;
    }
    if (!SetSize(*ft, face, request)) {
        std::lock_guard<std::mutex> lock(FreeTypeFaceLock());
        ft->FT_Done_Face(face);
        return nullptr;
    }
    // Faces without a bold or italic form get them drawn from the regular outlines.
    const bool embolden = request.weight >= kBoldWeight && !match.bold;
    const bool oblique = request.italic && !match.slanted;
    return std::make_unique<FreeTypeFont>(*ft, face, embolden, oblique);
}

}  // namespace platform
