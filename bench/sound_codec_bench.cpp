// The sound coding on ten seconds of 44.1 kHz stereo music-like sound: lossy decoding and encoding
// (quality 5) beside Vorbis at a comparable quality, lossless decoding and encoding beside FLAC,
// the lossless format a user would otherwise pick. Decoding is reported as a real-time factor
// (seconds of sound per second of processor time). At the end each of ours is set beside its
// alternative, and the lossy real-time factor beside its target of 50.
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/file/memory_file.h"
#include "sound/codec/zub_decoder.h"
#include "sound/codec/zub_encoder.h"

namespace {

// Codes and decodes one synthetic signal with our coder, Vorbis and FLAC, so that speeds and sizes
// can be set side by side. Music() supplies the same samples to all encoders, which leave their
// coded bytes in memory. The decoding benchmarks prepare their input before the timed loop, so
// encoding stays out of their time. Each benchmark passes its coded size to SetRates, which
// derives the counters. Once the run is over, main looks rows up by name, so its strings must
// match the registered names.
constexpr std::uint32_t kRate = 44100;
// SetRates has this length of 10 seconds as a literal in its bit rate, so the two must change
// together.
constexpr std::uint32_t kFrames = 10 * kRate;
// In frames, not bytes: 441000 frames make 53 full blocks and a last one of 6824.
constexpr std::uint32_t kBlock = 8192;
constexpr std::uint32_t kKeyInterval = 8;
constexpr std::uint32_t kQuality = 5;

// Chords of decaying notes with a little noise, stereo, as interleaved 16-bit samples.
const std::vector<std::int16_t>& Music() {
    // Built by the first call and kept, so later calls cost nothing and every coder gets identical
    // samples.
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> out(2 * kFrames);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 150.0);
        const double notes[] = {220.0, 277.2, 329.6, 440.0, 554.4, 659.3, 880.0};
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            const double t = static_cast<double>(k) / kRate;
            // Time since the last chord began. The envelope falls from 1 to exp(-2), about 0.14,
            // over each half second and then jumps back, which gives the signal sharp attacks.
            const double beat = std::fmod(t, 0.5);
            const double envelope = std::exp(-4.0 * beat);
            // Steps through 0, 1, 2 every half second. At t = 1.2 s, 1.2 / 0.5 truncates to 2, so
            // the notes used are 2, 4 and 6; index 6 is the last in the table, so a longer cycle
            // needs more notes.
            const int chord = static_cast<int>(t / 0.5) % 3;
            // The second channel is tuned 0.2 % higher and draws its own noise, so the two
            // channels are similar but never simply copies.
            for (int c = 0; c < 2; ++c) {
                double value = 0;
                for (int n = 0; n < 3; ++n)
                    value +=
                        2500.0 * envelope * std::sin(2 * M_PI * notes[chord + 2 * n] * t * (c ? 1.002 : 1.0));
                // Three notes of 2500 peak at 7500, and noise with a deviation of 150 adds little,
                // so the sum stays far inside the 16-bit range and the cast needs no clamping.
                out[2 * k + c] = static_cast<std::int16_t>(std::lrint(value + noise(random)));
            }
        }
        return out;
    }();
    return samples;
}

// Encoder and decoder are both initialized from this result, so they agree on the format. In the
// lossy case the preset completes the information and its parameters are dropped here; Encode asks
// for them again.
JVKSoundInfo SoundInfo(bool lossy) {
    JVKSoundInfo info{};
    info.channelCount = 2;
    info.samplesPerSecond = kRate;
    info.sampleCount = kFrames;
    info.bitsPerSample = 16;
    if (lossy) {
        ZUBEncoderParameters parameters;
        ZUBEncoder::SetQualityPreset(&parameters, kQuality, &info);
    } else {
        info.transformation = kZUBLossless;
        info.architecture = kJVKHuffmanCode;
    }
    return info;
}

// The header is kept beside the bytes because DecodeSound takes it as a separate argument and does
// not find it in the file.
struct CodedBlock {
    ZUBBlockHeader header;
    std::vector<std::uint8_t> bytes;
};

