// The MovieSprite's save record after the Sprite's: the movie's name, its state and frame; a load
// reopens the movie, and the commit shows the frame and plays on when it was playing.
#include "script/objects/visual/movie/qs_movie_sprite.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

}  // namespace

TZKError VQSMovieSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Save(file, context)) return error;
    // A play that ended by itself is saved as stopped.
    IsMoviePlaying();
    const std::int32_t state = movie_.GetState();
    const std::int32_t frame =
        state == VQSMovie::kClosed ? -1 : static_cast<std::int32_t>(movie_.GetCurrentFrame());
    if (!WriteRecordText(file, movieName_) || !WriteRecordInt32(file, state) ||
        !WriteRecordInt32(file, frame) || !WriteRecordInt32(file, 0)) {
        return kSaveFailed;
    }
    return nullptr;
}

TZKError VQSMovieSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Load(file, context)) return error;
    std::int32_t length = 0;
    VWideString name;
    std::int32_t state = VQSMovie::kClosed;
    std::int32_t frame = -1;
    std::int32_t reserved = 0;
    if (!ReadRecordInt32(file, &length) || (length != 0 && !ReadRecordUnits(file, length, &name)) ||
        !ReadRecordInt32(file, &state) || !ReadRecordInt32(file, &frame) ||
        !ReadRecordInt32(file, &reserved)) {
        return MakeErrorCode(1);
    }
    restoreState_ = VQSMovie::kClosed;
    restoreFrame_ = -1;
    if (name.IsEmpty()) {
        CloseMovie();
        return nullptr;
    }
    // A movie that no longer opens leaves the sprite without one; the rest of the game loads.
    if (OpenMovie(name.GetText(), VQSContext::Of(context)) == 0) {
        restoreState_ = state;
        restoreFrame_ = frame;
    }
    return nullptr;
}

TZKError VQSMovieSprite::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSSprite::CommitAllReference(context)) return error;
    if (restoreFrame_ >= 0) {
        SeekFrame(restoreFrame_);
        if (restoreState_ == VQSMovie::kPlaying) PlayMovie(movie_.GetPlayFlags(), -1);
    }
    restoreState_ = VQSMovie::kClosed;
    restoreFrame_ = -1;
    return nullptr;
}
