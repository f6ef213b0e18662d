// The images that the script suite, the examples and the generated benchmark script compile to,
// byte for byte, with every error and warning the compiler gives on the way: the compiler's inner
// workings may change for speed, but never what it writes or says. The digests were taken from the
// compiler before that work began.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/compile_source.h"
#include "foundation/file/raw_file.h"
#include "script/compiler/source_stream.h"
#include "script/runtime/image/execution_image.h"
#include "tests/script/runtime/image_test_support.h"
#include "tests/support/script_harness.h"
#include "tests/support/fnv1a.h"

namespace {

namespace fs = std::filesystem;

// Strips four components from this source's path: the file name, then compiler, script and tests.
// For "/r/tests/script/compiler/x.cpp" that leaves "/r". The result depends on the path the build
// passes for __FILE__, so moving this source to another depth means changing the number of steps.
fs::path RepositoryDirectory() {
    // This file lies in tests/script/compiler/.
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// The image file's bytes after the compiler's error and warnings, as one text to digest.
std::string CompiledText(VQSSourceStream* source, const std::string& name, const std::string& directory) {
    VQSExecutionImage image;
    const script_harness::Compilation compiled =
        script_harness::Compile(&image, source, name.c_str(), directory.c_str());
    // The error line is written even when the compile succeeds, so a clean run still starts with
    // the eight bytes of "error: " and its line end. The recorded sizes include them.
    std::string text = "error: " + compiled.error + "\n";
    // Warnings go in one per line in the order the compilation holds them, so a mere change of
    // order alters the hash while the size stays the same.
    for (const std::string& warning : compiled.warnings) text += "warning: " + warning + "\n";
    // After a failed compile no image is added: the text, and so the digest, then covers the
    // messages alone.
    if (compiled.error.empty()) text += image_test::WriteImage(image);
    return text;
}

// The expected result for one source. Size and hash both describe the whole text from
// CompiledText, messages included, so the size is larger than that of the image alone.
struct Digest {
    const char* path;  // from the repository's top; "" for the generated script
    std::size_t size;
    std::uint64_t hash;
};

class SuiteImageDigest : public testing::TestWithParam<Digest> {};

TEST_P(SuiteImageDigest, CompilesToTheSameBytesAndMessages) {
    const Digest& digest = GetParam();
    std::string text;
    if (*digest.path == 0) {
        // The stream is given only a pointer to these characters, so the string is declared in the
        // same block and outlives the compile.
        const std::u16string generated = compile_source::GeneratedScript(compile_source::kScriptLines);
        VQSSourceStream source(generated.c_str());
        text = CompiledText(&source, "generated.qs", RepositoryDirectory().string());
    } else {
        const fs::path path = RepositoryDirectory() / digest.path;
        VRawFile file;
        // Open and LoadFromFile report success as 0. A missing or unreadable source ends the test
        // here for this entry only; the other entries still run.
        ASSERT_EQ(file.Open(path.c_str(), kFileRead | kFileShareRead), 0) << path;
        VQSSourceStream source;
        ASSERT_EQ(source.LoadFromFile(&file, nullptr), 0);
        file.Close();
        text = CompiledText(&source, path.filename().string(), path.parent_path().string());
    }
    // Both checks are EXPECT, so a mismatch in size doesn't hide the one in the hash. Equal sizes
    // with different hashes mean that bytes changed without any net growth.
    EXPECT_EQ(text.size(), digest.size);
    EXPECT_EQ(Fnv1a(text), digest.hash);
}

// Paths are written with forward slashes from the repository's top, because CoversEverySource
// compares them as plain text. Size and hash belong to the same text and have to be replaced
// together.
const Digest kDigests[] = {
    {"", 5442971, 1680826869480165419u},
    {"tests/scripts/break_continue.qs", 3299, 18167403946045657258u},
    {"tests/scripts/by_value_parameters.qs", 2401, 6304678931882818902u},
    {"tests/scripts/declarations.qs", 2918, 6936326731051676189u},
    {"tests/scripts/demo_skin.qs", 11983, 6423819180525349964u},
    {"tests/scripts/directives.qs", 1696, 1920653315290856401u},
    {"tests/scripts/exceptions.qs", 4411, 13486962097809751113u},
    {"tests/scripts/file_context.qs", 1517, 4155824083440271855u},
    {"tests/scripts/file_object.qs", 3564, 14291209639711539777u},
    {"tests/scripts/file_thread.qs", 1210, 439754272683558252u},
    {"tests/scripts/functions.qs", 2649, 16256163708442819441u},
    {"tests/scripts/if_statements.qs", 2587, 16694761516171074619u},
    {"tests/scripts/input_filter.qs", 9511, 7433788217704777368u},
    {"tests/scripts/jumps_and_labels.qs", 2722, 11763490223780286541u},
    {"tests/scripts/loops.qs", 4708, 6911185742067129529u},
    {"tests/scripts/macros.qs", 1605, 6579769402029984536u},
    {"tests/scripts/member_call_sites.qs", 2149, 16159688169835690378u},
    {"tests/scripts/message_sprite.qs", 7625, 15142747269296763920u},
    {"tests/scripts/operand_copies.qs", 1235, 4158313111376991727u},
    {"tests/scripts/operator_failures.qs", 2403, 7286220326436915797u},
    {"tests/scripts/particle_sprite.qs", 6851, 4784245720774456738u},
    {"tests/scripts/resource_manager_skin.qs", 7121, 17769076414145155119u},
    {"tests/scripts/resource_media.qs", 7141, 14328221537691917010u},
    {"tests/scripts/runaway_operator_recursion.qs", 764, 14250896776236614325u},
    {"tests/scripts/runaway_recursion.qs", 2638, 3883908995933703065u},
    {"tests/scripts/sprite_members.qs", 15948, 11539051750694852070u},
    {"tests/scripts/strings.qs", 2617, 6659316444234082445u},
    {"tests/scripts/structures.qs", 4088, 15394974378838532710u},
    {"tests/scripts/super_sprite.qs", 4272, 4508818345358462632u},
    {"tests/scripts/tone_filter.qs", 5256, 149820397419392136u},
    {"tests/scripts/tour.qs", 5049, 8830561496646046045u},
    {"tests/scripts/tour_error.qs", 668, 12645129242829657254u},
    {"tests/scripts/uncaught_exception.qs", 759, 5939813739531566184u},
    {"tests/scripts/window_scene.qs", 4488, 12429719708390927052u},
    {"tests/scripts/window_thread_lock.qs", 1390, 17473906425173074463u},
    {"examples/demo.qs", 28697, 18194255390553403236u},
    {"examples/demo_assets.qs", 10086, 11495137410670727655u},
    {"examples/shop.qs", 3425, 1883808411702422200u},
};

// Builds the test's name suffix from the file name without folder and extension:
// "examples/demo_assets.qs" gives "demo_assets". GoogleTest requires these names to be unique, so
// two sources with the same stem in different folders would collide, as would one called
// generated.qs.
std::string DigestName(const testing::TestParamInfo<Digest>& info) {
    std::string name = *info.param.path == 0 ? "generated" : fs::path(info.param.path).stem().string();
    for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores here. The cast is needed because
        // isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// Each entry becomes a test of its own, such as
// Sources/SuiteImageDigest.CompilesToTheSameBytesAndMessages/loops, which can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Sources, SuiteImageDigest, testing::ValuesIn(kDigests), DigestName);

// Every program of the suite and every example has its digest.
TEST(SuiteImageDigestTable, CoversEverySource) {
    for (const char* folder : {"tests/scripts", "examples"}) {
        // The iterator doesn't descend into subfolders, so only sources directly in the two
        // folders are checked.
        for (const fs::directory_entry& entry : fs::directory_iterator(RepositoryDirectory() / folder)) {
            if (entry.path().extension() != ".qs") continue;
            // The path is put together again from the folder and file name because the entry's own
            // path starts with the repository directory and would equal no path in the table.
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            bool found = false;
            for (const Digest& digest : kDigests) found = found || path == digest.path;
            // This check runs from disk to table and names each source without an entry. The
            // opposite case, an entry whose file is gone, fails at Open in the parameterized test.
            EXPECT_TRUE(found) << path;
        }
    }
}

}  // namespace
