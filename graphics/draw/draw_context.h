// The drawing context: draws into one target image at a time, inside a clip rectangle, with a
// drawing origin. Its leading member is its own table of operations, which callers call through
// with the context as the first argument, so an owner that embeds a context can put its own
// routines into the destroy, set-target and set-origin slots.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/heap/heap.h"
#include "foundation/image/image_buffer.h"
#include "graphics/rows/transfer_rows.h"

struct ImageDrawContext;
struct ImageTransferParam;

// Status words: 0 done, 1 refused, 3 a bad point list, -1 a transfer that was not prepared.
constexpr std::int32_t kDrawDone = 0;
constexpr std::int32_t kDrawRefused = 1;
constexpr std::int32_t kDrawBadPoints = 3;
constexpr std::int32_t kDrawNotPrepared = -1;

// Context blend flags, OR-ed into every transfer's flags.
constexpr std::uint32_t kDrawSmooth = 0x10;   // bilinear sampling of transformed 32-bit sources
constexpr std::uint32_t kDrawNearest = 0x20;  // nearest-pixel sampling even with kDrawSmooth

// Shape flags.
constexpr std::uint32_t kShapeBlend = 0x001;  // compose the colour with the transparency
constexpr std::uint32_t kShapeTone = 0x100;   // re-map the destination through curves made from the colour

// What ImageDrawGetTarget writes: the target, its clip rectangle and the depth mask.
struct ImageDrawTarget {
    ImageBufferInfo* target;
    ImageRect clip;
    ImageBufferInfo* mask;
};

// The slots in their order; slots 7 and 10 are empty, slot 8 belongs to the image transfer.
struct ImageDrawOperations {
    std::int32_t (*destroy)(ImageDrawContext*);
    std::int32_t (*setTarget)(ImageDrawContext*, ImageBufferInfo* target, const ImageRect* clip,
                              ImageBufferInfo* mask);
    std::int32_t (*getTarget)(ImageDrawContext*, ImageDrawTarget* out);
    std::uint32_t (*getBlendFlags)(ImageDrawContext*);
    std::uint32_t (*setBlendFlags)(ImageDrawContext*, std::uint32_t flags);
    std::int32_t (*getOrigin)(ImageDrawContext*, ImagePoint* out);
    std::int32_t (*setOrigin)(ImageDrawContext*, const ImagePoint* in);
    void* empty7;
    std::int32_t (*prepareTransfer)(ImageDrawContext*, const ImageTransferParam*);
    std::int32_t (*transfer)(ImageDrawContext*);
    void* empty10;
    std::int32_t (*line)(ImageDrawContext*, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                         std::int32_t y2, std::uint32_t colour, std::int32_t transparency,
                         std::uint32_t flags);
    std::int32_t (*rectangle)(ImageDrawContext*, const ImageRect* rect, std::uint32_t colour,
                              std::int32_t transparency, std::uint32_t flags);
    std::int32_t (*ellipse)(ImageDrawContext*, const ImagePoint* centre, const ImageSize* radius,
                            std::uint32_t colour, std::int32_t transparency, std::uint32_t flags);
    std::int32_t (*polygon)(ImageDrawContext*, const ImagePoint* points, std::uint32_t count,
                            std::uint32_t colour, std::int32_t transparency, std::uint32_t flags);
    std::int32_t (*fillShape)(ImageDrawContext*);
    std::int32_t (*frameShape)(ImageDrawContext*);
};

// Fills pixels left..right (inclusive) of one destination row with the prepared shape's colour.
using ImageSpanFiller = void (*)(const ImageDrawContext*, std::uint8_t* row, std::int32_t left,
                                 std::int32_t right);

