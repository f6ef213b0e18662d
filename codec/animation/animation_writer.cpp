/*
 * Takes a file from its container header to its corrected file header: nested header records
 * first, then one stream record that holds the palette, preview and frames. state_ enforces the
 * order Open, BeginFileHeader, the header records, EndFileHeader, BeginStream, frames, EndStream,
 * and Close may come at any point. The image information stored during the header later decides
 * whether encoders are made and whether coding is lossy. The frame count and total time are known
 * only at the end, so EndStream goes back and writes the first header record again. In thread mode
 * a worker codes difference versions on request, and its data must outlive it.
 */
#include "codec/animation/animation_writer.h"

#include <cstring>
#include <iterator>

#include "foundation/core/little_endian.h"
#include "platform/message_queue.h"

const char* const kJVKMessageHeaderWriteFailed = "ファイルヘッダの書き出しに失敗しました。";
const char* const kJVKMessageImageEncoderFailed = "画像エンコーダの初期化に失敗しました";
const char* const kJVKMessageSoundEncoderFailed = "音声エンコーダの初期化に失敗しました";

namespace {

const char* const kDescriptors[] = {"Vosku Rasterized Image", "Zoned Unitary Banded audio with lapped codes",
                                    "Moving Vosku Image"};

// The same general code stands for a call in the wrong state, a bad argument and a failed
// container operation, so callers cannot tell these apart.
TZKError Failure() {
    return MakeErrorCode(kErrorCodeGeneral);
}

// Difference frames: finer steps scaled by the factor, limits nearer 64, smaller sizes.
JVKOPEncoderParameter DifferenceParameter(const JVKOPEncoderParameter& p) {
    JVKOPEncoderParameter d = p;
    // The middle and high steps follow from the new low step, and those of the given record are
    // ignored. A low step of 2 with a factor of 1.5 gives 3, then 2.25 and 1.5.
    d.luminanceLow = p.luminanceLow * p.differenceFactor;
    d.chrominanceLow = p.chrominanceLow * p.differenceFactor;
    d.luminanceMiddle = d.luminanceLow * 0.75f;
    d.chrominanceMiddle = d.chrominanceLow * 0.75f;
    d.luminanceHigh = d.luminanceLow * 0.5f;
    d.chrominanceHigh = d.chrominanceLow * 0.5f;
    // Cuts the distance to 64 to a third: a limit of 16 is 48 away, so it becomes 64 - 16 = 48.
    d.luminanceLimit = 64 - (64 - p.luminanceLimit) / 3;
    d.chrominanceLimit = 64 - (64 - p.chrominanceLimit) / 3;
    // The sizes are scaled as unsigned numbers in float, so large ones are rounded to float
    // precision and the fraction is cut off.
    d.maximumFrameSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<float>(static_cast<std::uint32_t>(p.maximumFrameSize)) * p.differenceFactor * 0.65f));
    d.minimumFrameSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<float>(static_cast<std::uint32_t>(p.minimumFrameSize)) * p.differenceFactor * 0.4f));
    return d;
}

// Derives the steps and sizes from the caller's record p, but the limits from the difference
// record d, so d must be computed first.
JVKOPEncoderParameter HeldParameter(const JVKOPEncoderParameter& p, const JVKOPEncoderParameter& d) {
    JVKOPEncoderParameter h = p;
    h.luminanceLow = p.luminanceLow * p.heldFrameFactor;
    h.chrominanceLow = p.chrominanceLow * p.heldFrameFactor;
    h.luminanceMiddle = h.luminanceLow * 0.75f;
    h.chrominanceMiddle = h.chrominanceLow * 0.75f;
    h.luminanceHigh = h.luminanceLow * 0.5f;
    h.chrominanceHigh = h.chrominanceLow * 0.5f;
    // Halves the distance to 64 that the difference limit has left: a key limit of 16 gives 48 for
    // difference frames and (48 + 64) / 2 = 56 here.
    h.luminanceLimit = (d.luminanceLimit + 64) / 2;
    h.chrominanceLimit = (d.chrominanceLimit + 64) / 2;
    h.maximumFrameSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<float>(static_cast<std::uint32_t>(p.maximumFrameSize)) * p.heldFrameFactor * 0.5f));
    h.minimumFrameSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<float>(static_cast<std::uint32_t>(p.minimumFrameSize)) * p.heldFrameFactor * 0.333f));
    return h;
}

}  // namespace

