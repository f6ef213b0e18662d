// Fixtures of the Resource tests, all made here: media files in memory (WAVE sounds, coded sound
// files, images of every kind the media loader reads, MIDI files), a memory mixer that a test
// sets as the run time's current mixer, and the members of a structure that GetInfo answers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/sound/wave_fixtures.h"
#include "tests/sound/zub_test_support.h"

namespace resource_test {

// A memory file that owns a copy of the bytes, positioned at the start.
inline std::unique_ptr<VMemoryFile> FileWith(const std::vector<std::uint8_t>& bytes) {
    auto file = std::make_unique<VMemoryFile>();
    file->Create(static_cast<std::uint32_t>(bytes.size()));
    file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file->Seek(0, kSeekBegin);
    return file;
}

// A 16-bit PCM WAVE file of a quiet ramp.
inline Bytes WaveBytes(std::uint32_t frames, std::uint16_t channels = 1, std::uint32_t rate = 22050) {
    const WaveFormat format = MakePcmFormat(rate, channels, 16);
    Bytes data;
    for (std::uint32_t i = 0; i < frames * channels; ++i) Append16(&data, (i * 7) & 0x0FFF);
    return RiffFile({Chunk("fmt ", FormatRecord(format, false)), Chunk("data", data)});
}

// A lossless coded sound file of so many mono samples, with a description when one is given.
inline Bytes CodedSoundBytes(std::uint32_t samples, const std::u16string& description = u"") {
    JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 16, 10, 8000);
    info.sampleCount = samples;
    const std::vector<ZUBCodedBlock> blocks =
        EncodeBlocks(info, nullptr, AsBytes(ToneSamples(samples, 1)), 500, 2);
    return BuildSoundFile(info, blocks, description);
}

// The Integer members of a structure by name; a member of another type is missing.
inline std::map<std::u16string, std::int64_t> IntegerMembers(VQSObject* value) {
    std::map<std::u16string, std::int64_t> members;
    auto* structure = TZKDynamicCast<VQSStructure>(value, "VQSStructure");
    if (structure == nullptr) return members;
    const VQSStrTagArray& names = structure->GetDeclarations();
    for (std::int32_t i = 0; i < names.GetCount(); ++i) {
        const char16_t* name = names.GetTag(i)->GetText();
        members[name] = structure->GetInteger(name, -999);
    }
    return members;
}

inline std::u16string TypeName(VQSObject* value) {
    return value != nullptr ? std::u16string(value->GetTypeName()) : u"";
}

// A mixer in memory mode set as the run time's current mixer for the test's life; nothing plays
// on a thread and time passes only when the test advances it.
class MemoryMixerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, 22050, 2, 16), nullptr);
        VQurelloScript::SetCurrentMixer(&mixer);
    }
    void TearDown() override { VQurelloScript::SetCurrentMixer(nullptr); }

    // Destroyed before the mixer: the Resources made by a test.
    VStreamBuffer sink;
    VWaveMixingServer mixer;
};

}  // namespace resource_test
