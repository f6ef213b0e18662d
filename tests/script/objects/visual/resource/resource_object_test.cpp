// The Resource as a script value: its save record and what loading it rebuilds, copies that never
// share an owned resource, the operators and member names a script meets, the dump line and the
// native interface.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/text/narrow_string.h"
#include "graphics/image/vzr_image.h"
#include "script/objects/visual/resource/resource_interface.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using resource_test::FileWith;

// Each value becomes four bytes, low byte first, whatever the machine's own order: 5000 is 0x1388
// and gives 88 13 00 00. The value is made unsigned before the shift, so -1 gives four FF bytes.
std::vector<std::uint8_t> Int32Bytes(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t value : values) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return bytes;
}

// Reads from the start whatever the position was and leaves the record at its end, so a test must
// seek back to 0 before it loads from it.
std::vector<std::uint8_t> RecordBytes(VMemoryFile* record) {
    std::vector<std::uint8_t> bytes(record->GetLength());
    record->Seek(0, kSeekBegin);
    record->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

std::string Dump(VQSResource* resource) {
    VStreamBuffer buffer;
    resource->DumpObject(&buffer, 0, nullptr);
    const auto view = buffer.GetReadBuffer(0);
    return std::string(reinterpret_cast<const char*>(view.data), view.length);
}

// Adds a WAVE file on disk to the memory mixer, because a record keeps the path of a sound and
// Load has to find the file there again.
class ResourceRecord : public resource_test::MemoryMixerTest {
protected:
    void SetUp() override {
        MemoryMixerTest::SetUp();
        directory.WriteFile("tone.wav", std::string(wave.begin(), wave.end()));
        const std::string narrow = directory.Join("tone.wav");
        path = std::u16string(narrow.begin(), narrow.end());
    }

    TempDirectory directory;
    Bytes wave = resource_test::WaveBytes(4000);
    std::u16string path;
    VQSContext context;
};

// Compares the front of the record byte by byte, then loads it into a fresh Resource. Seven
// integers take 28 bytes, the two volumes bring that to 36 and the path's length to 40, where its
// UTF-16 units begin.
TEST_F(ResourceRecord, HoldsItsFieldsInTheirOrderAndReloadsTheSound) {
    VQSResource resource;
    ASSERT_EQ(resource.LoadSoundFile(path.c_str(), 5000, nullptr), 0);
    resource.SetChannelVolume(0.5f, 0.75f);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(resource.Save(&record, &context), nullptr);
    // The second value, at bytes 4 to 7, is the play group, -1 as nothing plays; the third is the
    // streaming threshold given to LoadSoundFile.
    std::vector<std::uint8_t> expected = Int32Bytes({2, -1, 5000, -1, 0, -1, 0});
    const float volumes[] = {0.5f, 0.75f};
    const auto* volumeBytes = reinterpret_cast<const std::uint8_t*>(volumes);
    expected.insert(expected.end(), volumeBytes, volumeBytes + sizeof volumes);
    // The length counts UTF-16 units, not bytes: a path of 20 units is written as 20 and then 40
    // bytes.
    const auto length = Int32Bytes({static_cast<std::int32_t>(path.size())});
    expected.insert(expected.end(), length.begin(), length.end());
    for (char16_t unit : path) {
        expected.push_back(static_cast<std::uint8_t>(unit));
        expected.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    const std::vector<std::uint8_t> bytes = RecordBytes(&record);
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);

    VQSResource loaded;
    record.Seek(0, kSeekBegin);
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    EXPECT_EQ(loaded.GetKind(), VQSResource::kSound);
    EXPECT_EQ(loaded.GetStreamingThreshold(), 5000);
    EXPECT_EQ(std::u16string(loaded.GetFileName().GetText()), path);
    float left = 0.0f;
    float right = 0.0f;
    loaded.GetChannelVolume(&left, &right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.75f);
    EXPECT_EQ(loaded.CommitAllReference(&context), nullptr);
    EXPECT_FALSE(loaded.IsSoundPlaying());
}

// Save is called while the sound plays, so the record carries its group and its looping. The
// checks wait until both Load and CommitAllReference have run, the two steps that bring a saved
// Resource back.
TEST_F(ResourceRecord, ALoopingSoundPlaysAgainAfterLoadingFromItsLoopPointInItsGroup) {
    VQSResource resource;
    ASSERT_EQ(resource.LoadSoundFile(path.c_str(), -1, nullptr), 0);
    ASSERT_EQ(resource.StartPlaying(100, 2), nullptr);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(resource.Save(&record, &context), nullptr);

    VQSResource loaded;
    record.Seek(0, kSeekBegin);
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    EXPECT_TRUE(loaded.IsSoundPlaying());
    EXPECT_EQ(loaded.GetPlayGroup(), 2);
    EXPECT_TRUE(static_cast<VQSSoundResource*>(loaded.GetHeldObject())->IsLooping());
    // A sound that no longer plays is saved outside any group.
    resource.StopPlaying();
    // Loop point -2 asks for a single pass, so the 4000 frames run out by themselves when the
    // mixer advances. No StopPlaying comes between: Save has to look at whether the sound still
    // plays, not at the group 1 it was started in.
    ASSERT_EQ(resource.StartPlaying(-2, 1), nullptr);
    mixer.AdvanceMemoryStream(22050);
    ASSERT_FALSE(resource.IsSoundPlaying());
    VMemoryFile ended;
    ended.Create(0);
    ASSERT_EQ(resource.Save(&ended, &context), nullptr);
    const std::vector<std::uint8_t> bytes = RecordBytes(&ended);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8), Int32Bytes({-1}));
}

