// The MIDI music's messages.
#pragma once

// Japanese error texts that the MIDI music's methods hand back as their TZKError, where null means
// success; each array has static storage, so its address holds good for the whole run.
inline constexpr const char kMessageMidiLoadFailed[] = "MIDI ファイルの読み込みに失敗しました。";
inline constexpr const char kMessageMidiNoData[] = "MIDI データがありません。";
inline constexpr const char kMessageMidiOpenFailed[] = "MIDI ストリームデバイスを開けませんでした。";
inline constexpr const char kMessageMidiOutputFailed[] = "MIDI ストリームの出力に失敗しました。";
inline constexpr const char kMessageMidiNotPlaying[] = "MIDI ストリームは再生されていません。";
inline constexpr const char kMessageMidiChannelVolumeFailed[] = "チャネルボリュームの設定に失敗しました。";
inline constexpr const char kMessageMidiShortMessageFailed[] =
    "MIDI ショートメッセージの送信に失敗しました。";
inline constexpr const char kMessageMidiLongMessageFailed[] = "ロングメッセージの出力に失敗しました。";
