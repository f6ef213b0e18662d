// Declaration statements: included files, type, external and link-time names, variables of every
// scope, compile-time constants and data tables. Only variables emit code: globals and data are
// recorded in the images, constants stay in the compiler.
#include <memory>
#include <optional>
#include <vector>

#include "foundation/stream/file_object.h"
#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qs_value_factory.h"

namespace {

// A TZKError is message text and nullptr means success; these three texts are each returned from
// more than one place.
constexpr const char* kBadVariableNameMessage = "変数名に不正な文字が使われています。";
constexpr const char* kVariableCommaMessage = "変数名が , 記号で区切られていません。";
constexpr const char* kInternalErrorMessage = "コンパイラの内部エラー。";

// One declarator of a "Variable" statement: its value is the constant initial value (constant set),
// else a copy of the type's prototype; an initial value that is no constant stays as source text.
struct Declarator {
    VWideString name;
    std::unique_ptr<VQSObject> value;
    bool constant = false;
    // constant and hasText are never both true, and both stay false for a declarator without an
    // initial value. The flag also tells an empty text after ":=" from no initial value at all.
    bool hasText = false;
    VWideString text;
};

bool IsToken(const VWideString& token, const char16_t* text) {
    return token.Compare(text) == 0;
}

// "name, name, ..." to the end of the line: each name goes to the action; an empty rest declares
// nothing and a comma at the end of the line is allowed.
template <typename Action>
TZKError ReadNameList(VQSSourceStream* statement, const char* badName, const char* noComma, Action action) {
    if (statement->SkipSpace() != 0) return nullptr;
    for (;;) {
        std::int32_t kind = kTokenNone;
        const VWideString name = statement->GetToken(&kind);
        if (kind != kTokenWord) return badName;
        if (TZKError error = action(name)) return error;
        if (statement->SkipSpace() != 0) return nullptr;
        if (statement->ReadCharOf(u",") == 0) return noComma;
        if (statement->SkipSpace() != 0) return nullptr;
    }
}

// The script's text starting at a position up to the stream's position.
VWideString TextSince(const VQSSourceStream& stream, std::uint32_t start) {
    // Positions count characters of the stream's own text, so their difference is the length;
    // start must not lie behind the current position.
    return VWideString::VWideStringWithLength(stream.GetText() + start,
                                              static_cast<std::int32_t>(stream.GetPosition() - start));
}

}  // namespace

// Returns a new default object that the caller owns. Value types come from the factory; a
// structure tag is turned back into its name through typeNames_. Any other tag, or one without a
// name, gives nullptr, which the callers report as lack of memory.
VQSObject* VQSCompiler::MakePrototype(std::int32_t tag) const {
    if (IsQSValueType(tag)) return NewQSValue(tag);
    const VWideString* name = tag >= kFirstStructureTag ? typeNames_.GetTag(tag) : nullptr;
    return name != nullptr ? new VQSStructure(name->GetText()) : nullptr;
}

// A built-in type fits in its tag byte. A structure's tag is not written: the code gets
// kQSTypeObject followed by the type name, so both parts have to stay together and in this order.
void VQSCompiler::EmitTypeOperand(CodeWriter& code, std::int32_t tag, const VWideString& typeName) {
    if (tag < kFirstStructureTag) {
        code.Byte(tag);
    } else {
        code.Byte(kQSTypeObject).ConstString(typeName);
    }
}

// Writes an immediate load for an integer, real or string; the type tag checked in the switch is
// what makes each static_cast valid. The opcode and storage byte are already in the code when
// another type reaches the default case, so callers have to pass the error on and not continue the
// instruction.
TZKError VQSCompiler::EmitConstantLoad(CodeWriter& code, const VQSObject* value) {
    code.Byte(kOpLoad).Byte(kQSStorageImmediate);
    switch (value->GetTypeTag()) {
        case kQSTypeInteger:
            code.Byte(kLoadInteger64).Int64(static_cast<const VQSInteger*>(value)->GetValue());
            return nullptr;
        case kQSTypeReal:
            code.Byte(kLoadReal).Double(static_cast<const VQSReal*>(value)->GetValue());
            return nullptr;
        case kQSTypeString:
            code.Byte(kLoadString).String(static_cast<const VQSString*>(value)->GetText());
            return nullptr;
        default:
            return kInternalErrorMessage;
    }
}

