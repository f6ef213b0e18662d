// The archive file's speed: opening an archive and reading 10,000 small entries by path beside
// reading the same files from a directory tree, and reading one 256 MiB entry of each encoding
// (MB/s) beside zlib inflating the same bytes. The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/text_corpus.h"
#include "codec/archive/jvkop_archive.h"
#include "foundation/file/raw_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kKey[] = "bench-key";
// The count must be a multiple of kPerDirectory. 10,000 / 100 gives 100 directories of 100 files;
// with 10,050 the division would still give 100 directories, and the byte totals checked after the
// runs would fall short.
constexpr std::uint32_t kSmallEntries = 10000;
constexpr std::uint32_t kPerDirectory = 100;
constexpr std::size_t kSmallEntryBytes = 300;
constexpr std::size_t kLargeEntryBytes = std::size_t{256} << 20;
// 1 MiB: the largest piece WriteBytes hands over at once, and the buffer size for reading a large
// entry back.
constexpr std::uint32_t kStep = 1u << 20;

// A directory for the benchmark's files, removed at exit.
const std::filesystem::path& WorkDirectory() {
    // Created on the first call and removed by the static object's destructor at normal exit. The
    // random number in the name keeps programs running at the same time out of each other's files.
    static const struct Directory {
        Directory() {
            path = std::filesystem::temp_directory_path() /
                   ("qurello-archive-bench-" + std::to_string(std::random_device()()));
            std::filesystem::create_directories(path);
        }
        ~Directory() { std::filesystem::remove_all(path); }
        std::filesystem::path path;
    } directory;
    return directory.path;
}

std::string DirectoryName(std::uint32_t d) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03u", d);
    return name;
}

// The buffer fits even the largest number: "f4294967295.txt" is 15 characters plus the terminator.
std::string FileName(std::uint32_t f) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04u.txt", f);
    return name;
}

// Write takes a 32-bit length and reports how much it took, so the bytes go out in steps of at
// most kStep: 256 calls for the large text, one for a 300-byte entry, none for empty input. A
// short write ends the loop with false.
bool WriteBytes(TZKFileObject* file, const Bytes& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kStep, bytes.size() - done));
        if (file->Write(bytes.data() + done, n) != n) return false;
        done += n;
    }
    return true;
}

// The small entries, as an archive and as a directory tree of plain files.
struct SmallFiles {
    std::string archive;
    std::string tree;
    std::vector<std::string> paths;  // "dNNN\fNNNN.txt"
};

// Both forms are built together on the first call, whichever benchmark asks first, and each text
// goes into the two of them unchanged, so the runs read equal contents.
const SmallFiles& Small() {
    static const SmallFiles files = [] {
        SmallFiles made;
        made.archive = (WorkDirectory() / "small.dat").string();
        made.tree = (WorkDirectory() / "tree").string();
        VRawFile file;
        file.Open(made.archive.c_str(), kFileCreate | kFileRead | kFileWrite);
        // The root's directory names are collected before the archive is opened for writing, and
        // each directory's file names before it is entered: the archive is given a listing ahead
        // of the contents it describes.
        JVKOPDirectoryArray root;
        for (std::uint32_t d = 0; d < kSmallEntries / kPerDirectory; ++d)
            root.AddFileEntry(DirectoryName(d).c_str(), kJVKOPAttributeDirectory, 0, nullptr);
        JVKOPArchive archive;
        archive.Open(&file, &root);
        for (std::uint32_t d = 0; d < kSmallEntries / kPerDirectory; ++d) {
            JVKOPDirectoryArray entries;
            for (std::uint32_t f = 0; f < kPerDirectory; ++f)
                entries.AddFileEntry(FileName(f).c_str(), 0, kJVKOPEncodingCode, nullptr);
            archive.DescendDirectory(DirectoryName(d).c_str(), &entries);
            std::filesystem::create_directories(std::filesystem::path(made.tree) / DirectoryName(d));
            for (std::uint32_t f = 0; f < kPerDirectory; ++f) {
                // d * 100 + f gives every entry its own number from 0 to 9999; file 5 of directory
                // 3 gets 305.
                const Bytes text = MakeTextCorpus(kSmallEntryBytes, d * kPerDirectory + f);
                archive.DescendFile(FileName(f).c_str(), nullptr, false);
                WriteBytes(&archive, text);
                // Each descent is matched by an ascent: the entry is closed before its sibling is
                // opened, and the directory is left before the next one is entered from the root.
                archive.AscendFile();
                const std::string plain = made.tree + "/" + DirectoryName(d) + "/" + FileName(f);
                VRawFile out;
                out.Open(plain.c_str(), kFileCreate | kFileWrite);
                WriteBytes(&out, text);
                made.paths.push_back(DirectoryName(d) + "\\" + FileName(f));
            }
            archive.AscendDirectory();
        }
        archive.Close();
        return made;
    }();
    return files;
}

