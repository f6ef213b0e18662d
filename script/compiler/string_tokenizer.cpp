#include "script/compiler/string_tokenizer.h"

#include <memory>

#include "script/compiler/source_stream.h"
#include "script/runtime/values/qs_string.h"

namespace {

// A source stream over a copy of the whole text (NULs included), read from its start.
std::unique_ptr<VStreamWideString> MakeSourceStream(const VWideString& text) {
    std::unique_ptr<VStreamWideString> stream(new VQSSourceStream());
    if (stream != nullptr && !stream->Assign(text)) stream.reset();
    return stream;
}

}  // namespace

void InstallScriptTokenizer() {
    VQSString::SetTokenStreamMaker(&MakeSourceStream);
}