// Compiles the named file in place, by a nested Compile on its own stream, before the including
// line is finished. The opening character decides the closing one: a name begun with "<" runs to
// ">", one begun with a double quote to the next double quote.
TZKError VQSCompiler::CompileInclude(VQSSourceStream* statement) {
    const char16_t opening = statement->ReadCharOf(u"\"<");
    if (opening == 0) return "インクルードするファイル名が指定されていません。";
    // The name is taken as written: neither quotes nor backslashes have a meaning inside it.
    const VWideString wideName = statement->GetToChar(opening == u'<' ? u'>' : u'"', 1);
    // The check comes before the file is opened. Without it a file that includes itself would
    // recurse without end; with it the chain stops once includeDepth_ has reached
    // kMaxIncludeDepth.
    if (includeDepth_ >= kMaxIncludeDepth) {
        return ComposeMessage(ComposeNameText(
            "'", wideName,
            "' のインクルードの入れ子が深すぎます。インクルードが循環していないか確認してください。"));
    }
    const VString name = VString::VStringFromWideText(wideName.GetText(), wideName.GetLength());
    TZKFileObject* file = OpenIncludeFile(name.GetText());
    if (file == nullptr)
        return ComposeMessage(ComposeNameText("'", wideName, "' ファイルを開けませんでした。"));
    VQSSourceStream source;
    const std::int32_t loaded = source.LoadFromFile(file, nullptr);
    // The file object goes as soon as the text is loaded, on success and on failure, so nested
    // includes do not each keep one alive while they compile.
    delete file;
    if (loaded != 0) return kNoMemoryMessage;

    // The name is copied, not referenced, because sourceFileName_ is about to change. Name and
    // line are put back whatever the nested result, so that later warnings, which read both
    // members, point to the including file again.
    const VString includingName(sourceFileName_);
    const std::int32_t includingLine = currentLine_;
    ++includeDepth_;
    const TZKError result = Compile(&source, name.GetText());
    --includeDepth_;
    sourceFileName_.Assign(includingName);
    currentLine_ = includingLine;
    return result;
}

// Takes ownership of the prototype in every case, also on failure, so a caller must release its
// own pointer first. A null prototype is reported as lack of memory.
TZKError VQSCompiler::AppendLocal(CompilerBlock* block, VQSObject* prototype, const VWideString& name) {
    if (prototype == nullptr || block->localPrototypes.Add(prototype) < 0) {
        delete prototype;
        return kNoMemoryMessage;
    }
    if (block->AddLocalName(name.GetText()) < 0) {
        // Prototypes and names are parallel arrays. If the name cannot be added, the prototype
        // just appended is removed again, otherwise the two would differ in length and later
        // locals would be paired with the wrong prototype.
        block->localPrototypes.DeleteRange(block->localPrototypes.GetCount() - 1, 1);
        return kNoMemoryMessage;
    }
    return nullptr;
}

// Declaring a name again is no error: a name already in the table returns success and leaves the
// table as it is.
TZKError VQSCompiler::AddNameOnce(VQSStrTagArray& table, const VWideString& name) {
    if (table.FindTag(name.GetText()) >= 0) return nullptr;
    auto* copy = new VWideString(name);
    // The table takes the copy, also when it cannot keep it.
    return copy == nullptr || table.AddTag(copy) < 0 ? kNoMemoryMessage : nullptr;
}

TZKError VQSCompiler::AddTypeName(const VWideString& name) {
    // This runs for each declared name, also for one that AddNameOnce then finds already present.
    NoteTypeInitial(name);
    return AddNameOnce(typeNames_, name);
}

TZKError VQSCompiler::CompileDeclareType(VQSSourceStream* statement) {
    return ReadNameList(statement, "型名に不正な文字が使われています。",
                        "型名が , 記号で区切られていません。",
                        [this](const VWideString& name) { return AddTypeName(name); });
}

