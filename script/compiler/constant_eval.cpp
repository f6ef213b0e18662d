// The constant evaluator: the grammar and precedence of the expression compiler, but instead of
// code it builds script values and applies their own operations in the operation context. Named
// compile-time values are reached through references, so that assignments change them and
// operators work on copies.
#include <memory>

#include "foundation/core/text_compare.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"

namespace {

using ValuePtr = std::unique_ptr<VQSObject>;

// Answers of "@isdefined".
enum NameClass : std::int32_t {
    // These numbers are what "@isdefined" yields to the script, so changing one changes script
    // results; an unknown name gives 0, which sets it apart from the known classes.
    kUnknownName = 0,
    kMacroName = 1,
    kConstantName = 2,
    kTypeName = 3,
    kLocalName = 4,
    kGlobalName = 5,
    kDataName = 6,
};

bool IsReference(const ValuePtr& value) {
    return value->GetTypeTag() == kQSTypeReference;
}

// A named value is never changed by an operator: a reference is replaced by a copy of its target.
TZKError TakeCopy(ValuePtr& value) {
    // Anything but a reference is already a temporary of the expression, so an operator may change
    // it without a copy.
    if (!IsReference(value)) return nullptr;
    value.reset(value->Duplicate());
    return value != nullptr ? nullptr : kNoMemoryMessage;
}

// An operation that changed the value's type left the new value in the operation result.
void TakeOperationResult(ValuePtr& value) {
    // The result is taken out of the old value before reset deletes that value; when there is
    // none, the value stays as the operation left it.
    if (value->GetOperationResult() != nullptr) value.reset(value->TakeOperationResult());
}

// Compile-time code builds values of these types only.
bool IsBuildableType(std::int32_t tag) {
    return tag == kQSTypeArray || tag == kQSTypeInteger || tag == kQSTypeReal || tag == kQSTypeString;
}

bool HasName(VQSGlobal& space, const VWideString& name) {
    return space.GetNames().FindTag(name.GetText()) >= 0;
}

}  // namespace

void VQSCompiler::SetOperationContext(VQSContext* context) {
    operationContext_ = context != nullptr ? context : &evaluationContext_;
}

// Looks a name up in the open directive blocks from the innermost outward, then among the
// constants, then among the built-in names, so a block variable hides a constant of the same name.
// The object returned still belongs to its table or to the compiler: callers link a reference to
// it or compare its address, and must not delete it.
VQSObject* VQSCompiler::GetPredefinedMacro(const char16_t* name) {
    for (std::int32_t i = directiveBlocks_.GetCount() - 1; i >= 0; --i) {
        // A name declared without a value does not hide the name further out.
        if (TZKObject* value = directiveBlocks_.GetAt(i)->variables.FindValue(name)) {
            return static_cast<VQSObject*>(value);
        }
    }
    if (TZKObject* value = constants_.FindValue(name)) return static_cast<VQSObject*>(value);
    // The names below all begin with "@", which hardly any other word does.
    if (name[0] != u'@') return nullptr;
    if (CompareWideTextNoCase(name, u"@macromode") == 0) return &mode_;
    if (CompareWideTextNoCase(name, u"@linenum") == 0) {
        // Each lookup refreshes the same object, so a reference linked to it earlier shows the
        // later line number too.
        lineNumber_.SetValue(currentLine_);
        return &lineNumber_;
    }
    if (CompareWideTextNoCase(name, u"@filename") == 0) return &fileName_;
    return nullptr;
}

