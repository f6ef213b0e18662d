// The sound devices' messages.
#pragma once

// Supplies the Japanese error texts that device calls return directly as their TZKError result,
// where nullptr stands for success. The arrays have static storage, so a returned message needs no
// copying or freeing, and being inline they remain one object however many source files include
// them.
inline constexpr const char kMessageDeviceNotOpen[] = "音声出力デバイスが開かれていません。";
inline constexpr const char kMessageDeviceOpenFailed[] = "音声出力デバイスを開けませんでした。";
inline constexpr const char kMessageBadChannelCount[] = "無効なチャネル数を指定しています。";
inline constexpr const char kMessageBadBitDepth[] = "無効なビット分解能を指定しています。";
inline constexpr const char kMessageBadHandleRelease[] = "不正な音声バッファハンドルです。";
inline constexpr const char kMessageNullHandlePlay[] = "無効な音声バッファハンドルが指定されています。";
inline constexpr const char kMessageBadSource[] = "無効な音声ストリームバッファを指定します。";
inline constexpr const char kMessageConverterOpenFailed[] = "ACM ストリームを開けませんでした。";
inline constexpr const char kMessageBadHandleDevice[] = "不正な音声バッファハンドルが指定されました。";
inline constexpr const char kMessageDirectSoundFailed[] = "DirectSound の生成に失敗しました。";
inline constexpr const char kMessageDirectSoundBufferFailed[] = "DirectSoundBuffer の生成に失敗しました。";
