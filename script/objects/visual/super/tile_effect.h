// TileImage: the image repeated over a view rectangle, the tile grid starting at the scroll
// offsets.
#pragma once
#include <cstdint>

#include "script/objects/visual/super/effect_drawing.h"

// Tiles the view whose top-left is the placed position; offsets outside (−size, 0] are first
// brought inside it.
void DrawTileImage(ImageDrawContext* ctx, const VSuperDrawSource& source, ImageSize view, ImagePoint offset);
