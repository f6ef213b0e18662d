/*
 * Checks the process-wide state behind VQurelloScript: the member name tables, the counted start
 * and end of the run time, the current thread and context, and the mixer and drawing devices. All
 * of it is reached through static functions, so the tests of this program share it. They count on
 * the run time being initialized once before they start. A test that ends the run time therefore
 * has to start it again before it returns.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/heap/heap.h"
#include "foundation/object/ptr_array.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/runtime/values/qurello_script.h"

namespace {

TEST(QurelloScript, MemberTablesOfTheRunTimeRows) {
    // The count shows a missing or extra name, and the number of one chosen name shows a changed
    // order. Numbers start at 0, so "Exit" as 8 is the last of nine.
    struct Row {
        std::int32_t row;
        std::int32_t count;
        const char16_t* name;
        std::int32_t number;
    };
    const Row rows[] = {
        {kQSMembersSystem, 9, u"Exit", 8},
        {kQSMembersReference, 5, u"IsIdentity", 3},
        {kQSMembersInteger, 10, u"ShiftRight", 9},
        {kQSMembersReal, 11, u"Power", 3},
        {kQSMembersString, 22, u"ParseFileExtension", 15},
        {kQSMembersArray, 8, u"Merge", 7},
        {kQSMembersHash, 8, u"SetDefaultElement", 7},
        {kQSMembersThread, 4, u"GetThreadResult", 2},
        {kQSMembersThreadEvent, 6, u"Value", 5},
    };
    for (const Row& r : rows) {
        const VQSStrTagArray* table = VQurelloScript::GetMemberTable(r.row);
        // Must stop on a missing table, since the next checks read through it.
        ASSERT_NE(table, nullptr) << r.row;
        EXPECT_EQ(table->GetCount(), r.count) << r.row;
        EXPECT_EQ(table->FindTag(r.name), r.number) << r.row;
    }
    // Lookups compare exact code units.
    const VQSStrTagArray* strings = VQurelloScript::GetMemberTable(kQSMembersString);
    EXPECT_EQ(strings->FindTag(u"GetLength"), 0);
    EXPECT_EQ(strings->FindTag(u"getlength"), -1);
    // This row is a valid one without names, while -1 and kQSMemberTableRows lie just outside the
    // rows. All three give null, so callers need only one check.
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersSprite), nullptr);
    EXPECT_EQ(VQurelloScript::GetMemberTable(-1), nullptr);
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMemberTableRows), nullptr);
}

TEST(QurelloScript, LaterSubsystemsRegisterTheirRows) {
    // The list carries no count and ends at nullptr. Being static, it stays valid after the test
    // returns.
    static const char16_t* const kSetupNames[] = {u"Install", u"Uninstall", nullptr};
    VQurelloScript::RegisterMemberNames(kQSMembersSetup, kSetupNames);
    const VQSStrTagArray* table = VQurelloScript::GetMemberTable(kQSMembersSetup);
    ASSERT_NE(table, nullptr);
    // A name's number is its place in the registered list, so changing the order of a list changes
    // the numbers.
    EXPECT_EQ(table->FindTag(u"Uninstall"), 1);

    // A row of the run time's own keeps its list.
    static const char16_t* const kOther[] = {u"Other", nullptr};
    // A second registration for a filled row is ignored without any report.
    VQurelloScript::RegisterMemberNames(kQSMembersInteger, kOther);
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersInteger)->FindTag(u"Other"), -1);
}

TEST(QurelloScript, OnlyTheFirstInitializeAndTheLastReleaseWork) {
    const VQSStrTagArray* table = VQurelloScript::GetMemberTable(kQSMembersString);
    VPtrArray* playing = VQurelloScript::GetPlayingList();
    ASSERT_NE(playing, nullptr);
    // Initialize only adds to the count here. Its heap flags have no effect, so the table keeps
    // its address and there is still no script heap.
    VQurelloScript::Initialize(kHeapZeroFill, nullptr);
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersString), table);
    EXPECT_EQ(VQurelloScript::GetScriptHeap(), nullptr);
    // Balances the nested Initialize and must leave everything in place.
    VQurelloScript::Release();
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersString), table);
    EXPECT_EQ(VQurelloScript::GetPlayingList(), playing);

    // The test program holds one count: its release ends everything.
    VQurelloScript::Release();
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersString), nullptr);
    EXPECT_EQ(VQurelloScript::GetPlayingList(), nullptr);

    // With heap flags and no heap the run time makes its own script heap for the tables.
    VQurelloScript::Initialize(kHeapZeroFill, nullptr);
    const TZKHeap own = VQurelloScript::GetScriptHeap();
    EXPECT_NE(own, nullptr);
    // The run time's own heap has to be apart from the global one, so the two can be told apart by
    // address.
    EXPECT_NE(own, tzkGetGlobalHeap());
    ASSERT_NE(VQurelloScript::GetMemberTable(kQSMembersString), nullptr);
    EXPECT_EQ(VQurelloScript::GetMemberTable(kQSMembersString)->FindTag(u"Call"), 21);
    VQurelloScript::Release();
    EXPECT_EQ(VQurelloScript::GetScriptHeap(), nullptr);

    // Gives back the count that the test program expects to hold, this time without heap flags.
    // Without this line later tests would find no tables and no playing list.
    VQurelloScript::Initialize(0, nullptr);
    EXPECT_NE(VQurelloScript::GetMemberTable(kQSMembersString), nullptr);
    EXPECT_NE(VQurelloScript::GetPlayingList(), nullptr);
}

// The current thread and context are kept for each thread separately: what the script thread sets
// is seen there and nowhere else. The two int variables only lend their addresses, which are
// compared and never read through.
TEST(QurelloScript, OnlyAScriptThreadHasACurrentContext) {
    int threadObject = 0;
    int contextObject = 0;
    auto* thread = reinterpret_cast<VQSThread*>(&threadObject);
    auto* context = reinterpret_cast<VQSContext*>(&contextObject);
    VQSThread* seenThread = nullptr;
    VQSContext* seenContext = nullptr;
    // Starts as a non-null pointer, so the null expected below can come only from the call inside
    // the thread.
    VQSContext* seenBefore = context;
    std::thread script([&] {
        seenBefore = VQurelloScript::GetCurrentContext();
        VQurelloScript::SetCurrentContext(thread, context);
        seenThread = VQurelloScript::GetCurrentThread();
        seenContext = VQurelloScript::GetCurrentContext();
    });
    // Joining first makes the thread's writes visible here and ends its access to these local
    // variables.
    script.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenThread, thread);
    EXPECT_EQ(seenContext, context);
    // Still null on this thread after the other one has set both.
    EXPECT_EQ(VQurelloScript::GetCurrentThread(), nullptr);
    EXPECT_EQ(VQurelloScript::GetCurrentContext(), nullptr);
}

// The devices belong to later subsystems: the run time only keeps them. The stand-ins below are
// never dereferenced by it, so tokens serve as devices.
struct FakeDevices {
    int mixerOpenings = 0;
    // Starts as true, so that the first DirectSound opening fails and the fallback is tried.
    bool directSoundFails = true;
    bool lastDirectSound = false;
    std::int32_t lastBufferMs = 0;
    int drawDevices = 0;
} fake;
// Only the addresses of the two tokens are used; the alignment makes them fit to be cast to object
// pointers.
alignas(8) char mixerToken;
alignas(8) char drawToken;

VWaveMixingServer* OpenFakeMixer(bool directSound, std::int32_t bufferMs, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t) {
    // Counts before the failure check, so a failed opening is included in the total.
    ++fake.mixerOpenings;
    fake.lastDirectSound = directSound;
    fake.lastBufferMs = bufferMs;
    if (directSound && fake.directSoundFails) return nullptr;
    return reinterpret_cast<VWaveMixingServer*>(&mixerToken);
}
// Must not delete anything: the mixer is the address of a static token, not heap memory.
void DeleteFakeMixer(VWaveMixingServer*) {}
VZRDrawImage* CreateFakeDrawDevice() {
    ++fake.drawDevices;
    return reinterpret_cast<VZRDrawImage*>(&drawToken);
}
void DeleteFakeDrawDevice(VZRDrawImage*) {}
// A constant at namespace scope, so the pointer given to InstallDeviceServices stays valid after
// the test.
const VQSDeviceServices kFakeServices = {&OpenFakeMixer, &DeleteFakeMixer, &CreateFakeDrawDevice,
                                         &DeleteFakeDrawDevice};

TEST(QurelloScript, DevicesComeFromTheInstalledServicesOnce) {
    // Without services nothing is made.
    EXPECT_EQ(VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 16), nullptr);
    // The mixer call returns nothing, so its failure is seen only through GetCurrentMixer.
    VQurelloScript::CreateWaveOutMixer(500, 33, 44100, 2, 16);
    VQurelloScript::CreateDrawDevice();
    EXPECT_EQ(VQurelloScript::GetDrawDevice(), nullptr);
    EXPECT_EQ(VQurelloScript::GetCurrentMixer(), nullptr);
    EXPECT_EQ(VQurelloScript::GetCurrentDrawDevice(), nullptr);

    VQurelloScript::InstallDeviceServices(&kFakeServices);
    // A failed DirectSound opening leaves no global mixer, so the caller falls back to waveOut.
    EXPECT_EQ(VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 16), nullptr);
    EXPECT_TRUE(fake.lastDirectSound);
    EXPECT_EQ(VQurelloScript::GetCurrentMixer(), nullptr);
    VQurelloScript::CreateWaveOutMixer(500, 33, 44100, 2, 16);
    EXPECT_FALSE(fake.lastDirectSound);
    EXPECT_EQ(fake.lastBufferMs, 500);
    auto* mixer = reinterpret_cast<VWaveMixingServer*>(&mixerToken);
    // The first mixer made also becomes the current one without a separate call.
    EXPECT_EQ(VQurelloScript::GetCurrentMixer(), mixer);
    // Once a global mixer exists it is the answer, and nothing more is opened.
    fake.directSoundFails = false;
    EXPECT_EQ(VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 16), mixer);
    VQurelloScript::CreateWaveOutMixer(500, 33, 44100, 2, 16);
    // One failed DirectSound opening and one waveOut opening make 2. The fake returns the same
    // token each time, so only this count shows that the two later calls opened nothing.
    EXPECT_EQ(fake.mixerOpenings, 2);

    VQurelloScript::CreateDrawDevice();
    VQurelloScript::CreateDrawDevice();
    auto* device = reinterpret_cast<VZRDrawImage*>(&drawToken);
    // The second call finds the device of the first and makes no other.
    EXPECT_EQ(fake.drawDevices, 1);
    EXPECT_EQ(VQurelloScript::GetDrawDevice(), device);
    EXPECT_EQ(VQurelloScript::GetCurrentDrawDevice(), device);
    // The current devices can be changed; the global ones stay.
    VQurelloScript::SetCurrentDrawDevice(nullptr);
    VQurelloScript::SetCurrentMixer(nullptr);
    EXPECT_EQ(VQurelloScript::GetDrawDevice(), device);
    // The answer comes from the global mixer even though the current one was just set to null.
    EXPECT_EQ(VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 16), mixer);
}

}  // namespace
