// The texts a skin reports: what LoadResource returns, and the parts of the messages handed to
// OnError, which are built by putting the names from the skin between them.
#pragma once

inline constexpr const char kSkinArchiveOpenFailed[] = "HQZ 書庫ファイルを開けませんでした";
inline constexpr const char kSkinDescriptionOpenFailed[] = "system.inf を開けませんでした";
inline constexpr const char kSkinTagMissing[] = "<skin> タグが見つかりません";
inline constexpr const char kSkinResourcesFailed[] = "リソースの読み込みに失敗しました";
inline constexpr const char kSkinStylesFailed[] = "スタイルの読み込みに失敗しました";

inline constexpr const char kSkinImageTag[] = "image タグ : ";
inline constexpr const char kSkinSoundTag[] = "sound タグ : ";
inline constexpr const char kSkinCannotOpen[] = " を開けませんでした。";
inline constexpr const char kSkinCannotRead[] = " を読み込めませんでした。";
inline constexpr const char kSkinBackgroundMissing[] = "画像リソースが見つかりません。";
inline constexpr const char kSkinRectOutside[] = " 矩形が画像サイズを超えています。";
inline constexpr const char kSkinTagSeparator[] = " : ";
inline constexpr const char kSkinStyleMissing[] = " スタイルが見つかりません。";
inline constexpr const char kSkinObjectTag[] = "object : ";
inline constexpr const char kSkinPageMissing[] = " ページ識別子が見つかりません。";
inline constexpr const char kSkinNestingTooDeep[] = "object : ネスト回数が１６回を超えました。";
// More nested forms under one form than kMaxNestedForms.
inline constexpr const char kSkinTooManyForms[] = "object : 入れ子のフォームが多すぎます。";
