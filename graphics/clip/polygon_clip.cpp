/*
 * Turns a polygon into horizontal spans, from the first row it covers to the last.
 * ImageClipPolygonAs copies the vertices, cuts them against the clip's rows and then its columns
 * with ClipPass, and turns the result into 16.16 positions. Two Chain objects then go down from
 * the top vertex in opposite directions; for a row, Reach must come first, then Store, then Step.
 * RecordWriter puts the two ends of the row in order and stores them. The fixed vertices point
 * back into the clipped list for their attributes, so that list must stay unchanged during the
 * walk.
 */
#include "graphics/clip/polygon_clip.h"

#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/system/processor.h"

namespace {

// To nearest, ties to even (the processor's rounding mode), without a library call.
std::int64_t RoundToInt64(double v) {
    return _mm_cvtsd_si64(_mm_set_sd(v));
}

struct ClipVertex {
    float c[2];  // x, y
    std::uint8_t attributes[8];
    float vector[4];
};

// A vertex after clipping, its position in 16.16.
struct FixedVertex {
    std::int64_t x, y;
    const ClipVertex* source;
};

// A list of at most a given number of items, on the stack for small polygons.
template <typename T>
class SmallList {
public:
    // The storage is chosen once, here, and does not grow: more than 32 items go to the heap. As
    // data_ may point into the object itself, a copy would point into the other object's array,
    // hence the deleted copy operations.
    explicit SmallList(std::size_t capacity) : capacity_(capacity) {
        if (capacity > kLocal) heap_.resize(capacity);
        data_ = capacity > kLocal ? heap_.data() : local_;
    }
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;

    void clear() { size_ = 0; }
    void push_back(const T& item) {
        assert(size_ < capacity_);
        data_[size_++] = item;
    }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T& back() const { return data_[size_ - 1]; }

private:
    static constexpr std::size_t kLocal = 32;
    T local_[kLocal];
    std::vector<T> heap_;
    T* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

using VertexList = SmallList<ClipVertex>;

// One clipping pass against lo <= c[axis] <= hi: at most two vertices for each one given.
void ClipPass(const VertexList& in, VertexList& out, int axis, float lo, float hi) {
    out.clear();
    auto classOf = [&](const ClipVertex& v) { return v.c[axis] < lo ? -1 : v.c[axis] > hi ? 1 : 0; };
    auto cut = [&](const ClipVertex& a, const ClipVertex& b, int side) {
        // Runs only for ends of different classes, so the two coordinates differ and the divisor
        // is not zero.
        const float p = side < 0 ? lo : hi;
        const float t = (p - a.c[axis]) / (b.c[axis] - a.c[axis]);
        ClipVertex v;
        // The bound itself is stored, not an interpolated value, so rounding cannot leave the
        // vertex slightly outside. The test for a cut at the clip's top edge also relies on this
        // exact value.
        v.c[axis] = p;
        v.c[1 - axis] = a.c[1 - axis] + t * (b.c[1 - axis] - a.c[1 - axis]);
        // The attributes use a weight of 0 to 128. With t = 0.25 the weight is 32, and an
        // attribute going from 100 to 200 becomes 100 + (100 * 32 >> 7) = 125.
        const std::int32_t weight = static_cast<std::int32_t>(std::nearbyint(t * 128.0f));
        for (int k = 0; k < 8; ++k)
            v.attributes[k] = static_cast<std::uint8_t>(
                std::clamp(a.attributes[k] + (((b.attributes[k] - a.attributes[k]) * weight) >> 7), 0, 255));
        for (int k = 0; k < 4; ++k) v.vector[k] = a.vector[k] + t * (b.vector[k] - a.vector[k]);
        out.push_back(v);
    };
    // Starting from the last vertex handles the closing edge first. The list must not be empty,
    // which the caller's checks for three vertices ensure.
    const ClipVertex* previous = &in.back();
    int previousClass = classOf(*previous);
    for (const ClipVertex& current : in) {
        const int currentClass = classOf(current);
        if (currentClass == 0) {
            if (previousClass != 0) cut(*previous, current, previousClass);
            out.push_back(current);
        } else if (currentClass != previousClass) {
            if (previousClass != 0) cut(*previous, current, previousClass);
            cut(*previous, current, currentClass);
        }
        previous = &current;
        previousClass = currentClass;
    }
}

// One chain of edges from the top vertex, stepping its x, attributes and vector row by row.
class Chain {
public:
    Chain(const SmallList<FixedVertex>& vertices, std::size_t top, int direction, bool attributes,
          bool vectors)
        : vertices_(vertices),
          start_(top),
          direction_(direction),
          attributes_(attributes),
          vectors_(vectors) {}

    std::size_t Start() const { return start_; }
    std::size_t End() const { return Next(start_); }

