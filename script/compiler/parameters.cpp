// Parameter lists of functions and handlers: pairs of a type and a name up to ")", and their
// descriptors in the Enter instruction together with the block's first local variables.
#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/image/image_tables.h"

TZKError VQSCompiler::ParseParameterList(VQSSourceStream* stream, VPtrArray* types, VWideStringArray* names) {
    return ReadBracketedList(stream, u')', "関数の引数が , 記号で区切られていません。", [&]() -> TZKError {
        const TokenText type(stream, nullptr);
        const std::int32_t tag = FindTypeTag(type.Get().GetText());
        if (tag < 0) return ComposeMessage(ComposeNameText("'", type.Get(), "' は不正な型名です。"));
        std::int32_t kind = kTokenNone;
        const TokenText name(stream, &kind);
        if (kind != kTokenWord) return "引数名に不正な文字が使用されています。";
        if (!names->AddCopy(name.Get())) return kNoMemoryMessage;
        return AddListNumber(*types, tag) ? nullptr : kNoMemoryMessage;
    });
}

TZKError VQSCompiler::DeclareParameters(CompilerBlock* block, const VPtrArray& types,
                                        const VWideStringArray& names) {
    CodeWriter code(currentImage_);
    for (std::int32_t i = 0; i < types.GetCount() && i < names.GetCount(); ++i) {
        const auto tag = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(types.GetAt(i)));
        if (tag >= kFirstStructureTag) {
            const VWideString* typeName = typeNames_.GetTag(tag);
            code.Byte(kQSTypeObject).ConstString(typeName != nullptr ? *typeName : VWideString());
        } else {
            code.Byte(tag);
        }
        // The empty tags make no prototype; the slot stays so that numbering holds.
        VQSObject* prototype = MakePrototype(tag);
        const VWideString* name = names.GetAt(i);
        code.String(name != nullptr ? *name : VWideString());
        // Prototypes and names stay in step: the n-th name is local number n of the block.
        if (block->localPrototypes.Add(prototype) < 0) {
            delete prototype;
            return kNoMemoryMessage;
        }
        if (block->AddLocalName(name != nullptr ? name->GetText() : u"") < 0) return kNoMemoryMessage;
    }
    return code.GetResult();
}