// Reads one operand, then applies operators to it from left to right for as long as they bind more
// strongly than minimum. EvaluateOperator calls back here for the right operand of a binary
// operator, with that operator's own precedence as the minimum. In 10 - 4 - 3 the right side of
// the first minus therefore stops at the second, which is not stronger, so 6 is formed first and
// the result is 3. On an error *value stays null and left frees what it holds.
TZKError VQSCompiler::EvaluateConstantExpression(VQSObject** value, VQSSourceStream* stream,
                                                 std::int32_t minimum, const char16_t* terminators,
                                                 bool dereference) {
    *value = nullptr;
    if (TZKError error = EnterExpression()) return error;
    const NestingLevel level(&expressionNesting_);
    if (stream->SkipSpace() != 0) return "定数式の解析中に行末に到達しました。";
    ValuePtr left;
    if (TZKError error = EvaluateOperand(&left, stream, terminators, dereference)) return error;
    for (;;) {
        if (stream->SkipSpace() != 0) break;
        // Remembered before the operator is read, because one that is too weak must be put back
        // for the caller's loop to read again.
        const std::uint32_t position = stream->GetPosition();
        if (IsOneOf(stream->PeekChar(), terminators)) break;
        const VWideString token = stream->GetToken(nullptr);
        OperatorInfo info;
        if (TZKError error = ScanOperator(&info, token, false)) {
            return error == kUndefinedOperatorMessage ? "演算子が指定されていません。" : error;
        }
        const std::int32_t precedence = GetOperatorPrecedence(info);
        if (precedence <= minimum) {
            stream->SetPosition(position);
            break;
        }
        if (TZKError error = EvaluateOperator(&left, stream, info, precedence, terminators, dereference)) {
            return error;
        }
    }
    // The caller asked for a value of its own: a result that is still a reference becomes a copy,
    // so later work on it cannot reach the named value.
    if (dereference) {
        if (TZKError error = TakeCopy(left)) return error;
    }
    *value = left.release();
    return nullptr;
}

TZKError VQSCompiler::EvaluateOperand(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                                      const char16_t* terminators, bool dereference) {
    const std::int32_t radix = stream->GetNumberRadix();
    if (radix >= 0) {
        NumberLiteral number;
        if (TZKError error = ReadNumberLiteral(stream, radix, &number)) return error;
        value->reset(number.real ? static_cast<VQSObject*>(new VQSReal(number.realValue))
                                 : new VQSInteger(number.integer));
        return *value != nullptr ? nullptr : kNoMemoryMessage;
    }
    stream->SkipSpace();
    switch (stream->PeekChar()) {
        case u'"':
        case u'\'': {
            VWideString text;
            if (TZKError error = ReadQuotedText(stream, &text)) return error;
            value->reset(new VQSString(text.GetText()));
            return *value != nullptr ? nullptr : kNoMemoryMessage;
        }
        case u'(': {
            stream->ReadChar();
            VQSObject* inner = nullptr;
            // Minimum 0 starts afresh inside the parentheses, so weaker operators are accepted
            // than outside. The caller's dereference is handed on, so a parenthesised name can
            // remain an assignable reference.
            if (TZKError error = EvaluateConstantExpression(&inner, stream, 0, u")", dereference))
                return error;
            value->reset(inner);
            return stream->ReadCharOf(u")") != 0 ? nullptr : kUnclosedParenthesisMessage;
        }
        case u'{': {
            stream->ReadChar();
            auto* list = new VQSArray;
            value->reset(list);
            if (list == nullptr) return kNoMemoryMessage;
            return ReadBracketedList(stream, u'}', kUnclosedBraceMessage, [&]() -> TZKError {
                VQSObject* element = nullptr;
                if (TZKError error = EvaluateConstantExpression(&element, stream, 0, u",}", true))
                    return error;
                if (list->GetElements().Add(element) < 0) {
                    delete element;
                    return kNoMemoryMessage;
                }
                return nullptr;
            });
        }
        default:
            break;
    }
    std::int32_t kind = kTokenNone;
    const TokenText word(stream, &kind);
    return EvaluateWord(value, stream, word.Get(), kind, terminators);
}