TZKError VQSCompiler::CompileExternDef(VQSSourceStream* statement) {
    return ReadNameList(statement, kBadVariableNameMessage, kVariableCommaMessage,
                        [this](const VWideString& name) { return AddNameOnce(externalNames_, name); });
}

// The first token is only a peek. "Data A, B" declares A and B in the data space; with "A, B" the
// token A is not the keyword, so the stream goes back to the start and A is read again as the
// first global. The keyword is matched without regard to case.
TZKError VQSCompiler::CompileDeclareDef(VQSSourceStream* statement) {
    const std::uint32_t start = statement->GetPosition();
    std::int32_t kind = kTokenNone;
    const VWideString first = statement->GetToken(&kind);
    const bool data = kind == kTokenWord && first.CompareNoCase(u"Data") == 0;
    if (!data) statement->SetPosition(start);
    const VQSExecutionImage::Space space =
        data ? VQSExecutionImage::kDataSpace : VQSExecutionImage::kGlobalSpace;
    return ReadNameList(statement, kBadVariableNameMessage, kVariableCommaMessage,
                        [this, space](const VWideString& name) -> TZKError {
                            // The name goes into both images, since ordinary code and
                            // initialisation code may each refer to it.
                            targetImage_->DeclareUnresolvedName(space, name.GetText());
                            initializerImage_.DeclareUnresolvedName(space, name.GetText());
                            return nullptr;
                        });
}

// Works in two passes: the first parses the whole line into declarators, the second declares them
// by the kind of the enclosing block. A syntax error in a later declarator therefore leaves none
// of the line's variables declared. An error in the second pass does not undo the variables before
// it.
TZKError VQSCompiler::CompileVariable(VQSSourceStream* statement) {
    const TokenText typeToken(statement, nullptr);
    const VWideString& typeName = typeToken.Get();
    const std::int32_t tag = FindTypeTag(typeName.GetText());
    if (tag < 0) return ComposeMessage(ComposeNameText("'", typeName, "' は型名ではありません。"));
    const std::unique_ptr<VQSObject> prototype(MakePrototype(tag));
    if (prototype == nullptr) return kNoMemoryMessage;
    // The tag a constant must carry to match the variable: every structure type is compared as
    // kQSTypeObject, because a structure's own tag is known to the compiler alone.
    const std::int32_t typeByte = tag < kFirstStructureTag ? tag : kQSTypeObject;
    // Value types and every type at global scope try their initial value as a constant.
    const bool evaluate = (tag >= kQSTypeInteger && tag <= kQSTypeString) || currentBlockKind_ == -1;

    std::vector<Declarator> declarators;
    for (;;) {
        Declarator declarator;
        std::int32_t kind = kTokenNone;
        declarator.name = statement->GetToken(&kind);
        if (kind != kTokenWord) return kBadVariableNameMessage;
        // The token after the name, and after an initial value the one after that.
        std::optional<TokenText> after(std::in_place, statement, nullptr);
        const bool equals = IsToken(after->Get(), u"=");
        if (equals || IsToken(after->Get(), u":=")) {
            if (equals) {
                if (TZKError stop = ReportWarning(
                        "変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。",
                        sourceFileName_.GetText(), currentLine_)) {
                    return stop;
                }
            }
            const std::uint32_t start = statement->GetPosition();
            VQSObject* value = nullptr;
            // For "a := 1 + 2, b := c" with integer variables and c no constant, a becomes the
            // constant 3 and b is kept as the text after ":=". A failed evaluation is not reported
            // here; it only selects the text branch.
            if (evaluate && EvaluateConstantExpression(&value, statement, 0, u",", true) == nullptr) {
                declarator.value.reset(value);
                // No conversion takes place: an integer constant for a real variable is refused.
                if (value == nullptr || value->GetTypeTag() != typeByte)
                    return "初期値が変数の型と一致しません。";
                declarator.constant = true;
            } else {
                // The failed evaluation may have moved the stream, so the text is taken again from
                // the start. SkipToChar has to leave the comma unread, because the next token is
                // expected to be that comma or the end of the line.
                statement->SetPosition(start);
                statement->SkipToChar(u',');
                declarator.text = TextSince(*statement, start);
                declarator.hasText = true;
            }
            after.emplace(statement, nullptr);
        }
        if (!declarator.constant) {
            // Each declarator needs an object of its own, as the prototype serves the whole line
            // and the declared variables take their objects over.
            declarator.value.reset(prototype->Duplicate());
            if (declarator.value == nullptr) return kNoMemoryMessage;
        }
        declarators.push_back(std::move(declarator));
        if (after->Get().IsEmpty()) break;
        if (!IsToken(after->Get(), u",")) return "変数が , 記号で区切られていません。";
    }

    for (Declarator& declarator : declarators) {
        TZKError error = nullptr;
        // Globals and locals take the value over through release(). A member only borrows it,
        // because DeclareMember writes the constant into the code and keeps no object. The kind -1
        // means that no control block is open.
        switch (currentBlockKind_) {
            case -1:
                error = DeclareGlobal(declarator.name, declarator.value.release(), declarator.hasText);
                break;
            case kStatementStructure:
                error =
                    DeclareMember(tag, typeName, declarator.name,
                                  declarator.constant ? declarator.value.get() : nullptr, declarator.hasText);
                break;
            case kStatementData:
                return "Variable 文が不正な制御ブロックの中で指定されました。";
            default:
                error = DeclareLocal(tag, typeName, declarator.name, declarator.value.release(),
                                     declarator.constant, declarator.hasText ? &declarator.text : nullptr);
                break;
        }
        if (error != nullptr) return error;
    }
    return nullptr;
}

