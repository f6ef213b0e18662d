// Saving the held image as a still image file through the animation writer.
#include "codec/animation/animation_writer.h"
#include "graphics/image/replace_file.h"
#include "graphics/image/vzr_image.h"

// Works from the buffer's description alone and writes nothing.
JVKImageInfo MakeSavedImageInfo(const ImageBufferInfo& image, std::uint32_t coding, std::uint32_t flags,
                                bool lossy, std::uint32_t lossyTransformation) {
    JVKImageInfo info{};
    info.version = coding == 0 ? kJVKFileVersion : kJVKImageVersionOpCodes;
    info.transformation = kJVKLossless;
    info.architecture = coding == 0 ? kJVKGammaCode : coding == 1 ? kJVKHuffmanCode : kJVKArithmeticCode;
    info.formatType = image.formatType;
    info.width = image.width;
    // A negative height records that the rows are in stored order; WriteSavedFrame tests the same
    // bit, so both must be given the same flags.
    info.height = (flags & 1) != 0 ? -image.height : image.height;
    info.bitsPerPixel = image.bitsPerPixel;
    info.imageFlags = image.flags;
    // Blocks of 8 by 8 pixels, as 1 << 3 is 8; LoadJVKImageToFit shifts by this degree when it
    // reduces.
    info.blockingDegree = 3;
    if (lossy) {
        info.transformation = lossyTransformation;
        // Replaces the code chosen above, so coding does not select the entropy code of a lossy
        // image.
        info.architecture = kJVKGammaCode;
        info.samplingFlags = 0x00040101;
    }
    return info;
}

TZKError WriteSavedFrame(JVKAnimationWriter* writer, ImageBuffer* image, std::uint32_t flags) {
    // The palette goes first because LoadJVKImageToFit applies only a palette it has met before
    // the image.
    if (image->palette != nullptr && image->paletteCount != 0) {
        if (const TZKError error = writer->WritePalette(image->palette, image->paletteCount);
            error != nullptr)
            return error;
    }
    // Frames are written top-down unless the caller asks for the stored order.
    const bool reverse = (flags & 1) == 0;
    if (reverse) ImageFlipVertical(image);
    const TZKError result = writer->WriteImageFrame(image, flags);
    // The flip works on the caller's own image, so it is undone even when writing failed.
    if (reverse) ImageFlipVertical(image);
    return result;
}

TZKError VZRImage::SaveJVKImage(TZKFileObject* file, std::uint32_t coding, std::uint32_t flags,
                                const JVKOPEncoderParameter* parameter) {
    if (image_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    JVKAnimationWriter writer;
    if (const TZKError error = writer.Open(file, kJVKDescriptorImage); error != nullptr) return error;
    const JVKImageInfo info =
        MakeSavedImageInfo(*image_, coding, flags, parameter != nullptr, kJVKLossyLapped);
    // The presence of parameters alone makes the image lossy; without them it is lossless.
    if (parameter != nullptr) writer.SetCompressionParameter(*parameter);
    // Each step runs only if the ones before it succeeded, so the first error is the one returned
    // and nothing is written after it.
    TZKError error = writer.BeginFileHeader(1, 0, 3);
    if (error == nullptr) error = writer.WriteImageInfo(info);
    if (error == nullptr) error = writer.EndFileHeader();
    if (error == nullptr) error = writer.BeginStream();
    if (error == nullptr) error = WriteSavedFrame(&writer, image_, flags);
    if (error == nullptr) error = writer.EndStream(0);
    if (error == nullptr) error = writer.Close();
    return error;
}

TZKError VZRImage::SaveJVKImageFile(const char* path, std::uint32_t coding, std::uint32_t flags,
                                    const JVKOPEncoderParameter* parameter) {
    // Tested here as well, so that no temporary file is made when there is nothing to save.
    if (image_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    // Capturing by reference is enough, as the callback runs before ReplaceFileWith returns. An
    // error from SaveJVKImage makes it delete the temporary file and comes back unchanged.
    return ReplaceFileWith(path,
                           [&](TZKFileObject* file) { return SaveJVKImage(file, coding, flags, parameter); });
}
