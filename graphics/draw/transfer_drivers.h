// The routines that slot 9 runs for a prepared transfer: each walks the rows of the prepared
// rectangles (or of the span buffer) and calls the chosen row routines.
#pragma once
#include <cstdint>

#include "graphics/draw/draw_context.h"

// Draws nothing: the transfer was prepared but nothing of it is visible.
std::int32_t ImageDrawTransferNothing(ImageDrawContext* ctx);
// Fetch, colour stage and store per source row.
std::int32_t ImageDrawTransferRows(ImageDrawContext* ctx);
// The store reads each 32-bit source row itself.
std::int32_t ImageDrawTransferDirect(ImageDrawContext* ctx);
// One whole-row routine per row, from source row to destination row.
std::int32_t ImageDrawTransferWhole(ImageDrawContext* ctx);
// Sampling along every span of the span buffer.
std::int32_t ImageDrawTransferTransformed(ImageDrawContext* ctx);
// The format conversion of the source part into the destination rectangle.
std::int32_t ImageDrawTransferConverted(ImageDrawContext* ctx);
