// The image with many frames: frame images, the sequence of frame images shown step by step and
// the total time of the sequence, loaded from and saved to the system's own animation files. The
// held image of the image part is always one of the frame images, held borrowed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/animation/animation_reader.h"
#include "codec/image/encoder_parameter.h"
#include "foundation/text/wide_string.h"
#include "graphics/image/vzr_image.h"

// The longest frame sequence a file may describe: a "Sequence" record asking for more steps in
// all is damaged, and each of its entries is then shown once.
constexpr std::uint32_t kMaxSequenceSteps = 1u << 20;

extern const char* const kVZRMessageCannotOpenImageFile;

// The animation reader of LoadJVKAnimation, whose decoder reports progress.
class VZRAnimationReader : public JVKAnimation {
    TZK_DECLARE_CLASS(VZRAnimationReader, JVKAnimation)
public:
    VZRAnimationReader(VZRImage* owner, VZRProgressCallback callback, std::uintptr_t parameter)
        : owner_(owner), callback_(callback), parameter_(parameter) {}
    ~VZRAnimationReader() override { Close(); }
    std::unique_ptr<JVKOPDecoder> CreateImageDecoder() override;

private:
    VZRImage* owner_;
    VZRProgressCallback callback_;
    std::uintptr_t parameter_;
};

class VZRAnimation : public VZRImage {
    TZK_DECLARE_CLASS(VZRAnimation, VZRImage)
public:
    VZRAnimation() = default;
    ~VZRAnimation() override;

    void CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect) override;
    ImageBuffer* CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                             std::uint32_t bitsPerPixel, std::uint32_t flags) override;
    ImageBuffer* CopyImage(const ImageBufferInfo* image, std::uint32_t flags) override;
    // Loads every frame of an animation file: null when a frame is shown, 1 when the file gave no
    // image for the first step, or a message.
    virtual TZKError LoadJVKAnimation(TZKFileObject* file, VZRProgressCallback callback,
                                      std::uintptr_t parameter);
    std::int32_t DeleteImage() override;

    // Null, 1 when a frame image is missing, or the writer's error.
    TZKError SaveJVKAnimation(TZKFileObject* file, std::uint32_t coding, std::uint32_t flags,
                              const JVKOPEncoderParameter* parameter);
    // The same into the file at the path, written beside it under a temporary name and renamed
    // over it once complete: a failed save leaves the old file whole.
    TZKError SaveJVKAnimationFile(const char* path, std::uint32_t coding, std::uint32_t flags,
                                  const JVKOPEncoderParameter* parameter);

    // A new animation that shares this one's frame images (one more reference on each) with its
    // sequence, times and hot spot, showing the same frame: it stays whole when this one goes.
    std::unique_ptr<VZRAnimation> ShareFrames() const;

    // The animation takes over the caller's reference.
    void AddFrameImage(ImageBuffer* image);
    void InsertFrameImage(std::int32_t position, ImageBuffer* image);
    void RemoveFrameImage(std::int32_t index);

    std::uint32_t GetFrameAtTime(std::uint32_t time) const;
    std::uint32_t GetTimeOfFrame(std::uint32_t step) const;
    std::uint32_t GetFrameImageIndex(std::uint32_t step) const;
    ImageBuffer* GetFrameImage(std::int32_t index) const;
    // 0, or 1 when the step shows no image.
    std::int32_t SetCurrentFrame(std::uint32_t step);

    std::uint32_t GetFrameImageCount() const { return static_cast<std::uint32_t>(frames_.size()); }
    const std::vector<std::uint32_t>& GetFrameSequence() const { return sequence_; }
    void SetFrameSequence(std::vector<std::uint32_t> sequence) { sequence_ = std::move(sequence); }
    std::uint32_t GetTotalTime() const { return totalTime_; }
    void SetTotalTime(std::uint32_t time) { totalTime_ = time; }
    std::uint32_t GetCurrentPosition() const { return position_; }
    std::int32_t GetHotSpotX() const { return hotSpotX_; }
    std::int32_t GetHotSpotY() const { return hotSpotY_; }
    void SetHotSpot(std::int32_t x, std::int32_t y) { hotSpotX_ = x, hotSpotY_ = y; }
    std::int32_t GetResolution() const { return resolution_; }
    void SetResolution(std::int32_t resolution) { resolution_ = resolution; }
    const VWideString& GetReferenceFile() const { return referenceFile_; }
    void SetReferenceFile(const VWideString& name) { referenceFile_ = name; }

private:
    // Releases every frame image and clears the animation's own fields.
    void Empty();
    // Reads the description's tags and the sequence of the open file.
    void ReadFileTags(const JVKFile& file, VWideString* referenceFile);
    void ReadSequence(const JVKFile& file);
    // Adds the reference image named by the file to every frame image.
    void AddReferenceImage(TZKFileObject* file, const VWideString& name);

    std::uint32_t totalTime_ = 0;
    std::uint32_t position_ = 0;
    std::vector<std::uint32_t> sequence_;
    std::vector<ImageBuffer*> frames_;  // one reference held on each
    std::int32_t hotSpotX_ = 0;
    std::int32_t hotSpotY_ = 0;
    std::int32_t resolution_ = 0;
    VWideString referenceFile_;
};

// True when the name stays inside the directory it is taken relative to: not absolute, no drive,
// and no ".." that climbs above the start.
bool IsConfinedRelativePath(const char16_t* name);
