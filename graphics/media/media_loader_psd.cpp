// The media loader's layered documents: the merged image, all layers composed by their blend
// modes, or one frame per layer; and saving the frames as layers.
#include <cstring>

#include "graphics/draw/image_transfer.h"
#include "graphics/media/media_loader.h"
#include "graphics/psd/psd_file.h"

namespace {

// Composite by alpha, after the colour stage (mode 8) has multiplied the layer's straight colour
// by its alpha.
constexpr std::uint32_t kLayerTransfer = 0x00880001;

// Packed with the first letter in the top byte, so that a big-endian write puts the letters into
// the file in reading order.
constexpr std::uint32_t kBlendNormal = 'n' << 24 | 'o' << 16 | 'r' << 8 | 'm';

// The store mode that stands for a blend key, in the transfer flags' top byte.
std::uint32_t BlendFlags(const std::array<char, 4>& key) {
    // Each key is exactly four characters, padded with a space where shorter; the fifth byte holds
    // the literal's terminator and is not compared.
    static constexpr struct {
        char key[5];
        std::uint32_t store;
    } kModes[] = {{"scrn", 0x80000000}, {"hLit", 0x81000000}, {"mul ", 0x82000000}, {"div ", 0x83000000}};
    for (const auto& mode : kModes)
        if (std::memcmp(key.data(), mode.key, 4) == 0) return kLayerTransfer | mode.store;
    // A blend key outside the table is drawn as a plain alpha composite and is not an error.
    return kLayerTransfer;
}

// Draws the layer onto the canvas at its position: true when the transfer was prepared and run.
bool DrawLayer(ImageDrawContext* context, ImageBuffer* canvas, const ImageBufferInfo* layer,
               std::int32_t left, std::int32_t top, std::uint32_t flags, std::uint32_t transparency) {
    ImageTransferParam param{};
    param.flags = flags;
    param.x = left;
    param.y = top;
    param.source = layer;
    param.transparency = transparency;
    // The target must be set before the transfer is prepared against it; if either step fails, the
    // canvas is left undrawn.
    if (ImageDrawSetTarget(context, canvas, nullptr, nullptr) != 0 ||
        context->operations.prepareTransfer(context, &param) != 0)
        return false;
    context->operations.transfer(context);
    return true;
}

// A transparent 32-bit canvas of the document's size, in the engine's row order.
ImageReference MakeCanvas(const PSD::Header& header, std::uint32_t formatType) {
    ImageBuffer* canvas = ImageCreateBuffer(formatType, static_cast<std::int32_t>(header.width),
                                            static_cast<std::int32_t>(header.height), 32, 0);
    if (canvas != nullptr) ImageFlipVertical(canvas);
    // A failed allocation comes back as a null reference, which both callers test before drawing.
    return ImageReference(canvas);
}

}  // namespace

TZKError VZRMediaLoader::LoadPSD(TZKFileObject* file, std::uint32_t format, std::uint32_t depth,
                                 std::int32_t layerLimit, std::uint32_t byteBudget) {
    DeleteImage();
    PSD::File document;
    if (TZKError error = document.ReadFile(file)) return error;
    PSD::Header header;
    document.GetHeader(&header);
    TZKError result = nullptr;
    VZRImage layer;
    if (layerLimit == -1 || document.GetLayerCount() == 0) {
        if (document.GetMergedImage(&layer) != 0) return MakeErrorCode(1);
        // AppendFrame takes over one reference, so one is added for it while `layer` keeps the one
        // it already has.
        ImageAddRef(layer.GetImage());
        AppendFrame(ImageReference(layer.GetImage()), 0);
    } else {
        const ImageDrawContextPointer context(ImageCreateDrawContext());
        if (context == nullptr) return MakeErrorCode(1);
        // Layers skipped for having no pixels still count towards the limit: a limit of 3 with one
        // group marker among the first three gives two frames. A negative limit other than -1
        // gives a frame for each layer with pixels.
        const std::uint32_t count =
            layerLimit > 0 ? std::min(document.GetLayerCount(), static_cast<std::uint32_t>(layerLimit))
                           : document.GetLayerCount();
        std::uint64_t budget = byteBudget;
        ImageBuffer* canvas = nullptr;
        PSD::LayerInfo info;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (document.GetLayerInfo(&info, static_cast<std::int32_t>(i)) != 0) {
                // Leaving the loop instead of the method lets the frames made so far still be
                // shown, while the error is returned to the caller.
                result = MakeErrorCode(1);
                break;
            }
            // Layers without pixels (group markers) have nothing to draw.
            if (info.width <= 0 || info.height <= 0) continue;
            if (document.GetLayerImage(&layer, static_cast<std::int32_t>(i)) != 0) {
                result = MakeErrorCode(1);
                break;
            }
            const ImageBuffer* image = layer.GetImage();
            // Composing draws every layer onto one canvas, in file order, so later layers land on
            // top of earlier ones. The first layer with pixels decides the canvas's format.
            if (layerLimit == 0) {
                if (canvas == nullptr) {
                    ImageReference made = MakeCanvas(header, image->formatType);
                    if (made == nullptr) return MakeErrorCode(1);
                    // The plain pointer is kept because the reference itself moves into the frame
                    // list, which holds the canvas while the remaining layers are drawn.
                    canvas = made.get();
                    AppendFrame(std::move(made), 0);
                }
                DrawLayer(context.get(), canvas, image, info.left, info.top, BlendFlags(info.blendKey),
                          info.transparency);
                continue;
            }
            ImageReference frame = MakeCanvas(header, image->formatType);
            if (frame == nullptr) {
                result = MakeErrorCode(1);
                break;
            }
            // A frame of its own shows the layer at its place in the document but ignores its
            // blend mode and transparency.
            DrawLayer(context.get(), frame.get(), image, info.left, info.top, kLayerTransfer, 0);
            // Read before the frame is moved away. The size can be negative, so it is widened to
            // 64 bits before its absolute value is taken.
            const std::uint64_t bytes = static_cast<std::uint64_t>(std::abs(std::int64_t{frame->imageSize}));
            AppendFrame(std::move(frame), 0);
            if (byteBudget != 0) {
                // The frame that uses up the budget is kept. With a budget of 1,000,000 and frames
                // of 400,000 bytes, 600,000 and then 200,000 remain, and the third frame ends the
                // loop.
                if (bytes >= budget) break;
                budget -= bytes;
            }
        }
    }
    // Without a single frame the load fails even if no step reported an error, as when every layer
    // was empty.
    if (ShowFirstFrame() != 0) return result != nullptr ? result : MakeErrorCode(1);
    // Frames left by a load that broke off stay in their own format.
    if (result == nullptr) ConvertFrames(format, depth);
    return result;
}

TZKError VZRMediaLoader::SavePSD(TZKFileObject* file) {
    const ImageBuffer* held = GetImage();
    if (held == nullptr) return MakeErrorCode(1);
    PSD::File document;
    // This has to come first: AddLayer and EndWrite refuse to work until the head has been
    // written.
    if (TZKError error = document.BeginWrite(file, held)) return error;
    const auto frames = static_cast<std::int32_t>(GetFrameImageCount());
    // A single opaque image is stored as the merged image alone. Layers are placed at the corner,
    // fully opaque, and get their default names from AddLayer.
    if ((held->formatType & kImageFormatAlpha) != 0 || frames > 1) {
        for (std::int32_t i = 0; i < frames; ++i)
            if (TZKError error = document.AddLayer({GetFrameImage(i), nullptr, 0, 0, 0, kBlendNormal}))
                return error;
    }
    return document.EndWrite();
}
