/*
 * Holds an animation as a list of frame images and a sequence of steps, each step naming a frame
 * by index, so one image can be shown many times. frames_ owns a reference to each image, while
 * the image held by the base class is one of them, borrowed and switched by SetCurrentFrame.
 * Loading copies the decoded frames first, then reads tags and sequence, since sequence entries
 * are checked against the frame count; saving folds the steps back into runs. Times are spread
 * evenly over the steps.
 */
#include "graphics/animation/vzr_animation.h"

#include <algorithm>
#include <string>

#include "codec/animation/animation_writer.h"
#include "codec/file/difference_image.h"
#include "codec/tag/tag_list.h"
#include "graphics/image/replace_file.h"

const char* const kVZRMessageCannotOpenImageFile = "画像ファイルを開けませんでした。";

namespace {

// Opened relative to the animation's file: read, shared.
constexpr std::uint32_t kOpenReadShared = 0x12;

VWideString DecimalText(std::int64_t value) {
    const std::string text = std::to_string(value);
    return VWideString::VWideStringFromNarrowText(text.c_str(), static_cast<std::int32_t>(text.size()));
}

}  // namespace

std::unique_ptr<JVKOPDecoder> VZRAnimationReader::CreateImageDecoder() {
    return std::make_unique<VZRImageDecoder>(owner_, callback_, parameter_);
}

// Walks the parts of the name and counts how deep they lead, refusing the name as soon as the
// depth falls below 0. "a/../b" goes 1, 0, 1 and passes; "a/../../b" goes 1, 0, -1 and fails.
// Empty parts and "." leave the depth alone. Both slashes separate parts.
bool IsConfinedRelativePath(const char16_t* name) {
    if (name == nullptr || name[0] == u'\0' || name[0] == u'/' || name[0] == u'\\') return false;
    std::int32_t depth = 0;
    const char16_t* part = name;
    for (const char16_t* p = name;; ++p) {
        if (*p == u':') return false;  // a drive or a stream name
        if (*p != u'/' && *p != u'\\' && *p != u'\0') continue;
        const std::ptrdiff_t length = p - part;
        if (length == 2 && part[0] == u'.' && part[1] == u'.') {
            if (--depth < 0) return false;
        } else if (length != 0 && !(length == 1 && part[0] == u'.')) {
            ++depth;
        }
        // Tested only after the part has been counted, so that a closing ".." is judged like any
        // other.
        if (*p == u'\0') break;
        part = p + 1;
    }
    return true;
}

VZRAnimation::~VZRAnimation() {
    Empty();
}

void VZRAnimation::Empty() {
    for (ImageBuffer* frame : frames_)
        if (frame != nullptr) ImageRelease(frame);
    frames_.clear();
    sequence_.clear();
    totalTime_ = position_ = 0;
    hotSpotX_ = hotSpotY_ = resolution_ = 0;
    referenceFile_ = VWideString();
}

std::int32_t VZRAnimation::DeleteImage() {
    // The held image is one of the frame images, held borrowed: releasing the frames releases it.
    const std::int32_t result = VZRImage::DeleteImage();
    // Comes after the base has let go of its image, which would otherwise point at a released
    // frame.
    Empty();
    return result;
}

void VZRAnimation::CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect) {
    // With frames present only the held image changes, and the list and sequence stay. Without
    // them the clip becomes an animation of one frame and one step.
    if (!frames_.empty()) {
        VZRImage::CreateClipImage(source, rect);
        return;
    }
    DeleteImage();
    if (source == nullptr) return;
    ImageBuffer* view = ImageCreateBufferFrom(source, rect, kImageCreateView);
    if (view == nullptr) return;
    AttachImage(view);
    frames_.push_back(view);
    sequence_.push_back(0);
}

ImageBuffer* VZRAnimation::CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                       std::uint32_t bitsPerPixel, std::uint32_t flags) {
    // The old content goes first, so a failed creation leaves the animation empty rather than
    // unchanged.
    DeleteImage();
    ImageBuffer* image = ImageCreateBuffer(formatType, width, height, bitsPerPixel, flags);
    if (image == nullptr) return nullptr;
    AttachImage(image);
    frames_.push_back(image);
    sequence_.push_back(0);
    return image;
}

