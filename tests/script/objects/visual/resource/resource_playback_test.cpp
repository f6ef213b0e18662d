// Playing Resources on the run time's mixer: the playing list, the four volume groups and the
// master pseudo-group, the loop decision of a play request, and what happens without a mixer.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/object/ptr_array.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "sound/midi/midi_music.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"
#include "tests/sound/midi_test_support.h"

// FluidSynth loads a soundfont's samples on OpenMP threads; the thread sanitizer cannot see that
// runtime's own synchronisation, so what it reports inside it is not a race of ours.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libgomp.so.1\ncalled_from_lib:libgomp.so.1\n";
}

namespace {

using resource_test::FileWith;

class ResourcePlayback : public resource_test::MemoryMixerTest {
protected:
    void SetUp() override {
        MemoryMixerTest::SetUp();
        ResetGroupVolumes();
    }
    void TearDown() override {
        ResetGroupVolumes();
        MemoryMixerTest::TearDown();
    }

    // A Resource holding a WAVE sound of a second.
    std::unique_ptr<VQSResource> Sound() {
        auto resource = std::make_unique<VQSResource>();
        auto file = FileWith(resource_test::WaveBytes(22050));
        EXPECT_EQ(resource->LoadSoundFromFile(file.get(), -1), 0);
        return resource;
    }

    static bool Listed(VQSResource* resource) {
        VQSGlobalLock lock;
        return VQurelloScript::GetPlayingList()->Find(resource) >= 0;
    }

    // The volume the mixer applies to the held sound.
    static std::pair<float, float> StreamVolume(VQSResource* resource) {
        auto* sound = TZKDynamicCast<VWaveSound>(resource->GetHeldObject(), "VWaveSound");
        float left = -1.0f;
        float right = -1.0f;
        sound->GetVolume(&left, &right);
        return {left, right};
    }
};

TEST_F(ResourcePlayback, PlayingObjectsAreListedWithTheirGroupUntilTheyStop) {
    auto first = Sound();
    auto second = Sound();
    EXPECT_EQ(first->StartPlaying(-1, 1), nullptr);
    EXPECT_EQ(second->StartPlaying(-1, 2), nullptr);
    EXPECT_TRUE(first->IsSoundPlaying());
    EXPECT_EQ(first->GetPlayGroup(), 1);
    EXPECT_TRUE(Listed(first.get()));
    EXPECT_TRUE(Listed(second.get()));
    // A new play request stops the old one first: the object is listed once.
    EXPECT_EQ(first->StartPlaying(0, 3), nullptr);
    {
        VQSGlobalLock lock;
        VPtrArray* playing = VQurelloScript::GetPlayingList();
        EXPECT_EQ(playing->Find(first.get(), playing->Find(first.get()) + 1), -1);
    }
    EXPECT_EQ(first->StopPlaying(), 0);
    EXPECT_FALSE(Listed(first.get()));
    EXPECT_EQ(first->GetPlayGroup(), -1);
    EXPECT_FALSE(first->IsSoundPlaying());
    // Destroying a playing object takes it out of the list.
    VQSResource* gone = second.get();
    second.reset();
    EXPECT_FALSE(Listed(gone));
}

TEST_F(ResourcePlayback, GroupVolumesScaleTheObjectsOfTheirGroupOnly) {
    auto inGroup = Sound();
    auto otherGroup = Sound();
    auto outside = Sound();
    inGroup->SetChannelVolume(0.8f, 0.4f);
    ASSERT_EQ(inGroup->StartPlaying(-1, 1), nullptr);
    ASSERT_EQ(otherGroup->StartPlaying(-1, 2), nullptr);
    ASSERT_EQ(outside->StartPlaying(-1, 7), nullptr);
    // A volume set before the play takes effect when it starts.
    EXPECT_EQ(StreamVolume(inGroup.get()), std::make_pair(0.8f, 0.4f));

    EXPECT_EQ(SetGroupVolume(1, 0.5f), 0);
    EXPECT_EQ(GetGroupVolume(1), 0.5f);
    EXPECT_EQ(StreamVolume(inGroup.get()), std::make_pair(0.4f, 0.2f));
    EXPECT_EQ(StreamVolume(otherGroup.get()), std::make_pair(1.0f, 1.0f));
    // The group's own volume is kept: a later object of the group gets it too.
    auto later = Sound();
    ASSERT_EQ(later->StartPlaying(-1, 1), nullptr);
    EXPECT_EQ(StreamVolume(later.get()), std::make_pair(0.5f, 0.5f));
    // Outside 0-3 neither the object's volume nor a group's is applied.
    outside->SetChannelVolume(0.1f, 0.1f);
    EXPECT_EQ(StreamVolume(outside.get()), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(SetGroupVolume(4, 0.5f), 1);
    EXPECT_EQ(SetGroupVolume(-1, 0.5f), 1);
    EXPECT_EQ(GetGroupVolume(9), 1.0f);
    // Volumes are not clamped.
    EXPECT_EQ(SetGroupVolume(2, 1.5f), 0);
    EXPECT_EQ(StreamVolume(otherGroup.get()), std::make_pair(1.5f, 1.5f));
}

TEST_F(ResourcePlayback, MidiMusicTakesItsVolumeThroughItsGroup) {
    VMidiMusic probe(&mixer);
    if (!probe.IsMidiStreamAvailable()) GTEST_SKIP() << "no synthesiser with a soundfont here";
    VQSResource music;
    auto file =
        FileWith(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 100}).Event(9600, {0x80, 60, 0}).End()}));
    ASSERT_EQ(music.LoadMidiFromFile(file.get()), 0);
    music.SetChannelVolume(0.6f, 0.2f);
    ASSERT_EQ(music.StartPlaying(-1, 3), nullptr);
    auto* player = static_cast<VMidiMusic*>(music.GetHeldObject());
    EXPECT_EQ(player->GetMasterVolume(), static_cast<std::uint32_t>(std::nearbyint(0.4 * 65535)));
    EXPECT_EQ(SetGroupVolume(3, 0.5f), 0);
    EXPECT_EQ(player->GetMasterVolume(), static_cast<std::uint32_t>(std::nearbyint(0.2 * 65535)));
    EXPECT_EQ(music.PausePlaying(), nullptr);
    EXPECT_EQ(music.StopPlaying(), 0);
    // Pausing music that does not play gives the player's own text.
    EXPECT_STREQ(GetErrorMessage(music.PausePlaying()), "MIDI ストリームは再生されていません。");
}