    // Moves on to the next edge that reaches row r; false when the chain would pass the other one.
    [[gnu::always_inline]] bool Reach(std::int64_t row, const Chain& other) {
        // Edges that end before the wanted row are passed over here, so one call may move on by
        // several vertices.
        while (!started_ || lastRow_ < row) {
            if (started_) {
                // The chains have met when this edge ends where the other one's edge ends, or when
                // both stand on the same edge from opposite ends. The count of advances bounds the
                // loop by the number of vertices whatever the shape.
                if (End() == other.End() || End() == other.Start() || ++advances_ >= vertices_.size())
                    return false;
                start_ = End();
            }
            started_ = true;
            Begin();
        }
        return true;
    }

    [[gnu::always_inline]] void Store(std::int64_t* x, std::uint8_t attributes[8], float vector[4]) const {
        *x = RoundToInt64(x_);
        if (attributes_) {
            // Each accumulator >> 7 held in 0..255: the two saturating packs clamp alike.
            const __m128i low =
                _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulators_)), 7);
            const __m128i high =
                _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulators_ + 4)), 7);
            const __m128i words = _mm_packs_epi32(low, high);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(attributes), _mm_packus_epi16(words, words));
        } else
            std::memset(attributes, 0, 8);
        // Without vectors the caller's array stays unset. The writer is built with the same flag
        // and then does not read it.
        if (vectors_) std::copy(vector_, vector_ + 4, vector);
    }

    [[gnu::always_inline]] void Step() {
        x_ += dx_;
        if (attributes_)
            for (int k = 0; k < 8; ++k) accumulators_[k] += accumulatorSteps_[k];
        if (vectors_)
            for (int k = 0; k < 4; ++k) vector_[k] += vectorSteps_[k];
    }

private:
    std::size_t Next(std::size_t i) const {
        const std::size_t n = vertices_.size();
        // Adding n - 1 steps back by one without the unsigned index going below zero at vertex 0.
        return direction_ > 0 ? (i + 1) % n : (i + n - 1) % n;
    }

    // The edge from start to end: its rows are those after the start's row line up to the end's.
    void Begin() {
        const FixedVertex& a = vertices_[start_];
        const FixedVertex& b = vertices_[End()];
        lastRow_ = b.y >> 16;
        // Level and rising edges return here too, so the height below is positive. An edge from y
        // 10.25 to 10.75 has last row 10, below 11, and Reach then goes on to the next edge.
        if (lastRow_ < (a.y >> 16) + 1) return;  // ends before the next row line
        const double height = static_cast<double>(b.y - a.y);
        // The way down to the last 1/65536 before the next row line, where the row is sampled. For
        // y = 10.25 it is 0xFFFF - 0x4000 = 0xBFFF, which leads to 0xAFFFF, just short of 11.
        const std::int64_t distance = 0xFFFF - (a.y & 0xFFFF);
        const double slope = static_cast<double>(b.x - a.x) / height;
        x_ = static_cast<double>(a.x) + slope * static_cast<double>(distance);
        dx_ = slope * 65536.0;
        for (int k = 0; k < 8 && attributes_; ++k) {
            const std::int64_t delta =
                static_cast<std::int64_t>(b.source->attributes[k]) - a.source->attributes[k];
            // An attribute the same at both ends (the usual case) needs no division.
            accumulatorSteps_[k] = delta == 0 ? 0 : static_cast<std::int32_t>((delta << 23) / (b.y - a.y));
            accumulators_[k] =
                (a.source->attributes[k] << 7) +
                static_cast<std::int32_t>((static_cast<std::int64_t>(accumulatorSteps_[k]) * distance) >> 16);
        }
        for (int k = 0; k < 4 && vectors_; ++k) {
            const double step = (b.source->vector[k] - a.source->vector[k]) * 65536.0 / height;
            vectorSteps_[k] = static_cast<float>(step);
            vector_[k] =
                static_cast<float>(a.source->vector[k] + step * static_cast<double>(distance) / 65536.0);
        }
    }

    const SmallList<FixedVertex>& vertices_;
    std::size_t start_;
    int direction_;
    bool attributes_, vectors_;
    bool started_ = false;
    std::size_t advances_ = 0;
    // The last row line the current edge reaches; Reach compares it with the wanted row.
    std::int64_t lastRow_ = 0;
    double x_ = 0, dx_ = 0;
    std::int32_t accumulators_[8] = {}, accumulatorSteps_[8] = {};
    float vector_[4] = {}, vectorSteps_[4] = {};
};

