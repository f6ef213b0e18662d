// Save files of a running context that holds 10 MB of script data (Strings of game text in a
// global Array): SaveContext and LoadContext through a File into memory, beside what a user
// would otherwise do with the same state, the context's plain saved form compressed with zlib
// (level 6). Rates are bytes of script data per second; the target is 200 MB/s each way. The byte
// coder's own rates follow.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/text_corpus.h"
#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/file/memory_file.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/system/file/save_file_layout.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/support/qs_assembler.h"

namespace {

// This comes to 10,485,760 bytes. Both saves and both loads report their rate against this figure,
// whatever the size of the saved form, so their rates compare directly. At that size the target of
// 200 MB/s allows about 52 ms for one iteration.
constexpr std::size_t kScriptData = 10u << 20;
constexpr std::int32_t kUnitsPerString = 1024;  // 2 KB of UTF-16 each

// Ends the whole process at the first error, even inside a timed loop, so no rate is reported for
// work that did not succeed.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "save file benchmark: %s\n", what);
    std::abort();
}

// A context with an attached image whose global "story" holds 10 MB of Strings.
class RunningContext {
public:
    // The order matters: the global is declared and the program finished before the image is
    // attached, and the Array is filled only after that. The data is put in directly from C++, not
    // by running script.
    RunningContext() {
        image_.GetDeclaredGlobals().AddVariable(u"story", new VQSArray);
        // A minimal main that returns 0. Nothing here runs it.
        QSAssembler code(&image_);
        code.Function(u"main");
        code.Enter(u"main");
        code.LoadInteger(0);
        code.Return();
        if (code.Finish() != nullptr) Fail("program");
        if (context_.AttachImage(&image_, true) != nullptr) Fail("attach");
        // Looked up again by name after attaching, so the Strings go into the Array that the image
        // then gives for this global.
        auto* story = VQSArrayCast(image_.FindVariable(u"story"));
        if (story == nullptr) Fail("global");
        // One byte of the corpus becomes one UTF-16 unit of two bytes, hence half of kScriptData:
        // 5,242,880 bytes give 5,120 Strings of 1,024 units, 10,485,760 bytes in all. A rest
        // shorter than one String would be left out by the loop's condition.
        const std::vector<std::uint8_t> text = MakeTextCorpus(kScriptData / 2, 7);
        for (std::size_t at = 0; at + kUnitsPerString <= text.size(); at += kUnitsPerString) {
            auto* line = new VQSString;
            std::u16string units(text.begin() + static_cast<std::ptrdiff_t>(at),
                                 text.begin() + static_cast<std::ptrdiff_t>(at + kUnitsPerString));
            line->GetText().AssignText(units.c_str());
            story->GetElements().Add(line);
        }
    }

    VQSContext* Get() { return &context_; }

private:
    // Declared before the context attached to it, so that it is destroyed after that context.
    VQSExecutionImage image_;
    VQSContext context_;
};

// Built on the first call and then used by every benchmark. The loads write into this same
// context, but what they load was saved from it, so the benchmarks that follow still find the same
// state.
RunningContext& Shared() {
    static RunningContext context;
    return context;
}

// Copies the bytes out, so the result outlives the file, which is a local of the caller.
std::vector<char> Contents(VMemoryFile* file) {
    return std::vector<char>(file->GetBuffer(), file->GetBuffer() + file->GetLength());
}

// A File over a new memory file holding the bytes, at its start.
void OpenWith(VQSFile* file, const std::vector<char>& bytes) {
    file->OpenMemoryFile(static_cast<std::uint32_t>(bytes.size()));
    file->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Writing has moved the position to the end, and loading has to start at the first byte.
    file->Seek64(0, kSeekBegin);
}

std::vector<char> SavedByFile() {
    VQSFile file;
    file.OpenMemoryFile(0);
    if (file.WriteSavedContext(nullptr, Shared().Get()) != nullptr) Fail("SaveContext");
    // The cast is unchecked. It holds because the File was opened with OpenMemoryFile just above.
    return Contents(static_cast<VMemoryFile*>(file.GetCurrentFile()));
}

void SaveContextBench(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) size = SavedByFile().size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScriptData));
    state.counters["saved_bytes"] = static_cast<double>(size);
}

void LoadContextBench(benchmark::State& state) {
    // Saved once before the loop, so only the loading is timed, including the copy that OpenWith
    // makes in each iteration.
    const std::vector<char> saved = SavedByFile();
    for (auto _ : state) {
        VQSFile file;
        OpenWith(&file, saved);
        if (file.CloseAndLoadContext(Shared().Get()) != nullptr) Fail("LoadContext");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScriptData));
}

std::vector<Bytef> SavedWithZlib() {
    VMemoryFile plain;
    plain.Create(0);
    if (Shared().Get()->SaveContext(&plain) != nullptr) Fail("plain save");
    // compress2 takes the capacity of the buffer in length and gives back the size it really used.
    // compressBound is the worst case, so even text that doesn't compress fits, and the resize
    // below cuts off the unused end.
    uLongf length = compressBound(plain.GetLength());
    std::vector<Bytef> coded(length);
    if (compress2(coded.data(), &length, plain.GetBuffer(), plain.GetLength(), 6) != Z_OK) Fail("zlib");
    coded.resize(length);
    return coded;
}

