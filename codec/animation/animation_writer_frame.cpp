// One frame of the writer: the key and difference versions, the choice between them, the lossy
// references and the held frames.
#include "codec/animation/animation_writer.h"
#include "codec/file/difference_image.h"
#include "codec/frame/frame_arithmetic.h"
#include "foundation/file/memory_file.h"
#include "platform/message_queue.h"

namespace {

TZKError Failure() {
    return MakeErrorCode(kErrorCodeGeneral);
}

}  // namespace

// True means the encoding succeeded when there is no thread, but only that the request was posted
// when there is one. The real outcome then comes from FinishDifferenceEncoding, which must be
// called before the encoder, its context or currentFrame_ is touched again.
bool JVKAnimationWriter::StartDifferenceEncoding(std::uint32_t flags) {
    differenceContext_.Empty();
    // Set again for each frame, because WriteHeldFrames leaves the held parameters in this
    // encoder.
    differenceEncoder_->SetParameter(differenceParameter_);
    if (thread_ != nullptr) {
        threadFlags_ = flags;
        // Clears the signal of the previous frame before posting, or the wait could end at once
        // with an old result.
        event_->Reset();
        return platform::PostThreadMessage(thread_->Id(), 0, platform::kMessageUser, 0, 0);
    }
    return differenceEncoder_->EncodeImage(currentFrame_.get(), &differenceContext_, flags) == 0;
}

bool JVKAnimationWriter::FinishDifferenceEncoding() {
    if (thread_ == nullptr) return true;
    // The end of the thread is watched too, so that a thread that died counts as a failure and not
    // as an endless wait.
    platform::Event* const waits[] = {event_.get(), thread_->Ended()};
    return platform::WaitForAnyEvent(waits, 2, platform::kInfinite) == 0 && threadResult_ != 0;
}

TZKError JVKAnimationWriter::WriteImageFrame(const ImageBufferInfo* image, std::uint32_t flags) {
    if (state_ != kInStream || image == nullptr || keyEncoder_ == nullptr) return Failure();
    const std::uint32_t n = framesWritten_;
    // An interval of 30 forces key frames at 0, 30 and 60, while 0 forces only the first. Held
    // frames count towards n.
    bool key = keyFrameInterval_ != 0 ? n % keyFrameInterval_ == 0 : n == 0;
    bool differenceStarted = false;
    if (!key) {
        // With a group of 4, frames 1 to 3 after a key frame are held and the fourth is coded now,
        // since (3 + 1) % 4 is 0. The frame is copied, as the caller's image need not outlast this
        // call.
        if (IsLossy() && (framesSinceKey_ + 1) % differenceGroup_ != 0) {
            OwnedImage copy = MakeWorkImage();
            if (copy == nullptr || CopyImagePixels(copy.get(), image) != 0) return Failure();
            held_.push_back({std::move(copy), flags});
            ++framesWritten_;
            ++framesSinceKey_;
            return nullptr;
        }
        // Works on a copy because the pixels are turned into a difference, while the key version
        // below still needs the original image.
        if (CopyImagePixels(currentFrame_.get(), image) != 0) return Failure();
        std::uint32_t differenceFlags = flags;
        if (!IsLossy()) {
            if (SubtractImage(currentFrame_.get(), previousReference_.get()) != 0) return Failure();
        } else {
            std::int32_t measure = 0;
            if ((flags & kWriteHalvedDifference) != 0)
                measure = HalveDifferenceImage(currentFrame_.get(), previousReference_.get());
            else if (differenceEncoder_->EstimateMotion(currentFrame_.get(), previousReference_.get(),
                                                        &measure, nullptr) != 0)
                return Failure();
            // A frame too unlike the reference gets no difference version: with a threshold of 50,
            // a measure of 50 already makes it a key frame.
            if (measure >= keyParameter_.keyFrameThreshold) {
                differenceEncoder_->ClearMotion();
                key = true;
            } else {
                differenceFlags |= kEncodeDifference;
            }
        }
        if (!key) {
            if (!StartDifferenceEncoding(differenceFlags)) return Failure();
            differenceStarted = true;
        }
    }

    keyContext_.Empty();
    keyEncoder_->SetParameter(keyParameter_);
    // May run while the thread codes the difference version. The two share no encoder, context or
    // image.
    const std::int32_t keyResult = keyEncoder_->EncodeImage(image, &keyContext_, flags);
    // Waits before looking at the key result, so that the thread is idle even when this call
    // returns with an error.
    if (differenceStarted && !FinishDifferenceEncoding()) return Failure();
    if (keyResult != 0) return MakeErrorCode(keyResult);

    if (!key) {
        const std::uint32_t s = framesSinceKey_ + 1;
        std::uint64_t weighted = differenceContext_.GetLength();
        // Weighs difference frames more heavily the further they are from the last key frame. With
        // a group of 4, s = 4 gives a factor of 8/8, and s = 40 gives 17/8, so 8000 counts as
        // 17000 and loses to a key version of 16000. A tie keeps the difference version.
        if (IsLossy()) weighted = weighted * (s / differenceGroup_ + 7) >> 3;
        if (keyContext_.GetLength() < weighted) {
            key = true;
        } else {
            framesSinceKey_ = s;
        }
    }
    if (key) framesSinceKey_ = 0;
    VStreamBuffer* chosen = key ? &keyContext_.GetData() : &differenceContext_.GetData();

    ++framesWritten_;
    TZKError referenceResult = nullptr;
    if (!IsLossy()) {
        // Lossless coding returns the exact pixels, so the source itself serves as the next
        // reference without decoding.
        CopyImagePixels(previousReference_.get(), image);
    } else {
        // This writes the held frames first, so the records stay in frame order although the held
        // ones were coded against this later frame.
        referenceResult = UpdateLossyReference(image, key, chosen);
    }
    const TZKError written = WriteRecord(key ? "ImageFrm" : "DiffeFrm", chosen);
    // Emptied only now, since chosen points into one of the two contexts.
    keyContext_.Empty();
    differenceContext_.Empty();
    return written != nullptr ? written : referenceResult;
}

