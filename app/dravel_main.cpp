#include "app/dravel_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/archive_services.h"
#include "app/device_services.h"
#include "app/image_services.h"
#include "app/registry_services.h"
#include "app/archive_tool.h"
#include "app/dravel_app.h"
#include "app/packager.h"
#include "foundation/system/library.h"
#include "graphics/convert/format_convert.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "script/compiler/calculator.h"
#include "script/compiler/string_tokenizer.h"
#include "script/objects/visual/message/qs_message_sprite.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/super/qs_super_sprite.h"
#include "script/objects/visual/particle/qs_particle_sprite.h"
#include "script/objects/visual/movie/qs_movie_sprite.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/values/qurello_script.h"

namespace {

constexpr const char* kBoxCaption = "Qurelloスクリプト";

// An error box's text, put together in place: it needs no memory, which may be what ran out.
class ErrorBoxText {
public:
    ErrorBoxText(const char* heading, TZKError error) {
        Append(heading);
        Append(GetErrorMessage(error));
        text_[length_] = '\0';
    }
    bool TellsOfNoMemory() const { return std::strstr(text_, kNoMemoryText) != nullptr; }
    void Show() const { platform::ShowMessageBox(kBoxCaption, text_, platform::kMessageBoxOk); }

private:
    // Whole characters only: a double-byte character that does not fit is left out.
    void Append(const char* text) {
        for (std::size_t i = 0; text[i] != '\0';) {
            const std::size_t size =
                platform::IsAnsiLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
            if (length_ + size >= sizeof text_) return;
            for (std::size_t k = 0; k < size; ++k) text_[length_++] = text[i++];
        }
    }

    char text_[16384];
    std::size_t length_ = 0;
};

void ShowErrorBox(const char* heading, TZKError error) {
    ErrorBoxText(heading, error).Show();
}

// Runs the application on a started run time: the exit status.
int RunApplication(int argc, const char* const* argv) {
    VDravelApp app;
    TZKError error = app.Initialize(platform::GetProgramModule(), argc > 0 ? argc - 1 : 0, argv + (argc > 0));
    if (error != nullptr) {
        ShowErrorBox("初期化中にエラーが発生しました。\n\n", error);
        return 1;
    }
    error = app.Run();
    // The script has no output of its own yet: a String that main returns is what it says.
    if (const VWideString* text = app.GetResultText()) {
        std::string line = platform::WideToUtf8(std::u16string_view(text->GetText(), text->GetLength()));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (error != nullptr) {
        // A run that used up the memory gives the script's values back before the box, so that
        // what follows has memory to work with (the dump then shows an empty stack).
        const ErrorBoxText box("スクリプト実行中にエラーが発生しました。\n\n", error);
        if (box.TellsOfNoMemory()) app.GetContext().Reset(false);
        box.Show();
        if (const TZKError dumpError = app.SaveDumpFile(nullptr)) {
            std::fprintf(stderr, "%s\n", platform::AnsiToUtf8(GetErrorMessage(dumpError)).c_str());
        }
    }
    app.GetContext().Reset(true);
    app.GetImage().Clear();
    return error != nullptr ? 1 : 0;
}

// A tool named by the first argument: its exit status, or -1 when there is none.
int RunTool(int argc, const char* const* argv) {
    struct Tool {
        const char* option;
        TZKError (*run)(const char* first, const char* second, VString* errorText);
        const char* usage;
    };
    static const Tool kTools[] = {
        {"--compile", &CompileImageFile, "使い方: dravel --compile ソース.qs イメージ.img"},
        {"--package", &PackageProgram, "使い方: dravel --package 設定.xml プログラム"},
        {"--archive", &BuildArchiveFile, "使い方: dravel --archive ファイルリスト.xml アーカイブ"},
    };
    if (argc < 2) return -1;
    for (const Tool& tool : kTools) {
        if (std::strcmp(argv[1], tool.option) != 0) continue;
        if (argc != 4) {
            std::fprintf(stderr, "%s\n", platform::AnsiToUtf8(tool.usage).c_str());
            return 1;
        }
        VString errorText;
        const TZKError error = tool.run(argv[2], argv[3], &errorText);
        if (error == nullptr) return 0;
        std::fprintf(stderr, "%s\n", platform::AnsiToUtf8(GetErrorMessage(error)).c_str());
        return 1;
    }
    return -1;
}

}  // namespace

int DravelMain(int argc, const char* const* argv) {
    zrmInitializeLibrary();
    // Images of any depth become 32-bit buffers through the graphics conversion.
    RegisterImageFormatConverter();
    // Script classes give their member names before the run time sorts them.
    RegisterFileClass();
    RegisterResourceClass();
    RegisterSuperSpriteClass();
    RegisterToneFilterClass();
    RegisterInputFilterClass();
    RegisterResourceManagerClass();
    RegisterSpriteClass();
    RegisterMessageSpriteClass();
    RegisterParticleSpriteClass();
    RegisterMovieSpriteClass();
    RegisterWindowClass();
    VQurelloScript::Initialize(0, nullptr);
    InstallScriptCalculator();
    InstallScriptTokenizer();
    InstallArchiveServices();
    InstallRegistryServices();
    InstallImageServices();
    InstallDeviceServices();
    // The socket layer starts here and stops before the run time once the network exists.
    const int tool = RunTool(argc, argv);
    const int status = tool >= 0 ? tool : RunApplication(argc, argv);
    VQurelloScript::Release();
    zrmCloseLibrary();
    return status;
}
