// The expression compiler: a precedence-climbing parser that emits the stack-machine code of an
// expression while it reads it. Each call compiles one operand, then folds the operators that bind
// tighter than its minimum; compile-time values are folded into immediate loads.
#include <memory>

#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"

namespace {

constexpr const char* kEndOfTextMessage = "式の解析中に行末に到達しました。";
constexpr const char* kUnclosedBracketMessage = "'[' に対応する ']' が見つかりません。";
constexpr const char* kUnclosedIndexMessage = "']' 閉じ括弧がありません。";
constexpr const char* kMissingElementMessage = "定数式の参照している配列要素がありません。";
constexpr const char* kNoImageMessage = "コンパイル先のイメージがありません。";
// A bracket at the start of an operand would look the value up in the AUTO space, which does not
// exist at run time.
constexpr const char* kBracketOperandMessage =
    "記憶クラスを伴わない '[' による要素参照はできません。記憶クラスを明示してください。";

// Integer immediates that fit 32 bits are loaded as such; -2147483648 takes the 64-bit form.
void WriteIntegerLoad(CodeWriter& code, std::int64_t value) {
    if (value >= -2147483647 && value <= 2147483647) {
        code.Byte(kOpLoad)
            .Byte(kQSStorageImmediate)
            .Byte(kLoadInteger)
            .Int32(static_cast<std::int32_t>(value));
    } else {
        code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadInteger64).Int64(value);
    }
}

}  // namespace

// Bounds the recursion of the parser, so that deeply nested source ends in a message and not in an
// exhausted stack. A refused call leaves the counter unchanged.
TZKError VQSCompiler::EnterExpression() {
    if (expressionNesting_ >= kMaxExpressionNesting) return "式の入れ子が深すぎます。";
    ++expressionNesting_;
    return nullptr;
}

// Reads operators as long as they bind tighter than minimum. For "1 + 2 * 3" it loads 1, and the
// call for the right side of "+" loads 2 and 3 and emits the multiplication before the addition is
// emitted. Terminators are left unread for the caller; null means that the expression runs to the
// end of the text.
TZKError VQSCompiler::CompileExpression(VQSSourceStream* stream, std::int32_t minimum,
                                        const char16_t* terminators) {
    if (currentImage_ == nullptr) return kNoImageMessage;
    if (TZKError error = EnterExpression()) return error;
    // Must follow a successful EnterExpression, whose count it takes back on every way out of the
    // function.
    const NestingLevel level(&expressionNesting_);
    if (stream->SkipSpace() != 0) return kEndOfTextMessage;
    if (TZKError error = CompileOperand(stream, terminators)) return error;
    for (;;) {
        // The end of the text after a complete operand is a normal end, while the same test before
        // the operand is an error.
        if (stream->SkipSpace() != 0) return nullptr;
        const std::uint32_t position = stream->GetPosition();
        // Tested before the token is scanned, since a closing bracket or a comma would otherwise
        // be refused as an invalid operator.
        if (IsOneOf(stream->PeekChar(), terminators)) return nullptr;
        // The operator is read in place; only a message needs it as a string of its own.
        stream->ScanToken(nullptr);
        const char16_t* token = stream->GetText() + position;
        const auto length = static_cast<std::int32_t>(stream->GetPosition() - position);
        OperatorInfo info;
        if (TZKError error = ScanOperator(&info, token, length, false)) {
            // Only the message for an unknown operator is replaced, by one that names the token;
            // other errors pass unchanged.
            if (error != kUndefinedOperatorMessage) return error;
            return ComposeMessage(ComposeNameText("", VWideString::VWideStringWithLength(token, length),
                                                  "は有効な演算子ではありません。"));
        }
        const std::int32_t precedence = GetOperatorPrecedence(info);
        // Equal precedence also stops here, which makes operators group to the left: in "a - b -
        // c" the call for b gives back the second minus, and the outer call applies it to the
        // finished a - b. The position is reset so that the outer call reads the operator again.
        if (precedence <= minimum) {
            stream->SetPosition(position);
            return nullptr;
        }
        if (TZKError error = CompileOperator(stream, info, precedence, terminators)) return error;
    }
}