JVKAnimationWriter::~JVKAnimationWriter() {
    // Finishes an open stream and waits for the thread before any member it uses is destroyed.
    Close();
}

std::unique_ptr<JVKOPEncoder> JVKAnimationWriter::CreateImageEncoder() {
    return std::make_unique<JVKOPEncoder>();
}

TZKError JVKAnimationWriter::Open(TZKFileObject* file, std::uint32_t descriptor) {
    // Opening again first ends whatever was in progress, with a total time of 0 if a stream was
    // open. It also leaves state_ at kClosed, which is what a failure below relies on.
    Close();
    if (file == nullptr || descriptor >= std::size(kDescriptors)) return Failure();
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kQPXFileIdImage, kDescriptors[descriptor]);
    if (container_.Open(file, &header) != 0) {
        container_.Close();
        return kJVKMessageHeaderWriteFailed;
    }
    state_ = kOpen;
    return nullptr;
}

TZKError JVKAnimationWriter::WriteRecord(const char* tag, const void* bytes, std::uint32_t length) {
    if (container_.DescendRecord(tag) != 0) return Failure();
    // The record is closed even after a short write, so that the nesting of the container stays
    // balanced for the records that follow.
    const bool written = container_.Write(bytes, length) == length;
    const bool closed = container_.AscendRecord() == 0;
    return written && closed ? nullptr : Failure();
}

TZKError JVKAnimationWriter::WriteRecord(const char* tag, VStreamBuffer* data) {
    if (container_.DescendRecord(tag) != 0) return Failure();
    const bool written = data->WriteToFile(&container_) == 0;
    const bool closed = container_.AscendRecord() == 0;
    return written && closed ? nullptr : Failure();
}

TZKError JVKAnimationWriter::BeginFileHeader(std::uint32_t keyFrameInterval, std::uint32_t soundKeyInterval,
                                             std::uint32_t differenceGroup) {
    if (state_ != kOpen) return Failure();
    keyFrameInterval_ = keyFrameInterval;
    soundKeyInterval_ = soundKeyInterval;
    // The group is used as a divisor for each difference frame, so it must never be 0. With 1 no
    // frame is held back.
    differenceGroup_ = differenceGroup != 0 ? differenceGroup : 1;
    framesWritten_ = framesSinceKey_ = 0;
    sequenceWritten_ = false;
    // The flags, count and time start at zero and are only collected in fileHeader_ from here on.
    // They reach the file when EndStream writes this record again, which works because its size is
    // fixed and it comes first inside the header.
    fileHeader_ = {kJVKFileVersion, 0, keyFrameInterval, 0, 0};
    if (container_.DescendRecord("Header  ") != 0) return Failure();
    std::uint8_t bytes[kJVKFileHeaderSize];
    EncodeJVKFileHeader(fileHeader_, bytes);
    state_ = kInHeader;
    return WriteRecord("FileHdr ", bytes, sizeof bytes);
}

TZKError JVKAnimationWriter::WritePreviewInfo(const JVKImageInfo& info) {
    if (state_ != kInHeader) return Failure();
    // Kept because WritePreview sets up its own encoder from it, so this call has to come before a
    // preview is written.
    previewInfo_ = info;
    std::uint8_t bytes[kJVKImageInfoSize];
    EncodeJVKImageInfo(info, bytes);
    return WriteRecord("PrevwInf", bytes, sizeof bytes);
}

TZKError JVKAnimationWriter::WriteImageInfo(const JVKImageInfo& info) {
    if (state_ != kInHeader) return Failure();
    imageInfo_ = info;
    // BeginStream tests this flag: without image information it makes no encoders, and
    // WriteImageFrame then fails.
    fileHeader_.contentsFlags |= kJVKContentsImage;
    std::uint8_t bytes[kJVKImageInfoSize];
    EncodeJVKImageInfo(info, bytes);
    return WriteRecord("ImageInf", bytes, sizeof bytes);
}

