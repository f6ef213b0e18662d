// The image formats that third-party libraries read and write (and run-length coded bitmaps,
// which the bitmap loader leaves to this list), as one static list of codecs answering by MIME
// type or by a file's leading bytes, and their decoding into engine frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/text/wide_string.h"
#include "graphics/foreign/frame_sink.h"
#include "platform/image_codec.h"

struct ForeignCodecDescription {
    VWideString codecName;
    VWideString libraryName;
    VWideString formatDescription;
    VWideString extensions;
    VWideString mimeType;
};

// The codec that writes the MIME type (compared without regard to ASCII case), or null.
const platform::ImageCodec* FindForeignEncoder(const char16_t* mimeType);
// The codec whose signature the data begins with, or null.
const platform::ImageCodec* FindForeignDecoder(const std::uint8_t* data, std::size_t size);
// Replace the list's contents with the codecs that read, or write, in the static list's order.
void ListForeignDecoders(std::vector<ForeignCodecDescription>* list);
void ListForeignEncoders(std::vector<ForeignCodecDescription>* list);

// Decodes every picture of the data into engine frames (rows top-down through a negative pitch;
// 32 bits of format 1, or 0x4000001 with premultiplied alpha, or 8-bit palette images), each shown
// kDefaultFrameTime. Sizes beyond the engine's maximum image size are refused before anything is
// allocated. 0 when at least one frame was made, else 1.
int DecodeForeignFrames(const std::uint8_t* data, std::size_t size, FrameSink& frames);

// The held picture in the layout the codec takes: 32-bit images of either alpha form and 8-bit
// palette images; the straight-alpha copy of a premultiplied one is made in `scratch`. False for
// other depths.
bool DescribeForeignPicture(const ImageBufferInfo& image, std::vector<std::uint8_t>& scratch,
                            platform::PictureSource* picture);