ImageBuffer* VZRAnimation::CopyImage(const ImageBufferInfo* source, std::uint32_t flags) {
    // The old frames are released before the copy is made, so the source must not depend on this
    // animation's references to stay alive.
    DeleteImage();
    ImageBuffer* image = source != nullptr ? ImageDuplicateBuffer(source, flags) : nullptr;
    if (image == nullptr) return nullptr;
    AttachImage(image);
    frames_.push_back(image);
    sequence_.push_back(0);
    return image;
}

// Makes a second animation over the same images by adding a reference to each, without copying
// pixels: a change drawn into a frame shows in both. Each object keeps its own sequence and
// position.
std::unique_ptr<VZRAnimation> VZRAnimation::ShareFrames() const {
    auto copy = std::make_unique<VZRAnimation>();
    for (ImageBuffer* frame : frames_) {
        if (frame != nullptr) ImageAddRef(frame);
        // Null frames are copied too, so that the indices in the sequence still fit.
        copy->frames_.push_back(frame);
    }
    copy->sequence_ = sequence_;
    copy->totalTime_ = totalTime_;
    copy->hotSpotX_ = hotSpotX_;
    copy->hotSpotY_ = hotSpotY_;
    copy->resolution_ = resolution_;
    copy->referenceFile_ = referenceFile_;
    copy->SetCurrentFrame(position_);
    return copy;
}

// Takes over the caller's reference, which Empty or RemoveFrameImage later releases. The sequence
// is not extended, so the frame is not shown by stepping until a step names its index.
void VZRAnimation::AddFrameImage(ImageBuffer* image) {
    frames_.push_back(image);
}

void VZRAnimation::InsertFrameImage(std::int32_t position, ImageBuffer* image) {
    const std::int32_t count = static_cast<std::int32_t>(frames_.size());
    // With 4 frames, position -3 inserts at the front and 9 appends. The sequence keeps its
    // numbers, so steps naming this index or a later one now refer to a different image.
    frames_.insert(frames_.begin() + std::clamp(position, 0, count), image);
}

void VZRAnimation::RemoveFrameImage(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return;
    ImageBuffer* frame = frames_[static_cast<std::size_t>(index)];
    // The base lets go of the borrowed image before its reference is released.
    if (frame == GetImage()) VZRImage::DeleteImage();
    if (frame != nullptr) ImageRelease(frame);
    frames_.erase(frames_.begin() + index);
}

std::uint32_t VZRAnimation::GetFrameAtTime(std::uint32_t time) const {
    if (totalTime_ == 0) return 0;
    // With 10 steps over 1000 ms, time 250 gives step 2. The result is not limited to the
    // sequence: time 1200 gives 12, which GetFrameImageIndex wraps to step 2. The 64-bit product
    // cannot overflow.
    return static_cast<std::uint32_t>(std::uint64_t{time} * sequence_.size() / totalTime_);
}

std::uint32_t VZRAnimation::GetTimeOfFrame(std::uint32_t step) const {
    if (sequence_.empty()) return 0;
    // The reverse of GetFrameAtTime, rounded down: step 3 of 10 over 1000 ms begins at 300.
    return static_cast<std::uint32_t>(std::uint64_t{step} * totalTime_ / sequence_.size());
}

std::uint32_t VZRAnimation::GetFrameImageIndex(std::uint32_t step) const {
    if (sequence_.empty()) return 0;
    return sequence_[step % sequence_.size()];
}

ImageBuffer* VZRAnimation::GetFrameImage(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return nullptr;
    return frames_[static_cast<std::size_t>(index)];
}

std::int32_t VZRAnimation::SetCurrentFrame(std::uint32_t step) {
    // Stored unwrapped, and kept even when the step has no image and 1 is returned; the held image
    // then stays as it was.
    position_ = step;
    const std::uint32_t index = GetFrameImageIndex(step);
    if (index >= frames_.size() || frames_[index] == nullptr) return 1;
    AttachImage(frames_[index]);
    return 0;
}