TZKError JVKAnimationWriter::WriteSoundInfo(const JVKSoundInfo& info) {
    if (state_ != kInHeader) return Failure();
    // The sound encoder is not part of this build: a file with sound cannot be written, and
    // saying so here keeps a header from promising a stream that never comes.
    (void)info;
    return kJVKMessageSoundEncoderFailed;
}

TZKError JVKAnimationWriter::WriteCpyrightRecord(const void* bytes, std::uint32_t length) {
    if (state_ != kInHeader) return Failure();
    return WriteRecord("cpyright", bytes, length);
}

TZKError JVKAnimationWriter::WriteDescription(const void* bytes, std::uint32_t length) {
    if (state_ != kInHeader) return Failure();
    return WriteRecord("descript", bytes, length);
}

TZKError JVKAnimationWriter::WriteSequence(const JVKSequenceEntry* entries, std::uint32_t count) {
    // An entry takes eight bytes, so the limit keeps the record length within 32 bits: 0x1FFFFFFF
    // entries make 0xFFFFFFF8 bytes. A null pointer is accepted with a count of 0 and gives an
    // empty record.
    if (state_ != kInHeader || (entries == nullptr && count != 0) || count > 0x1FFFFFFF) return Failure();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kJVKSequenceEntrySize);
    for (std::uint32_t i = 0; i < count; ++i) {
        WriteLittleEndian32(bytes.data() + 8 * i, entries[i].frameIndex);
        WriteLittleEndian32(bytes.data() + 8 * i + 4, entries[i].repetitionCount);
    }
    fileHeader_.frameCount = count;
    // Tells RewriteFileHeader to keep the entry count instead of replacing it with the number of
    // frames written.
    sequenceWritten_ = true;
    return WriteRecord("Sequence", bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

TZKError JVKAnimationWriter::EndFileHeader() {
    if (state_ != kInHeader) return Failure();
    // Taken before the record is closed, as RewriteFileHeader must return to exactly this place
    // before it closes the header a second time.
    headerEnd_ = container_.GetLargePosition();
    state_ = kOpen;
    return container_.AscendRecord() == 0 ? nullptr : Failure();
}

// May be called before or during a stream. The records are stored either way, and BeginStream
// hands them to the encoders it makes. The held record is not set here, since WriteHeldFrames
// switches the difference encoder to it when needed.
void JVKAnimationWriter::SetCompressionParameter(const JVKOPEncoderParameter& parameter) {
    keyParameter_ = parameter;
    differenceParameter_ = DifferenceParameter(parameter);
    heldParameter_ = HeldParameter(parameter, differenceParameter_);
    if (keyEncoder_ != nullptr) keyEncoder_->SetParameter(keyParameter_);
    if (differenceEncoder_ != nullptr) differenceEncoder_->SetParameter(differenceParameter_);
}

TZKError JVKAnimationWriter::SetThreadMode(bool threaded) {
    threadMode_ = threaded;
    // Turning the mode off inside a stream does not stop a running thread: the frame code looks at
    // thread_, not at threadMode_, so the change takes effect with the next stream.
    if (threaded && state_ == kInStream && thread_ == nullptr) return StartThread();
    return nullptr;
}

OwnedImage JVKAnimationWriter::MakeWorkImage() const {
    // The sign of the height is dropped, so -480 and 480 both give a work image 480 lines high.
    const std::int32_t height = imageInfo_.height < 0 ? -imageInfo_.height : imageInfo_.height;
    return OwnedImage(
        ImageCreateBuffer(imageInfo_.formatType, imageInfo_.width, height, imageInfo_.bitsPerPixel, 0));
}

TZKError JVKAnimationWriter::BeginStream() {
    if (state_ != kOpen) return Failure();
    if ((fileHeader_.contentsFlags & kJVKContentsImage) != 0) {
        // Two encoders are needed because the key and difference versions of a frame may be coded
        // at the same time, and each keeps its own parameters.
        keyEncoder_ = CreateImageEncoder();
        differenceEncoder_ = CreateImageEncoder();
        referenceDecoder_ = std::make_unique<JVKOPDecoder>();
        if (keyEncoder_ == nullptr || differenceEncoder_ == nullptr ||
            keyEncoder_->Initialize(&imageInfo_) != 0 || differenceEncoder_->Initialize(&imageInfo_) != 0 ||
            referenceDecoder_->Initialize(&imageInfo_) != 0) {
            ReleaseStream();
            return kJVKMessageImageEncoderFailed;
        }
        keyEncoder_->SetParameter(keyParameter_);
        differenceEncoder_->SetParameter(differenceParameter_);
        previousReference_ = MakeWorkImage();
        newReference_ = MakeWorkImage();
        currentFrame_ = MakeWorkImage();
        if (previousReference_ == nullptr || newReference_ == nullptr || currentFrame_ == nullptr) {
            ReleaseStream();
            return Failure();
        }
    }
    // Starts only after the encoders and work images exist, since the thread uses them without
    // checking. The stream record is opened last, so each earlier failure can simply release
    // everything and leave the state at kOpen.
    if (threadMode_) {
        if (const TZKError error = StartThread(); error != nullptr) {
            ReleaseStream();
            return error;
        }
    }
    if (container_.DescendRecord("Stream  ") != 0) {
        ReleaseStream();
        return Failure();
    }
    state_ = kInStream;
    return nullptr;
}

TZKError JVKAnimationWriter::WritePalette(const std::uint32_t* entries, std::uint32_t count) {
    if (state_ != kInStream || entries == nullptr || count > 256) return Failure();
    std::uint8_t bytes[4 * 256];
    for (std::uint32_t i = 0; i < count; ++i) WriteLittleEndian32(bytes + 4 * i, entries[i]);
    // The header has already been written by now, so this flag gets into the file only through the
    // rewrite in EndStream.
    fileHeader_.contentsFlags |= kJVKContentsPalette;
    return WriteRecord("Palette ", bytes, 4 * count);
}

TZKError JVKAnimationWriter::WritePreview(const ImageBufferInfo* image, std::uint32_t flags) {
    if (state_ != kInStream || image == nullptr) return Failure();
    JVKOPEncoder encoder;
    // Initialized before the record is opened, so that a failure here leaves no empty preview
    // record behind.
    if (encoder.Initialize(&previewInfo_) != 0) return kJVKMessageImageEncoderFailed;
    if (container_.DescendRecord("Preview ") != 0) return Failure();
    std::int32_t result = 0;
    {
        // The inner block destroys the context, which writes straight into the container, before
        // the record is closed.
        JVKOPEncodeContext context(0x10000);
        context.SetOutputFile(&container_);
        result = encoder.EncodeImage(image, &context, flags);
    }
    const bool closed = container_.AscendRecord() == 0;
    if (result != 0) return MakeErrorCode(result);
    return closed ? nullptr : Failure();
}

TZKError JVKAnimationWriter::EndStream(std::uint32_t totalTime) {
    if (state_ != kInStream) return Failure();
    TZKError result = nullptr;
    // Only lossy streams hold frames. With a group of 4 and frames 0 to 6, frame 4 was the last
    // one coded and 5 and 6 are still held, so 6 becomes the key frame and 5 is coded between 4
    // and 6.
    if (!held_.empty()) {
        // The last held frame closes the stream as a key frame; the others are coded against it.
        HeldFrame last = std::move(held_.back());
        held_.pop_back();
        // It was counted when it was held; it is counted again when written.
        --framesWritten_;
        --framesSinceKey_;
        const std::uint32_t interval = keyFrameInterval_;
        // An interval of 1 makes n % 1 == 0 for every n, which forces WriteImageFrame to take the
        // key path. The caller's interval is put back afterwards.
        keyFrameInterval_ = 1;
        result = WriteImageFrame(last.image.get(), 0);
        keyFrameInterval_ = interval;
    }
    ReleaseStream();
    const bool closed = container_.AscendRecord() == 0;
    state_ = kOpen;
    // After an error the file header keeps the values of BeginFileHeader, as the rewrite is
    // skipped.
    if (result != nullptr) return result;
    if (!closed) return Failure();
    return RewriteFileHeader(totalTime);
}

TZKError JVKAnimationWriter::RewriteFileHeader(std::uint32_t totalTime) {
    if (!sequenceWritten_) fileHeader_.frameCount = framesWritten_;
    fileHeader_.totalTime = totalTime;
    std::uint8_t bytes[kJVKFileHeaderSize];
    EncodeJVKFileHeader(fileHeader_, bytes);
    const std::uint64_t end = container_.GetLargePosition();
    // Goes back to the first record and enters it again, so that the new FileHdr record lands
    // exactly on the old one.
    container_.SeekLarge(0, kSeekBegin);
    if (container_.DescendRecord("Header  ") != 0) return Failure();
    TZKError result = WriteRecord("FileHdr ", bytes, sizeof bytes);
    // Moves past the other header records before closing, so that the header ends where it did at
    // first and not right after FileHdr.
    container_.SeekLarge(static_cast<std::int64_t>(headerEnd_), kSeekBegin);
    if (container_.AscendRecord() != 0 && result == nullptr) result = Failure();
    // Returns to the end of the stream, so that later container operations do not continue inside
    // the header.
    container_.SeekLarge(static_cast<std::int64_t>(end), kSeekBegin);
    return result;
}

void JVKAnimationWriter::ReleaseStream() {
    // Must come first: the thread may still be coding with the difference encoder, its context and
    // the current frame, which are all released below.
    StopThread();
    keyContext_.Empty();
    differenceContext_.Empty();
    keyEncoder_.reset();
    differenceEncoder_.reset();
    referenceDecoder_.reset();
    previousReference_.reset();
    newReference_.reset();
    currentFrame_.reset();
    held_.clear();
}

TZKError JVKAnimationWriter::Close() {
    TZKError result = nullptr;
    // EndStream sets the state back to kOpen, so the header branch below is not taken as well. The
    // first error is kept, but the cleanup runs to the end regardless.
    if (state_ == kInStream) result = EndStream(0);
    if (state_ == kInHeader) container_.AscendRecord();
    ReleaseStream();
    if (state_ != kClosed && container_.Close() != 0 && result == nullptr) result = Failure();
    state_ = kClosed;
    return result;
}

TZKError JVKAnimationWriter::StartThread() {
    event_ = std::make_unique<platform::Event>(true, false);
    thread_.reset(platform::Thread::Start(&JVKAnimationWriter::ThreadProc, this, 0));
    if (thread_ == nullptr) return Failure();
    // Waits until the thread has made its message queue, because a message posted earlier could be
    // lost. Waiting for its end as well avoids hanging if it stops before it sets the event.
    // Result 0 means the event came first.
    platform::Event* const waits[] = {event_.get(), thread_->Ended()};
    if (platform::WaitForAnyEvent(waits, 2, platform::kInfinite) != 0) {
        thread_.reset();
        return Failure();
    }
    return nullptr;
}

void JVKAnimationWriter::StopThread() {
    if (thread_ == nullptr) return;
    // Messages are handled in order, so a frame already posted is still coded before the thread
    // sees this one and leaves its loop.
    platform::PostThreadMessage(thread_->Id(), 0, platform::kMessageUser + 1, 0, 0);
    thread_->Ended()->Wait(platform::kInfinite);
    thread_.reset();
}

std::uint32_t JVKAnimationWriter::ThreadProc(void* writer) {
    return static_cast<JVKAnimationWriter*>(writer)->RunThread();
}

std::uint32_t JVKAnimationWriter::RunThread() {
    // The queue has to exist before the event is set, since StartThread returns on that event and
    // the caller may post at once.
    platform::CreateMessageQueue();
    threadResult_ = 0;
    event_->Set();
    platform::Message message;
    while (platform::GetMessage(&message)) {
        if (message.code == platform::kMessageUser + 1) break;
        if (message.code != platform::kMessageUser) continue;
        const std::int32_t encoded =
            differenceEncoder_->EncodeImage(currentFrame_.get(), &differenceContext_, threadFlags_);
        // Stored before the event is set, so that FinishDifferenceEncoding reads the result of
        // this frame once its wait is over.
        threadResult_ = encoded == 0 ? 1 : 0;
        event_->Set();
    }
    return 0;
}
