#include "sound/device/wave_out_device.h"

VWaveOutDevice::~VWaveOutDevice() {
    FreeAllHandles();
}

std::int32_t VWaveOutDevice::GetVolume(std::uint32_t* left, std::uint32_t* right) {
    *left = volume_[0];
    *right = volume_[1];
    return 0;
}

std::int32_t VWaveOutDevice::GetStreamVolume(VWaveStreamBuffer* source, float* volumes) {
    volumes[0] = source->volume[0];
    volumes[1] = source->volume[1];
    return 0;
}

SoundBufferHandle* VWaveOutDevice::AddHandle(VWaveStreamBuffer* source, const void* data,
                                             std::uint32_t length) {
    auto* handle = new SoundBufferHandle;
    if (handle == nullptr) return nullptr;
    handle->data = static_cast<const std::uint8_t*>(data);
    handle->length = length;
    handle->bufferLength = length;
    handle->user = reinterpret_cast<std::uintptr_t>(source);
    platform::CriticalSectionGuard guard(lock_);
    if (handles_.Add(handle) < 0) {
        delete handle;
        return nullptr;
    }
    return handle;
}

bool VWaveOutDevice::FreeHandle(SoundBufferHandle* handle) {
    platform::CriticalSectionGuard guard(lock_);
    const std::int32_t index = handle != nullptr ? handles_.Find(handle) : -1;
    if (index < 0) return false;
    handles_.RemoveAt(index);
    delete handle;
    return true;
}

void VWaveOutDevice::FreeAllHandles() {
    platform::CriticalSectionGuard guard(lock_);
    for (std::int32_t i = handles_.GetCount() - 1; i >= 0; --i) delete handles_.GetAt(i);
    handles_.RemoveAll();
}
