// Building a whole new text for a string: the converters first count the units they will write,
// then write them into one buffer sized by the string growth rule. The target string is replaced
// only when the whole text could be built, so a failure leaves it (and any input it holds) intact.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/core/error.h"

// Sinks for converters written once for both passes: one counts the units, one stores them.
template <typename Char>
struct VUnitCounter {
    std::uint64_t count = 0;
    void Put(Char) { ++count; }
};

template <typename Char>
struct VUnitWriter {
    Char* next;
    void Put(Char c) { *next++ = c; }
};

// Replaces out with count units that fill(buffer) writes. Fails (out unchanged) when the text
// would not fit a string or memory cannot be had.
template <typename String, typename Fill>
TZKError StoreBuiltText(String& out, std::uint64_t count, const Fill& fill) {
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(out.GetData())>>;
    if (count >= 0x7FFFFFFF) return MakeErrorCode(kErrorCodeGeneral);
    const auto length = static_cast<std::uint32_t>(count);
    String text;
    Char* buffer = text.AllocateBuffer(length + length / 2 + 1) ? text.ReserveBuffer(length) : nullptr;
    if (buffer == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    fill(buffer);
    text.FixLength(static_cast<std::int32_t>(length));
    out = std::move(text);
    return nullptr;
}

// The same for a converter produce(sink) that puts its units into the sink it is given.
template <typename String, typename Produce>
TZKError BuildText(String& out, const Produce& produce) {
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(out.GetData())>>;
    VUnitCounter<Char> counter;
    produce(counter);
    return StoreBuiltText(out, counter.count, [&](Char* buffer) {
        VUnitWriter<Char> writer{buffer};
        produce(writer);
    });
}

// Runs a converter run(sink) into out, or with a null out only counts; returns the units.
template <typename Char, typename Run>
std::uint64_t CountOrWrite(Char* out, const Run& run) {
    if (out == nullptr) {
        VUnitCounter<Char> counter;
        run(counter);
        return counter.count;
    }
    VUnitWriter<Char> writer{out};
    run(writer);
    return static_cast<std::uint64_t>(writer.next - out);
}
