/*
 * Replaces a source's format, first destroying the channel made for the old one, and copies the
 * extra bytes so that extraSize matches what is stored.
 */
#include "sound/device/wave_stream_buffer.h"

std::int32_t VWaveStreamBuffer::SetFormat(const WaveFormat* format, const std::uint8_t* extra) {
    channel.reset();
    hasFormat_ = format != nullptr;
    format_ = format != nullptr ? *format : WaveFormat{};
    // A record whose extra bytes are missing keeps none.
    if (extra != nullptr && format_.extraSize != 0) {
        extra_.assign(extra, extra + format_.extraSize);
    } else {
        extra_.clear();
        format_.extraSize = 0;
    }
    return 0;
}