TEST_F(ResourceRecord, ARecordCutShortIsRefused) {
    VQSResource resource;
    ASSERT_EQ(resource.LoadSoundFile(path.c_str(), -1, nullptr), 0);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(resource.Save(&record, &context), nullptr);
    const std::vector<std::uint8_t> bytes = RecordBytes(&record);
    // The cuts leave nothing at all, five of the seven integers, everything before the path's
    // length, and the length without a single unit of the path.
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{36}, std::size_t{40}}) {
        auto shortRecord = FileWith(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
        VQSResource loaded;
        EXPECT_NE(loaded.Load(shortRecord.get(), &context), nullptr) << cut;
    }
}

// A Resource built from a pointer borrows it, so a copy may point at the same image. A sound that
// a Resource loaded is its own, and a shared pointer would give one object two owners, so copying
// yields an empty Resource instead.
TEST(ResourceValue, CopiesShareOnlyBorrowedResources) {
    VZRImage borrowed;
    VQSResource lender(&borrowed);
    std::unique_ptr<VQSObject> copy(lender.Duplicate());
    EXPECT_EQ(static_cast<VQSResource*>(copy.get())->GetHeldObject(), &borrowed);

    VQSResource owner;
    auto file = FileWith(resource_test::WaveBytes(100));
    ASSERT_EQ(owner.LoadSoundFromFile(file.get(), -1), 0);
    std::unique_ptr<VQSObject> empty(owner.Duplicate());
    EXPECT_EQ(static_cast<VQSResource*>(empty.get())->GetHeldObject(), nullptr);

    VQSContext context;
    VQSResource target(&borrowed);
    // The test hands this object to Assign and does not delete it afterwards. The refused Integer
    // below lives on the stack, so a refusal must leave its value undeleted.
    auto* ownerCopy = new VQSResource;
    file->Seek(0, kSeekBegin);
    ASSERT_EQ(ownerCopy->LoadSoundFromFile(file.get(), -1), 0);
    EXPECT_EQ(target.Assign(&context, ownerCopy), nullptr);
    // Assigning an owner's value empties the target: it keeps neither the sound nor the image it
    // borrowed before.
    EXPECT_EQ(target.GetHeldObject(), nullptr);
    VQSInteger number(3);
    EXPECT_STREQ(target.Assign(&context, &number),
                 "Resource オブジェクトに Resource 以外のオブジェクトを代入しようとしました。");
}

