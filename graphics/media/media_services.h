// The process-wide use count of the media services: the script run-time holds them for its whole
// run, and loaders that use the third-party codecs hold them while they work.
#pragma once
#include <cstdint>

void StartupMediaServices();
// Never takes the count below 0: an unmatched stop does nothing.
void ShutdownMediaServices();
std::int32_t GetMediaServicesUseCount();

class MediaServicesScope {
public:
    MediaServicesScope() { StartupMediaServices(); }
    ~MediaServicesScope() { ShutdownMediaServices(); }
    MediaServicesScope(const MediaServicesScope&) = delete;
    MediaServicesScope& operator=(const MediaServicesScope&) = delete;
};
