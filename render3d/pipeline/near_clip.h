// Clipping a polygon at the near plane z = near (Sutherland-Hodgman, walking the edges from the
// last vertex to the first): a crossing edge adds its crossing point, with x and y interpolated,
// z = near, the normal interpolated and normalised and the colour pair's blue, green and red mixed
// at round(256 t) / 256; then the edge's end is kept when it is in front (z ≥ near).
#pragma once
#include <cstdint>

// positions and normals 16 bytes apart (normals may be null), colours two words per vertex. The
// outputs hold room for 2 × count vertices; mixAlpha mixes the colours' fourth bytes too (else the
// first vertex's stay). Returns the vertex count kept.
std::uint32_t ClipPolygonNear(float nearZ, std::uint32_t count, const float* positions, const float* normals,
                              const std::uint32_t* colours, float* outPositions, float* outNormals,
                              std::uint32_t* outColours, bool mixAlpha);
// Whether any vertex lies closer than near.
bool CrossesNear(float nearZ, std::uint32_t count, const float* positions);
