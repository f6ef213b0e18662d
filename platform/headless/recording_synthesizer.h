// A synthesiser that renders silence and records every message with the frame at which it
// arrived, for tests of what drives a synthesiser and when.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/synth.h"

namespace platform {

class RecordingSynthesizer : public Synthesizer {
public:
    struct Message {
        std::uint64_t frame;              // frames rendered before it arrived
        std::vector<std::uint8_t> bytes;  // a short message as its status and data bytes
    };

    void ShortMessage(std::uint32_t message) override;
    void LongMessage(const std::uint8_t* bytes, std::uint32_t length) override;
    void Render(std::int16_t* frames, std::uint32_t count) override;

    std::vector<Message> messages;
    std::uint64_t rendered = 0;
};

}  // namespace platform