// Tries the meanings of a word in a fixed order: named value, macro function, "@isdefined" or
// "@compile", unary operator, type name. The first that fits wins, so a variable or constant hides
// a type of the same name.
TZKError VQSCompiler::EvaluateWord(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                                   const VWideString& word, std::int32_t kind, const char16_t* terminators) {
    if (VQSObject* named = GetPredefinedMacro(word.GetText())) {
        auto* reference = new VQSReference;
        if (reference == nullptr) return kNoMemoryMessage;
        reference->LinkTarget(named, operationContext_);
        value->reset(reference);
        return nullptr;
    }
    if (MacroRecord* macro = FindMacroFunction(word)) return CallMacroFunction(value, macro, stream);
    const bool isDefined = CompareWideTextNoCase(word.GetText(), u"@isdefined") == 0;
    if (isDefined || IsCompileWord(word)) {
        VWideString text;
        if (TZKError error = ReadTextArgument(&text, stream, word, true)) return error;
        if (isDefined) {
            value->reset(new VQSInteger(ClassifyName(text)));
            return *value != nullptr ? nullptr : kNoMemoryMessage;
        }
        // The text becomes a source of its own without terminators, so the delimiters of the
        // surrounding line do not end it. Blank text gives the integer 0 instead of the
        // end-of-line error that the evaluator would return for it.
        VQSSourceStream inner(text.GetText());
        VQSObject* result = inner.SkipSpace() != 0 ? new VQSInteger(0) : nullptr;
        if (result == nullptr) {
            if (TZKError error = EvaluateConstantExpression(&result, &inner, 0, nullptr, true)) return error;
        }
        value->reset(result);
        return result != nullptr ? nullptr : kNoMemoryMessage;
    }
    OperatorInfo info;
    if (ScanOperator(&info, word, true) == nullptr && info.kind == OperatorInfo::kUnary) {
        VQSObject* operand = nullptr;
        // The operand is read at the unary operator's own precedence, so a binary operator that
        // binds no more strongly is left for the outer loop and applies to the finished unary
        // result.
        if (TZKError error = EvaluateConstantExpression(&operand, stream, GetOperatorPrecedence(info),
                                                        terminators, true)) {
            return error;
        }
        value->reset(operand);
        if (TZKError error = TakeCopy(*value)) return error;
        if (TZKError error = (*value)->UnaryOperate(operationContext_, info.unaryCode)) return error;
        TakeOperationResult(*value);
        return nullptr;
    }
    if (TZKError error = RefuseOperatorOperand(word, kind)) return error;
    const std::int32_t tag = FindTypeTag(word.GetText());
    if (tag >= 0) {
        if (!IsBuildableType(tag)) return "定数式で使用できない型のオブジェクトを構築しようとしています。";
        value->reset(MakePrototype(tag));
        if (*value == nullptr) return kNoMemoryMessage;
        if (stream->ReadCharOf(u"(") == 0) return nullptr;
        VQSObject* source = nullptr;
        if (TZKError error = EvaluateConstantExpression(&source, stream, 0, u")", true)) return error;
        // Holds the object until Assign succeeds, so that a missing parenthesis or a failed
        // assignment frees it.
        ValuePtr argument(source);
        if (stream->ReadCharOf(u")") == 0) return "'(' に対応する ')' が見つかりませんでした。";
        if (TZKError error = (*value)->Assign(operationContext_, argument.get())) return error;
        argument.release();  // consumed by the assignment
        return nullptr;
    }
    return ComposeMessage(ComposeNameText("定数式の中で使用できないシンボル '", word, "' があります。"));
}