TZKError JVKAnimationWriter::UpdateLossyReference(const ImageBufferInfo* frame, bool key,
                                                  VStreamBuffer* chosen) {
    // The decoder reads the chosen version from a flat copy of its bytes.
    const std::uint32_t length = chosen->GetLength();
    const std::uint8_t* bytes = chosen->GetRangePointer(0, length);
    VMemoryFile file;
    file.Open(bytes, length);
    JVKOPDecodeContext context(0x10000);
    context.SetInputFile(&file);
    // Stays at 1, an error, if the bytes could not be had as one range.
    std::int32_t decoded = 1;
    if (bytes != nullptr || length == 0) {
        referenceDecoder_->SetReferenceImages(key ? nullptr : previousReference_.get(), nullptr);
        decoded = referenceDecoder_->DecodeImage(newReference_.get(), &context, key ? 0 : kDecodeDifference);
    }
    AverageImages(newReference_.get(), newReference_.get(), frame);
    if (decoded == 0) WriteHeldFrames();
    held_.clear();
    // Comes last, because the held frames need the old reference and the new one side by side.
    CopyImagePixels(previousReference_.get(), newReference_.get());
    return decoded == 0 ? nullptr : MakeErrorCode(decoded);
}

// Runs on the caller's thread with the difference encoder, which is free because WriteImageFrame
// has already waited for the thread.
void JVKAnimationWriter::WriteHeldFrames() {
    differenceEncoder_->SetParameter(heldParameter_);
    for (HeldFrame& held : held_) {
        std::int32_t measure = 0;
        if ((held.flags & kWriteHalvedDifference) != 0)
            HalveDifferenceImage(held.image.get(), previousReference_.get());
        else if (differenceEncoder_->EstimateMotion(held.image.get(), previousReference_.get(), &measure,
                                                    newReference_.get()) != 0)
            continue;
        // Has a context of its own, because differenceContext_ may still hold the chosen version
        // that WriteImageFrame writes afterwards.
        JVKOPMemoryEncodeContext context(0x10000);
        if (differenceEncoder_->EncodeImage(held.image.get(), &context, held.flags | kEncodeDifference) == 0)
            WriteRecord("DiffeFrm", &context.GetData());
    }
    held_.clear();
}
