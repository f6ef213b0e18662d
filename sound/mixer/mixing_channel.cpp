/*
 * Destroying a record unlinks it, unless its mixer went first.
 */
#include "sound/mixer/mixing_channel.h"

#include "sound/mixer/wave_mixing_server.h"

MixingChannel::~MixingChannel() {
    if (mixer != nullptr) mixer->ForgetRecord(this);
}

const VWaveOutDevice* MixingChannel::GetDevice() const {
    return mixer;
}