// Writes one record: both ends clamped into the clip's columns, then ordered.
class RecordWriter {
public:
    // The right limit takes in the whole fraction of the last column. With clip.right 9, an end at
    // 10.0 (0xA0000) becomes 0x9FFFF, column 9 with fraction 0xFFFF.
    RecordWriter(const ImageRect& clip, bool writeVectors)
        : left_(static_cast<std::int64_t>(clip.left) << 16),
          right_(static_cast<std::int64_t>(clip.right) << 16 | 0xFFFF),
          writeVectors_(writeVectors) {}

    [[gnu::always_inline]] void Write(ImageSpan* record, std::int64_t x1, const std::uint8_t* a1,
                                      const float* v1, std::int64_t x2, const std::uint8_t* a2,
                                      const float* v2) const {
        x1 = std::clamp(x1, left_, right_);
        x2 = std::clamp(x2, left_, right_);
        // Which chain is on the left depends on the polygon's winding, and crossing edges can
        // change it from row to row. Attributes and vectors must change places together with x.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(a1, a2);
            std::swap(v1, v2);
        }
        record->left = static_cast<std::int32_t>(x1 >> 16);
        record->leftFraction = static_cast<std::uint32_t>(x1 & 0xFFFF);
        record->right = static_cast<std::int32_t>(x2 >> 16);
        record->rightFraction = static_cast<std::uint32_t>(x2 & 0xFFFF);
        std::memcpy(record->leftAttributes, a1, 8);
        std::memcpy(record->rightAttributes, a2, 8);
        if (!writeVectors_) return;
        for (int k = 0; k < 4; ++k) {
            record->leftVector[k] = Component(v1[k]);
            record->rightVector[k] = Component(v2[k]);
        }
    }

private:
    static std::int16_t Component(float v) {
        // 1.0 becomes 16384, so the word holds from -2 to just under 2. The fourth component is
        // not bounded by the normalisation and may need the clamp.
        return static_cast<std::int16_t>(std::clamp<double>(std::nearbyint(v * 16384.0), -32768, 32767));
    }

    std::int64_t left_, right_;  // the clip's edges in 16.16
    bool writeVectors_;
};

// The record of the vertices lying on one row line: from the leftmost to the rightmost.
void WriteRowLine(ImageSpan* record, const SmallList<FixedVertex>& vertices, std::int64_t y,
                  const RecordWriter& writer) {
    const FixedVertex* lo = nullptr;
    const FixedVertex* hi = nullptr;
    for (const FixedVertex& v : vertices) {
        // The exact comparison works because y is taken from one of these vertices. A single match
        // serves as both ends and gives a span of no width.
        if (v.y != y) continue;
        if (lo == nullptr || v.x < lo->x) lo = &v;
        if (hi == nullptr || v.x > hi->x) hi = &v;
    }
    assert(lo != nullptr && hi != nullptr);
    writer.Write(record, lo->x, lo->source->attributes, lo->source->vector, hi->x, hi->source->attributes,
                 hi->source->vector);
}

}  // namespace

