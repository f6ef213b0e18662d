#include "sound/device/wave_stream_buffer.h"

std::int32_t VWaveStreamBuffer::SetFormat(const WaveFormat* format) {
    channel.reset();
    hasFormat_ = format != nullptr;
    format_ = format != nullptr ? *format : WaveFormat{};
    return 0;
}
