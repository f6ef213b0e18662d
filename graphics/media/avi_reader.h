// AVI video files read with our own RIFF walk: the first video stream's frames, uncompressed DIBs
// or motion JPEG, in the engine's row order, each shown for the stream's frame duration.
#pragma once
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "graphics/foreign/frame_sink.h"

// Puts up to frameLimit frames (0: all) into the sink until it wants no more: 0 when at least one
// frame was made; 1 for a file that is not an AVI file, has no video stream of a kind we decode,
// a size beyond the engine's maximum, or a first frame that does not decode. A frame that does
// not decode after the first ends the reading.
int ReadAviFrames(TZKFileObject* file, std::uint32_t frameLimit, FrameSink& frames);
