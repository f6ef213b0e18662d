// A movie and its player thread: the open, play, stop, seek and close steps of a movie sprite.
// States: closed (0) → open and stopped (1) → playing (2); the thread ending by itself, a stop or a
// seek lead back to 1, a close to 0. Stopping signals the player and joins its thread, so no
// thread outlives the movie.
//
// The script thread calls every operation; the player thread only decodes and presents.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/stream/file_object.h"
#include "foundation/thread/zrm_thread.h"
#include "script/objects/visual/movie/movie_player.h"

class VWaveOutDevice;

class VQSMovie {
public:
    enum State : std::int32_t { kClosed = 0, kOpen = 1, kPlaying = 2 };
    // Play flag: start again from the first frame at the end.
    static constexpr std::uint32_t kPlayLoop = 0x02;
    // The player reads ahead on demand and opens the movie with these flags.
    static constexpr std::int32_t kPrefetch = 0;
    static constexpr std::uint32_t kOpenFlags = 512;

    // The thread that plays the movie, once or looping, until it ends or is stopped. It carries
    // the class name that the movie sprite's thread has always had.
    class VQSPlayerThread : public VZRMThread {
    public:
        static constexpr const char* kClassName = "VQSMovieSprite::VQSPlayerThread";
        explicit VQSPlayerThread(VQSMovie* movie) : movie_(movie) {}
        const char* GetClassName() const override { return kClassName; }
        bool IsKindOf(const char* kindName) const override;
        void* DynamicCast(const char* kindName) override;
        std::uint32_t Run() override;

    private:
        VQSMovie* movie_;
    };

    explicit VQSMovie(VQSMovieFrameSink* sink) : player_(sink), thread_(this) {}
    // Closes (joining the thread).
    ~VQSMovie();
    VQSMovie(const VQSMovie&) = delete;
    VQSMovie& operator=(const VQSMovie&) = delete;

    // Closes whatever was open, then opens the file (taken over; null: 1) with its sound going to
    // the device (null: none) and shows its first frame: null, 1, or the player's error.
    TZKError Open(std::unique_ptr<TZKFileObject> file, VWaveOutDevice* sound);
    void Close();
    // From the current frame: 0, or 1 when the movie is not open and stopped or the thread does
    // not start.
    std::int32_t Play(std::uint32_t flags);
    // Stops a running thread and waits for it; the current frame is shown again.
    void Stop();
    // Stops, then shows the frame: the seek's result, 0 without a movie.
    std::int32_t Seek(std::uint32_t frame);
    // True while the thread plays; a thread that has ended leaves the state open and stopped.
    bool IsPlaying();

    State GetState() const { return state_; }
    std::uint32_t GetCurrentFrame() const;
    std::uint32_t GetTotalFrame() const;
    std::uint32_t GetTotalTime() const;
    std::uint32_t GetPlayFlags() const { return player_.GetPlayFlags(); }
    VQSMoviePlayer& GetPlayer() { return player_; }
    bool HasPlayerThread() const { return thread_.GetThread() != nullptr; }

private:
    // The thread's body.
    void RunPlayer();
    // Shows the current frame under the sprite lock, waiting as long as it takes (null: no image).
    void ShowCurrentFrame();

    VQSMoviePlayer player_;
    VQSPlayerThread thread_;
    std::unique_ptr<TZKFileObject> file_;
    State state_ = kClosed;
};
