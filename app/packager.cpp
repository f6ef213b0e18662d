/*
 * Builds the shipped files: an image from a script source, or a copy of the running program with a
 * configuration and an image appended. PackageProgram loads the configuration, gets the image
 * bytes from ReadConfiguredImage, copies the program up to any resource block and adds the two
 * coded resources and their trailer. Both tools write through PendingOutput, whose Commit moves
 * the finished file to its target.
 */
#include "app/packager.h"

#include <memory>

#include "app/dravel_app.h"
#include "app/dravel_compiler.h"
#include "app/resource_block.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/signals.h"
#include "script/compiler/expression_text.h"

namespace {

constexpr const char* kWriteFailure = "ファイルに書き込めませんでした。";
constexpr std::uint32_t kCopyPiece = 65536;

// The output under its temporary name, removed unless it was committed.
class PendingOutput {
public:
    explicit PendingOutput(const char* target) : target_(target), temporary_(target) {
        // The target "game" is written as "game.partial" in the same directory, so Commit only has
        // to rename it there.
        temporary_.AppendText(".partial");
    }
    ~PendingOutput() {
        // Closed first, because some systems refuse to delete a file that is still open.
        file_.Close();
        if (!committed_) platform::DeleteFile(temporary_.GetText());
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool Open() { return file_.Open(temporary_.GetText(), kFileCreate | kFileWrite) == 0; }
    VRawFile* GetFile() { return &file_; }
    // Closes the file and puts it in the target's place.
    bool Commit(bool executable) {
        file_.Close();
        // The right to execute is given before the move, so the target never appears without it. A
        // failure here leaves committed_ false, and the destructor removes the temporary file.
        if (executable && !platform::MakeExecutable(temporary_.GetText())) return false;
        committed_ = platform::MoveFile(temporary_.GetText(), target_.GetText(), true);
        return committed_;
    }

private:
    VString target_;
    VString temporary_;
    VRawFile file_;
    bool committed_ = false;
};

// The bytes of the first `length` bytes of the file from its start, appended to the output.
bool CopyBytes(TZKFileObject* from, std::uint64_t length, TZKFileObject* to) {
    if (from->SeekLarge(0, kSeekBegin) != 0) return false;
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kCopyPiece]);
    while (length > 0) {
        // A length of 150000 is copied as 65536, 65536 and 18928 bytes. The last piece is cut to
        // the remaining length so that nothing past it, such as an old resource block, is copied.
        const std::uint32_t wanted = length < kCopyPiece ? static_cast<std::uint32_t>(length) : kCopyPiece;
        if (from->Read(piece.get(), wanted) != wanted || to->Write(piece.get(), wanted) != wanted)
            return false;
        length -= wanted;
    }
    return true;
}

// The whole of a file as one contiguous view of the queue.
VByteBlock ReadAll(TZKFileObject* file, VStreamBuffer* queue) {
    if (queue->AppendFromFile(file) != 0) return {nullptr, 0};
    // The block points into the queue, so the queue must outlive it and stay unchanged while it is
    // in use.
    const VByteBlock bytes = queue->GetReadBuffer(0);
    return bytes.data != nullptr ? bytes : VByteBlock{nullptr, 0};
}

// The configured script as image bytes: the file itself when it is an image, else its source
// compiled and written out.
TZKError ReadConfiguredImage(VDravelApp* app, VStreamBuffer* imageBytes, VString* errorText) {
    const char* source = app->GetEnvironment().GetScriptSource().GetText();
    const std::unique_ptr<TZKFileObject> file(
        app->GetEnvironment().OpenFile(source, kFileRead | kFileShareRead));
    if (file == nullptr) return "スクリプトファイルが見つかりません。";
    VStreamBuffer original;
    const VByteBlock bytes = ReadAll(file.get(), &original);
    VMemoryFile view;
    view.Open(bytes.data, bytes.length);
    // The content decides, not the file name: bytes that read as an image are passed on unchanged,
    // and anything else is compiled as source.
    if (app->GetImage().Read(&view) == 0) {
        return imageBytes->Write(bytes.data, bytes.length) == bytes.length ? nullptr : kNoMemoryMessage;
    }
    // A failed read may leave the image partly filled and the view past its start, so both are set
    // back before the same bytes are compiled.
    app->GetImage().Clear();
    view.Seek(0, kSeekBegin);
    const VString directory = app->GetEnvironment().GetBaseDirectory();
    if (const TZKError error = CompileSourceFile(&view, source, directory.GetText(), &app->GetImage(),
                                                 errorText, &app->GetEnvironment())) {
        return error;
    }
    VMemoryFile image;
    image.Create(0);
    if (app->GetImage().Write(&image) != 0) return kNoMemoryMessage;
    // Writing left the position at the end; the rewind makes the whole image available to the
    // copy.
    image.Seek(0, kSeekBegin);
    return imageBytes->AppendFromFile(&image) == 0 ? nullptr : kNoMemoryMessage;
}

}  // namespace

