// The writer of image and animation files: header records, an optional palette and preview, and
// a stream of frames. Every frame is coded as a key frame and, where allowed, as a difference
// frame, and the smaller version is kept; lossy animations hold frames back and code them later
// against the references on both sides. An optional thread codes the difference version while
// the caller's thread codes the key version.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/animation/memory_encode_context.h"
#include "codec/animation/owned_image.h"
#include "codec/file/jvk_records.h"
#include "codec/image/decoder.h"
#include "codec/image/encoder.h"
#include "foundation/core/error.h"
#include "foundation/file/qpx_file.h"
#include "platform/sync.h"
#include "platform/thread.h"

// Frame flag of WriteImageFrame: lossy difference frames are measured by halving the difference
// instead of by the motion search.
constexpr std::uint32_t kWriteHalvedDifference = 0x04;

// The container descriptions the writer chooses from.
constexpr std::uint32_t kJVKDescriptorImage = 0;
constexpr std::uint32_t kJVKDescriptorSound = 1;
constexpr std::uint32_t kJVKDescriptorAnimation = 2;

class JVKAnimationWriter : public TZKObject {
    TZK_DECLARE_CLASS(JVKAnimationWriter, TZKObject)
public:
    JVKAnimationWriter() = default;
    // Closes.
    ~JVKAnimationWriter() override;

    // A new encoder for the frames (key and difference versions).
    virtual std::unique_ptr<JVKOPEncoder> CreateImageEncoder();

    // Every operation returns null or an error (1 or a message) and needs the state it names.
    // Closed or open: writes the container header on the file (not owned; created for writing).
    TZKError Open(TZKFileObject* file, std::uint32_t descriptor);
    // Open: starts "Header  " with "FileHdr ". A group of 0 is taken as 1.
    TZKError BeginFileHeader(std::uint32_t keyFrameInterval, std::uint32_t soundKeyInterval,
                             std::uint32_t differenceGroup);
    // Inside the header.
    TZKError WritePreviewInfo(const JVKImageInfo& info);
    TZKError WriteImageInfo(const JVKImageInfo& info);
    TZKError WriteSoundInfo(const JVKSoundInfo& info);
    TZKError WriteCpyrightRecord(const void* bytes, std::uint32_t length);
    TZKError WriteDescription(const void* bytes, std::uint32_t length);
    // Also fixes the header's frame count at the entry count.
    TZKError WriteSequence(const JVKSequenceEntry* entries, std::uint32_t count);
    TZKError EndFileHeader();

    // Key frames use the record as given; difference and held frames derive theirs from it.
    void SetCompressionParameter(const JVKOPEncoderParameter& parameter);
    // Codes the difference version on a thread of the writer (started at once inside a stream).
    TZKError SetThreadMode(bool threaded);

    // Open: makes the encoders and work images, starts the thread in thread mode, opens
    // "Stream  ".
    TZKError BeginStream();
    // Inside the stream.
    TZKError WritePalette(const std::uint32_t* entries, std::uint32_t count);
    TZKError WritePreview(const ImageBufferInfo* image, std::uint32_t flags);
    // The image must have the size and depth of the image information.
    TZKError WriteImageFrame(const ImageBufferInfo* image, std::uint32_t flags);
    // Writes the frames still held, closes the stream and rewrites the file header with the frame
    // count and the total time (ms).
    TZKError EndStream(std::uint32_t totalTime);
    // Ends an open stream, closes the container: state closed.
    TZKError Close();

    std::uint32_t GetFrameCount() const { return framesWritten_; }

private:
    enum State : std::uint8_t { kClosed, kOpen, kInHeader, kInStream };
    struct HeldFrame {
        OwnedImage image;
        std::uint32_t flags;
    };

    TZKError WriteRecord(const char* tag, const void* bytes, std::uint32_t length);
    TZKError WriteRecord(const char* tag, VStreamBuffer* data);
    bool IsLossy() const { return imageInfo_.transformation != kJVKLossless; }
    OwnedImage MakeWorkImage() const;
    // Encodes the current-frame work image as a difference version (on the thread or here).
    bool StartDifferenceEncoding(std::uint32_t flags);
    bool FinishDifferenceEncoding();
    // Decodes the chosen lossy version into the new reference and codes the held frames.
    TZKError UpdateLossyReference(const ImageBufferInfo* frame, bool key, VStreamBuffer* chosen);
    void WriteHeldFrames();
    TZKError StartThread();
    void StopThread();
    static std::uint32_t ThreadProc(void* writer);
    std::uint32_t RunThread();
    void ReleaseStream();
    TZKError RewriteFileHeader(std::uint32_t totalTime);

    State state_ = kClosed;
    QPXFile container_;
    std::uint64_t headerEnd_ = 0;
    JVKFileHeader fileHeader_{};
    bool sequenceWritten_ = false;  // the frame count stays the sequence's
    JVKImageInfo previewInfo_{};
    JVKImageInfo imageInfo_{};
    JVKSoundInfo soundInfo_{};
    std::uint32_t keyFrameInterval_ = 0;
    std::uint32_t differenceGroup_ = 1;
    std::uint32_t soundKeyInterval_ = 0;
    std::uint32_t framesWritten_ = 0;
    std::uint32_t framesSinceKey_ = 0;

    JVKOPMemoryEncodeContext keyContext_{0x10000};
    JVKOPMemoryEncodeContext differenceContext_{0x10000};
    std::unique_ptr<JVKOPEncoder> keyEncoder_;
    std::unique_ptr<JVKOPEncoder> differenceEncoder_;
    std::unique_ptr<JVKOPDecoder> referenceDecoder_;
    OwnedImage previousReference_;
    OwnedImage newReference_;
    OwnedImage currentFrame_;
    std::vector<HeldFrame> held_;

    bool threadMode_ = false;
    std::uint32_t threadFlags_ = 0;  // of the frame the thread codes
    std::int32_t threadResult_ = 0;  // 1 when the thread's last encoding succeeded
    std::unique_ptr<platform::Event> event_;
    std::unique_ptr<platform::Thread> thread_;

    JVKOPEncoderParameter keyParameter_{};
    JVKOPEncoderParameter differenceParameter_{};
    JVKOPEncoderParameter heldParameter_{};
};

// Messages of the writer.
extern const char* const kJVKMessageHeaderWriteFailed;
extern const char* const kJVKMessageImageEncoderFailed;
extern const char* const kJVKMessageSoundEncoderFailed;
