// The process-wide glyph smoothing switch, initially on: text is drawn in grey levels while it and
// the text's own smooth flag are both on. Scripts set it through the System functions.
#pragma once
#include <atomic>

inline std::atomic<bool> g_glyphSmoothing{true};
inline bool IsGlyphSmoothing() {
    return g_glyphSmoothing.load(std::memory_order_relaxed);
}