TZKError CompileImageFile(const char* sourcePath, const char* imagePath, VString* errorText) {
    VDravelApp app;
    if (const TZKError error = app.LoadProgramFile(sourcePath)) {
        // The text lives in the application, which goes with this call.
        errorText->AssignText(GetErrorMessage(error));
        return errorText->GetText();
    }
    PendingOutput output(imagePath);
    // The tests stop at the first failure, so Commit is reached only after the whole image was
    // written.
    if (!output.Open() || app.GetImage().Write(output.GetFile()) != 0 || !output.Commit(false))
        return kWriteFailure;
    return nullptr;
}

TZKError PackageProgram(const char* configurationPath, const char* outputPath, VString* errorText) {
    VDravelApp app;
    VRawFile configurationFile;
    if (configurationFile.Open(configurationPath, kFileRead | kFileShareRead) != 0)
        return "設定ファイルが見つかりません。";
    // The configuration's own directory becomes the base before anything is loaded, since
    // ReadConfiguredImage later takes the base directory as the place for includes.
    app.GetEnvironment().SetBaseDirectory(configurationFile.GetFullPath().ParseFileDirectory().GetText(),
                                          &app.GetContext());
    VStreamBuffer configuration;
    // The text is used twice, parsed here and written as a resource below, so configuration has to
    // live until the output is done.
    const VByteBlock text = ReadAll(&configurationFile, &configuration);
    VMemoryFile view;
    view.Open(text.data, text.length);
    if (text.data == nullptr || app.GetEnvironment().Load(&view, nullptr) != 0) {
        return "設定ファイルの読み込みに失敗しました。";
    }
    VStreamBuffer imageQueue;
    if (const TZKError error = ReadConfiguredImage(&app, &imageQueue, errorText)) return error;
    const VByteBlock image = imageQueue.GetReadBuffer(0);
    if (image.data == nullptr) return kNoMemoryMessage;

    // The running program without a resource block of its own.
    VRawFile program;
    if (program.Open(platform::Utf8ToAnsi(platform::ProgramFileName()).c_str(), kFileRead | kFileShareRead) !=
        0) {
        return "プログラムファイルを開けませんでした。";
    }
    VResourceBlock block;
    bool present = false;
    if (const TZKError error = ReadResourceBlock(&program, &block, &present)) return error;
    // Copying ends where an existing block starts, so packaging from a packaged program replaces
    // its resources instead of stacking them. With a block starting at 800 in a file of 1000
    // bytes, 800 are copied.
    const std::uint64_t programLength = present ? block.start : program.GetLargeLength();

    PendingOutput output(outputPath);
    VResourceBlock written = {};
    // The order is fixed: each resource fills its entry in written as it goes out, and the trailer
    // that records the entries comes last, at the end of the file where it is looked for.
    if (!output.Open() || !CopyBytes(&program, programLength, output.GetFile()) ||
        !WriteCodedResource(output.GetFile(), text.data, text.length,
                            &written.entries[kConfigurationResource]) ||
        !WriteCodedResource(output.GetFile(), image.data, image.length, &written.entries[kScriptResource]) ||
        !WriteResourceTrailer(output.GetFile(), written) || !output.Commit(true)) {
        return kWriteFailure;
    }
    return nullptr;
}