// The header is written last, so when the result is null it keeps its former contents. Records are
// indexed from the first row found, not from the top of the clip.
void* ImageClipPolygonAs(void* spans, const ImageRect* clip, std::uint32_t count, const float* points,
                         const std::uint8_t* attributes, const float* vectors, ClipForm form) {
    if (count < 3 || spans == nullptr || clip == nullptr || points == nullptr) return nullptr;
    const bool withVectors = form == ClipForm::kVector && vectors != nullptr;
    // A pass can double the number of vertices. The first goes from polygon to clipped and the
    // second back again, so polygon needs room for four times the count.
    VertexList polygon(4 * std::size_t{count}), clipped(2 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
        ClipVertex v;
        v.c[0] = points[2 * i];
        v.c[1] = points[2 * i + 1];
        // Must come before clipping: a NaN fails both comparisons in ClipPass and would count as
        // inside.
        if (!std::isfinite(v.c[0]) || !std::isfinite(v.c[1])) return nullptr;
        if (attributes != nullptr)
            std::memcpy(v.attributes, attributes + 8 * i, 8);
        else
            std::memset(v.attributes, 0, 8);
        std::fill(v.vector, v.vector + 4, 0.0f);
        if (withVectors) {
            const float* n = vectors + 4 * i;
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A zero length leaves the vector at zero and avoids the division. (3, 4, 0, 10) has
            // length 5 and becomes (0.6, 0.8, 0, 2), stored as 9830, 13107, 0 and 32767.
            if (length > 0)
                for (int k = 0; k < 4; ++k) v.vector[k] = n[k] / length;
        }
        polygon.push_back(v);
    }
    // The clip's right and bottom are its last column and row, so the area ends one further on:
    // right 9 gives the limit 10.0.
    const float limits[2][2] = {{static_cast<float>(clip->left), static_cast<float>(clip->right) + 1.0f},
                                {static_cast<float>(clip->top), static_cast<float>(clip->bottom) + 1.0f}};
    // A polygon wholly inside the clip would come through both passes unchanged.
    const bool inside = std::all_of(polygon.begin(), polygon.end(), [&](const ClipVertex& v) {
        return v.c[0] >= limits[0][0] && v.c[0] <= limits[0][1] && v.c[1] >= limits[1][0] &&
               v.c[1] <= limits[1][1];
    });
    if (!inside) {
        ClipPass(polygon, clipped, 1, limits[1][0], limits[1][1]);
        if (clipped.size() < 3) return nullptr;
        ClipPass(clipped, polygon, 0, limits[0][0], limits[0][1]);
        if (polygon.size() < 3) return nullptr;
    }

    SmallList<FixedVertex> fixed(polygon.size());
    for (const ClipVertex& v : polygon)
        fixed.push_back({RoundToInt64(static_cast<double>(v.c[0]) * 65536.0),
                         RoundToInt64(static_cast<double>(v.c[1]) * 65536.0), &v});
    std::size_t top = 0;
    std::int64_t bottomY = fixed[0].y;
    for (std::size_t i = 1; i < fixed.size(); ++i) {
        // The strict comparison keeps the first of several equally high vertices. The level edge
        // between them is then passed over by the chain that meets it.
        if (fixed[i].y < fixed[top].y) top = i;
        bottomY = std::max(bottomY, fixed[i].y);
    }
    const std::int64_t topY = fixed[top].y;
    const RecordWriter writer(*clip, withVectors);
    ImageSpanHeader* header = SpanHeader(spans);
    ImageSpan* records = SpanRecords(spans);

    // A polygon flat on one row line, or one cut at the clip's top edge, has a record on that line.
    const bool flat = topY == bottomY;
    const bool cutAtTop = (topY & 0xFFFF) == 0 && (topY >> 16) == clip->top;
    // With the top at y 3.25 the first row is 4. With the top at exactly 3.0 it is row 3 if the
    // clip starts there, but row 4 if the clip starts higher up.
    std::int64_t firstRow = flat || cutAtTop ? topY >> 16 : (topY >> 16) + 1;
    firstRow = std::max<std::int64_t>(firstRow, clip->top);
    if (firstRow > clip->bottom) return nullptr;
    std::int64_t row = firstRow;
    if (flat || cutAtTop) {
        if ((topY >> 16) != firstRow) return nullptr;
        WriteRowLine(&records[0], fixed, topY, writer);
        ++row;
    }
    // A polygon may reach down to bottom + 1.0, which is a row outside the clip, hence the
    // minimum. For a flat one the value keeps the loop below from running.
    const std::int64_t lastPolygonRow = flat ? row - 1 : std::min<std::int64_t>(bottomY >> 16, clip->bottom);
    const bool withAttributes = attributes != nullptr;
    Chain forward(fixed, top, 1, withAttributes, withVectors),
        backward(fixed, top, -1, withAttributes, withVectors);
    // For a triangle (2, 0.5), (4, 2.5), (0, 2.5) the walk starts at row 1 with a span of about
    // 1.5 to 2.5. One step widens it to about 0.5 to 3.5 on row 2, the last.
    std::int64_t walked = (topY >> 16) + 1;
    for (; walked <= lastPolygonRow; ++walked) {
        if (!forward.Reach(walked, backward) || !backward.Reach(walked, forward)) break;
        if (walked >= row) {
            std::int64_t x1, x2;
            std::uint8_t a1[8], a2[8];
            float v1[4], v2[4];
            forward.Store(&x1, a1, v1);
            backward.Store(&x2, a2, v2);
            writer.Write(&records[walked - firstRow], x1, a1, v1, x2, a2, v2);
        }
        forward.Step();
        backward.Step();
    }
    // Whether the loop ran out or broke off, walked is one past the last row written. A polygon
    // between y 10.25 and 10.75 has first row 11 and last row 10, so the next test returns null.
    const std::int64_t lastRow = flat ? firstRow : std::max(walked - 1, row - 1);
    if (lastRow < clip->top || lastRow < firstRow) return nullptr;
    header->firstRow = static_cast<std::int32_t>(firstRow);
    header->lastRow = static_cast<std::int32_t>(lastRow);
    return spans;
}

void* ImageClipPolygon(void* spans, const ImageRect* clip, std::uint32_t count, const float* points,
                       const std::uint8_t* attributes, const float* vectors) {
    // The choice affects only the vectors; positions and attributes come out the same in both
    // forms.
    const ClipForm form = (GetProcessorFlags() & kProcessorSSE) != 0 ? ClipForm::kVector : ClipForm::kPlain;
    return ImageClipPolygonAs(spans, clip, count, points, attributes, vectors, form);
}
