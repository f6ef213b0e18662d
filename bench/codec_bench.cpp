// The codec family's speed over 16 MiB: every entropy code encoding and decoding difference-like
// data, and the context-tree byte code compressing and decompressing text, random bytes and
// highly repetitive data beside zlib (level 6) on the same bytes. The ratios of our speed to
// zlib's and of the coded sizes are printed after the table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/text_corpus.h"
#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/file/memory_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Main registers the benchmarks at run time, hands them to RunBenchmarks and lets Compare turn the
// collected measures into ratios. The benchmark bodies share one set of corpora, built once from
// fixed seeds, and count uncompressed bytes in both directions, so their rates can be divided
// directly. Encode and Decode run a complete pass through a memory file, and the two Prepare
// functions must choose matching settings for the same code. The decode benchmarks code their
// input before timing starts and compare the result with the source after it ends.
constexpr std::size_t kCorpusBytes = 16u << 20;
// The coding loops step by this amount and have no shorter last call, so a corpus size must be a
// multiple of it: 16,777,216 / 65,536 = 256 calls.
constexpr std::uint32_t kCall = 65536;

Bytes MakeRandom() {
    // A fixed seed and the raw generator output give the same bytes on every platform; the
    // standard distributions may differ between libraries.
    std::mt19937 random(2);
    Bytes bytes(kCorpusBytes);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes MakeRepetitive() {
    std::mt19937 random(3);
    Bytes block(211);
    for (std::uint8_t& b : block) b = static_cast<std::uint8_t>('a' + random() % 26);
    Bytes bytes;
    bytes.reserve(kCorpusBytes);
    while (bytes.size() < kCorpusBytes) {
        // About one copy in 64 changes a byte, roughly every 64 * 211 = 13,504 bytes. The change
        // stays in the block, so later copies repeat it.
        if (random() % 64 == 0) block[random() % block.size()] = static_cast<std::uint8_t>(random());
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    // Whole blocks overshoot: 79,513 copies make 16,777,243 bytes, and the last 27 are cut off.
    bytes.resize(kCorpusBytes);
    return bytes;
}

// Small signed differences, zero runs and some noise: what image and sound residuals look like.
Bytes MakeResidual() {
    std::mt19937 random(4);
    Bytes bytes;
    bytes.reserve(kCorpusBytes);
    while (bytes.size() < kCorpusBytes) {
        const unsigned kind = random() % 4;
        const std::size_t length = 1 + random() % 50;
        for (std::size_t i = 0; i < length; ++i) {
            // Kind 0 gives a run of zeros, kind 3 noise from 0 to 255, and the two other kinds
            // values from -3 to 3. The cast to int comes before the subtraction because the
            // generator's unsigned result would wrap below zero.
            const int value = kind == 0   ? 0
                              : kind == 3 ? static_cast<int>(random() % 256)
                                          : static_cast<int>(random() % 7) - 3;
            // Negative values wrap modulo 256, so -3 is stored as 253.
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    bytes.resize(kCorpusBytes);
    return bytes;
}

const Bytes& Corpus(int index) {
    // The first call builds all four corpora, whichever one is asked for, and they live until
    // exit, so returned references stay valid. Their order must follow CorpusIndex. The benchmarks
    // call this before their timed loops, which keeps the building out of the results.
    static const Bytes kCorpora[] = {MakeTextCorpus(kCorpusBytes, 1), MakeRandom(), MakeRepetitive(),
                                     MakeResidual()};
    return kCorpora[index];
}

enum CorpusIndex { kText, kRandom, kRepetitive, kResidual };
// These values index the name table in Register, so the two orders must agree.
enum CodeIndex { kGamma, kHuffmanShared, kHuffmanPerByte, kArithmetic, kContextTree, kScrambled };

std::int32_t PrepareEncoder(JVKOPEncodeContext& c, int code) {
    switch (code) {
        case kGamma:
            return c.PrepareGammaEncoding();
        case kHuffmanShared:
            return c.PrepareHuffmanEncoding(0);
        case kHuffmanPerByte:
            return c.PrepareHuffmanEncoding(1);
        case kArithmetic:
            return c.PrepareArithmeticEncoding();
        case kContextTree:
            return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies);
        // Takes kScrambled and also a code added to the enum without a case of its own. The key
        // must equal the one in PrepareDecoder, or the round trip breaks.
        default:
            return c.PrepareBshfEncoding("benchmark key");
    }
}

std::int32_t PrepareDecoder(JVKOPDecodeContext& c, int code) {
    switch (code) {
        case kGamma:
            return c.PrepareGammaDecoding();
        case kHuffmanShared:
            return c.PrepareHuffmanDecoding(0);
        case kHuffmanPerByte:
            return c.PrepareHuffmanDecoding(1);
        case kArithmetic:
            return c.PrepareArithmeticDecoding();
        case kContextTree:
            return c.PrepareJVKOPCodeDecoding();
        default:
            return c.PrepareBshfDecoding("benchmark key");
    }
}

// The whole corpus coded in calls of 64 KiB (gamma: one block per call).
Bytes Encode(const Bytes& data, int code) {
    VMemoryFile file;
    // Asks for one and a half times the input, 24 MiB for a corpus, because incompressible data
    // can grow when coded.
    file.Create(static_cast<std::uint32_t>(data.size() + data.size() / 2));
    JVKOPEncodeContext context(kCall);
    context.SetOutputFile(&file);
    PrepareEncoder(context, code);
    for (std::size_t done = 0; done < data.size(); done += kCall) context.Encode(data.data() + done, kCall);
    // Finish comes before the length is taken, so that whatever it still writes is part of the
    // copied result.
    context.Finish();
    Bytes coded(file.GetLength());
    // Writing has moved the file position, so it goes back to the start before the coded bytes are
    // read.
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

void Decode(const Bytes& coded, int code, Bytes* out) {
    VMemoryFile file;
    file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
    JVKOPDecodeContext context(kCall);
    context.SetInputFile(&file);
    PrepareDecoder(context, code);
    // The size of the output, not the coded data, decides how much is decoded; the caller must
    // size it to the original length.
    for (std::size_t done = 0; done < out->size(); done += kCall) {
        // The gamma encoder made one block per call, so the decoder starts afresh at the same 64
        // KiB boundaries.
        if (code == kGamma) context.ResetGammaDecoder();
        if (context.Decode(out->data() + done, kCall) != kCall) {
            std::fprintf(stderr, "decoding fell short\n");
            return;
        }
    }
}

void EncodeBench(benchmark::State& state, int code, int corpus) {
    const Bytes& data = Corpus(corpus);
    Bytes coded;
    for (auto _ : state) {
        // The timed pass includes creating the file and the context and copying the result out.
        // The last result is kept for the ratio below.
        coded = Encode(data, code);
        benchmark::DoNotOptimize(coded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["coded_ratio"] = static_cast<double>(coded.size()) / static_cast<double>(data.size());
}

void DecodeBench(benchmark::State& state, int code, int corpus) {
    const Bytes& data = Corpus(corpus);
    const Bytes coded = Encode(data, code);
    Bytes out(data.size());
    for (auto _ : state) {
        Decode(coded, code, &out);
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once, outside the timing; a mismatch reports an error in place of a speed.
    if (out != data) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void ZlibCompressBench(benchmark::State& state, int corpus) {
    const Bytes& data = Corpus(corpus);
    Bytes coded(compressBound(data.size()));
    uLongf length = 0;
    for (auto _ : state) {
        // The length is both input and output: compress2 reads it as the room available and
        // overwrites it with the coded size. Without this reset the next pass would be offered
        // only the previous result's size.
        length = coded.size();
        compress2(coded.data(), &length, data.data(), data.size(), 6);
        benchmark::DoNotOptimize(coded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["coded_ratio"] = static_cast<double>(length) / static_cast<double>(data.size());
}

void ZlibDecompressBench(benchmark::State& state, int corpus) {
    const Bytes& data = Corpus(corpus);
    Bytes coded(compressBound(data.size()));
    uLongf codedLength = coded.size();
    compress2(coded.data(), &codedLength, data.data(), data.size(), 6);
    Bytes out(data.size());
    for (auto _ : state) {
        // Set anew in each pass, since uncompress also replaces the capacity with the number of
        // bytes written.
        uLongf length = out.size();
        uncompress(out.data(), &length, coded.data(), codedLength);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != data) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// After the table, our speed and coded size as multiples of zlib's for each pair "name/ours" and
// "name/zlib".
void Compare(const BenchMeasures& measures) {
    for (const auto& [name, ours] : measures) {
        // "Compress/text/ours" gives the stem "Compress/text", which is looked up again with
        // "/zlib". Names without "/ours", such as "Encode/gamma", are passed over.
        const std::size_t at = name.rfind("/ours");
        if (at == std::string::npos) continue;
        const auto zlib = measures.find(name.substr(0, at) + "/zlib");
        // The partner can be absent when a filter selects only some benchmarks, and a zero rate
        // cannot be a divisor.
        if (zlib == measures.end() || zlib->second.rate == 0) continue;
        std::printf("%-40s speed x%.2f of zlib", name.substr(0, at).c_str(), ours.rate / zlib->second.rate);
        const auto size = ours.counters.find("coded_ratio");
        const auto zlibSize = zlib->second.counters.find("coded_ratio");
        // Decompression sets no coded_ratio, so its line shows speed alone. Both ratios are
        // relative to the same corpus size, which cancels: 0.30 against 0.40 prints x0.75, a
        // smaller result than zlib's.
        if (size != ours.counters.end() && zlibSize != zlib->second.counters.end() && zlibSize->second != 0) {
            std::printf(", coded size x%.2f of zlib", size->second / zlibSize->second);
        }
        std::printf("\n");
    }
}

void Register() {
    const char* const kCodes[] = {"gamma",      "huffman_shared", "huffman_per_byte",
                                  "arithmetic", "context_tree",   "scrambled"};
    // The context tree is left out here because it is registered below, on the corpora it shares
    // with zlib.
    for (int code : {kGamma, kHuffmanShared, kHuffmanPerByte, kArithmetic, kScrambled}) {
        benchmark::RegisterBenchmark((std::string("Encode/") + kCodes[code]).c_str(), EncodeBench, code,
                                     kResidual)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Decode/") + kCodes[code]).c_str(), DecodeBench, code,
                                     kResidual)
            ->Unit(benchmark::kMillisecond);
    }
    const char* const kCorpora[] = {"text", "random", "repetitive"};
    // The name table covers just the first three corpora, so these enumerators must stay 0 to 2.
    for (int corpus : {kText, kRandom, kRepetitive}) {
        const std::string name = kCorpora[corpus];
        // Both names of a pair must share everything before the last slash, or Compare silently
        // drops the pair.
        benchmark::RegisterBenchmark(("Compress/" + name + "/ours").c_str(), EncodeBench, kContextTree,
                                     corpus)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Compress/" + name + "/zlib").c_str(), ZlibCompressBench, corpus)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decompress/" + name + "/ours").c_str(), DecodeBench, kContextTree,
                                     corpus)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decompress/" + name + "/zlib").c_str(), ZlibDecompressBench, corpus)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Registration has to come first, since nothing in this program registers benchmarks
    // statically.
    Register();
    return RunBenchmarks(argc, argv, Compare);
}