// The code of the left operand is already in the image. The right operand is compiled next and the
// instruction comes last, as the stack machine expects its operands to be there first.
TZKError VQSCompiler::CompileOperator(VQSSourceStream* stream, const OperatorInfo& info,
                                      std::int32_t precedence, const char16_t* terminators) {
    CodeWriter code(currentImage_);
    switch (info.kind) {
        case OperatorInfo::kBinary:
            if (TZKError error = CompileExpression(stream, precedence, terminators)) return error;
            code.Byte(kOpBinaryOperate).Byte(info.code);
            break;
        case OperatorInfo::kCompare:
            if (TZKError error = CompileExpression(stream, precedence, terminators)) return error;
            code.Byte(kOpCompare).Byte(info.compareCode);
            break;
        case OperatorInfo::kAssign:
            // One less than its own precedence: assignments chain to the right.
            if (TZKError error = CompileExpression(stream, precedence - 1, terminators)) return error;
            // A negative code marks the plain assignment; any other is passed on as the kind of
            // store.
            code.Byte(kOpStore).Byte(info.code < 0 ? kQSStoreAssign : info.code);
            break;
        case OperatorInfo::kMember: {
            std::int32_t kind = kTokenNone;
            const TokenText name(stream, &kind);
            if (kind != kTokenWord) return "不正なメンバ名が指定されています。";
            // The parenthesis decides between a member call and a plain element access, and it is
            // consumed by the test, as CompileArgumentList expects.
            if (stream->ReadCharOf(u"(") != 0) {
                std::int32_t count = 0;
                // The object was pushed as the left operand, before the arguments. For "a.f(x, y)"
                // the list yields 2 and the call is emitted with 3.
                if (TZKError error = CompileArgumentList(&count, stream)) return error;
                // The object itself is the first argument.
                code.Byte(kOpCall).Byte(kCallMember).Int32(count + 1).ConstString(name.Get());
            } else {
                code.Byte(kOpElement).Byte(kLoadName).ConstString(name.Get());
            }
            break;
        }
        case OperatorInfo::kIndex:
            // The index starts again at minimum 0 with its own terminator, so an operator of any
            // precedence may stand inside the brackets.
            if (TZKError error = CompileExpression(stream, 0, u"]")) return error;
            code.Byte(kOpElementIndirect);
            if (stream->ReadCharOf(u"]") == 0) return kUnclosedBracketMessage;
            break;
        default:
            return kInvalidOperatorMessage;
    }
    return code.GetResult();
}

// Starts after the opening parenthesis and consumes the closing one. "(,x)" counts 2, with an
// empty Reference first; "(a,,b)" counts 3; "(a,)" counts 1, because a comma before the closing
// parenthesis adds no argument.
TZKError VQSCompiler::CompileArgumentList(std::int32_t* count, VQSSourceStream* stream) {
    *count = 0;
    CodeWriter code(currentImage_);
    for (;;) {
        const char16_t next = stream->ReadCharOf(u",)");
        if (next == u')') break;
        if (next == u',') {
            // An omitted argument passes an empty Reference.
            code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadReference);
            ++*count;
            continue;
        }
        if (TZKError error = CompileExpression(stream, 0, u",)")) return error;
        ++*count;
        // The expression stopped at the separator without reading it. Anything but a comma or the
        // closing parenthesis here is an error.
        const char16_t separator = stream->ReadCharOf(u",)");
        if (separator == u')') break;
        if (separator != u',') return "関数の引数が、, 記号で区切られていません。";
    }
    return code.GetResult();
}

