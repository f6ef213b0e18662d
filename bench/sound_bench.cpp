// Sound: the mixing routines in frames per second for each format and processor form, beside
// SDL's own mixing of 16-bit stereo at a volume; conversions in the block form and the
// frame-by-frame reference, beside an SDL audio stream changing the rate; and the mixing server
// rendering 64 resampled sources in memory mode, as a real-time factor (seconds of output mixed per
// second). At the end the ratios of ours to SDL's, of the block form to the reference and of the
// SSE2 rows to the scalar reference of the vector form are printed.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/system/processor.h"
#include "sound/mix/conversion_forms.h"
#include "sound/mix/mix_forms.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

constexpr std::uint32_t kFrames = 4096;
constexpr std::uint32_t kOutputRate = 44100;

std::vector<std::uint8_t> Noise(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(bytes);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    return data;
}

void Mix(benchmark::State& state, std::uint16_t channels, std::uint16_t bits, float volume, MixForm form,
         bool simd) {
    const WaveFormat format = MakePcmFormat(kOutputRate, channels, bits);
    const std::vector<std::uint8_t> in = Noise(kFrames * format.blockAlign, 1);
    std::vector<std::uint8_t> mix(kFrames * format.blockAlign);
    const float volumes[2] = {volume, volume};
    for (auto _ : state) {
        MixSamplesAs(format, mix.data(), in.data(), volumes, kFrames, form, simd);
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

// What a program on SDL would use instead: its mixing of a buffer into another at a volume of
// 0 to 128.
void MixSdl(benchmark::State& state, float volume) {
    const WaveFormat format = MakePcmFormat(kOutputRate, 2, 16);
    const std::vector<std::uint8_t> in = Noise(kFrames * format.blockAlign, 1);
    std::vector<std::uint8_t> mix(kFrames * format.blockAlign);
    for (auto _ : state) {
        SDL_MixAudioFormat(mix.data(), in.data(), AUDIO_S16LSB, static_cast<Uint32>(mix.size()),
                           static_cast<int>(volume * SDL_MIX_MAXVOLUME));
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

void Convert(benchmark::State& state, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
             bool blocks) {
    const WaveFormat output = MakePcmFormat(kOutputRate, 2, 16);
    const WaveFormat input = MakePcmFormat(rate, channels, bits);
    const std::uint32_t inputFrames = ConvertSampleCount(output, input, kFrames, kOutputToInputFrames);
    const std::vector<std::uint8_t> in = Noise(std::size_t{inputFrames} * input.blockAlign, 2);
    std::vector<std::uint8_t> out(kFrames * output.blockAlign);
    for (auto _ : state) {
        ConvertSamplesAs(output, out.data(), input, in.data(), kFrames, blocks);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

// What a program on SDL would use instead to change the rate: an audio stream from 48000 Hz to
// the output rate, both 16-bit stereo.
void ConvertSdl(benchmark::State& state) {
    const std::uint32_t inputRate = 48000;
    const std::uint32_t inputFrames = kFrames * inputRate / kOutputRate + 1;
    const std::vector<std::uint8_t> in = Noise(std::size_t{inputFrames} * 4, 2);
    std::vector<std::uint8_t> out(kFrames * 4);
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16LSB, 2, static_cast<int>(inputRate), AUDIO_S16LSB,
                                                 2, static_cast<int>(kOutputRate));
    if (stream == nullptr) {
        state.SkipWithError("SDL_NewAudioStream failed");
        return;
    }
    for (auto _ : state) {
        SDL_AudioStreamPut(stream, in.data(), static_cast<int>(in.size()));
        SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    SDL_FreeAudioStream(stream);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

// A source that plays the same block of noise again and again.
class EndlessSource : public VWaveStreamBuffer {
public:
    EndlessSource(std::uint32_t rate, std::uint16_t channels, unsigned seed)
        : data_(Noise(std::size_t{rate} * channels * 2, seed)) {
        const WaveFormat format = MakePcmFormat(rate, channels, 16);
        SetFormat(&format);
        volume[0] = 0.5f;
        volume[1] = 0.7f;
    }
    SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override {
        return device->PrepareBuffer(this, data_.data(), static_cast<std::uint32_t>(data_.size()));
    }
    const std::vector<std::uint8_t>& Data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

void MixerRealTime(benchmark::State& state) {
    DetectProcessorType(0);
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    mixer.OpenMemoryStream(&sink, 50, 33, kOutputRate, 2, 16);
    const std::uint32_t rates[] = {22050, 48000, 32000, 11025};
    std::vector<std::unique_ptr<EndlessSource>> sources;
    for (unsigned i = 0; i < 64; ++i) {
        sources.push_back(std::make_unique<EndlessSource>(rates[i % 4], 2, i));
        EndlessSource& source = *sources.back();
        SoundBufferHandle* handle = mixer.PrepareBuffer(&source, source.Data().data(),
                                                        static_cast<std::uint32_t>(source.Data().size()));
        mixer.PlayBuffer(&source, handle);
    }
    std::uint64_t frames = 0;
    for (auto _ : state) {
        mixer.AdvanceMemoryStream(kFrames);
        sink.RemoveAll();
        frames += kFrames;
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kOutputRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    mixer.Close();
}

// Our SSE2 mixing row beside SDL's own mixing, then each SSE2 row over its scalar reference.
void Compare(const BenchMeasures& measures) {
    const auto ours = measures.find("Mix/stereo16_vector_sse2");
    const auto sdl = measures.find("MixSdl/stereo16");
    if (ours != measures.end() && sdl != measures.end() && sdl->second.rate != 0) {
        std::printf("%-40s ours / SDL_MixAudioFormat: %.2fx\n", "Mix/stereo16_",
                    ours->second.rate / sdl->second.rate);
    }
    const auto interpolated = measures.find("Convert/interpolate_48000_stereo16_blocks");
    const auto sdlStream = measures.find("ConvertSdl");
    if (interpolated != measures.end() && sdlStream != measures.end() && sdlStream->second.rate != 0) {
        std::printf("%-40s ours / SDL_AudioStream: %.2fx\n", "Convert/interpolate_48000_stereo16",
                    interpolated->second.rate / sdlStream->second.rate);
    }
    // The block form of each conversion over the frame-by-frame reference.
    for (const auto& [name, measure] : measures) {
        const std::size_t at = name.rfind("_blocks");
        if (at == std::string::npos) continue;
        const auto reference = measures.find(name.substr(0, at) + "_reference");
        if (reference == measures.end() || reference->second.rate == 0) continue;
        std::printf("%-40s blocks / reference: %.2fx\n", name.substr(0, at).c_str(),
                    measure.rate / reference->second.rate);
    }
    PrintSse2OverScalar(measures);
}

}  // namespace

BENCHMARK_CAPTURE(Mix, mono8, 1, 8, 0.7f, MixForm::kPlain, false);
BENCHMARK_CAPTURE(Mix, stereo8, 2, 8, 0.7f, MixForm::kPlain, false);
BENCHMARK_CAPTURE(Mix, mono16_plain, 1, 16, 0.7f, MixForm::kPlain, false);
BENCHMARK_CAPTURE(Mix, mono16_vector_scalar, 1, 16, 0.7f, MixForm::kVector, false);
BENCHMARK_CAPTURE(Mix, mono16_vector_sse2, 1, 16, 0.7f, MixForm::kVector, true);
BENCHMARK_CAPTURE(Mix, stereo16_plain, 2, 16, 0.7f, MixForm::kPlain, false);
BENCHMARK_CAPTURE(Mix, stereo16_vector_scalar, 2, 16, 0.7f, MixForm::kVector, false);
BENCHMARK_CAPTURE(Mix, stereo16_vector_sse2, 2, 16, 0.7f, MixForm::kVector, true);
BENCHMARK_CAPTURE(Mix, stereo16_unity_vector_scalar, 2, 16, 1.0f, MixForm::kVector, false);
BENCHMARK_CAPTURE(Mix, stereo16_unity_vector_sse2, 2, 16, 1.0f, MixForm::kVector, true);

BENCHMARK_CAPTURE(MixSdl, stereo16, 0.7f);

BENCHMARK_CAPTURE(Convert, copy_44100_stereo16, 44100, 2, 16, true);
BENCHMARK_CAPTURE(Convert, double_22050_mono8_reference, 22050, 1, 8, false);
BENCHMARK_CAPTURE(Convert, double_22050_mono8_blocks, 22050, 1, 8, true);
BENCHMARK_CAPTURE(Convert, double_11025_stereo16_reference, 11025, 2, 16, false);
BENCHMARK_CAPTURE(Convert, double_11025_stereo16_blocks, 11025, 2, 16, true);
BENCHMARK_CAPTURE(Convert, halve_88200_stereo16_reference, 88200, 2, 16, false);
BENCHMARK_CAPTURE(Convert, halve_88200_stereo16_blocks, 88200, 2, 16, true);
BENCHMARK_CAPTURE(Convert, interpolate_48000_stereo16_reference, 48000, 2, 16, false);
BENCHMARK_CAPTURE(Convert, interpolate_48000_stereo16_blocks, 48000, 2, 16, true);
BENCHMARK(ConvertSdl);

BENCHMARK(MixerRealTime);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
