// The sound card's PCM output through SDL's audio device, and the choice between it and the null
// output. SDL pulls frames on its own thread in periods of at most 1024 frames (23 ms at 44100 Hz),
// so the mixer's leads of 33 and 66 ms stay ahead of what it reads.

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/sdl/sdl_library.h"
#include "platform/audio_output.h"
#include "platform/headless/null_audio_output.h"
#include "platform/headless/pcm_gain.h"

namespace platform {

namespace {

constexpr Uint16 kPeriodFrames = 1024;

bool IsHeadlessRun() {
    const char* headless = std::getenv("QURELLO_HEADLESS");
    return headless != nullptr && std::strcmp(headless, "1") == 0;
}

// A headless run (QURELLO_HEADLESS=1, as for windows) has no sound card: null outputs from the start.
struct NullChoice {
    std::mutex lock;
    bool chosen = IsHeadlessRun();
    bool callbacks = true;
    std::vector<std::uint8_t>* capture = nullptr;
};
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card, the sound library under SDL prints its configuration errors on stderr;
// the program reports a missing device by running without sound, so they are dropped. The
// library stays loaded: SDL uses the same copy, and the handler must outlive it.
void QuietAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (alsa == nullptr) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&DropAlsaMessage);
    });
}

NullChoice& Choice() {
    static NullChoice choice;
    return choice;
}

// SDL's audio subsystem is started once and stays up for the rest of the process, as the video
// subsystem does: starting it probes every sound server and card, and stopping it joins a device
// watcher that sleeps in steps of 100 ms. Starting and stopping it per output made a failed open
// that falls back to another mode pay for both twice, and every exit pay for the stop. A failed
// start is tried again by the next open.
bool StartAudioSubsystem() {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!started) started = LoadSdlLibrary() != nullptr && Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return started;
}

class SdlPcmOutput final : public PcmOutput {
public:
    SdlPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user)
        : format_(format),
          frameBytes_(format.channels * format.bitsPerSample / 8u),
          completion_(completion),
          user_(user) {}
    ~SdlPcmOutput() override { Close(); }

    bool Start() {
        QuietAlsaMessages();
        if (!StartAudioSubsystem()) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format_.samplesPerSec);
        wanted.format = format_.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(format_.channels);
        wanted.samples = kPeriodFrames;
        wanted.callback = &SdlPcmOutput::Pull;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // SDL converts to what the device wants; the period stays as asked.
        device_ = Sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        Sdl().SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool Write(PcmBuffer* buffer) override {
        if (device_ == 0) return false;
        buffer->done.store(false);
        Sdl().SDL_LockAudioDevice(device_);
        queue_.push_back(buffer);
        Sdl().SDL_UnlockAudioDevice(device_);
        return true;
    }
    bool Pause() override {
        if (device_ == 0) return false;
        Sdl().SDL_PauseAudioDevice(device_, 1);
        return true;
    }
    bool Restart() override {
        if (device_ == 0) return false;
        Sdl().SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void Reset() override {
        std::deque<PcmBuffer*> taken;
        if (device_ != 0) Sdl().SDL_LockAudioDevice(device_);
        taken.swap(queue_);
        offset_ = 0;
        position_ = 0;
        if (device_ != 0) Sdl().SDL_UnlockAudioDevice(device_);
        for (PcmBuffer* buffer : taken) Report(buffer);
    }
    std::uint64_t GetPosition() override {
        if (device_ == 0) return 0;
        Sdl().SDL_LockAudioDevice(device_);
        const std::uint64_t position = position_;
        Sdl().SDL_UnlockAudioDevice(device_);
        return position;
    }
    void SetGain(std::uint32_t gain) override { gain_.store(gain); }
    std::uint32_t GetGain() override { return gain_.load(); }
    void Close() override {
        // Closing the device waits for its thread: afterwards nothing reads a buffer.
        if (device_ != 0) Sdl().SDL_CloseAudioDevice(device_);
        device_ = 0;
        Reset();
    }

private:
    void Report(PcmBuffer* buffer) {
        buffer->done.store(true);
        if (completion_ != nullptr) completion_(buffer, user_);
    }

    static void Pull(void* self, Uint8* stream, int length) {
        static_cast<SdlPcmOutput*>(self)->Fill(stream, static_cast<std::uint32_t>(length));
    }
    // On SDL's thread, with the device locked.
    void Fill(std::uint8_t* stream, std::uint32_t length) {
        std::uint32_t filled = 0;
        while (filled < length && !queue_.empty()) {
            PcmBuffer* buffer = queue_.front();
            const std::uint32_t bytes = std::min(length - filled, buffer->length - offset_);
            CopyWithGain(stream + filled, buffer->data + offset_, bytes, format_.channels,
                         format_.bitsPerSample, gain_.load());
            filled += bytes;
            offset_ += bytes;
            if (offset_ >= buffer->length) {
                queue_.pop_front();
                offset_ = 0;
                Report(buffer);
            }
        }
        position_ += filled / frameBytes_;
        std::memset(stream + filled, format_.bitsPerSample == 8 ? 0x80 : 0, length - filled);
    }

    const PcmFormat format_;
    const std::uint32_t frameBytes_;
    const PcmCompletion completion_;
    void* const user_;
    std::atomic<std::uint32_t> gain_{0xFFFFFFFFu};
    SDL_AudioDeviceID device_ = 0;
    // Guarded by the device lock.
    std::deque<PcmBuffer*> queue_;
    std::uint32_t offset_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<PcmOutput> OpenPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user) {
    {
        NullChoice& choice = Choice();
        std::lock_guard<std::mutex> guard(choice.lock);
        if (choice.chosen)
            return OpenNullPcmOutput(format, completion, user, choice.callbacks, choice.capture);
    }
    if ((format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0) {
        return nullptr;
    }
    auto output = std::make_unique<SdlPcmOutput>(format, completion, user);
    if (!output->Start()) return nullptr;
    return output;
}

void UseNullAudioOutput(bool callbacks, std::vector<std::uint8_t>* capture) {
    NullChoice& choice = Choice();
    std::lock_guard<std::mutex> guard(choice.lock);
    choice.chosen = true;
    choice.callbacks = callbacks;
    choice.capture = capture;
}

void UseAudioDevice() {
    NullChoice& choice = Choice();
    std::lock_guard<std::mutex> guard(choice.lock);
    choice.chosen = false;
    choice.capture = nullptr;
}

}  // namespace platform