void ZlibSaveBench(benchmark::State& state) {
    std::size_t size = 0;
    // The plain save is repeated within each iteration, so the time covers the whole way from
    // context to compressed bytes, as it does for SaveContext.
    for (auto _ : state) size = SavedWithZlib().size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScriptData));
    state.counters["saved_bytes"] = static_cast<double>(size);
}

void ZlibLoadBench(benchmark::State& state) {
    VMemoryFile plain;
    plain.Create(0);
    if (Shared().Get()->SaveContext(&plain) != nullptr) Fail("plain save");
    // uncompress has to be told the size of the output buffer, so the plain length is kept from a
    // save made before the loop.
    const uLongf plainLength = plain.GetLength();
    const std::vector<Bytef> coded = SavedWithZlib();
    for (auto _ : state) {
        std::vector<Bytef> bytes(plainLength);
        // Set anew in each iteration because uncompress overwrites it with the number of bytes
        // written.
        uLongf length = plainLength;
        if (uncompress(bytes.data(), &length, coded.data(), coded.size()) != Z_OK) Fail("unzip");
        VMemoryFile file;
        file.Open(bytes.data(), static_cast<std::uint32_t>(length));
        if (Shared().Get()->LoadContext(&file) != nullptr) Fail("plain load");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScriptData));
}

// The byte coder on its own over the context's plain saved form, in memory: rates are bytes of
// that form per second.
std::vector<std::uint8_t> PlainForm() {
    VMemoryFile plain;
    plain.Create(0);
    if (Shared().Get()->SaveContext(&plain) != nullptr) Fail("plain save");
    return std::vector<std::uint8_t>(plain.GetBuffer(), plain.GetBuffer() + plain.GetLength());
}

std::vector<std::uint8_t> Coded(const std::vector<std::uint8_t>& plain) {
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext coder(kSaveCodingBlock);
    coder.SetOutputFile(&file);
    const auto n = static_cast<std::uint32_t>(plain.size());
    // The chain runs from left to right and stops at the first failure: prepare, encode, finish.
    // Encode must report all n bytes, and Finish comes before the buffer is copied out.
    if (coder.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies) != 0 || coder.Encode(plain.data(), n) != n ||
        coder.Finish() != 0)
        Fail("encode");
    return std::vector<std::uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

void CoderEncodeBench(benchmark::State& state) {
    const std::vector<std::uint8_t> plain = PlainForm();
    for (auto _ : state) benchmark::DoNotOptimize(Coded(plain).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

void CoderDecodeBench(benchmark::State& state) {
    const std::vector<std::uint8_t> plain = PlainForm();
    const std::vector<std::uint8_t> coded = Coded(plain);
    std::vector<std::uint8_t> out(plain.size());
    for (auto _ : state) {
        VMemoryFile file;
        file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
        // The same block size as in Coded. A new coder and file in each iteration let every pass
        // start from the first coded byte.
        JVKOPDecodeContext coder(kSaveCodingBlock);
        coder.SetInputFile(&file);
        const auto n = static_cast<std::uint32_t>(out.size());
        if (coder.PrepareJVKOPCodeDecoding() != 0 || coder.Decode(out.data(), n) != n) Fail("decode");
    }
    // Checked once after the timing, on the output of the last iteration, so the comparison costs
    // no measured time.
    if (out != plain) Fail("decoded bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

// Our speed and saved size as multiples of zlib's, and the rates against the target.
void Compare(const BenchMeasures& measures) {
    // The names put together here must match those registered in main. A pair is passed over when
    // one half did not run, for example because of a filter. With 300 MB/s against 50 MB/s for
    // zlib the line reads "speed x6.00".
    for (const char* way : {"Save", "Load"}) {
        const auto ours = measures.find(std::string(way) + "Context/ours");
        const auto zlib = measures.find(std::string(way) + "Context/zlib");
        if (ours == measures.end() || zlib == measures.end() || zlib->second.rate == 0) continue;
        std::printf("%sContext: %.0f MB/s (target 200), speed x%.2f of zlib", way, ours->second.rate / 1e6,
                    ours->second.rate / zlib->second.rate);
        const auto size = ours->second.counters.find("saved_bytes");
        const auto zlibSize = zlib->second.counters.find("saved_bytes");
        // Only the save benchmarks set this counter, so the lines for loading end without a size.
        // A value below 1 means a smaller file than zlib's.
        if (size != ours->second.counters.end() && zlibSize != zlib->second.counters.end() &&
            zlibSize->second != 0) {
            std::printf(", saved size x%.2f of zlib", size->second / zlibSize->second);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any benchmark runs, since the first call of Shared creates script objects.
    VQurelloScript::Initialize(0, nullptr);
    benchmark::RegisterBenchmark("SaveContext/ours", SaveContextBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SaveContext/zlib", ZlibSaveBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadContext/ours", LoadContextBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadContext/zlib", ZlibLoadBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Coder/encode", CoderEncodeBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Coder/decode", CoderDecodeBench)->Unit(benchmark::kMillisecond);
    const int status = RunBenchmarks(argc, argv, Compare);
    VQurelloScript::Release();
    return status;
}
