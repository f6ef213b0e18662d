// The mixer's state for one source: what it has read of the source's handles, the frames it has
// read ahead, and a copy of its own converted frames in each half so that its contribution to the
// mix can be changed or taken out again. The source owns the record; it outlives the source's
// time in the mix, and destroying it takes it out of its mixer.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/object/typed_ptr_array.h"
#include "foundation/stream/stream_buffer.h"
#include "sound/convert/sound_converter.h"
#include "sound/device/soft_sound_device.h"
#include "sound/device/wave_stream_buffer.h"
#include "sound/mix/sound_memory.h"

class VWaveMixingServer;

class MixingChannel : public VSourceChannel {
public:
    MixingChannel(VWaveMixingServer* owner, VWaveStreamBuffer* owningSource)
        : mixer(owner), source(owningSource) {}
    ~MixingChannel() override;
    const VWaveOutDevice* GetDevice() const override;

    VWaveMixingServer* mixer;
    VWaveStreamBuffer* source;
    // The format of the data as read.
    WaveFormat format;
    std::uint32_t paused = 0;
    // Output frame position of the channel's first frame.
    std::uint64_t startPosition = 0;
    SoundMemory halfCopy[2];
    std::uint32_t halfCopyBytes = 0;
    // Frames of each half that this channel has contributed, from the half's start.
    std::uint32_t halfCount[2] = {0, 0};
    std::uint64_t keptPosition = 0;
    // Converted frames read ahead and not yet mixed.
    VStreamBuffer pending;
    // Bytes of the current handle already read.
    std::uint32_t consumed = 0;
    SoundBufferHandle* current = nullptr;
    // Output frames delivered into the mix.
    std::uint64_t delivered = 0;
    VTypedPtrArray<SoundBufferHandle> waiting;
    VTypedPtrArray<SoundBufferHandle> finished;
    // Decoding of a source in another coding to 16-bit PCM: the source bytes not yet decoded and the
    // decoded frames not yet used.
    std::unique_ptr<VSoundConverter> converter;
    // DirectSound mode: the channel's own buffer of two halves, the half written next, and the
    // output frames it played before its current cycle of two halves.
    std::unique_ptr<VSoftSoundBuffer> buffer;
    std::uint32_t nextHalf = 0;
    std::uint64_t bufferBase = 0;
    VStreamBuffer converterInput;
    VStreamBuffer converterOutput;
};
