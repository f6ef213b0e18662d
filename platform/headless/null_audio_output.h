// The null PCM output (see platform/audio_output.h).
#pragma once
#include <memory>
#include <vector>

#include "platform/audio_output.h"

namespace platform {

std::unique_ptr<PcmOutput> OpenNullPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user,
                                             bool callbacks, std::vector<std::uint8_t>* capture);

}  // namespace platform
