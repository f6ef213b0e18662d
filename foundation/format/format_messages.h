// The texts of the pattern language that the compiler and the matcher share.
#pragma once

// Brackets and braces nest at most this deep: matching recurses once per level.
constexpr int kFormatMaxNesting = 32;

constexpr const char kFormatSyntaxError[] = "書式構文のエラー";
constexpr const char kFormatSyntaxErrorPrefix[] = "書式構文のエラー：";
constexpr const char kFormatNoMemory[] = "書式を処理するメモリが不足しています。";
constexpr const char kFormatTooComplex[] = "書式が複雑すぎて照合できません。";
