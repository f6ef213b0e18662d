/*
 * Stamps messages with the count of frames rendered so far. Only Render moves that count, so a
 * message between two calls carries the frame at which the second begins.
 */
#include "platform/headless/recording_synthesizer.h"

#include <algorithm>

namespace platform {

void RecordingSynthesizer::ShortMessage(std::uint32_t message) {
    const auto status = static_cast<std::uint8_t>(message);
    // Program changes and channel pressure carry one data byte, other channel messages two.
    const std::size_t data = (status & 0xE0) == 0xC0 ? 1 : (status >= 0xF0 ? 0 : 2);
    Message recorded{rendered, {status}};
    for (std::size_t i = 1; i <= data; ++i)
        recorded.bytes.push_back(static_cast<std::uint8_t>(message >> (8 * i)));
    messages.push_back(std::move(recorded));
}

void RecordingSynthesizer::LongMessage(const std::uint8_t* bytes, std::uint32_t length) {
    messages.push_back({rendered, std::vector<std::uint8_t>(bytes, bytes + length)});
}

void RecordingSynthesizer::Render(std::int16_t* frames, std::uint32_t count) {
    std::fill(frames, frames + 2 * std::size_t{count}, 0);
    rendered += count;
}

}  // namespace platform
