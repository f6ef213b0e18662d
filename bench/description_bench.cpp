// Descriptions of about 1 MB: writing the XML text of a tree into a memory file, and reading it
// back from a byte queue, in the layout that settings and install logs have.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/description/description.h"
#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// Entries of a few attributes and a text, grouped under directories, until the written text
// reaches the size.
void BuildTree(VDescription& root, std::uint32_t bytes) {
    VDescription* log = root.GetOrCreateChild(0, u"install");
    log->SetString(u"version", u"1.0");
    for (std::int32_t i = 0;; ++i) {
        VDescription* directory = log->GetOrCreateChild(i, u"directory");
        directory->SetInteger(u"id", i);
        directory->SetString(u"path", u"data\\images\\\u80CC\u666F");
        for (std::int32_t j = 0; j < 20; ++j) {
            VDescription* file = directory->CreateDescription();
            file->SetTag(u"file");
            directory->AddChild(file);
            file->SetString(u"name", u"picture_0001.png");
            file->SetInteger(u"size", 40000 + i * 20 + j);
            file->SetString(u"source", u"archive.dat");
            file->SetChildText(nullptr, u"A note on this file & its <source>");
        }
        if (static_cast<std::uint32_t>(i + 1) * 20 * 130 >= bytes) break;
    }
}

VMemoryFile* WriteTree(const VDescription& root) {
    auto* file = new VMemoryFile();
    file->Create(0);
    root.WriteDescription(file, 0, kDescriptionModeDeclaration, 1);
    return file;
}

void WriteDescription(benchmark::State& state) {
    VDescription root;
    BuildTree(root, 1u << 20);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        VMemoryFile file;
        file.Create(1u << 21);
        if (root.WriteDescription(&file, 0, kDescriptionModeDeclaration, 1) != nullptr) {
            state.SkipWithError("write");
            return;
        }
        bytes += file.GetLength();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(WriteDescription)->Unit(benchmark::kMillisecond);

void ReadDescription(benchmark::State& state) {
    VDescription root;
    BuildTree(root, 1u << 20);
    VMemoryFile* text = WriteTree(root);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        VStreamBuffer queue(text->GetBuffer(), text->GetLength());
        VDescription tree;
        if (tree.ReadDescription(queue, kDescriptionModeDeclaration, 0) != nullptr) {
            state.SkipWithError("read");
            break;
        }
        bytes += text->GetLength();
    }
    state.counters["text bytes"] = static_cast<double>(text->GetLength());
    delete text;
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ReadDescription)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