void VZRAnimation::ReadFileTags(const JVKFile& file, VWideString* referenceFile) {
    // Without a description the hot spot and resolution keep the zeros that Empty gave them.
    if ((file.flags & kJVKHasDescription) == 0) return;
    JVKTagList tags;
    tags.ParseText(file.description.GetText(), file.description.GetLength());
    const JVKHotSpot hotSpot = tags.GetHotSpot();
    hotSpotX_ = hotSpot.x;
    hotSpotY_ = hotSpot.y;
    resolution_ = tags.GetResolution();
    if (const VWideString* name = tags.FindTag(kTagReferenceFile); name != nullptr) *referenceFile = *name;
}

// Expands the file's runs into one index per step: entries (0, 3) and (2, 1) become 0, 0, 0, 2.
// Without a table each frame is shown once in order. An index beyond the loaded frames becomes 0,
// so frames_ must be filled before this runs.
void VZRAnimation::ReadSequence(const JVKFile& file) {
    std::uint32_t count = 0;
    const JVKSequenceEntry* entries = file.GetSequenceTable(&count);
    const std::uint32_t images = static_cast<std::uint32_t>(frames_.size());
    if (entries == nullptr) {
        for (std::uint32_t i = 0; i < images; ++i) sequence_.push_back(i);
        return;
    }
    // Summed in 64 bits, so that large repetition counts cannot wrap round to a small total and
    // pass the limit below.
    std::uint64_t steps = 0;
    for (std::uint32_t i = 0; i < count; ++i) steps += entries[i].repetitionCount;
    // A record asking for more steps than any animation needs is damaged: each entry is then
    // shown once, in its order.
    const bool repeat = steps <= kMaxSequenceSteps;
    sequence_.reserve(repeat ? static_cast<std::size_t>(steps) : count);
    for (std::uint32_t i = 0; i < count; ++i)
        sequence_.insert(sequence_.end(), repeat ? entries[i].repetitionCount : 1,
                         entries[i].frameIndex < images ? entries[i].frameIndex : 0);
}

// Adds the reference picture to each frame, for animations stored as differences from it. A name
// that is refused, or a file that cannot be opened or read, leaves the frames as decoded, and the
// load still succeeds.
void VZRAnimation::AddReferenceImage(TZKFileObject* file, const VWideString& name) {
    // The reference lies beside the animation or below its directory, never elsewhere.
    if (!IsConfinedRelativePath(name.GetText())) return;
    TZKFileObject* reference = file->OpenRelativeFile(name.GetText(), kOpenReadShared);
    if (reference == nullptr) return;
    VZRImage base;
    if (base.LoadJVKImage(reference, nullptr, 0) == nullptr && base.GetImage() != nullptr)
        for (ImageBuffer* frame : frames_)
            if (frame != nullptr) AddDifferenceImage(frame, base.GetImage());
    delete reference;
}