// Applies one scanned operator to the value on its left, which is still in *value, and leaves the
// result there. The right operand is read from the stream here, so the caller's loop continues
// behind it.
TZKError VQSCompiler::EvaluateOperator(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                                       const OperatorInfo& info, std::int32_t precedence,
                                       const char16_t* terminators, bool dereference) {
    ValuePtr& left = *value;
    VQSContext* context = operationContext_;
    switch (info.kind) {
        case OperatorInfo::kBinary: {
            VQSObject* right = nullptr;
            if (TZKError error = EvaluateConstantExpression(&right, stream, precedence, terminators, true)) {
                return error;
            }
            ValuePtr operand(right);
            // BinaryOperate works on its left side in place, so a named value is replaced by a
            // copy first; x + 1 then leaves x as it was.
            if (TZKError error = TakeCopy(left)) return error;
            if (TZKError error = left->BinaryOperate(context, info.code, operand.get())) return error;
            operand.release();  // consumed by the operation
            TakeOperationResult(left);
            return nullptr;
        }
        case OperatorInfo::kCompare: {
            VQSObject* right = nullptr;
            if (TZKError error = EvaluateConstantExpression(&right, stream, precedence, terminators, true)) {
                return error;
            }
            // The comparison does not take the operand over, so it is freed on return. The left
            // value needs no copy, since a new integer object replaces it.
            const ValuePtr operand(right);
            std::int32_t result = 0;
            if (TZKError error = left->Compare(context, &result, info.compareCode, operand.get()))
                return error;
            left.reset(new VQSInteger(result));
            return left != nullptr ? nullptr : kNoMemoryMessage;
        }
        case OperatorInfo::kMember:
            return EvaluateMemberCall(value, stream, dereference);
        case OperatorInfo::kIndex:
            return EvaluateIndex(value, stream);
        case OperatorInfo::kAssign: {
            // Assignment needs a left side that may still refer to a named value, so it is refused
            // wherever a copy was asked for, as in list elements, indexes and the right operands
            // of binary operators.
            if (dereference) return kInvalidOperatorMessage;
            // Minimum 1: a further assignment applies to the left value again.
            VQSObject* right = nullptr;
            if (TZKError error = EvaluateConstantExpression(&right, stream, 1, terminators, false))
                return error;
            ValuePtr source(right);
            if (info.code < 0) {
                if (TZKError error = left->Assign(context, source.get())) return error;
                source.release();
                return nullptr;
            }
            // No copy is taken here, in contrast to the plain binary operator: the operation has
            // to reach the named value itself.
            if (TZKError error = left->BinaryOperate(context, info.code, source.get())) return error;
            source.release();
            // As the store instruction does: a result of another type is assigned back.
            ValuePtr result(left->TakeOperationResult());
            if (result == nullptr) return nullptr;
            if (TZKError error = left->Assign(context, result.get())) return error;
            result.release();
            return nullptr;
        }
        default:
            return kInvalidOperatorMessage;
    }
}

// Collects the object and its arguments in a local array, moves them to the context's argument
// array, runs the member and replaces value with the object popped from the context. The local
// array is needed because an argument can contain a member call of its own, which clears and
// refills the context's array.
TZKError VQSCompiler::EvaluateMemberCall(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                                         bool dereference) {
    const VWideString name = stream->GetToken(nullptr);
    if (stream->ReadCharOf(u"(") == 0) return "メンバ関数の引数が指定されていません。";
    // The object itself is argument 0.
    VQSElementArray arguments;
    if (arguments.Add(value->get()) < 0) return kNoMemoryMessage;
    // Released only once the array holds the object, so a failed Add leaves it with its former
    // owner. From here value is empty until the result is stored.
    value->release();
    const TZKError listError =
        ReadBracketedList(stream, u')', "メンバ関数の引数が ')' で閉じられていません。", [&]() -> TZKError {
            VQSObject* argument = nullptr;
            if (TZKError error = EvaluateConstantExpression(&argument, stream, 0, u",)", dereference))
                return error;
            if (arguments.Add(argument) < 0) {
                delete argument;
                return kNoMemoryMessage;
            }
            return nullptr;
        });
    if (listError != nullptr) return listError;
    // The member runs as the virtual machine would run it: on the context's argument array.
    VQSContext* context = operationContext_;
    VQSElementArray* callArguments = context->GetArguments();
    callArguments->DeleteAll();
    if (!callArguments->MoveRange(arguments, 0, arguments.GetCount(), 0)) return kNoMemoryMessage;
    VQSObject* target = callArguments->GetAt(0);
    std::int32_t number = -1;
    TZKError error = target->GetMemberFunctionIndex(context, &number, name.GetText());
    if (error == nullptr) error = target->CallMemberFunction(context, number, callArguments);
    // A result is popped only after a successful call, while the arguments, the object among them,
    // are deleted on success and failure alike.
    VQSObject* result = error == nullptr ? context->PopObject() : nullptr;
    context->GetArguments()->DeleteAll();
    if (error != nullptr) return error;
    if (result == nullptr) return "メンバ関数が値を返しませんでした。";
    value->reset(result);
    return nullptr;
}

