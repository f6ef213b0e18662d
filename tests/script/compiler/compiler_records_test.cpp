/*
 * Checks the tables and blocks in which the compiler keeps named values, open statements and local
 * names. A subclass opens the compiler's inner tables to the tests, which fill them directly or
 * through the compiler's own calls and then read back order, indexes and counts. Ownership is
 * checked with an Integer that raises a counter when it is deleted, so a value that is lost or
 * deleted too early shows as a wrong count. The remaining tests cover what resetting a block and
 * initialising the compiler again must clear and what they must keep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/compiler.h"

namespace {

// An Integer that counts its deletions.
class CountedInteger : public VQSInteger {
public:
    // The counter belongs to the test; the object only keeps a pointer to it and raises it once,
    // in its destructor.
    CountedInteger(std::int64_t value, int* deletions) : VQSInteger(value), deletions_(deletions) {}
    ~CountedInteger() override { ++*deletions_; }

private:
    int* deletions_;
};

class RecordsCompiler : public VQSCompiler {
public:
    using VQSCompiler::constants_;
    using VQSCompiler::controlBlocks_;
    using VQSCompiler::directiveBlocks_;
    using VQSCompiler::literals_;
    using VQSCompiler::macros_;
    using VQSCompiler::storageClasses_;
    using VQSCompiler::typeNames_;
};

// The names come out in table order, so comparing the result with a list checks the sorting as
// well as the contents.
std::vector<std::u16string> Names(const VQSCompilerRecordArray& table) {
    std::vector<std::u16string> names;
    for (std::int32_t i = 0; i < table.GetCount(); ++i)
        names.emplace_back(table.GetAt(i)->GetTag().GetText());
    return names;
}

// Answers -999 for a missing name, a value that no test here stores. The cast is unchecked, so the
// table may hold nothing but Integers under the names asked for.
std::int64_t ValueOf(const VQSCompilerRecordArray& table, const char16_t* name) {
    const auto* value = static_cast<const VQSInteger*>(table.FindValue(name));
    return value != nullptr ? value->GetValue() : -999;
}

TEST(CompilerRecords, ConstantsStaySortedByExactNameAndAReplacedValueIsDeleted) {
    RecordsCompiler compiler;
    int deletions = 0;
    // SetConstant answers the index at which the value now stands. "beta" goes to 0, "Alpha" then
    // takes 0 and pushes it to 1, and "alpha" lands between them at 1, because capitals sort
    // before small letters.
    EXPECT_EQ(compiler.SetConstant(u"beta", new CountedInteger(1, &deletions)), 0);
    EXPECT_EQ(compiler.SetConstant(u"Alpha", new CountedInteger(2, &deletions)), 0);
    EXPECT_EQ(compiler.SetConstant(u"alpha", new CountedInteger(3, &deletions)), 1);
    EXPECT_EQ(Names(compiler.constants_), (std::vector<std::u16string>{u"Alpha", u"alpha", u"beta"}));

    // The name exists already, so the index stays 1 and the count stays 3. The table deletes the
    // old value 3, which is the one deletion expected.
    EXPECT_EQ(compiler.SetConstant(u"alpha", new CountedInteger(4, &deletions)), 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(compiler.constants_.GetCount(), 3);
    EXPECT_EQ(ValueOf(compiler.constants_, u"alpha"), 4);
    EXPECT_EQ(ValueOf(compiler.constants_, u"Alpha"), 2);
    EXPECT_EQ(compiler.constants_.FindValue(u"ALPHA"), nullptr);
}

TEST(CompilerRecords, InsertingTheSameValueAgainKeepsIt) {
    RecordsCompiler compiler;
    int deletions = 0;
    auto* value = new CountedInteger(7, &deletions);
    compiler.InsertNamedEntry(&compiler.constants_, u"x", value);
    // The entry already holds this very pointer. Deleting the old value without comparing the two
    // first would leave the table with a dangling pointer.
    compiler.InsertNamedEntry(&compiler.constants_, u"x", value);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(ValueOf(compiler.constants_, u"x"), 7);
}

TEST(CompilerRecords, DeletingARangeDeletesItsObjectsAndClosesTheGap) {
    RecordsCompiler compiler;
    int deletions = 0;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) {
        compiler.SetConstant(name, new CountedInteger(name[0], &deletions));
    }
    // "b" and "c", at positions 1 and 2, are deleted, and "d" and "e" move down to 1 and 2.
    compiler.DeleteNamedEntries(&compiler.constants_, 1, 2);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(Names(compiler.constants_), (std::vector<std::u16string>{u"a", u"d", u"e"}));
    // Only "e" is left from position 2 on, so the count of deletions rises by one, from 2 to 3.
    compiler.DeleteNamedEntries(&compiler.constants_, 2, 10);  // clipped to the table
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(Names(compiler.constants_), (std::vector<std::u16string>{u"a", u"d"}));
}

TEST(CompilerRecords, EnclosingBlockIsTheInnermostOfTheRangeWithItsDepth) {
    RecordsCompiler compiler;
    // The blocks are added from the outermost to the innermost. Depth counts from the end of the
    // array: If is 0, While 1, Catch 2 and Function 3.
    for (std::int32_t kind : {kStatementFunction, kStatementCatch, kStatementWhile, kStatementIf}) {
        compiler.controlBlocks_.Add(new CompilerBlock(kind));
    }
    struct Case {
        std::int32_t lowest, highest;
        std::int32_t kind;   // of the block found, -1 for none
        std::int32_t depth;  // written only when found
    };
    // A range that spans several kinds finds the first match from the inside: Try to Until passes
    // over the If at depth 0 and stops at the While at depth 1.
    const Case cases[] = {
        {kStatementCatch, kStatementCatch, kStatementCatch, 2},
        {kStatementFunction, kStatementFunction, kStatementFunction, 3},
        {kStatementIf, kStatementElse, kStatementIf, 0},
        {kStatementTry, kStatementUntil, kStatementWhile, 1},
        {kStatementInclude, kStatementData, -1, 99},
        {kStatementUntil, kStatementInclude, -1, 99},  // an empty range
    };
    for (const Case& c : cases) {
        // Preset to a depth that no block here has, so a search that finds nothing can be seen to
        // leave it alone.
        std::int32_t depth = 99;
        const CompilerBlock* block = compiler.FindEnclosingBlock(c.lowest, c.highest, &depth);
        EXPECT_EQ(block != nullptr ? block->kind : -1, c.kind) << c.lowest << "-" << c.highest;
        EXPECT_EQ(depth, c.depth) << c.lowest << "-" << c.highest;
    }
    // The depth is optional; a caller that needs only the block passes null.
    EXPECT_NE(compiler.FindEnclosingBlock(kStatementCatch, kStatementCatch, nullptr), nullptr);
}

// A reset block, with the names it kept from its old locals, must answer as a new one: no old
// local is found, the new ones are numbered from 0 and a name that came twice before no longer
// hands the search to the table.
TEST(CompilerRecords, AResetBlockAnswersAsANewOne) {
    CompilerBlock used(kStatementFor);
    // "counter" comes twice to bring about the duplicate case, and one name is longer than the
    // names added later, so that leftovers of its text or length would show.
    for (const char16_t* name : {u"counter", u"a", u"counter", u"longer_name_than_any_new_one", u"b"}) {
        ASSERT_GE(used.AddLocalName(name), 0);
        used.localPrototypes.Add(new VQSInteger(1));
    }
    used.name.AssignText(u"F");
    used.lazyNamespace = used.gotoFlag = used.inDefinition = used.inCatch = true;
    used.argumentCount = 3;
    used.anchor = 40;
    used.localBase = 2;
    // The block itself serves as a non-null pointer. Reset has to clear it without deleting what
    // it points to.
    used.outerScope = &used;
    used.fixups.Add(nullptr);
    used.labels.InsertSorted(u"L", new LabelRecord);
    used.Reset();
    used.kind = kStatementIf;

    CompilerBlock fresh(kStatementIf);
    // "b" is also one of the old names and comes twice. The second "b" still gets an index of its
    // own, 3, since adding a local never merges equal names.
    const char16_t* const next[] = {u"b", u"x", u"counter_2", u"b"};
    for (CompilerBlock* block : {&used, &fresh}) {
        EXPECT_TRUE(block->name.IsEmpty());
        EXPECT_FALSE(block->lazyNamespace || block->gotoFlag || block->inDefinition || block->inCatch);
        EXPECT_EQ(block->argumentCount, 0);
        EXPECT_EQ(block->anchor, 0);
        EXPECT_EQ(block->localBase, 0);
        EXPECT_EQ(block->outerScope, nullptr);
        EXPECT_EQ(block->fixups.GetCount(), 0);
        EXPECT_EQ(block->labels.GetCount(), 0);
        EXPECT_EQ(block->localPrototypes.GetCount(), 0);
        EXPECT_EQ(block->FindLocalName(u"counter"), -1);
        EXPECT_EQ(block->FindLocalName(u"a"), -1);
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(block->AddLocalName(next[i]), i);
    }
    // Asks for new names and for old ones that must be gone. The duplicate "b" must give the same
    // index in both blocks, whichever of its two places the search prefers.
    for (const char16_t* name : {u"b", u"x", u"counter_2", u"counter", u"longer_name_than_any_new_one"}) {
        EXPECT_EQ(used.FindLocalName(name), fresh.FindLocalName(name)) << std::u16string(name).size();
    }
    // The first new name, "b", stands where "counter" stood, so its length must read 1 and not 7.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::u16string(used.localNames.GetTag(i)->GetText()), next[i]);
        EXPECT_EQ(used.localNames.GetTag(i)->GetLength(), fresh.localNames.GetTag(i)->GetLength());
    }
}

TEST(CompilerRecords, WideStringArrayGrowsToTheIndexAskedFor) {
    VWideStringArray array;
    // Asking for index 2 makes the array three long, but creates only the string asked for; the
    // places before it stay null.
    VWideString* third = array.GetOrCreateAt(2);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->IsEmpty());
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(array.GetAt(0), nullptr);
    third->AssignText(u"p");
    EXPECT_EQ(array.GetOrCreateAt(2), third);  // an existing string is kept
    EXPECT_EQ(array.GetOrCreateAt(-1), nullptr);
}

TEST(CompilerRecords, InitializeResetsPerImageStateAndKeepsMacrosLiteralsAndDirectiveBlocks) {
    RecordsCompiler compiler;
    VQSExecutionImage image;
    // One entry goes into each of five tables, so the counts after Initialize tell which are
    // emptied and which survive.
    compiler.SetConstant(u"c", new VQSInteger(1));
    compiler.controlBlocks_.Add(new CompilerBlock(kStatementWhile));
    compiler.literals_.InsertSorted(u"L", new VQSSourceStream(u"\"text\""));
    compiler.macros_.InsertSorted(u"M", new MacroRecord());
    compiler.directiveBlocks_.Add(new DirectiveBlock(kDirectiveIf, 1));

    EXPECT_EQ(compiler.Initialize(&image, "main.qs"), nullptr);
    EXPECT_EQ(compiler.constants_.GetCount(), 0);
    EXPECT_EQ(compiler.controlBlocks_.GetCount(), 0);
    EXPECT_EQ(compiler.literals_.GetCount(), 1);
    EXPECT_EQ(compiler.macros_.GetCount(), 1);
    EXPECT_EQ(compiler.directiveBlocks_.GetCount(), 1);
    EXPECT_EQ(compiler.GetTargetImage(), &image);
    EXPECT_NE(compiler.GetCurrentImage(), &image);  // the initialiser image until a function opens

    // The position in this list plus one is the type's tag. The tables are filled by Initialize,
    // and the total of 8 takes in two names that are not looked up here.
    const char16_t* types[] = {u"Reference", u"Array", u"Hash", u"Integer", u"Real", u"String"};
    for (std::int32_t tag = 1; tag <= 6; ++tag) EXPECT_EQ(compiler.typeNames_.FindTag(types[tag - 1]), tag);
    EXPECT_EQ(compiler.typeNames_.GetCount(), 8);
    EXPECT_EQ(compiler.typeNames_.FindTag(u"integer"), -1);  // the table itself is exact
    const char16_t* classes[] = {u"STACK", u"THIS", u"GLOBAL", u"STATIC", u"AUTO"};
    for (std::int32_t tag = 1; tag <= 5; ++tag)
        EXPECT_EQ(compiler.storageClasses_.FindTag(classes[tag - 1]), tag);
    EXPECT_EQ(compiler.storageClasses_.GetCount(), 6);

    // A second Initialize does not add the names twice.
    compiler.Initialize(&image, "main.qs");
    EXPECT_EQ(compiler.typeNames_.GetCount(), 8);
}

TEST(CompilerRecords, DestructionDeletesEveryOwnedValue) {
    int deletions = 0;
    {
        // The inner scope ends the compiler's life before the counter is read.
        RecordsCompiler compiler;
        compiler.SetConstant(u"a", new CountedInteger(1, &deletions));
        // The three values hang in different places: the table of constants, the variables of a
        // directive block and the local prototypes of a control block. The last two are reached
        // only if the compiler deletes its blocks and these delete their contents.
        auto* block = new DirectiveBlock(kDirectiveFrame, 1);
        block->variables.InsertSorted(u"v", new CountedInteger(2, &deletions));
        compiler.directiveBlocks_.Add(block);
        auto* control = new CompilerBlock(kStatementFunction);
        control->localPrototypes.Add(new CountedInteger(3, &deletions));
        compiler.controlBlocks_.Add(control);
    }
    EXPECT_EQ(deletions, 3);
}

}  // namespace
