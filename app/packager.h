// The tools of `dravel` that ship a game: compiling a script source into an executable image
// file, and writing a copy of the program that carries a configuration and its image in its
// resource block. Outputs are written beside their target under a temporary name and renamed
// over it, so that a failure leaves no half-written file.
#pragma once

#include "foundation/core/error.h"
#include "foundation/text/narrow_string.h"

// `dravel --compile source image`: the image of the source, compiled as running it would. Null,
// or the message (a compiler error as "file(line):" and its text).
TZKError CompileImageFile(const char* sourcePath, const char* imagePath, VString* errorText);

// `dravel --package configuration program`: a copy of the running program (without a resource
// block it may carry) with the configuration and the image it names appended as resources. An
// image named as script source is compiled first. Null or the message.
TZKError PackageProgram(const char* configurationPath, const char* outputPath, VString* errorText);
