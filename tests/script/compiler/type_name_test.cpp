// Type names in expressions and declarations: the built-in value types in any letter case, the
// declared types and structures exactly, and no word that only begins like one of them.
#include <gtest/gtest.h>

#include <iterator>

#include "script/compiler/compiler.h"

namespace {

TEST(TypeNames, BuiltInAnyCaseDeclaredExactly) {
    VQSExecutionImage image;
    VQSCompiler compiler;
    compiler.Initialize(&image, "types.qs");
    VQSSourceStream source(u"DeclareType Sprite, hash2\nStructure Point\n  Integer x\nEndStruct\n");
    ASSERT_EQ(compiler.Compile(&source, "types.qs"), nullptr);

    struct Case {
        const char16_t* word;
        bool found;
    };
    const Case cases[] = {
        {u"Integer", true}, {u"integer", true}, {u"INTEGER", true},   {u"iNTEGER", true}, {u"Real", true},
        {u"reAL", true},    {u"String", true},  {u"Reference", true}, {u"Array", true},   {u"hash", true},
        {u"Sprite", true},  {u"hash2", true},   {u"Point", true},     {u"sprite", false}, {u"Hash2", false},
        {u"point", false},  {u"Int", false},    {u"Integers", false}, {u"Str", false},    {u"S", false},
        {u"a", false},      {u"Re", false},     {u"Spritely", false}, {u"Po", false},     {u"@", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(compiler.FindTypeTag(cases[i].word) >= 0, cases[i].found) << "case " << i;
    EXPECT_EQ(compiler.FindTypeTag(u"integer"), kQSTypeInteger);
    EXPECT_EQ(compiler.FindTypeTag(u"HASH"), kQSTypeHash);
    EXPECT_GE(compiler.FindTypeTag(u"Point"), 8);
}

}  // namespace