// Emits code that leaves one value on the stack. Literals, parentheses and array braces are
// handled here, and any other token goes to CompileWord.
TZKError VQSCompiler::CompileOperand(VQSSourceStream* stream, const char16_t* terminators) {
    CodeWriter code(currentImage_);
    // Only a sign, a digit or a full stop can start a number: other operands skip the look-ahead.
    stream->SkipSpace();
    const char16_t first = stream->PeekChar();
    const bool mayBeNumber =
        (first >= u'0' && first <= u'9') || first == u'.' || first == u'+' || first == u'-';
    // A negative radix means that no number follows. A sign before a name, as in "-x", therefore
    // falls through and is compiled as a unary operator.
    const std::int32_t radix = mayBeNumber ? stream->GetNumberRadix() : -1;
    if (radix >= 0) {
        NumberLiteral number;
        if (TZKError error = ReadNumberLiteral(stream, radix, &number)) return error;
        if (number.real) {
            code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadReal).Double(number.realValue);
        } else {
            WriteIntegerLoad(code, number.integer);
        }
        return code.GetResult();
    }
    stream->SkipSpace();
    switch (stream->PeekChar()) {
        case u'"':
        case u'\'': {
            VWideString text;
            if (TZKError error = ReadQuotedText(stream, &text)) return error;
            code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadString).String(text);
            return code.GetResult();
        }
        case u'(':
            stream->ReadChar();
            // Inside the parentheses the caller's terminators do not apply; only the closing
            // parenthesis ends the expression.
            if (TZKError error = CompileExpression(stream, 0, u")")) return error;
            return stream->ReadCharOf(u")") != 0 ? nullptr : kUnclosedParenthesisMessage;
        case u'[':
            return kBracketOperandMessage;
        case u'{': {
            stream->ReadChar();
            // An empty array is loaded first and each element is then appended with an add. "{1,
            // 2}" becomes load array, load 1, add, load 2, add, so the array is always below the
            // new element on the stack.
            code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadArray);
            const TZKError error = ReadBracketedList(stream, u'}', kUnclosedBraceMessage, [&] {
                const TZKError element = CompileExpression(stream, 0, u",}");
                if (element == nullptr) code.Byte(kOpBinaryOperate).Byte(kQSBinaryAdd);
                return element;
            });
            return error != nullptr ? error : code.GetResult();
        }
        default:
            break;
    }
    std::int32_t kind = kTokenNone;
    const TokenText word(stream, &kind);
    return CompileWord(stream, word.Get(), kind, terminators);
}

// The order of the tests sets which meaning wins: predefined macro, macro function, compile word,
// unary operator, type, storage class, "parent", and last an ordinary name. Moving a test changes
// what a name with two meanings refers to.
TZKError VQSCompiler::CompileWord(VQSSourceStream* stream, const VWideString& word, std::int32_t kind,
                                  const char16_t* terminators) {
    // The value is only read and not deleted here; it stays with its owner.
    if (VQSObject* value = GetPredefinedMacro(word.GetText())) return CompileNamedValue(stream, value);
    if (MacroRecord* macro = FindMacroFunction(word)) {
        // The macro runs now, during compilation, and only its result reaches the code, as an
        // immediate load.
        std::unique_ptr<VQSObject> result;
        if (TZKError error = CallMacroFunction(&result, macro, stream)) return error;
        return EmitImmediate(result.get());
    }
    if (IsCompileWord(word)) {
        VWideString text;
        if (TZKError error = ReadTextArgument(&text, stream, word, false)) return error;
        VQSSourceStream inner(text.GetText());
        // Empty text still has to yield an operand, since the code around it expects a value on
        // the stack; hence the 0.
        if (inner.SkipSpace() != 0) {
            CodeWriter code(currentImage_);
            WriteIntegerLoad(code, 0);
            return code.GetResult();
        }
        // No terminators are passed: the text stands for itself, and the caller's brackets and
        // commas lie outside it.
        return CompileExpression(&inner, 0, nullptr);
    }
    // No operator is longer than four units: most names need no look in the operator tables.
    OperatorInfo info;
    // The cheap length test comes first and spares longer names the search. The argument true asks
    // for the operator in operand position, where a sign is unary.
    if (word.GetLength() <= 4 && ScanOperator(&info, word, true) == nullptr &&
        info.kind == OperatorInfo::kUnary) {
        // Unary + and - take only their primary; not and lnot everything down to + and -.
        if (TZKError error = CompileExpression(stream, GetOperatorPrecedence(info), terminators))
            return error;
        return CodeWriter(currentImage_).Byte(kOpUnaryOperate).Byte(info.unaryCode).GetResult();
    }
    if (TZKError error = RefuseOperatorOperand(word, kind)) return error;
    const std::int32_t tag = FindTypeTag(word.GetText());
    if (tag >= 0) return CompileTypeValue(stream, tag);
    const std::int32_t storageClass = FindStorageClass(word);
    // Zero does not count as a storage class here; such a word goes on to be compiled as a name.
    if (storageClass > 0) return CompileStorageClass(stream, storageClass);
    // Without an object of its own the function has no such member, and "parent" is then treated
    // like any other name.
    if (word.Compare(u"parent") == 0 && FunctionHasThis()) {
        return CodeWriter(currentImage_)
            .Byte(kOpLoad)
            .Byte(kQSStorageThis)
            .Byte(kLoadName)
            .String(VWideString(u"parent"))
            .GetResult();
    }
    // A name without a storage class starts out as kStorageAuto.
    return CompileNameUse(stream, word, kStorageAuto);
}