// Takes ownership of value. It stays in owned until AddVariable has succeeded, so the early
// returns delete it; releasing it sooner would leak it on an error, and not releasing it would
// delete it twice.
TZKError VQSCompiler::DeclareGlobal(const VWideString& name, VQSObject* value, bool hasText) {
    std::unique_ptr<VQSObject> owned(value);
    VQSGlobal& globals = targetImage_->GetDeclaredGlobals();
    if (FindSpaceName(targetImage_, VQSExecutionImage::kGlobalSpace, name.GetText()) >= 0) {
        return ComposeMessage(ComposeNameText("大域変数 '", name, "' は既に定義されています。"));
    }
    if (TZKError error = globals.AddVariable(name.GetText(), owned.get())) return error;
    owned.release();
    // Initialisation code names the global; the link into the target binds it.
    initializerImage_.DeclareUnresolvedName(VQSExecutionImage::kGlobalSpace, name.GetText());
    // A global's initial value is the object stored in the image and no code is emitted here to
    // compute one, so an expression that is no constant ends in an error.
    if (hasText) return "大域変数の初期値には定数式を指定してください。";
    return nullptr;
}

// Emits code that creates the member on the "this" object and, given a constant, loads the member,
// loads the constant and assigns it. The target has to be loaded before the value.
TZKError VQSCompiler::DeclareMember(std::int32_t tag, const VWideString& typeName, const VWideString& name,
                                    const VQSObject* constant, bool hasText) {
    CodeWriter code(currentImage_);
    code.Byte(kOpNew).Byte(kQSStorageThis);
    EmitTypeOperand(code, tag, typeName);
    code.String(name);
    if (constant != nullptr) {
        code.Byte(kOpLoad).Byte(kQSStorageThis).Byte(kLoadName).String(name);
        if (TZKError error = EmitConstantLoad(code, constant)) return error;
        // kOpFree drops what the assignment leaves on the stack. DeclareLocal has no such step,
        // because there the variable itself must remain.
        code.Byte(kOpStore).Byte(kQSStoreAssign).Byte(kOpFree);
    }
    if (hasText) return "メンバ変数の初期値には定数式を指定してください。";
    return code.GetResult();
}

