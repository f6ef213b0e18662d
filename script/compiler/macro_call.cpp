// Macro calls: the argument texts of a macro function, and the expansion of a macro, which binds
// its arguments in a fresh variable scope and replays its recorded lines as statements.
#include <memory>

#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/runtime/values/qs_array.h"

namespace {

// A macro call pushes two blocks; at this many open blocks a further call is refused, which also
// ends a macro that calls itself without end.
constexpr std::int32_t kMaxDirectiveBlocks = 256;

// What a call needs of the macro, taken before anything runs: a line of its body may undefine or
// redefine the macro while it is being replayed.
struct MacroCopy {
    bool function = false;
    VWideString name;
    VWideStringArray parameters;
    VObjArray<VQSSourceStream> lines;

    bool Take(const MacroRecord& macro) {
        function = macro.function;
        if (!name.Assign(macro.name)) return false;
        for (std::int32_t i = 0; i < macro.parameters.GetCount(); ++i) {
            const VWideString* parameter = macro.parameters.GetAt(i);
            if (!parameters.AddCopy(parameter != nullptr ? *parameter : VWideString())) return false;
        }
        for (std::int32_t i = 0; i < macro.GetCount(); ++i) {
            const VQSSourceStream* line = macro.GetAt(i);
            VQSSourceStream* copy = line != nullptr ? line->Duplicate() : new VQSSourceStream();
            if (copy == nullptr || lines.Add(copy) < 0) {
                delete copy;
                return false;
            }
        }
        return true;
    }
};

// A new directive block of kind 16 on the stack, opened at the line; null when memory runs out.
DirectiveBlock* PushFrame(VObjArray<DirectiveBlock>& blocks, std::int32_t line) {
    auto* block = new DirectiveBlock(kDirectiveFrame, line);
    if (block == nullptr) return nullptr;
    if (blocks.Add(block) < 0) {
        delete block;
        return nullptr;
    }
    return block;
}

}  // namespace

TZKError VQSCompiler::ParseMacroArguments(VWideStringArray* texts, VQSSourceStream* stream) {
    if (stream->ReadCharOf(u"(") == 0) return "マクロ引数が指定されていません。";
    // Each argument runs from after the previous delimiter to the end of its last token.
    std::uint32_t start = stream->GetPosition();
    if (stream->ReadCharOf(u")") != 0) return nullptr;
    std::uint32_t end = start;
    for (;;) {
        if (stream->SkipSpace() != 0) return "マクロ引数が丸括弧で閉じられていません。";
        const char16_t next = stream->PeekChar();
        if (next != u',' && next != u')') {
            stream->SkipToken();
            end = stream->GetPosition();
            continue;
        }
        if (!texts->AddCopy(VWideString::VWideStringWithLength(stream->GetText() + start,
                                                               static_cast<std::int32_t>(end - start)))) {
            return kNoMemoryMessage;
        }
        stream->ReadChar();
        if (next == u')') return nullptr;
        start = end = stream->GetPosition();
    }
}

MacroRecord* VQSCompiler::FindMacroFunction(const VWideString& name) const {
    if (macros_.GetCount() == 0) return nullptr;  // as in most programs
    auto* macro = static_cast<MacroRecord*>(macros_.FindValue(name.GetText()));
    return macro != nullptr && macro->function ? macro : nullptr;
}

TZKError VQSCompiler::CallMacroFunction(std::unique_ptr<VQSObject>* result, MacroRecord* macro,
                                        VQSSourceStream* stream) {
    VWideStringArray arguments;
    if (TZKError error = ParseMacroArguments(&arguments, stream)) return error;
    VQSObject* value = nullptr;
    if (TZKError error = ExpandMacroCall(macro, &arguments, &value)) return error;
    if (value == nullptr) return kNoMacroResultMessage;
    result->reset(value);
    return nullptr;
}

TZKError VQSCompiler::ExpandMacroCall(MacroRecord* macro, VWideStringArray* arguments, VQSObject** result) {
    if (result != nullptr) *result = nullptr;
    if (directiveBlocks_.GetCount() >= kMaxDirectiveBlocks) return "マクロ展開の入れ子が深すぎます。";
    MacroCopy copy;
    if (!copy.Take(*macro)) return kNoMemoryMessage;

    DirectiveBlock* frame = PushFrame(directiveBlocks_, currentLine_);
    if (frame == nullptr) return kNoMemoryMessage;
    frame->functionCall = copy.function;
    frame->plainCall = !copy.function;
    const std::int32_t frameIndex = directiveBlocks_.GetCount() - 1;
    const std::int32_t scopeIndex = frameIndex + 1;
    DirectiveBlock* scope = PushFrame(directiveBlocks_, currentLine_);
    TZKError failure = scope != nullptr ? BindMacroArguments(scope, copy.function, copy.parameters, arguments)
                                        : kNoMemoryMessage;

    if (failure == nullptr) {
        const std::int32_t line = currentLine_;
        for (std::int32_t i = 0; i < copy.lines.GetCount(); ++i) {
            VQSSourceStream statement(*copy.lines.GetAt(i));
            statement.SetPosition(0);
            if (TZKError error = CompileStatement(&statement, line, nullptr, false)) {
                VString text = VString::VStringFromWideText(copy.name.GetText(), -1);
                text.AppendText("(");
                text.Append(VString::VStringFromInteger(i + 1, 0));
                text.AppendText("): ");
                text.AppendText(GetErrorMessage(error));
                failure = ComposeMessage(text);
                break;
            }
            // "@ExitMacro" closed the scope.
            if (directiveBlocks_.GetCount() <= scopeIndex) break;
        }
    }
    directiveBlocks_.DeleteRange(scopeIndex, directiveBlocks_.GetCount() - scopeIndex);

    // The body cannot reach below its scope, but the frame is only used where it still stands.
    const bool frameStands = directiveBlocks_.GetAt(frameIndex) == frame;
    if (failure == nullptr && result != nullptr && frameStands) {
        if (TZKObject* value = frame->variables.FindValue(u"@return")) {
            *result = static_cast<VQSObject*>(value)->Duplicate();
            if (*result == nullptr) failure = kNoMemoryMessage;
        }
    }
    if (frameStands) directiveBlocks_.DeleteRange(frameIndex, 1);
    return failure;
}

TZKError VQSCompiler::BindMacroArguments(DirectiveBlock* scope, bool function,
                                         const VWideStringArray& parameters,
                                         const VWideStringArray* arguments) {
    VQSArray* list = nullptr;
    if (!function) {
        list = new VQSArray;
        if (list == nullptr || scope->variables.InsertSorted(u"@arg", list) < 0) return kNoMemoryMessage;
    }
    const std::int32_t count = arguments != nullptr ? arguments->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const VWideString* argument = arguments->GetAt(i);
        const char16_t* text = argument != nullptr ? argument->GetText() : u"";
        if (!function) {
            auto* value = new VQSString(text);
            if (value == nullptr || list->GetElements().Add(value) < 0) {
                delete value;
                return kNoMemoryMessage;
            }
            continue;
        }
        if (i >= parameters.GetCount()) return "マクロ関数の引数の数が多すぎます。";
        VQSSourceStream argumentText(text);
        VQSObject* value = nullptr;
        if (TZKError error = EvaluateConstantExpression(&value, &argumentText, 0, nullptr, true))
            return error;
        if (scope->variables.InsertSorted(parameters.GetAt(i)->GetText(), value) < 0) return kNoMemoryMessage;
    }
    return nullptr;
}
