// The movie sprite's operations: opening through the script's places, the frames taken over as the
// sprite's image under the sprite lock, the frames sent straight into the window, and the volume.
#include "script/objects/visual/movie/qs_movie_sprite.h"

#include <cmath>
#include <memory>

#include "foundation/core/text_compare.h"
#include "graphics/window/window.h"
#include "script/objects/visual/resource/resource_mixer.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sprite/window/window_sprite_interface.h"

VQSMovieSprite::VQSMovieSprite() = default;

VQSMovieSprite::~VQSMovieSprite() {
    CloseMovie();
}

const char16_t* VQSMovieSprite::GetTypeName() const {
    return u"MovieSprite";
}

VQSObject* VQSMovieSprite::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"MovieSprite") == 0) return this;
    return VQSSprite::QueryType(name);
}

VQSObject* VQSMovieSprite::Duplicate() {
    return new VQSMovieSprite;
}

bool VQSMovieSprite::ShowFrame(const ImageBufferInfo* frame, std::int32_t lockMilliseconds) {
    // The player decodes the next frame into the buffer it hands over while the window may be
    // drawing this one, so the sprite shows a copy of its own, made before the lock is taken.
    OwnedImage copy(frame != nullptr ? ImageDuplicateBuffer(frame, 0) : nullptr);
    const std::int32_t locked = LockMainSpriteTree(lockMilliseconds);
    if (locked != 0 && locked != kNoSpriteWindow) return false;
    AttachImage(copy.get());
    // The copy shown before goes once the lock is left: nothing draws it any more.
    shownFrame_.swap(copy);
    if (locked == 0) UnlockMainSpriteTree();
    return true;
}

void VQSMovieSprite::PresentIntoWindow(const ImageBufferInfo* frame) {
    VSpriteInterface* found = FindWindowSprite();
    auto* window = found != nullptr
                       ? static_cast<VWindowSpriteInterface*>(found->DynamicCast("VWindowSpriteInterface"))
                       : nullptr;
    VWindow* host = window != nullptr ? window->GetWindow() : nullptr;
    if (host == nullptr || frame == nullptr) return;
    VSpriteParam param;
    GetParameter(&param);
    const bool fixed = (param.nFlags & kTransferFixed) != 0;
    ImagePoint topLeft{fixed ? param.ptDstPos.x >> 16 : param.ptDstPos.x,
                       fixed ? param.ptDstPos.y >> 16 : param.ptDstPos.y};
    ImageSize size{frame->width, frame->height < 0 ? -frame->height : frame->height};
    if (const float* matrix = GetTransfer().matrix) {
        size.width = static_cast<std::int32_t>(std::lrint(size.width * matrix[0]));
        size.height = static_cast<std::int32_t>(std::lrint(size.height * matrix[3]));
    }
    if (window->IsStretched()) {
        const ImagePoint bottomRight =
            window->BufferToClient({topLeft.x + size.width, topLeft.y + size.height});
        topLeft = window->BufferToClient(topLeft);
        size = {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    }
    // The player's own presentation, without the wait that the movie's frame timing does itself.
    movie_.GetPlayer().JVKAnimationPlayer::PresentFrame(host->GetHandle(), topLeft.x, topLeft.y, &size,
                                                        nullptr, frame, 0);
}

std::int32_t VQSMovieSprite::OpenMovie(const char16_t* path, VQSContext* context) {
    CloseMovie();
    std::unique_ptr<TZKFileObject> file(OpenResourceFile(path, context));
    if (file == nullptr) return 1;
    movieName_.AssignText(path);
    if (!holdsMixer_) holdsMixer_ = AcquireResourceMixer() != nullptr;
    VWaveMixingServer* mixer = holdsMixer_ ? VQurelloScript::GetCurrentMixer() : nullptr;
    if (TZKError error = movie_.Open(std::move(file), mixer))
        return IsErrorCode(error) ? GetErrorCode(error) : 1;
    ApplySoundVolume();
    return 0;
}

void VQSMovieSprite::CloseMovie() {
    movie_.Close();
    ReleaseResource();
    movieName_.AssignText(u"");
    if (holdsMixer_) ReleaseResourceMixer();
    holdsMixer_ = false;
}

std::int32_t VQSMovieSprite::PlayMovie(std::uint32_t flags, std::int32_t group) {
    if (movie_.GetState() != VQSMovie::kOpen) return 1;
    if (IsSoundGroup(group)) {
        group_ = group;
        ApplySoundVolume();
    }
    return movie_.Play(flags);
}

std::int32_t VQSMovieSprite::SeekFrame(std::int32_t frame) {
    return movie_.Seek(static_cast<std::uint32_t>(frame));
}

void VQSMovieSprite::ApplySoundVolume() {
    VQSMoviePlayer& player = movie_.GetPlayer();
    VWaveOutDevice* device = player.GetSoundDevice();
    if (device == nullptr) return;
    const float factor = IsSoundGroup(group_) ? GetGroupTableVolume(group_) : 1.0f;
    const float volumes[2] = {leftVolume_ * factor, rightVolume_ * factor};
    device->SetStreamVolume(player.GetSoundStream(), volumes);
}

std::int32_t VQSMovieSprite::SetChannelVolume(float left, float right) {
    leftVolume_ = left;
    rightVolume_ = right;
    if (movie_.GetState() == VQSMovie::kClosed) return VQSSprite::SetChannelVolume(left, right);
    ApplySoundVolume();
    return 0;
}

bool VQSMovieSprite::IsSoundPlaying() {
    if (movie_.GetState() == VQSMovie::kClosed) return VQSSprite::IsSoundPlaying();
    return movie_.IsPlaying();
}
