// The RIFF/WAVE file: a "RIFF" header naming "WAVE", then chunks of a 4-byte id and a u32 size,
// each padded to an even length. The "fmt " chunk holds the wave format, the "data" chunk after it
// the samples; every other chunk is skipped.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"
#include "sound/mix/sound_memory.h"
#include "sound/mix/wave_format.h"

// What a WAVE file holds. A read that fails after the format keeps the format without data.
struct WaveFileContents {
    WaveFormat format;
    std::vector<std::uint8_t> extra;  // format.extraSize bytes
    bool hasFormat = false;
    SoundMemory data;
    std::uint32_t dataLength = 0;
};

inline constexpr const char kMessageWaveHeaderRead[] = "音声ヘッダの読みこみに失敗しました。";
inline constexpr const char kMessageWaveHeaderInvalid[] = "無効な音声ヘッダです。";
inline constexpr const char kMessageWaveFormatRead[] = "音声フォーマットの読み込みに失敗しました。";
inline constexpr const char kMessageWaveDataHeaderInvalid[] = "無効な音声データヘッダです。";
inline constexpr const char kMessageWaveDataRead[] = "音声データの読み込みに失敗しました。";

// Reads the file from its current position: null, or one of the messages above.
TZKError ReadWaveFile(TZKFileObject* file, WaveFileContents* contents);
// Writes the format (18 bytes, plus its extra bytes for another coding than PCM) and the data:
// 0, or 1 when the file took fewer bytes.
std::int32_t WriteWaveFile(TZKFileObject* file, const WaveFormat& format, const std::uint8_t* extra,
                           const void* data, std::uint32_t length);