// Takes ownership of value, which becomes the local's prototype in the block, and emits the code
// that creates and initialises the variable on the stack.
TZKError VQSCompiler::DeclareLocal(std::int32_t tag, const VWideString& typeName, const VWideString& name,
                                   VQSObject* value, bool constant, const VWideString* text) {
    std::unique_ptr<VQSObject> owned(value);
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    if (block == nullptr) return kInternalErrorMessage;
    // Only the innermost block is searched, so a local of an outer block with the same name is not
    // refused here.
    if (block->FindLocalName(name.GetText()) >= 0) {
        return ComposeMessage(ComposeNameText("局所変数 '", name, "' は既に定義されています。"));
    }
    CodeWriter code(currentImage_);
    // A lazy block opens its frame with its first local.
    if (block->lazyNamespace && block->localNames.GetCount() == 0) {
        // This has to come before AppendLocal: the test for the first local relies on the name
        // count still being 0, and the frame must be open before kOpNew puts the variable into it.
        code.Byte(kOpEnter).String(VWideString()).Int32(0);
    }
    // The prototype keeps the constant initial value (a public label's entry code replays it).
    if (TZKError error = AppendLocal(block, owned.release(), name)) return error;
    // The value now belongs to the block, so it is fetched back from there; the newest prototype
    // is the one just appended.
    const VQSObject* prototype = block->localPrototypes.GetFromTop(0);
    if (block->gotoFlag) return "局所名前空間の中で Goto 文の後に局所変数が定義されています。";

    code.Byte(kOpNew).Byte(kQSStorageStack);
    EmitTypeOperand(code, tag, typeName);
    code.String(name);
    if (constant) {
        if (TZKError error = EmitConstantLoad(code, prototype)) return error;
        code.Byte(kOpStore).Byte(kQSStoreAssign);
    } else if (text != nullptr) {
        // The kept source text is compiled as an expression of its own, after kOpNew, so its
        // result lies above the new variable when the store runs. The local's name is already in
        // the block at this point.
        VQSSourceStream expression(text->GetText());
        if (TZKError error = CompileExpression(&expression, 0, nullptr)) return error;
        code.Byte(kOpStore).Byte(kQSStoreAssign);
    }
    // The variable stays on the machine's stack as the local.
    return code.GetResult();
}

// Reads "name := expression" items separated by commas; a comma at the end of the line is allowed.
// Inside a Data block the values become elements of the table, elsewhere they become compile-time
// constants.
TZKError VQSCompiler::CompileConstant(VQSSourceStream* statement) {
    for (;;) {
        std::int32_t kind = kTokenNone;
        VWideString name = statement->GetToken(&kind);
        VWideString assignment;
        // An item that starts with the assignment sign has no name. In a Data block ":= 10, X :=
        // 20" adds an unnamed element 10 and then an element X with the value 20; outside one the
        // empty name is refused further down.
        if (IsToken(name, u":=") || IsToken(name, u"=")) {
            assignment = name;
            name = VWideString();
        } else {
            if (kind != kTokenWord) return "定数名に不正な文字が使用されています。";
            assignment = statement->GetToken(nullptr);
        }
        if (IsToken(assignment, u"=")) {
            if (TZKError stop =
                    ReportWarning("定数値の定義に = が使われています。:= を使用してください（推奨）。",
                                  sourceFileName_.GetText(), currentLine_)) {
                return stop;
            }
        } else if (!IsToken(assignment, u":=")) {
            return "定数値を := で結び付けてください。";
        }

        VQSObject* evaluated = nullptr;
        // Unlike in CompileVariable, an expression that is no constant is an error at once, as
        // there is no code that could compute it later.
        if (TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, u",", true)) return error;
        std::unique_ptr<VQSObject> value(evaluated);
        if (currentBlockKind_ == kStatementData) {
            const CompilerBlock* block = controlBlocks_.GetFromTop(0);
            VQSGlobal& data = targetImage_->GetDataObjects();
            const std::int32_t number =
                block != nullptr ? data.GetNames().FindTag(block->name.GetText()) : -1;
            VQSGlobal* table = number >= 0 ? VQSGlobalCast(data.GetElementAt(number)) : nullptr;
            if (table == nullptr) return "Data 文コンパイラー内部エラー";
            if (TZKError error = table->AddVariable(name.GetText(), value.get())) return error;
            // The table owns the value only after AddVariable has succeeded; on an error the
            // unique_ptr still deletes it.
            value.release();
        } else {
            if (name.IsEmpty()) return "Data ブロックの外の Constant 文では、定数名を省略できません。";
            if (constants_.FindValue(name.GetText()) != nullptr) {
                return ComposeMessage(ComposeNameText("大域定数 '", name, "' は既に定義されています。"));
            }
            if (SetConstant(name.GetText(), value.release()) < 0) return kNoMemoryMessage;
        }

        if (statement->SkipSpace() != 0) return nullptr;
        if (statement->ReadCharOf(u",") == 0) return "定数数が , 記号で区切られていません。";
        if (statement->SkipSpace() != 0) return nullptr;
    }
}