TEST_F(ResourcePlayback, TheMasterPseudoGroupIsTheMixersDeviceVolume) {
    EXPECT_EQ(GetGroupVolume(kMasterSoundGroup), 1.0f);
    EXPECT_EQ(SetGroupVolume(kMasterSoundGroup, 0.25f), 0);
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    ASSERT_EQ(mixer.GetVolume(&left, &right), 0);
    EXPECT_EQ(left, 16384u);
    EXPECT_EQ(right, 16384u);
    EXPECT_FLOAT_EQ(GetGroupVolume(kMasterSoundGroup), 32768.0f / 131070.0f);
    mixer.SetVolume(0xFFFF, 0);
    EXPECT_FLOAT_EQ(GetGroupVolume(kMasterSoundGroup), 0.5f);
    // Without a mixer the master reads as full and cannot be set.
    VQurelloScript::SetCurrentMixer(nullptr);
    EXPECT_EQ(GetGroupVolume(kMasterSoundGroup), 1.0f);
    EXPECT_EQ(SetGroupVolume(kMasterSoundGroup, 0.5f), 1);
    VQurelloScript::SetCurrentMixer(&mixer);
}

TEST_F(ResourcePlayback, APlayRequestLoopsAsItsLoopPointAndTheFileSay) {
    auto file = FileWith(resource_test::CodedSoundBytes(1000, u"#rewind-point\r\n300\r\n"));
    VQSResource resource;
    ASSERT_EQ(resource.LoadSoundFromFile(file.get(), 0), 0);
    auto* sound = static_cast<VQSSoundResource*>(resource.GetHeldObject());
    const struct {
        std::int32_t loopPoint;
        bool loops;
    } cases[] = {{-1, true}, {-2, false}, {0, true}, {500, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(resource.StartPlaying(c.loopPoint, 0), nullptr);
        EXPECT_EQ(sound->IsLooping(), c.loops) << c.loopPoint;
    }
    // Without a tag, only a loop point of its own makes a sound loop.
    auto plain = FileWith(resource_test::CodedSoundBytes(1000));
    ASSERT_EQ(resource.LoadSoundFromFile(plain.get(), 0), 0);
    sound = static_cast<VQSSoundResource*>(resource.GetHeldObject());
    ASSERT_EQ(resource.StartPlaying(-1, 0), nullptr);
    EXPECT_FALSE(sound->IsLooping());
}

TEST_F(ResourcePlayback, ASharedSoundPlaysTheSameDataIndependently) {
    auto source = Sound();
    VQSResource sharer;
    ASSERT_EQ(sharer.AttachSoundSource(source.get()), nullptr);
    EXPECT_EQ(sharer.GetKind(), VQSResource::kSound);
    auto* own = TZKDynamicCast<VWaveSound>(source->GetHeldObject(), "VWaveSound");
    auto* shared = TZKDynamicCast<VWaveSound>(sharer.GetHeldObject(), "VWaveSound");
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, own);
    EXPECT_EQ(shared->GetData(), own->GetData());
    ASSERT_EQ(sharer.StartPlaying(-1, 0), nullptr);
    EXPECT_TRUE(sharer.IsSoundPlaying());
    EXPECT_FALSE(source->IsSoundPlaying());
    sharer.StopPlaying();
    // Only a Resource that holds a sound can be shared; the refusal changes nothing.
    VQSResource empty;
    EXPECT_EQ(sharer.AttachSoundSource(&empty), MakeErrorCode(1));
    EXPECT_EQ(sharer.GetHeldObject(), shared);
}

TEST_F(ResourcePlayback, NothingToPlayIsRefused) {
    VQSResource empty;
    EXPECT_EQ(empty.StartPlaying(-1, 0), MakeErrorCode(1));
    EXPECT_EQ(empty.StartPlayingFrom(0, -1, false, -1, 0), MakeErrorCode(1));
    EXPECT_EQ(empty.StopPlaying(), 1);
    EXPECT_EQ(empty.SetRewindingRange(0, -1, true), 1);
    EXPECT_EQ(empty.GetPlayPosition(), 0);
    EXPECT_FALSE(Listed(&empty));
}

}  // namespace