// Opening the file and the archive is inside the timed loop, so the rate includes whatever Open
// reads. The file is declared before the archive and so outlives it on every way out of the loop
// body.
void SmallEntriesFromArchive(benchmark::State& state) {
    const SmallFiles& files = Small();
    std::uint8_t buffer[4096];
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        VRawFile file;
        JVKOPArchive archive;
        if (file.Open(files.archive.c_str(), kFileRead) != 0 || archive.Open(&file, nullptr) != 0) {
            state.SkipWithError("the archive does not open");
            return;
        }
        for (const std::string& path : files.paths) {
            // An entry that cannot be opened is passed over here and shows up as missing bytes in
            // the total after the loop.
            if (archive.DescendFileByPath(path.c_str(), nullptr, false) != 0) continue;
            // One call is enough, as a 300-byte entry fits the 4096-byte buffer.
            read += archive.Read(buffer, sizeof buffer);
            archive.AscendFile();
        }
    }
    // The total restarts with each iteration, so this checks the last one: 10,000 entries of 300
    // bytes make 3,000,000.
    if (read != kSmallEntries * kSmallEntryBytes) state.SkipWithError("entries missing");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSmallEntries));
}

// The counterpart of the archive run: same order of paths, same buffer, but a separate open for
// each file where the archive is opened once per iteration.
void SmallEntriesFromDirectory(benchmark::State& state) {
    const SmallFiles& files = Small();
    std::uint8_t buffer[4096];
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        for (const std::string& path : files.paths) {
            VRawFile file;
            if (file.Open((files.tree + "/" + path).c_str(), kFileRead) != 0) continue;
            read += file.Read(buffer, sizeof buffer);
        }
    }
    if (read != kSmallEntries * kSmallEntryBytes) state.SkipWithError("files missing");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSmallEntries));
}

// Kept in memory until exit and shared by the archive writer and the zlib run, so their rates
// refer to the same bytes.
const Bytes& LargeText() {
    static const Bytes text = MakeTextCorpus(kLargeEntryBytes, 7);
    return text;
}

// An archive holding the large text with the encoding, written once per encoding.
std::string LargeArchive(std::uint32_t encoding) {
    static std::map<std::uint32_t, std::string> made;
    const auto found = made.find(encoding);
    if (found != made.end()) return found->second;
    // The encoding's number is part of the file name, so the archives lie side by side in the work
    // directory and one does not overwrite another.
    const std::string path = (WorkDirectory() / ("large-" + std::to_string(encoding) + ".dat")).string();
    VRawFile file;
    file.Open(path.c_str(), kFileCreate | kFileRead | kFileWrite);
    JVKOPDirectoryArray root;
    root.AddFileEntry("large", 0, encoding, nullptr);
    JVKOPArchive archive;
    archive.Open(&file, &root);
    archive.DescendFile("large", kKey, false);
    WriteBytes(&archive, LargeText());
    archive.AscendFile();
    // Closed before the path is recorded and returned, since the reader opens the same file
    // through an object of its own.
    archive.Close();
    made[encoding] = path;
    return path;
}

