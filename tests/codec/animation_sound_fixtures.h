// Animations with sound made by the tests: 12 frames of 100 ms, each with 2205 stereo samples of
// lossless sound at 22050 Hz written before it, key frames every third frame; and a reader that
// collects the sound handed to its output.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "animation_fixtures.h"

constexpr std::uint32_t kSoundFrames = 12;
constexpr std::uint32_t kSamplesPerSoundFrame = 2205;
constexpr std::uint32_t kSoundRate = 22050;

// Stereo samples that tell every sample apart.
inline std::vector<std::int16_t> AnimationSoundSamples() {
    std::vector<std::int16_t> samples(2 * kSamplesPerSoundFrame * kSoundFrames);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i * 7919) % 30001 - 15000);
    return samples;
}

// Sound goes with the first `soundFrames` frames only.
inline std::vector<std::uint8_t> WriteAnimationWithSound(const std::vector<std::int16_t>& samples,
                                                         std::uint32_t soundFrames = kSoundFrames) {
    std::vector<TestImage> frames = NearlyStillFrames(16, 16, kSoundFrames);
    JVKSoundInfo sound{};
    sound.version = 0x00020300;
    sound.transformation = kJVKLossless;
    sound.architecture = kJVKHuffmanCode;
    sound.channelCount = 2;
    sound.samplesPerSecond = kSoundRate;
    sound.subbandDegree = 10;
    sound.lappedDegree = 1;
    sound.bitsPerSample = 16;
    VMemoryFile file;
    file.Create(1u << 18);
    JVKAnimationWriter writer;
    bool written = writer.Open(&file, kJVKDescriptorAnimation) == nullptr &&
                   writer.BeginFileHeader(3, 0, 1) == nullptr &&
                   writer.WriteImageInfo(LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)) == nullptr &&
                   writer.WriteSoundInfo(sound) == nullptr && writer.EndFileHeader() == nullptr &&
                   writer.BeginStream() == nullptr;
    for (std::uint32_t i = 0; i < kSoundFrames && written; ++i)
        written = writer.WriteSoundData(samples.data() + 2 * kSamplesPerSoundFrame * i,
                                        kSamplesPerSoundFrame) == nullptr &&
                  writer.WriteImageFrame(&frames[i].info, 0) == nullptr;
    written = written && writer.EndStream(100 * kSoundFrames) == nullptr && writer.Close() == nullptr;
    return written ? MemoryFileBytes(file) : std::vector<std::uint8_t>();
}

// Keeps what is handed over, as 16-bit samples; a flush forgets it.
class SoundCollectingReader : public JVKAnimation {
public:
    bool OpenSoundOutput(std::uint32_t channels, std::uint32_t rate, std::uint32_t bits) override {
        return channels == 2 && rate == kSoundRate && bits == 16;
    }
    void OutputSoundData(SoundData buffer, std::uint32_t bytes) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto* values = reinterpret_cast<const std::int16_t*>(buffer.get());
        collected_.insert(collected_.end(), values, values + bytes / 2);
    }
    void FlushSoundOutput() override {
        std::lock_guard<std::mutex> guard(mutex_);
        collected_.clear();
    }
    std::vector<std::int16_t> Collected() {
        std::lock_guard<std::mutex> guard(mutex_);
        return collected_;
    }

private:
    std::mutex mutex_;
    std::vector<std::int16_t> collected_;
};
