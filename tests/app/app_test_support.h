// What the application's tests share: script files written as UTF-8, compiled images, the
// system's texts as UTF-8 (as dravel writes them to the terminal), and a current directory that
// comes back after a test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/dravel_compiler.h"
#include "foundation/file/raw_file.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "script/runtime/image/execution_image.h"

namespace app_test {

inline std::string Utf8(std::u16string_view text) {
    return platform::WideToUtf8(text);
}

// The error box's caption and the headings of a failed start-up and a failed run, as dravel writes
// them: "Qurelloスクリプト", "初期化中にエラーが発生しました。", "スクリプト実行中にエラーが発生しました。".
inline const std::string kCaption = Utf8(u"Qurello\u30B9\u30AF\u30EA\u30D7\u30C8");
inline const std::string kStartFailure =
    Utf8(u"\u521D\u671F\u5316\u4E2D\u306B\u30A8\u30E9\u30FC\u304C\u767A\u751F\u3057\u307E\u3057\u305F\u3002");
inline const std::string kRunFailure = Utf8(
    u"\u30B9\u30AF\u30EA\u30D7\u30C8\u5B9F\u884C\u4E2D\u306B\u30A8\u30E9\u30FC\u304C\u767A\u751F\u3057\u307E"
    u"\u3057\u305F\u3002");

// A program whose main returns the expression.
inline std::u16string Returning(std::u16string_view expression) {
    return u"Function main(Array args)\n  Return " + std::u16string(expression) + u"\nEndFunc\n";
}

// Compiles the source and writes its image to the narrow path; false (with the failure added to
// the test) when either fails.
inline bool WriteImage(const std::string& path, std::u16string_view source) {
    VQSExecutionImage image;
    VDravelCompiler compiler;
    const std::u16string text(source);
    VQSSourceStream stream(text.c_str());
    VString errorText;
    if (const TZKError error = compiler.CompileProgram(&image, &stream, "image.qs", &errorText)) {
        ADD_FAILURE() << platform::AnsiToUtf8(GetErrorMessage(error));
        return false;
    }
    VRawFile file;
    if (file.Open(path.c_str(), kFileCreate | kFileWrite) != 0 || image.Write(&file) != 0) {
        ADD_FAILURE() << "the image was not written: " << path;
        return false;
    }
    return true;
}

// Puts the current directory back when the test ends.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() : kept_(platform::GetCurrentDirectory()) {}
    ~CurrentDirectoryKeeper() { platform::SetCurrentDirectory(kept_.c_str()); }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    std::string kept_;
};

}  // namespace app_test