// The archive is fetched before the timed loop, so writing it on first use is not measured. The
// key is the one LargeArchive wrote with, and both pass it for the raw encoding too.
void LargeEntry(benchmark::State& state, std::uint32_t encoding) {
    const std::string path = LargeArchive(encoding);
    std::vector<std::uint8_t> buffer(kStep);
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        VRawFile file;
        JVKOPArchive archive;
        if (file.Open(path.c_str(), kFileRead) != 0 || archive.Open(&file, nullptr) != 0 ||
            archive.DescendFile("large", kKey, true) != 0) {
            state.SkipWithError("the entry does not open");
            return;
        }
        // Reads until a call returns 0, so the entry has been taken to its end before AscendFile
        // gives the result tested next.
        for (std::uint32_t n; (n = archive.Read(buffer.data(), kStep)) != 0;) read += n;
        if (archive.AscendFile() != 0) state.SkipWithError("check value mismatch");
    }
    if (read != kLargeEntryBytes) state.SkipWithError("the entry fell short");
    // Counts decoded bytes, not the stored ones, which is what makes the encodings comparable with
    // each other and with zlib.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeEntryBytes));
}

void LargeEntryZlib(benchmark::State& state) {
    const Bytes& data = LargeText();
    // compressBound gives the largest size the coded form can reach, so compress2 has room for any
    // input. codedLength goes in as that capacity and comes back as the real length.
    Bytes coded(compressBound(data.size()));
    uLongf codedLength = coded.size();
    compress2(coded.data(), &codedLength, data.data(), data.size(), 6);
    Bytes out(data.size());
    for (auto _ : state) {
        // uncompress replaces the length with the number of bytes it produced, so the capacity is
        // set afresh for each iteration.
        uLongf length = out.size();
        uncompress(out.data(), &length, coded.data(), codedLength);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// After the table, the archive's rate as a multiple of the alternative's.
void Compare(const BenchMeasures& measures) {
    // The small runs are rated in items and the large ones in bytes per second, so a ratio makes
    // sense only within a pair. The raw and bshf_crypt runs have no partner here and appear in the
    // table alone.
    const std::pair<const char*, const char*> pairs[] = {
        {"SmallEntries/archive", "SmallEntries/directory"},
        {"LargeEntry/jvkop_code", "LargeEntry/zlib"},
        {"LargeEntry/jvkop_crypt", "LargeEntry/zlib"},
    };
    for (const auto& [ours, other] : pairs) {
        // Either run may be absent when a filter was given or it ended in an error; the pair is
        // then skipped.
        const auto a = measures.find(ours), o = measures.find(other);
        if (a == measures.end() || o == measures.end() || o->second.rate == 0) continue;
        std::printf("%-24s x%.2f of %s\n", ours, a->second.rate / o->second.rate, other);
    }
}

void Register() {
    benchmark::RegisterBenchmark("SmallEntries/archive", SmallEntriesFromArchive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SmallEntries/directory", SmallEntriesFromDirectory)
        ->Unit(benchmark::kMillisecond);
    const std::pair<const char*, std::uint32_t> encodings[] = {{"raw", kJVKOPEncodingRaw},
                                                               {"jvkop_code", kJVKOPEncodingCode},
                                                               {"bshf_crypt", kJVKOPEncodingCrypt},
                                                               {"jvkop_crypt", kJVKOPEncodingCodeCrypt}};
    for (const auto& [name, encoding] : encodings) {
        // A single iteration per run, because one pass already decodes 256 MiB. The library adds
        // "/iterations:1" to the name, which the reporter cuts off again before Compare looks it
        // up.
        benchmark::RegisterBenchmark((std::string("LargeEntry/") + name).c_str(), LargeEntry, encoding)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("LargeEntry/zlib", LargeEntryZlib)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return RunBenchmarks(argc, argv, Compare);
}