TZKError VZRAnimation::LoadJVKAnimation(TZKFileObject* file, VZRProgressCallback callback,
                                        std::uintptr_t parameter) {
    DeleteImage();
    VZRAnimationReader reader(this, callback, parameter);
    if (file == nullptr || reader.Open(file, 0, 0) != nullptr) return kVZRMessageCannotOpenImageFile;
    const JVKFile& jvk = reader.GetJVKFile();
    // Every frame of the stream, however many the header claims: a damaged count can neither
    // drop frames nor repeat the last one without end.
    std::uint32_t copied = kNoFrameIndex;
    for (;;) {
        const std::uint32_t index = reader.GetCurrentFrameIndex();
        const ImageBufferInfo* shown = reader.GetCurrentFrameImage();
        // A frame is copied only when the index has changed, so a reader that stays on one frame
        // adds it once. The starting value kNoFrameIndex lets the first frame through.
        if (index != copied && shown != nullptr) {
            if (ImageBuffer* copy = ImageDuplicateBuffer(shown, 0); copy != nullptr) frames_.push_back(copy);
            copied = index;
        }
        if (reader.IsAtEnd()) break;
        reader.SeekToNextFrame(0);
    }
    for (ImageBuffer* frame : frames_) ImageFlipVertical(frame);
    // Held locally and not in referenceFile_, which stays empty after a load; a later save then
    // writes no reference tag for frames that have the base added in.
    VWideString referenceFile;
    ReadFileTags(jvk, &referenceFile);
    totalTime_ = jvk.fileHeader.totalTime;
    ReadSequence(jvk);
    if (!referenceFile.IsEmpty()) AddReferenceImage(file, referenceFile);
    position_ = 0;
    const std::uint32_t first = sequence_.empty() ? 0 : sequence_[0];
    // A stream that gave no frames ends here with an error.
    if (first >= frames_.size() || frames_[first] == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    AttachImage(frames_[first]);
    return nullptr;
}

TZKError VZRAnimation::SaveJVKAnimation(TZKFileObject* file, std::uint32_t coding, std::uint32_t flags,
                                        const JVKOPEncoderParameter* parameter) {
    if (frames_.empty() || GetImage() == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    JVKAnimationWriter writer;
    if (const TZKError error = writer.Open(file, kJVKDescriptorImage); error != nullptr) return error;
    // The single image record describes the held image, which is why a save needs one as well as
    // the frames.
    const JVKImageInfo info =
        MakeSavedImageInfo(*GetImage(), coding, flags, parameter != nullptr, kJVKLossyDCT);
    if (parameter != nullptr) writer.SetCompressionParameter(*parameter);
    // From here each step runs only while error is null, so the first failure skips the rest and
    // is what the caller gets. The order is fixed: the header's records, the stream's frames, then
    // the total time.
    TZKError error = writer.BeginFileHeader(0, 0, 3);
    if (error == nullptr) error = writer.WriteImageInfo(info);
    if (error == nullptr) {
        JVKTagList tags;
        VWideString hotSpot = DecimalText(hotSpotX_);
        hotSpot.AppendText(u",");
        hotSpot.AppendText(DecimalText(hotSpotY_).GetText());
        tags.AddTag(kTagHotSpot, hotSpot.GetText());
        tags.AddTag(kTagResolution, DecimalText(resolution_).GetText());
        if (!referenceFile_.IsEmpty()) tags.AddTag(kTagReferenceFile, referenceFile_.GetText());
        VWideString text;
        tags.FormatText(&text);
        // The length is passed in bytes, two for each UTF-16 unit.
        error = writer.WriteDescription(text.GetText(), static_cast<std::uint32_t>(text.GetLength()) * 2);
    }
    if (error == nullptr) {
        std::vector<JVKSequenceEntry> runs;
        // Neighbouring equal steps are folded into one entry, the reverse of ReadSequence: 0, 0,
        // 0, 2 becomes (0, 3) and (2, 1).
        for (const std::uint32_t index : sequence_) {
            if (!runs.empty() && runs.back().frameIndex == index)
                ++runs.back().repetitionCount;
            else
                runs.push_back({index, 1});
        }
        error = writer.WriteSequence(runs.data(), static_cast<std::uint32_t>(runs.size()));
    }
    if (error == nullptr) error = writer.EndFileHeader();
    if (error == nullptr) error = writer.BeginStream();
    for (ImageBuffer* frame : frames_) {
        if (error != nullptr) break;
        // A null frame fails the save, since leaving it out would shift the indices that the
        // sequence has already written.
        error = frame != nullptr ? WriteSavedFrame(&writer, frame, flags) : MakeErrorCode(kErrorCodeGeneral);
    }
    if (error == nullptr) error = writer.EndStream(totalTime_);
    if (error == nullptr) error = writer.Close();
    return error;
}

TZKError VZRAnimation::SaveJVKAnimationFile(const char* path, std::uint32_t coding, std::uint32_t flags,
                                            const JVKOPEncoderParameter* parameter) {
    // Tested before ReplaceFileWith is called, so that an empty animation fails without the path
    // being touched.
    if (frames_.empty()) return MakeErrorCode(kErrorCodeGeneral);
    return ReplaceFileWith(
        path, [&](TZKFileObject* file) { return SaveJVKAnimation(file, coding, flags, parameter); });
}
