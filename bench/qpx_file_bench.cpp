// Small reads from a record container on disk: 100k reads of 16 bytes inside one record, against
// the same reads straight from the disk file, and 100k records each entered, read and left.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file/qpx_file.h"
#include "foundation/file/raw_file.h"

namespace {

constexpr std::uint32_t kReads = 100000;
constexpr std::uint32_t kPiece = 16;

// A container with one "block   " record of kReads pieces, then a "table   " record holding
// kReads "entry   " records of one piece each.
class ContainerOnDisk {
public:
    ContainerOnDisk() : path_((std::filesystem::temp_directory_path() / "qurello-qpx-bench").string()) {
        VRawFile out;
        if (out.Open(path_.c_str(), kFileCreate | kFileRead | kFileWrite) != 0) return;
        QPXFileHeader header;
        QPXFile::SetFileHeader(&header, kQPXFileIdDescribed, "bench");
        QPXFile writer;
        if (writer.Open(&out, &header) != 0) return;
        const std::vector<std::uint8_t> block(kReads * kPiece, 0x5A);
        writer.DescendRecord("block   ");
        writer.Write(block.data(), static_cast<std::uint32_t>(block.size()));
        writer.AscendRecord();
        writer.DescendRecord("table   ");
        for (std::uint32_t i = 0; i < kReads; ++i) {
            writer.DescendRecord("entry   ");
            writer.Write(block.data(), kPiece);
            writer.AscendRecord();
        }
        ok_ = writer.Close() == 0;
    }
    ~ContainerOnDisk() { std::filesystem::remove(path_); }

    // Opens the container for reading and enters the top-level record with the tag.
    bool Enter(const char* tag) {
        return ok_ && file.Open(path_.c_str(), kFileRead | kFileShareRead) == 0 &&
               qpx.Open(&file, nullptr) == 0 && qpx.DescendRecord(tag) == 0;
    }

    VRawFile file;
    QPXFile qpx;

private:
    std::string path_;
    bool ok_ = false;
};

void QPXFileSmallReads(benchmark::State& state) {
    const bool direct = state.range(0) != 0;
    ContainerOnDisk disk;
    if (!disk.Enter("block   ")) {
        state.SkipWithError("no container");
        return;
    }
    TZKFileObject* source = direct ? static_cast<TZKFileObject*>(&disk.file) : &disk.qpx;
    const std::uint64_t start = disk.file.GetLargePosition();
    std::uint8_t piece[kPiece];
    std::uint64_t sum = 0;
    for (auto _ : state) {
        disk.file.SeekLarge(static_cast<std::int64_t>(start), kSeekBegin);
        for (std::uint32_t i = 0; i < kReads; ++i) sum += source->Read(piece, kPiece);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(QPXFileSmallReads)->ArgName("direct")->Arg(0)->Arg(1);

void QPXFileRecordWalk(benchmark::State& state) {
    ContainerOnDisk disk;
    if (!disk.Enter("table   ")) {
        state.SkipWithError("no container");
        return;
    }
    QPXFile& qpx = disk.qpx;
    std::uint8_t piece[kPiece];
    std::uint64_t sum = 0;
    for (auto _ : state) {
        qpx.SeekLarge(0, kSeekBegin);
        while (qpx.DescendRecord(nullptr) == 0) {
            sum += qpx.Read(piece, kPiece);
            qpx.AscendRecord();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(QPXFileRecordWalk);

}  // namespace

BENCHMARK_MAIN();
