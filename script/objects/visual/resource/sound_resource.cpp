/*
 * Reads play state under the play lock and closes the stream before its members go.
 */
#include "script/objects/visual/resource/sound_resource.h"

VQSSoundResource::~VQSSoundResource() {
    Close();
}

bool VQSSoundResource::IsLooping() {
    PlayLock lock(this);
    return loop_;
}

std::uint32_t VQSSoundResource::GetNextSample() {
    PlayLock lock(this);
    return next_;
}
