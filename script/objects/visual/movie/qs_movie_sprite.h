// The script class "MovieSprite": a Sprite that plays an animation file with its sound on a player
// thread of its own and shows each frame as its image (or, on request, straight in the window).
// A saved game reopens the movie, shows the saved frame and plays on when it was playing.
//
// The player thread hands frames over under the main window's sprite lock, waiting for it at most
// 100 ms and dropping the frame otherwise, so a long script operation never stalls it.
#pragma once
#include <cstdint>

#include "codec/animation/owned_image.h"
#include "foundation/text/wide_string.h"
#include "script/objects/visual/movie/movie.h"
#include "script/objects/visual/sprite/qs_sprite.h"

class VQSMovieSprite : public VQSSprite, private VQSMovieFrameSink {
    TZK_DECLARE_CLASS(VQSMovieSprite, VQSSprite)
public:
    static constexpr std::int32_t kMemberCount = 9;
    // The player's flags that select options of its animation reader.
    static constexpr std::uint32_t kReaderOptionFlags = 0x400 | 0x800;

    VQSMovieSprite();
    // Closes the movie, joining its thread.
    ~VQSMovieSprite() override;

    // --- value operations ---
    const char16_t* GetTypeName() const override;
    // This object for "MovieSprite", else the Sprite's answer.
    VQSObject* QueryType(const char16_t* name) override;
    // A new empty MovieSprite.
    VQSObject* Duplicate() override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;

    // --- the Resource's sound, which is the movie's while one is open ---
    // Stores the volumes; the movie's sound gets them times its group's volume.
    std::int32_t SetChannelVolume(float left, float right) override;
    // While playing: until the player thread has ended.
    bool IsSoundPlaying() override;

    // --- the movie ---
    // 0, 1 when the file does not open, or the player's error code.
    std::int32_t OpenMovie(const char16_t* path, VQSContext* context);
    void CloseMovie();
    // 0, or 1 when not open and stopped or when the thread does not start. A group of 0-3 becomes
    // the sound's volume group.
    std::int32_t PlayMovie(std::uint32_t flags, std::int32_t group);
    void StopMovie() { movie_.Stop(); }
    bool IsMoviePlaying() { return movie_.IsPlaying(); }
    // The seek's result, 0 without a movie.
    std::int32_t SeekFrame(std::int32_t frame);

    const VQSMovie& GetMovie() const { return movie_; }
    const VWideString& GetMovieName() const { return movieName_; }
    std::int32_t GetSoundGroup() const { return group_; }

private:
    // VQSMovieFrameSink.
    bool ShowFrame(const ImageBufferInfo* image, std::int32_t lockMilliseconds) override;
    void PresentIntoWindow(const ImageBufferInfo* image) override;

    TZKError MemberOpenMovie(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCloseMovie(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberPlayMovie(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberStopMovie(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsMoviePlaying(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSeekFrame(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCurrentFrame(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetTotalFrame(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetTotalTime(VQSContext* context, VQSElementArray* arguments);

    // The movie's sound volume from the stored volumes and the group.
    void ApplySoundVolume();

    // The copy of the frame that the sprite shows (borrowed by its image part); changed under the
    // sprite lock. Declared before the movie, whose close still hands over an empty frame.
    OwnedImage shownFrame_;
    VQSMovie movie_{this};
    VWideString movieName_;
    float leftVolume_ = 1.0f;
    float rightVolume_ = 1.0f;
    std::int32_t group_ = -1;
    // Whether this sprite holds the global mixer (from an open until the close).
    bool holdsMixer_ = false;
    // What a loaded record asks the commit to restore: the state, and the frame (-1: nothing).
    std::int32_t restoreState_ = VQSMovie::kClosed;
    std::int32_t restoreFrame_ = -1;
};

// Registers "MovieSprite" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterMovieSpriteClass();
