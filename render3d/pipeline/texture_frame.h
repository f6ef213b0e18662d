// The texture frame of a plane: origin O and axes U, V such that the plane point O + u U + v V
// shows texel (u, v), made from three points and their texture coordinates.
#pragma once

// origin, uAxis, vAxis: four floats each (the fourth 0). An edge with no texture extent is replaced
// by the other edge's perpendicular over 8; with both degenerate the axes are 8 × the edges.
void MakeTextureFrame(float* origin, float* uAxis, float* vAxis, const float* p0, const float* p1,
                      const float* p2, const float* uv0, const float* uv1, const float* uv2);
// The SSE form: an edge whose texture differences are both below 2^-24 is replaced by the other
// edge's perpendicular scaled to unit length, and the determinant is always divided by. With both
// edges degenerate it falls back to the plain form's axes.
void MakeTextureFrameSSE(float* origin, float* uAxis, float* vAxis, const float* p0, const float* p1,
                         const float* p2, const float* uv0, const float* uv1, const float* uv2);