struct ImageDrawContext {
    ImageDrawOperations operations;
    ImageSpanFiller spanFiller;   // of the prepared shape; null when the target's depth has none
    std::int32_t unfilledStatus;  // what filling returns without a span filler
    std::uint32_t blendFlags;
    std::uint8_t toneTables[3][256];  // blue, green, red curves of a tone shape
    std::uint8_t blendTable[256];     // v × (256 − the colour's opacity) / 256 of a blend shape
    std::uint8_t shapeChannels[4];    // the blend shape's colour multiplied by its opacity
    ImagePoint origin;
    TZKHeap heap;
    ImageBufferInfo* target;
    ImageRect clip;
    ImageBufferInfo* mask;
    void* spanBuffer;             // from the heap: header and one record per target row and one more
    ImageBufferInfo destination;  // the whole target, as the span fillers see it
    std::uint32_t shapeColour;
    std::int32_t shapeTransparency;
    std::uint32_t shapeFlags;

    // The prepared transfer: its row routines and their state, the rectangles it reads and
    // writes, and the stepping of a transformed transfer from row to row.
    TransferRowState rows;
    FetchRow fetch;
    ColourStage stage;
    ColourStage fade;  // applied after the stage
    StoreRow store;
    DirectRow direct;            // of the whole-row routines
    SampleStoreRow sampleStore;  // replaces fetch and store of a transformed transfer, or null
    std::uint32_t transferFlags;
    ImageBufferInfo transferTarget;  // the destination rectangle (the whole target when transformed)
    ImageBufferInfo transferMask;    // the depth mask over it; null pixels without one
    ImageBufferInfo transferSource;  // the visible source part
    std::int32_t rowU, rowV;         // source position at column 0 of the next span row, 16.16
    std::int32_t stepUY, stepVY;     // added to it per row
    std::uint32_t* rowBuffer;        // 16-byte aligned, a pixel per target column and 32 bytes more
    void* rowBlock;                  // the heap block under it
    std::uint8_t** sourceRowTable;   // from the heap, the address of every source row
    std::int32_t sourceRowCapacity;
    // What the table holds now: rows from sourceRowsFirst, sourceRowsPitch apart, so many of them.
    const std::uint8_t* sourceRowsFirst;
    std::int32_t sourceRowsPitch;
    std::int32_t sourceRowsCount;
    // The last ramp table built, by its inputs: text is drawn glyph by glyph in one colour, and
    // building the table costs more than transferring a small glyph.
    struct RampCache {
        bool valid;
        std::uint32_t colour1, colour2;
        std::int32_t transparency;
        TransferForm form;
        std::uint32_t table[256];
    } ramp;
};

// The table a new context starts with.
ImageDrawOperations ImageDrawStandardOperations();

// A new context without a target, on a heap of its own under the image global heap; null when
// memory is exhausted.
ImageDrawContext* ImageCreateDrawContext();

// The routines of slots 0 to 6 and the initial routines of slots 9, 15 and 16.
std::int32_t ImageDrawDestroy(ImageDrawContext* ctx);
// 0, or 1 (and no target afterwards) for a null or empty target, a mask of another size, or a
// target too large for the span and row buffers. The prepared shape and transfer are forgotten
// either way.
std::int32_t ImageDrawSetTarget(ImageDrawContext* ctx, ImageBufferInfo* target, const ImageRect* clip,
                                ImageBufferInfo* mask);
std::int32_t ImageDrawGetTarget(ImageDrawContext* ctx, ImageDrawTarget* out);
std::uint32_t ImageDrawGetBlendFlags(ImageDrawContext* ctx);
std::uint32_t ImageDrawSetBlendFlags(ImageDrawContext* ctx, std::uint32_t flags);
std::int32_t ImageDrawGetOrigin(ImageDrawContext* ctx, ImagePoint* out);
std::int32_t ImageDrawSetOrigin(ImageDrawContext* ctx, const ImagePoint* in);
std::int32_t ImageDrawTransferNotPrepared(ImageDrawContext* ctx);
std::int32_t ImageDrawNoOperation(ImageDrawContext* ctx);

// Owns a context: destroys it with ImageDrawDestroy.
struct ImageDrawContextDestroyer {
    void operator()(ImageDrawContext* ctx) const { ImageDrawDestroy(ctx); }
};
using ImageDrawContextPointer = std::unique_ptr<ImageDrawContext, ImageDrawContextDestroyer>;
