// MIDI music: the render cost of a 16-channel General MIDI file as a real-time factor (seconds of
// music rendered per second of the mixing thread's time), through our sequencer, FluidSynth and the
// mixer in memory mode, with the voices rendered on the threads chosen for this processor and on
// the mixing thread alone, beside FluidSynth's own file player rendering the same file with the
// same soundfont and its default settings, which is what a program would use instead. Ours also
// counts the music rendered per second of processor time on all threads (cpu_factor), the price of
// the voice threads. At the end the ratio of ours to the player's is printed.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/file/memory_file.h"
#include "sound/midi/midi_music.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = 4096;
constexpr std::uint32_t kDivision = 96;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutQuantity(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(bytes[n] | (n != 0 ? 0x80 : 0)));
}

// A part of the arrangement: its program (none for the drums), the length of its notes in eighths,
// the notes of each chord and the lowest note.
struct Part {
    int program;
    std::uint32_t eighths;
    int chord;
    std::uint8_t base;
};

// Sixteen channels for 32 seconds at 120 beats a minute, as a game's music might be arranged:
// piano chords, melody and counter-melody, a string pad, bass in eighths, guitar, brass, bells,
// drums on channel 10 and sparser parts; each channel's volume and pan set. About 44 voices sound
// at a time.
std::vector<std::uint8_t> GeneralMidiFile() {
    const Part parts[16] = {{0, 4, 3, 60},   {73, 2, 1, 72}, {71, 4, 1, 67}, {48, 16, 2, 55},
                            {33, 1, 1, 36},  {24, 2, 1, 52}, {61, 8, 2, 60}, {8, 8, 1, 84},
                            {11, 8, 1, 79},  {-1, 1, 1, 0},  {46, 8, 1, 67}, {42, 8, 1, 43},
                            {52, 16, 1, 60}, {65, 4, 1, 65}, {12, 4, 1, 72}, {43, 8, 1, 31}};
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 1, 2);
    PutBigEndian(file, 16, 2);
    PutBigEndian(file, kDivision, 2);
    const std::uint32_t eighth = kDivision / 2;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const Part& part = parts[channel];
        std::vector<std::uint8_t> track;
        const auto event = [&](std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
            PutQuantity(track, delta);
            track.insert(track.end(), bytes);
        };
        const auto status = [&](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | channel); };
        if (part.program >= 0) event(0, {status(0xC0), static_cast<std::uint8_t>(part.program)});
        event(0, {status(0xB0), 7, 100});
        event(0, {status(0xB0), 10, static_cast<std::uint8_t>(channel * 8)});
        std::uint32_t rest = 0;
        for (std::uint32_t step = 0; step < 64; step += part.eighths) {
            std::uint8_t notes[3];
            for (int v = 0; v < part.chord; ++v) {
                notes[v] =
                    channel == 9
                        ? static_cast<std::uint8_t>(step % 4 == 0 ? 36 : (step % 4 == 2 ? 38 : 42))
                        : static_cast<std::uint8_t>(part.base + ((step / part.eighths) * 5 + v * 4) % 12);
                event(v == 0 ? rest : 0, {status(0x90), notes[v], 90});
            }
            for (int v = 0; v < part.chord; ++v)
                event(v == 0 ? part.eighths * eighth - 8 : 0, {status(0x80), notes[v], 0});
            rest = 8;
        }
        event(rest, {0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        PutBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

void SetRealTimeFactor(benchmark::State& state, std::uint64_t frames) {
    state.counters["real_time_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

// Ours: the music loops in a memory-mode mixer, which mixes it as it would any source, with its
// voices rendered on the given number of threads.
void RunMidiMusic(benchmark::State& state, std::uint32_t threads) {
    const std::vector<std::uint8_t> bytes = GeneralMidiFile();
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16);
    VMidiMusic music(&mixer);
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!music.IsMidiStreamAvailable() || music.LoadMidiFile(&file) != nullptr ||
        music.OpenStreamOn(platform::OpenSynthesizer(platform::ChooseSoundFont(nullptr), kRate, threads)) !=
            nullptr ||
        music.Play(true) != nullptr) {
        state.SkipWithError("no General MIDI synthesiser");
        return;
    }
    std::uint64_t frames = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        mixer.AdvanceMemoryStream(kFrames);
        sink.RemoveAll();
        frames += kFrames;
    }
    const double cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    SetRealTimeFactor(state, frames);
    // Seconds of music per second of processor time on all the threads together.
    if (cpuSeconds > 0) state.counters["cpu_factor"] = static_cast<double>(frames) / kRate / cpuSeconds;
    state.counters["threads"] = threads;
    music.Stop();
    mixer.Close();
}

// As a game plays it: the threads chosen for this processor.
void MidiMusicRealTime(benchmark::State& state) {
    RunMidiMusic(state, platform::ChooseRenderThreads());
}

// Every voice on the mixing thread.
void MidiMusicOneThreadRealTime(benchmark::State& state) {
    RunMidiMusic(state, 1);
}

// FluidSynth's own player on the same file, timed by the frames it renders.
void FluidPlayerRealTime(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = GeneralMidiFile();
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = nullptr;
    const std::string soundFont = platform::ChooseSoundFont(nullptr);
    if (fluid_synth_sfload(synth, soundFont.c_str(), 1) != FLUID_FAILED) {
        player = new_fluid_player(synth);
        fluid_player_add_mem(player, bytes.data(), bytes.size());
        fluid_player_set_loop(player, -1);
        fluid_player_play(player);
    }
    std::vector<std::int16_t> out(2 * kFrames);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        if (player == nullptr) {
            state.SkipWithError("no soundfont");
            break;
        }
        fluid_synth_write_s16(synth, kFrames, out.data(), 0, 2, out.data(), 1, 2);
        benchmark::DoNotOptimize(out.data());
        frames += kFrames;
    }
    SetRealTimeFactor(state, frames);
    if (player != nullptr) {
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

void Compare(const BenchMeasures& measures) {
    const auto player = measures.find("FluidPlayerRealTime");
    if (player == measures.end() || player->second.rate == 0) return;
    for (const char* name : {"MidiMusicRealTime", "MidiMusicOneThreadRealTime"}) {
        const auto ours = measures.find(name);
        if (ours == measures.end()) continue;
        std::printf("%-40s ours / FluidSynth's player: %.2fx\n", name,
                    ours->second.rate / player->second.rate);
    }
}

}  // namespace

BENCHMARK(MidiMusicRealTime)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MidiMusicOneThreadRealTime)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(FluidPlayerRealTime)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
