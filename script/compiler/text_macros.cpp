// Text macros: "@<" expression ">" and the names of literals are replaced by the texts of their
// values before a statement is compiled. Quoted texts are left alone.
#include <memory>

#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"

namespace {

// The String's text, or null for any other value.
const VWideString* StringText(VQSObject* value) {
    return value != nullptr && value->GetTypeTag() == kQSTypeString
               ? &static_cast<VQSString*>(value)->GetText()
               : nullptr;
}

// Appends the text's units [from, to).
bool AppendRange(VWideString* out, const char16_t* text, std::uint32_t from, std::uint32_t to) {
    return to <= from ||
           out->Append(VWideString::VWideStringWithLength(text + from, static_cast<std::int32_t>(to - from)));
}

// Whether "@<" occurs in the text from the position on.
bool HasMacroOperator(const VQSSourceStream& statement) {
    const char16_t* text = statement.GetText();
    const auto length = static_cast<std::uint32_t>(statement.GetLength());
    // Every second unit is looked at: each pair of units has one of them.
    for (std::uint32_t i = statement.GetPosition() + 1; i < length; i += 2) {
        if (text[i] == u'<' && text[i - 1] == u'@') return true;
        if (text[i] == u'@' && i + 1 < length && text[i + 1] == u'<') return true;
    }
    return false;
}

}  // namespace

TZKError VQSCompiler::ExpandTextMacro(VQSSourceStream* statement) {
    // Without literals only "@<" can expand, so most statements need no token walk.
    if (literals_.GetCount() == 0 && !HasMacroOperator(*statement)) {
        statement->SetPosition(0);
        return nullptr;
    }
    VWideString result;
    std::uint32_t copied = 0;  // the text before this point is in the result already
    bool expanded = false;
    for (;;) {
        if (statement->SkipSpace() != 0) break;
        const std::uint32_t start = statement->GetPosition();
        const char16_t* text = statement->GetText();
        std::unique_ptr<VQSObject> value;
        VQSObject* evaluated = nullptr;

        if (text[start] == u'@' && statement->CharAt(static_cast<std::int32_t>(start) + 1) == u'<') {
            statement->SetPosition(start + 2);
            const TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, u">", true);
            value.reset(evaluated);
            if (error != nullptr) return error;
            if (statement->ReadCharOf(u">") == 0) {
                return ComposeMessage(VString("テキストマクロ演算子が '>' 括弧で閉じられていません。"));
            }
            if (StringText(value.get()) == nullptr) {
                return ComposeMessage(VString("テキストマクロ演算子のパラメータが文字列型でありません。"));
            }
        } else {
            std::int32_t kind = kTokenNone;
            statement->ScanToken(&kind);
            const std::uint32_t end = statement->GetPosition();
            const char16_t quote = text[start];
            if (quote == u'"' || quote == u'\'') {
                statement->SetPosition(start + 1);
                statement->SkipToChar(quote);
                if (!statement->IsAtEnd()) statement->SetPosition(statement->GetPosition() + 1);
                continue;
            }
            if (kind != kTokenWord) continue;
            const VWideString word =
                VWideString::VWideStringWithLength(text + start, static_cast<std::int32_t>(end - start));
            const auto* literal = static_cast<const VQSSourceStream*>(literals_.FindValue(word.GetText()));
            if (literal == nullptr) continue;
            VQSSourceStream body(*literal);
            body.SetPosition(0);
            const TZKError error = EvaluateConstantExpression(&evaluated, &body, 0, nullptr, true);
            value.reset(evaluated);
            if (error != nullptr) return error;
            if (StringText(value.get()) == nullptr) {
                return ComposeMessage(VString("リテラルの評価値が文字列型でありません。"));
            }
        }

        if (!AppendRange(&result, statement->GetText(), copied, start) ||
            !result.Append(*StringText(value.get()))) {
            return kNoMemoryMessage;
        }
        copied = statement->GetPosition();
        expanded = true;
    }

    // A statement without macros keeps its text; only the position goes back to its start.
    if (expanded && (!AppendRange(&result, statement->GetText(), copied,
                                  static_cast<std::uint32_t>(statement->GetLength())) ||
                     !statement->Assign(result))) {
        return kNoMemoryMessage;
    }
    statement->SetPosition(0);
    return nullptr;
}
