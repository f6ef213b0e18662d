// The script class "Resource": the holder of one media resource (an image or animation, a sound,
// or MIDI music), loaded by path or from a File, described by GetInfo, and for sounds and MIDI
// played in a volume group with a volume that an envelope can move over time. Sprites are
// Resources too, so every operation that a derived class may replace is virtual.
//
// Ownership: kind 1-3 means the held object is the Resource's and goes with it; kind 0 with a held
// object means it is borrowed (a skin's resource) and only forgotten. An owned resource is never
// shared by two Resources. The thread part runs the volume envelope.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/text/wide_string.h"
#include "foundation/thread/zrm_thread.h"
#include "script/objects/frame/native_block.h"
#include "script/objects/visual/resource/volume_envelope.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_reference.h"

class VQSContext;
class VWaveMixingServer;
class VWaveSound;
class VMidiMusic;
class VZRAnimation;
class ZUBSoundStream;

class VQSResource : public VQSObject, public VZRMThread {
    TZK_DECLARE_CLASS2(VQSResource, VQSObject, VZRMThread)
public:
    enum Kind : std::int32_t { kNothingOwned = 0, kImage = 1, kSound = 2, kMidi = 3 };
    static constexpr std::int32_t kMemberCount = 21;
    // The envelope thread's timer period and the message that starts the curve.
    static constexpr std::uint32_t kEnvelopeTimerMs = 66;
    static constexpr std::uint32_t kEnvelopeStartMessage = 0x401;

    // The held object, if any, is borrowed.
    explicit VQSResource(TZKObject* held = nullptr);
    ~VQSResource() override;

    // --- value operations (slots 4-24) ---
    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    void* GetInterface(const char16_t* name) override;

    // --- loading and holding (slots 25-34, qs_resource.cpp) ---
    // Every load and attach lets go of what was held first, so a failed one leaves the Resource empty.
    virtual std::int32_t LoadImageFile(const char16_t* path, VQSContext* context);
    virtual std::int32_t LoadImageFromFile(TZKFileObject* file);
    virtual std::int32_t LoadSoundFile(const char16_t* path, std::int32_t threshold, VQSContext* context);
    virtual std::int32_t LoadSoundFromFile(TZKFileObject* file, std::int32_t threshold);
    virtual std::int32_t LoadMidiFile(const char16_t* path, VQSContext* context);
    virtual std::int32_t LoadMidiFromFile(TZKFileObject* file);
    // Shares the other Resource's sound: 0, 1 when it holds none, or the sharing's error.
    virtual TZKError AttachSoundSource(VQSResource* other);
    // Takes over the object (null: stays empty, 0) with its kind 1-3 and name; 1 for another kind,
    // the object then staying the caller's.
    virtual std::int32_t AttachResource(TZKObject* object, std::int32_t kind, const char16_t* name);
    virtual void ReleaseResource();
    // The file at the path through the context's places (without one, a disk file); the caller's,
    // or null.
    virtual TZKFileObject* OpenResourceFile(const char16_t* path, VQSContext* context);

    // --- playing (slots 35-43, qs_resource_playback.cpp) ---
    virtual TZKError StartPlaying(std::int32_t loopPoint, std::int32_t group);
    virtual TZKError StartPlayingFrom(std::int32_t start, std::int32_t end, bool loop, std::int32_t loopPoint,
                                      std::int32_t group);
    virtual std::int32_t SetRewindingRange(std::int32_t start, std::int32_t end, bool loop);
    virtual std::int32_t StopPlaying();
    virtual TZKError PausePlaying();
    virtual TZKError RestartPlaying();
    virtual std::int32_t GetChannelVolume(float* left, float* right);
    // Called by the envelope thread too: it must not take the run time's global lock.
    virtual std::int32_t SetChannelVolume(float left, float right);
    virtual bool IsSoundPlaying();
    // The mixer's play position of the sound in samples; 0 for anything else.
    std::int64_t GetPlayPosition();

    // --- the volume envelope (qs_resource_envelope.cpp) ---
    // 0, or 1 when nothing that plays is held, when fewer than four points are given or when the
    // thread cannot start. The running flag is set before it returns.
    std::int32_t StartVolumeEnvelope(const VFloatPoint* points, std::int32_t count, std::int32_t duration);
    // Ends the envelope thread and waits for it; the volume stays where it was.
    void StopVolumeEnvelope();
    bool IsEnvelopeRunning() const { return envelopeRunning_.load(); }
    // The envelope thread: a timer of the envelope period and the message loop.
    std::uint32_t Run() override;
    void Dispatch(const platform::Message& message) override;

