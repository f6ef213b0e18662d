// The media loader: an engine image with a list of frame images, filled from files of several
// kinds (the system's own images, Windows bitmaps, layered documents, AVI video and the formats of
// the third-party codecs: PNG, JPEG, GIF), and writing the held image as a bitmap, a layered
// document or any codec's format. Its frames are those of the animation image it is.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"
#include "graphics/foreign/frame_sink.h"
#include "graphics/animation/vzr_animation.h"

// Asks ConvertFrames only to mark 32-bit frames of format 1 as having alpha.
constexpr std::uint32_t kMarkAlphaFormat = 0x4000000;

class VZRMediaLoader : public VZRAnimation {
    TZK_DECLARE_CLASS(VZRMediaLoader, VZRAnimation)
public:
    VZRMediaLoader() = default;
    ~VZRMediaLoader() override;

    // Chooses the loader by the path's extension (without regard to case), falling back to the
    // system's own format and then to the third-party codecs.
    TZKError LoadMediaFile(const char* path, std::uint32_t format, std::uint32_t depth,
                           std::uint32_t frameLimit, std::uint32_t byteBudget);
    // Tries each loader in turn from the file's position.
    TZKError LoadMediaStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth);
    TZKError LoadBMP(TZKFileObject* file, std::uint32_t format, std::uint32_t depth);
    // Layer limit -1: the merged image; 0: all layers composed by their blend modes; n > 0: a
    // frame for each of the first n layers, stopping once a frame takes the rest of a non-zero
    // byte budget.
    TZKError LoadPSD(TZKFileObject* file, std::uint32_t format, std::uint32_t depth, std::int32_t layerLimit,
                     std::uint32_t byteBudget);
    TZKError LoadAVI(const char* path, std::uint32_t format, std::uint32_t depth, std::uint32_t frameLimit,
                     std::uint32_t byteBudget);
    TZKError LoadAVIStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth,
                           std::uint32_t frameLimit, std::uint32_t byteBudget);
    TZKError LoadForeignFile(const char* path, std::uint32_t format, std::uint32_t depth);
    // One image fitted to the maximum size: the system's own files through LoadJVKImageToFit
    // with every argument; others through the codecs, their first picture scaled (also enlarged)
    // by the smaller of the two ratios, after the callback, given (this, parameter, 0, 1), has
    // not asked to stop. The picture's own size goes to `size` when given.
    TZKError LoadThumbnailFile(const char* path, std::uint32_t maxWidth, std::uint32_t maxHeight,
                               std::uint32_t options, ImageSize* size, VZRProgressCallback callback,
                               std::uintptr_t parameter);
    TZKError LoadForeignStream(TZKFileObject* file, std::uint32_t format, std::uint32_t depth);

    // A packed DIB of the held image (information header, palette, rows bottom line first), with
    // the offset of its rows; empty without a held image of a DIB depth.
    std::vector<std::uint8_t> CreateDIB(std::size_t* pixelOffset) const;
    // Holds a copy (CopyImage with the flags) of the DIB whose information header is given, its
    // palette after the header and its rows at `bits` (null: after the palette): 0, or 1 for a
    // header that is not an uncompressed DIB of an allowed size.
    int CreateFromDIB(const std::uint8_t* header, const std::uint8_t* bits, std::uint32_t flags);

    // Converts every frame to the format and depth (0 keeps the frame's); see kMarkAlphaFormat.
    std::int32_t ConvertFrames(std::uint32_t format, std::uint32_t depth);

    // The held image: 0, or 1 without one or on a short write.
    int WriteBMP(TZKFileObject* file);
    // Every frame becomes a layer when the held image has alpha or there are several frames.
    TZKError SavePSD(TZKFileObject* file);
    int SaveForeignStream(TZKFileObject* file, const char16_t* mimeType);
    // By path, through a temporary file that replaces the target only when complete.
    int WriteBMPFile(const char* path);
    TZKError SavePSDFile(const char* path);
    int SaveForeignFile(const char* path, const char16_t* mimeType);

private:
    class Frames;

    // Appends the frame (taking its reference), adding its display time to the load's.
    void AppendFrame(ImageReference frame, std::uint32_t displayTime);
    // Ends a load: the sequence of every frame in order, the total time, the first frame shown:
    // 0, or 1 without frames.
    int ShowFirstFrame();
    // The frame made by a loader of the system's own format, converted as the caller asked.
    TZKError LoadOwnFormat(TZKFileObject* file, std::uint32_t format, std::uint32_t depth);
    TZKError LoadForeignBytes(const std::vector<std::uint8_t>& data, std::uint32_t format,
                              std::uint32_t depth);

    std::uint32_t loadTime_ = 0;  // of the frames appended since the load began
};