// Codes the whole signal block by block through one encoder and one context, in playing order;
// only the output file is new for each block, which keeps the blocks' bytes apart.
std::vector<CodedBlock> Encode(bool lossy) {
    const JVKSoundInfo info = SoundInfo(lossy);
    ZUBEncoder encoder;
    encoder.Initialize(info);
    if (lossy) {
        // The preset's parameters go with the information SoundInfo took from it.
        ZUBEncoderParameters parameters;
        // The preset works on a copy, so the information the encoder was initialized with stays
        // unchanged.
        JVKSoundInfo preset = info;
        ZUBEncoder::SetQualityPreset(&parameters, kQuality, &preset);
        encoder.SetParameter(parameters);
    }
    JVKOPEncodeContext context(65536);
    const auto* pcm = reinterpret_cast<const std::uint8_t*>(Music().data());
    std::vector<CodedBlock> blocks;
    for (std::uint32_t first = 0, index = 0; first < kFrames; first += kBlock, ++index) {
        CodedBlock block;
        // Blocks 0, 8, 16 and so on to 48 are marked as keys. Block 0 is always one, so a decoding
        // pass starts on a key block.
        block.header.key = index % kKeyInterval == 0;
        block.header.sampleCount = std::min(kBlock, kFrames - first);
        VMemoryFile out;
        out.Create(65536);
        context.SetOutputFile(&out);
        // A frame is two 16-bit samples, hence 4 bytes: block 1 starts at byte 32768.
        encoder.EncodeSound(&context, block.header, pcm + std::size_t{first} * 4);
        block.bytes.resize(out.GetLength());
        // Reading goes on from the file's position, so it has to return to the start first.
        out.Seek(0, kSeekBegin);
        out.Read(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Counts a header for each block as well, since the Vorbis and FLAC sizes include their own
// framing.
std::size_t CodedSize(const std::vector<CodedBlock>& blocks) {
    std::size_t size = 0;
    for (const CodedBlock& block : blocks) size += block.bytes.size() + kZUBBlockHeaderSize;
    return size;
}

void SetRates(benchmark::State& state, std::size_t coded) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    // kIsRate divides the value by the elapsed time. 20 iterations stand for 200 seconds of sound;
    // done in 2 seconds, they give 100.
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
    // Bytes to kilobits over the 10 seconds: 160000 bytes give 128 kbit/s.
    state.counters["kbit_per_s"] = static_cast<double>(coded) * 8 / 10 / 1000;
}

// One decoder and context serve all iterations, so their setup is not timed.
void DecodeOurs(benchmark::State& state, bool lossy) {
    const std::vector<CodedBlock> blocks = Encode(lossy);
    const JVKSoundInfo info = SoundInfo(lossy);
    ZUBDecoder decoder;
    decoder.Initialize(info);
    JVKOPDecodeContext context(65536);
    // Holds one full block of 4-byte frames; each block overwrites the one before.
    std::vector<std::uint8_t> pcm(kBlock * 4);
    for (auto _ : state) {
        for (const CodedBlock& block : blocks) {
            VMemoryFile in;
            in.Open(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
            // The context is given a file that lives for this round only, so it must get the next
            // one before it decodes again.
            context.SetInputFile(&in);
            if (decoder.DecodeSound(&context, block.header, pcm.data()) != 0)
                state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    SetRates(state, CodedSize(blocks));
}

// Times all of Encode, including the encoder's setup and the copying out of each block.
void EncodeOurs(benchmark::State& state, bool lossy) {
    std::size_t coded = 0;
    for (auto _ : state) coded = CodedSize(Encode(lossy));
    SetRates(state, coded);
}

// Vorbis at quality 0.4 (about 128 kbit/s of stereo), into Ogg pages in memory.
std::vector<std::uint8_t> EncodeVorbis() {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 2, kRate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<std::uint8_t> out;
    ogg_page page;
    // With all set, even a partly filled page is forced out; otherwise only pages that Ogg
    // considers full are taken.
    const auto flush = [&](bool all) {
        while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Ogg Vorbis requires the audio to begin on a fresh page, so the three header packets are
    // flushed before any sound is coded.
    flush(true);
    const std::vector<std::int16_t>& music = Music();
    for (std::uint32_t first = 0; first <= kFrames; first += 4096) {
        const std::uint32_t count = std::min(4096u, kFrames - first);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            // Vorbis takes one float array per channel in the range -1 to 1, so the samples are
            // separated and scaled: 16384 becomes 0.5.
            for (std::uint32_t k = 0; k < count; ++k)
                for (int c = 0; c < 2; ++c) buffer[c][k] = music[2 * (first + k) + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        // One write can complete no block or several, so blocks are drained until none is ready,
        // and the packets of each block likewise.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
            flush(false);
        }
        if (count == 0) break;
    }
    flush(true);
    // The block goes before the state it was made from, and the info last, because the state
    // refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A read position over bytes owned by the caller, which must outlive it. Both read callbacks limit
// their count to what remains, so the position never passes the end.
struct MemoryReader {
    const std::vector<std::uint8_t>* data;
    std::size_t position = 0;
};

// Follows fread: the result counts items, not bytes, and 0 at the end of the data tells the
// library that the stream is over.
std::size_t ReadVorbis(void* destination, std::size_t size, std::size_t count, void* source) {
    auto* reader = static_cast<MemoryReader*>(source);
    const std::size_t bytes = std::min(size * count, reader->data->size() - reader->position);
    std::memcpy(destination, reader->data->data() + reader->position, bytes);
    reader->position += bytes;
    return bytes / size;
}

void DecodeVorbis(benchmark::State& state) {
    const std::vector<std::uint8_t> coded = EncodeVorbis();
    std::vector<char> pcm(65536);
    // Without a seek callback the library treats the data as a plain forward stream; without a
    // close callback ov_clear leaves the reader alone.
    const ov_callbacks callbacks = {&ReadVorbis, nullptr, nullptr, nullptr};
    for (auto _ : state) {
        MemoryReader reader{&coded};
        OggVorbis_File file;
        if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
            state.SkipWithError("no Vorbis stream");
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples. ov_read returns the bytes delivered, 0
        // at the end and a negative value on an error, so the loop stops on either.
        while (ov_read(&file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &section) > 0) {
        }
        ov_clear(&file);
        benchmark::DoNotOptimize(pcm.data());
    }
    SetRates(state, coded.size());
}

void EncodeVorbisBench(benchmark::State& state) {
    std::size_t coded = 0;
    for (auto _ : state) coded = EncodeVorbis().size();
    SetRates(state, coded);
}

// Appending is enough because EncodeFlac gives no seek callback, so the encoder never goes back to
// rewrite earlier bytes.
FLAC__StreamEncoderWriteStatus WriteFlac(const FLAC__StreamEncoder*, const FLAC__byte bytes[], size_t count,
                                         uint32_t, uint32_t, void* data) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(data);
    out->insert(out->end(), bytes, bytes + count);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

std::vector<std::uint8_t> EncodeFlac() {
    std::vector<std::uint8_t> out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, kRate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    // The settings above must come before this call, as FLAC refuses them once the encoder is
    // initialized.
    FLAC__stream_encoder_init_stream(encoder, &WriteFlac, nullptr, nullptr, nullptr, &out);
    const std::vector<std::int16_t>& music = Music();
    // FLAC takes each sample as a 32-bit integer whatever its depth, so the samples are widened
    // first; this copy counts in the encoding time.
    std::vector<FLAC__int32> wide(music.begin(), music.end());
    // The count is per channel: kFrames, not the 882000 values in the array.
    FLAC__stream_encoder_process_interleaved(encoder, wide.data(), kFrames);
    // Writes out the last, partly filled frame through WriteFlac, so it must precede both the
    // deletion and the return of the bytes.
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out;
}

// On entry *bytes is the room in the buffer, on return the number of bytes supplied. The end is
// reported only by a call that finds nothing left.
FLAC__StreamDecoderReadStatus ReadFlac(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* data) {
    auto* reader = static_cast<MemoryReader*>(data);
    const std::size_t count = std::min(*bytes, reader->data->size() - reader->position);
    std::memcpy(buffer, reader->data->data() + reader->position, count);
    reader->position += count;
    *bytes = count;
    return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                      : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Touches the last sample of the first channel so the compiler cannot drop the result; the sound
// itself is not kept.
FLAC__StreamDecoderWriteStatus TakeFlac(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const channels[], void*) {
    benchmark::DoNotOptimize(channels[0][frame->header.blocksize - 1]);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// FLAC will not initialize a decoder without an error callback, so an empty one is supplied.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void DecodeFlac(benchmark::State& state) {
    const std::vector<std::uint8_t> coded = EncodeFlac();
    // Each iteration creates and deletes its own decoder, so that cost is in the time, unlike in
    // DecodeOurs.
    for (auto _ : state) {
        MemoryReader reader{&coded};
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        FLAC__stream_decoder_init_stream(decoder, &ReadFlac, nullptr, nullptr, nullptr, nullptr, &TakeFlac,
                                         nullptr, &FlacError, &reader);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
    SetRates(state, coded.size());
}

void EncodeFlacBench(benchmark::State& state) {
    std::size_t coded = 0;
    for (auto _ : state) coded = EncodeFlac().size();
    SetRates(state, coded);
}

// Above 1 means ours has the higher rate. A row can be absent when a filter selects only some
// benchmarks; then, or when the alternative's rate is zero, nothing is printed.
void PrintRatio(const BenchMeasures& measures, const char* ours, const char* theirs, const char* what) {
    const auto a = measures.find(ours), b = measures.find(theirs);
    if (a == measures.end() || b == measures.end() || b->second.rate == 0) return;
    std::printf("%-28s ours / alternative: %.2fx\n", what, a->second.rate / b->second.rate);
}

}  // namespace

// The capture name follows the function after a slash, giving DecodeOurs/lossy_q5, the key main
// searches for.
BENCHMARK_CAPTURE(DecodeOurs, lossy_q5, true)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeOurs, lossless, false)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFlac)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOurs, lossy_q5, true)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeVorbisBench)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOurs, lossless, false)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeFlacBench)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](const BenchMeasures& measures) {
        PrintRatio(measures, "DecodeOurs/lossy_q5", "DecodeVorbis", "lossy decoding");
        PrintRatio(measures, "DecodeOurs/lossless", "DecodeFlac", "lossless decoding");
        PrintRatio(measures, "EncodeOurs/lossy_q5", "EncodeVorbisBench", "lossy encoding");
        PrintRatio(measures, "EncodeOurs/lossless", "EncodeFlacBench", "lossless encoding");
        // The counter read below must carry the same name that SetRates gives it.
        const auto lossy = measures.find("DecodeOurs/lossy_q5");
        if (lossy != measures.end())
            std::printf("lossy decoding real-time factor: %.0fx (target above 50x)\n",
                        lossy->second.counters.at("realtime_x"));
    });
}
