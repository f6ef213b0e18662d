// The mixer a program gets where its device settings say nothing: 44,100 Hz 16-bit stereo mixed
// every 33 ms, buffering 200 ms with DirectSound and 500 ms with waveOut (also the buffering of
// the waveOut mixer that stands in for a DirectSound mixer that did not open).
#pragma once
#include <cstdint>

constexpr std::int32_t kDefaultMixerBufferMs = 200;
constexpr std::int32_t kDefaultWaveOutBufferMs = 500;
constexpr std::int32_t kDefaultMixerQuantumMs = 33;
constexpr std::int32_t kDefaultMixerSamplesPerSec = 44100;
constexpr std::int32_t kDefaultMixerChannels = 2;
constexpr std::int32_t kDefaultMixerBitsPerSample = 16;