    // The "ImageInfo" or "SoundInfo" structure that GetInfo answers; the caller's (null without
    // memory).
    VQSObject* MakeInfo();

    std::int32_t GetKind() const { return kind_; }
    TZKObject* GetHeldObject() const { return held_; }
    // The owner of an object that Resources may borrow (a skin's pictures and sounds, copied from
    // its variables) calls this before deleting it: every Resource that borrows it lets it go.
    static void ForgetBorrowedObject(const TZKObject* object);
    const VWideString& GetFileName() const { return fileName_; }
    std::int32_t GetPlayGroup() const { return playGroup_.load(); }
    std::int32_t GetStreamingThreshold() const { return threshold_; }

private:
    // Members, in the order of the name list (qs_resource_members.cpp).
    TZKError MemberLoadImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLoadSound(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLoadMidi(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRelease(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAttachSound(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberPlay(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberPlayFrom(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetRewindingPortion(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberStop(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberPause(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRestart(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetVolume(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetVolume(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetTotalVolume(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetTotalVolume(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsPlaying(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetPlayingPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetInfo(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetVolumeEnvelope(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCancelVolumeEnvelope(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsPendingEnvelope(VQSContext* context, VQSElementArray* arguments);

    // The held object as a sound stream, a wave sound or MIDI music; null when it is none.
    ZUBSoundStream* HeldStream() const;
    VWaveSound* HeldWaveSound() const;
    VMidiMusic* HeldMidi() const;
    // Releases, opens the path, loads it with `load` and keeps the path; 1 when it does not open.
    std::int32_t LoadFromPath(const char16_t* path, VQSContext* context,
                              const std::function<std::int32_t(TZKFileObject*)>& load);
    // The current mixer, held by this Resource from the first use on; null when none opens.
    VWaveMixingServer* UseMixer();
    // Stops, then starts what is held in the group: a sound on the current mixer through playSound,
    // MIDI music with musicLoop; 1 when there is no mixer or nothing that plays.
    TZKError StartInGroup(std::int32_t group, bool musicLoop,
                          const std::function<TZKError(ZUBSoundStream*)>& playSound);
    // Takes the object out of the playing list and forgets its group.
    void LeavePlayingList();
    // Records the play request and enters the playing list.
    void RecordPlayRequest(std::int32_t start, std::int32_t end, bool loop, std::int32_t loopPoint,
                           std::int32_t group);
    // Stops the envelope thread; a curve still running is applied at its end first.
    void FinishVolumeEnvelope();
    // Copies the held pointer of a source that only borrows it.
    void CopyBorrowedFrom(const VQSResource& source);
    // Borrows the object (null: nothing), known to ForgetBorrowedObject until ReleaseResource.
    void Borrow(TZKObject* object);
    void EndBorrowing();

    std::int32_t kind_ = kNothingOwned;
    // Read by the envelope thread.
    std::atomic<std::int32_t> playGroup_{-1};
    TZKObject* held_ = nullptr;
    std::atomic<float> leftVolume_{1.0f};
    std::atomic<float> rightVolume_{1.0f};
    std::atomic<bool> envelopeRunning_{false};
    // Written before the thread starts and read by it alone while it runs.
    std::vector<VFloatPoint> envelopePoints_;
    // Set by the envelope thread once its start message arrived; that thread's alone.
    bool envelopeStarted_ = false;
    // Set by the envelope thread once its timer runs; exists only while the thread starts.
    platform::Event* envelopeStartEvent_ = nullptr;
    VWideString fileName_;
    std::int32_t threshold_ = -1;
    std::int32_t loopPoint_ = -1;
    std::int32_t start_ = 0;
    std::int32_t end_ = -1;
    std::int32_t loopFlag_ = 2;
    VQSReference soundSource_;
    VQSNativeBlock native_;
    bool holdsMixer_ = false;
};

// The image or animation the Resource holds, or null (also for a null Resource).
VZRAnimation* HeldAnimationOf(const VQSResource* resource);

// The number that members and native entries give for an operation's result: 0 for success, a
// refusal's code, or 1 for a message.
inline std::int32_t ResourceResultCode(TZKError error) {
    if (error == nullptr) return 0;
    return IsErrorCode(error) ? GetErrorCode(error) : 1;
}

// Registers "Resource" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterResourceClass();