// Accepts two forms: "Name : Type" records one default value of that type and is complete, while
// "Name" alone creates an empty table and opens a control block for the lines that fill it.
TZKError VQSCompiler::CompileData(VQSSourceStream* statement) {
    std::int32_t kind = kTokenNone;
    const VWideString name = statement->GetToken(&kind);
    if (kind != kTokenWord) return "定数テーブル名に不正な文字が使用されています。";
    VQSGlobal& data = targetImage_->GetDataObjects();
    if (FindSpaceName(targetImage_, VQSExecutionImage::kDataSpace, name.GetText()) >= 0) {
        return ComposeMessage(ComposeNameText("定数テーブル名 '", name, "' は既に定義されています。"));
    }

    const VWideString token = statement->GetToken(nullptr);
    const bool single = !token.IsEmpty();
    std::unique_ptr<VQSObject> value;
    if (single) {
        if (!IsToken(token, u":"))
            return ComposeMessage(
                ComposeNameText("Data 文に不正なトークン '", token, "' が記述されています。"));
        const VWideString typeName = statement->GetToken(nullptr);
        const std::int32_t tag = FindTypeTag(typeName.GetText());
        if (tag < 0) return ComposeMessage(ComposeNameText("", typeName, " は有効な型名ではありません。"));
        // The single form has no initial value; the new object of the type is the data itself.
        value.reset(MakePrototype(tag));
    } else {
        value.reset(new VQSGlobal);
    }
    if (value == nullptr) return kNoMemoryMessage;
    if (TZKError error = data.AddVariable(name.GetText(), value.get())) return error;
    value.release();
    initializerImage_.DeclareUnresolvedName(VQSExecutionImage::kDataSpace, name.GetText());
    // The single form ends before the nesting check below, so only a table is refused inside
    // another control block.
    if (single) return nullptr;

    // A table: the lines up to "EndData" append its elements.
    auto* block = NewControlBlock(kStatementData);
    if (block == nullptr || !block->name.Assign(name) || !AddControlBlock(block)) {
        // The block belongs to controlBlocks_ only once AddControlBlock succeeds; until then it is
        // deleted here, which is harmless for a null pointer.
        delete block;
        return kNoMemoryMessage;
    }
    currentBlockKind_ = kStatementData;
    // The table's own block is already on the stack, so a count of 1 means top level and 2 or more
    // means it stands inside another block.
    if (controlBlocks_.GetCount() > 1) return "Data 構文が他の制御ブロックの中に記述されています。";
    return nullptr;
}

TZKError VQSCompiler::CompileEndData(VQSSourceStream* statement) {
    if (currentBlockKind_ != kStatementData) return "EndData 文が Data 文と対応していません。";
    const VWideString name = statement->GetToken(nullptr);
    // The name after EndData is optional, but if given it must equal the table's name exactly,
    // including case. The kind check above ensures that the top block is the one opened by
    // CompileData.
    if (!name.IsEmpty() && name.Compare(controlBlocks_.GetFromTop(0)->name.GetText()) != 0) {
        return "EndData 文の定数テーブル名が Data 文と一致していません。";
    }
    PopControlBlock();
    return nullptr;
}
