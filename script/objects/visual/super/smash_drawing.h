// The drawing of the smash pieces: flat pieces turned about z through the 2D context, or
// polygons turned about all three axes through the render context.
#pragma once
#include <cstdint>

#include "script/objects/visual/super/effect_drawing.h"
#include "script/objects/visual/super/smash_pieces.h"

struct VRenderContext;

// Pieces without a mask fade at d × d / 256; masked pieces fade through their mask.
std::int32_t SmashPieceTransparency(const SmashPiece& piece, std::int32_t degree);

void DrawSmashPieces2D(ImageDrawContext* ctx, const VSuperDrawSource& source, const VSmashPieces& pieces,
                       std::int32_t degree);
// Each piece a polygon of the render context, at its depth in front of the screen.
void DrawSmashPieces3D(VRenderContext* ctx, const VSuperDrawSource& source, const VSmashPieces& pieces,
                       std::int32_t degree);