// Replaces the value on the left by one of its elements. With a named a, a[1][2] = 5 goes in
// steps: the first index turns left into a reference to a[1], the second into one to a[1][2], and
// the assignment then changes that element in place.
TZKError VQSCompiler::EvaluateIndex(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream) {
    ValuePtr& left = *value;
    VQSObject* index = nullptr;
    if (TZKError error = EvaluateConstantExpression(&index, stream, 0, u"]", true)) return error;
    const ValuePtr indexValue(index);
    stream->ReadCharOf(u"]");
    std::int32_t number = 0;
    if (TZKError error = left->GetElementIndex(&number, index)) return error;
    VQSObject* element = left->GetElementAt(number);
    if (element == nullptr) return "配列の指標が範囲を超えています。";
    if (IsReference(left)) {
        // Through a named value the element stays assignable.
        auto* reference = new VQSReference;
        if (reference == nullptr) return kNoMemoryMessage;
        reference->LinkTarget(element, operationContext_);
        left.reset(reference);
        return nullptr;
    }
    // The element belongs to the temporary on the left, so the copy is made before reset deletes
    // that temporary.
    left.reset(element->Duplicate());
    return left != nullptr ? nullptr : kNoMemoryMessage;
}

bool VQSCompiler::IsCompileWord(const VWideString& word) {
    if (word.IsEmpty() || word.GetData()[0] != u'@') return false;
    return word.GetLength() == 1 || CompareWideTextNoCase(word.GetData(), u"@compile") == 0;
}

TZKError VQSCompiler::ReadTextArgument(VWideString* text, VQSSourceStream* stream, const VWideString& word,
                                       bool composedMessages) {
    if (stream->ReadCharOf(u"(") == 0) return kCompileWithoutArgumentMessage;
    VQSObject* argument = nullptr;
    // Dereferenced, so that a named string arrives as a string copy and passes the type test
    // below; the cast in the last line relies on that test.
    if (TZKError error = EvaluateConstantExpression(&argument, stream, 0, u")", true)) return error;
    const ValuePtr value(argument);
    if (stream->ReadCharOf(u")") == 0) {
        // The fixed messages name "@compile"; the composed ones carry the word actually used, such
        // as "@isdefined".
        if (!composedMessages) return "@compile マクロ関数の引数が ')' 括弧で閉じられていません。";
        return ComposeMessage(
            ComposeNameText("", word, " マクロ関数の引数が ')' 括弧で閉じられていません。"));
    }
    if (value->GetTypeTag() != kQSTypeString) {
        if (!composedMessages) return "@compile マクロ関数の引数が文字列型でありません。";
        return ComposeMessage(ComposeNameText("", word, " マクロ関数の引数が文字列型でありません。"));
    }
    return text->Assign(static_cast<VQSString*>(value.get())->GetText()) ? nullptr : kNoMemoryMessage;
}

std::int32_t VQSCompiler::ClassifyName(const VWideString& name) {
    if (VQSObject* value = GetPredefinedMacro(name.GetText())) {
        // The lookup tries block variables first, so only an identical address shows that the
        // constant was found; a block variable hiding a constant of the same name counts as a
        // macro.
        return value == constants_.FindValue(name.GetText()) ? kConstantName : kMacroName;
    }
    if (FindTypeTag(name.GetText()) >= 0) return kTypeName;
    if (FindLocalVariable(name.GetText()) >= 0) return kLocalName;
    // Globals and data objects are declared in the target image while top-level code goes to the
    // initialiser image: both are asked.
    VQSExecutionImage* images[] = {currentImage_, targetImage_};
    for (VQSExecutionImage* image : images) {
        // Both images are searched for globals before either is searched for data, so a global in
        // the second wins over a data object in the first.
        if (image != nullptr && HasName(image->GetDeclaredGlobals(), name)) return kGlobalName;
    }
    for (VQSExecutionImage* image : images) {
        if (image != nullptr && HasName(image->GetDataObjects(), name)) return kDataName;
    }
    // External names are asked last and give the same answer, 5, as declared globals.
    if (externalNames_.FindTag(name.GetText()) >= 0) return kGlobalName;
    return kUnknownName;
}