TEST(ResourceValue, AnswersTheScriptsQuestionsWithItsOwnTexts) {
    VQSResource resource;
    VQSContext context;
    std::int32_t number = -1;
    EXPECT_EQ(resource.GetMemberFunctionIndex(&context, &number, u"GetInfo"), nullptr);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(resource.GetMemberFunctionIndex(&context, &number, u"IsPendingEnvelope"), nullptr);
    EXPECT_EQ(number, 20);
    const char* unknown = "Resource 型の定義されていないメンバ関数を呼び出そうとしています。";
    EXPECT_STREQ(resource.GetMemberFunctionIndex(&context, &number, u"getinfo"), unknown);
    // 21 is one past the number of IsPendingEnvelope. The argument list is null, so the number has
    // to be refused before the arguments are read.
    EXPECT_STREQ(resource.CallMemberFunction(&context, 21, nullptr), unknown);
    EXPECT_STREQ(resource.UnaryOperate(&context, 0), "Resource 型には単項演算子は定義されていません。");
    EXPECT_STREQ(resource.BinaryOperate(&context, 0, nullptr),
                 "Resource 型には二項演算子は定義されていません。");
    std::int32_t result = 0;
    EXPECT_STREQ(resource.Compare(&context, &result, 0, nullptr),
                 "Resource 型には比較演算子は定義されていません。");
    EXPECT_STREQ(resource.GetElementIndex(&number, nullptr),
                 "Resource オブジェクトに対する不正なメンバ変数への参照です。");
    EXPECT_EQ(resource.QueryType(u"Resource"), &resource);
    EXPECT_EQ(std::u16string(resource.GetTypeName()), u"Resource");
}

TEST(ResourceValue, DumpsOneLineByKind) {
    VQSResource resource;
    EXPECT_EQ(Dump(&resource), "[no-resource]");
    ASSERT_EQ(resource.AttachResource(new VZRImage, VQSResource::kImage, u"title.png"), 0);
    EXPECT_EQ(Dump(&resource), "Image : title.png");
    auto* sound = new VQSSoundResource;
    ASSERT_EQ(resource.AttachResource(sound, VQSResource::kSound, u"voice.wav"), 0);
    EXPECT_EQ(Dump(&resource), "Sound : voice.wav");
    // A kind outside 1-3 keeps nothing; the object stays the caller's.
    VZRImage other;
    EXPECT_EQ(resource.AttachResource(&other, 5, u"x"), 1);
    // The refused attach still drops the sound held before, so the Resource ends up empty.
    EXPECT_EQ(resource.GetHeldObject(), nullptr);
}

// The table is found whatever the case of its name, and both spellings give the same pointer. The
// calls pass the table itself as their first argument, which is how an entry finds its Resource.
TEST(ResourceValue, NativeEntriesReachTheSameResource) {
    VQSResource resource;
    void* table = resource.GetInterface(u"vqs_resource_interface");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(resource.GetInterface(u"VQS_RESOURCE_INTERFACE"), table);
    auto* entries = static_cast<VQS_RESOURCE_INTERFACE*>(table);
    EXPECT_EQ(entries->SetVolume(entries, 0.25f, 0.5f), 0);
    float left = 0.0f;
    float right = 0.0f;
    EXPECT_EQ(entries->GetVolume(entries, &left, &right), 0);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, 0.5f);
    EXPECT_EQ(entries->IsPlaying(entries), 0);
    EXPECT_EQ(entries->Stop(entries), 1);
    EXPECT_EQ(entries->GetResource(entries), nullptr);
    const float points[] = {0, 0, 0, 0, 0, 0, 0.5f, 0.5f};
    EXPECT_EQ(entries->SetVolumeEnvelope(entries, points, 0), 1);  // nothing that plays is held
}

}  // namespace