// Resolves indexes at compile time as long as the value is an array, so that in "a[1][2]" both
// steps are folded into one immediate. A bracket after another type is not consumed;
// CompileExpression then compiles it as an index operator for run time.
TZKError VQSCompiler::CompileNamedValue(VQSSourceStream* stream, VQSObject* value) {
    // The evaluation of an index may run macros: the guard hears of the value's deletion.
    VQSReference guard;
    while (value->GetTypeTag() == kQSTypeArray && stream->ReadCharOf(u"[") != 0) {
        // Linked anew on every pass, because value moves on to the element just found.
        guard.LinkTarget(value, nullptr);
        VQSObject* index = nullptr;
        if (TZKError error = EvaluateConstantExpression(&index, stream, 0, u"]", true)) return error;
        const std::unique_ptr<VQSObject> indexValue(index);
        if (stream->ReadCharOf(u"]") == 0) return kUnclosedIndexMessage;
        // Must come before the next use of value, which would be a dangling pointer if evaluating
        // the index had deleted the array.
        if (guard.GetTarget() == nullptr) return kMissingElementMessage;
        std::int32_t number = 0;
        if (TZKError error = value->GetElementIndex(&number, index)) return error;
        value = value->GetElementAt(number);
        if (value == nullptr) return kMissingElementMessage;
    }
    return EmitImmediate(value);
}

// Writes integers, reals and strings into the code; other types, a whole array among them, are
// refused. As the data goes into the instruction, a caller such as CompileWord may delete the
// value afterwards.
TZKError VQSCompiler::EmitImmediate(const VQSObject* value) {
    CodeWriter code(currentImage_);
    switch (value->GetTypeTag()) {
        case kQSTypeInteger:
            WriteIntegerLoad(code, static_cast<const VQSInteger*>(value)->GetValue());
            break;
        case kQSTypeReal:
            code.Byte(kOpLoad)
                .Byte(kQSStorageImmediate)
                .Byte(kLoadReal)
                .Double(static_cast<const VQSReal*>(value)->GetValue());
            break;
        case kQSTypeString:
            code.Byte(kOpLoad)
                .Byte(kQSStorageImmediate)
                .Byte(kLoadString)
                .String(static_cast<const VQSString*>(value)->GetText());
            break;
        default:
            return "不正な定数型です。";
    }
    return code.GetResult();
}

// Emits a load of a new default value of the type. Structure types are loaded by name, built-in
// ones by their tag.
TZKError VQSCompiler::CompileTypeValue(VQSSourceStream* stream, std::int32_t tag) {
    CodeWriter code(currentImage_);
    code.Byte(kOpLoad).Byte(kQSStorageImmediate);
    if (tag >= kFirstStructureTag) {
        code.Byte(kLoadObject).ConstString(*typeNames_.GetTag(tag));
    } else {
        // The type tag serves directly as the load code, so the two sets of numbers must agree for
        // the built-in types.
        code.Byte(tag);
        // These three load codes are followed by an operand. Leaving it out would make the next
        // instruction be read as the value.
        if (tag == kQSTypeInteger) code.Int32(0);
        if (tag == kQSTypeReal) code.Double(0.0);
        if (tag == kQSTypeString) code.String(VWideString());
    }
    if (TZKError error = code.GetResult()) return error;
    // Without parentheses the default value itself is the operand.
    if (stream->ReadCharOf(u"(") == 0) return nullptr;
    // A type with a value in parentheses makes a new value of the type and assigns the value.
    if (TZKError error = CompileExpression(stream, 0, u")")) return error;
    if (stream->ReadCharOf(u")") == 0) return kUnclosedParenthesisMessage;
    // The new value lies below the compiled argument on the stack, so the store assigns the
    // argument to it.
    return code.Byte(kOpStore).Byte(kQSStoreAssign).GetResult();
}
