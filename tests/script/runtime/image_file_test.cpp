/*
 * Builds script images in memory, writes them out as container bytes and reads them back, to pin
 * down what survives the trip, what is dropped and which damaged input is refused. BuildImage
 * supplies one rich image that the round-trip, truncation, reordering and short-write tests start
 * from. Several other tests lay out record bytes by hand with Record and MakeContainer, which
 * fixes field order and field widths independently of the writer. Reading and writing both report
 * success as 0, and each test makes its own images, so no state passes between them.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container_test_support.h"
#include "image_test_support.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"

using container_test::Record;
using namespace image_test;

namespace {

constexpr auto kGlobal = VQSExecutionImage::kGlobalSpace;
constexpr auto kData = VQSExecutionImage::kDataSpace;
// As a signed number this is -2147483648, so it falls under the same negative-count rule as the -1
// entry in the data test.
constexpr std::int32_t kSingle = static_cast<std::int32_t>(0x80000000u);

// An object of a script class: stored by its type name alone.
class ScriptClassObject : public VQSObject {
public:
    // The name is the one thing about this object that the read-back test expects to find again,
    // on the empty structure standing at number 6.
    const char16_t* GetTypeName() const override { return u"Sprite"; }
    VQSObject* Duplicate() override { return new ScriptClassObject; }
    // A null TZKError means success, so these overrides do nothing and still report no fault.
    // Compare also leaves its output integer unset, so nothing may rely on the result of comparing
    // such an object.
    TZKError Assign(VQSValueServices*, VQSObject*) override { return nullptr; }
    TZKError UnaryOperate(VQSValueServices*, std::int32_t) override { return nullptr; }
    TZKError BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) override { return nullptr; }
    TZKError Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) override { return nullptr; }
};

// Inner calls run before the outer one, so nested arrays are built from the inside out. BuildImage
// uses this to get [1, ["x"], []], which covers a plain element, a nested array and an array with
// no elements.
VQSObject* Array(std::initializer_list<VQSObject*> elements) {
    auto* array = new VQSArray;
    for (VQSObject* element : elements) array->GetElements().Add(element);
    return array;
}

// Something in every record: functions and entry lists, globals of every kind, single and nested
// data objects, constant strings, resolved and unresolved references.
void BuildImage(VQSExecutionImage& image) {
    // This single byte puts the slots that follow off four-byte boundaries: the string reference
    // takes eight bytes, so the next slot starts at offset 9. Slot access therefore has to work at
    // unaligned positions.
    image.WriteByte(0x08);
    image.WriteConstStringRef(VWideString(u"zeta"));
    // EmitSlot writes a four-byte variable number and returns its position, which is what gets
    // recorded. The numbers refer to variables added further down: global 0 will be "count" and
    // data object 1 will be "group".
    image.AddResolvedReference(kGlobal, EmitSlot(image, 0));
    image.AddResolvedReference(kData, EmitSlot(image, 1));
    // Neither "later" nor "elsewhere" is ever declared as a variable here, so both names are still
    // unresolved after ResolveLinks and reach the file. Each name is declared before a reference
    // to it is added.
    image.DeclareUnresolvedName(kGlobal, u"later");
    image.AddUnresolvedReference(kGlobal, u"later", EmitSlot(image, 0));
    image.DeclareUnresolvedName(kData, u"elsewhere");
    image.AddUnresolvedReference(kData, u"elsewhere", EmitSlot(image, 0));
    // "alpha" is written after "zeta" on purpose: the read-back test expects it at index 0, which
    // shows that the table is ordered by text and not by first use.
    image.WriteConstStringRef(VWideString(u"alpha"));
    image.WriteString(VWideString(u"inline"));
    image.AddFunction(u"main", 0);
    image.AddFunction(u"helper", 5);
    AddListNumber(image.GetInitializers(), 1);
    AddListNumber(image.GetSecondaryEntries(), 2);

    VQSGlobal& globals = image.GetDeclaredGlobals();
    // Needs more than 32 bits, so it comes back whole only when integers are stored with width 64.
    globals.AddVariable(u"count", new VQSInteger(0x123456789LL));
    globals.AddVariable(u"ratio", new VQSReal(-2.5));
    globals.AddVariable(u"title", new VQSString(u"t\u3042"));
    globals.AddVariable(u"list", Array({new VQSInteger(1), Array({new VQSString(u"x")}), Array({})}));
    auto* map = new VQSHash;
    // The entry is there to be lost: the copy is expected to hold a Hash with no entries.
    map->SetInteger(u"k", 1);
    globals.AddVariable(u"map", map);
    auto* point = new VQSStructure(u"Point");
    point->SetMember(u"x", new VQSInteger(3));
    globals.AddVariable(u"point", point);
    globals.AddVariable(u"sprite", new ScriptClassObject);
    globals.AddVariable(u"ref", new VQSReference);
    // A null name is accepted when the variable is added. It is written as empty text, so the copy
    // has an empty name where the original has none.
    globals.AddVariable(nullptr, new VQSInteger(-1));

    VQSGlobal& data = image.GetDataObjects();
    data.AddVariable(u"table", new VQSInteger(7));
    auto* group = new VQSGlobal;
    group->AddVariable(u"a", new VQSInteger(1));
    group->AddVariable(u"b", new VQSString(u"bee"));
    data.AddVariable(u"group", group);
    data.AddVariable(u"empty", new VQSGlobal);
    // The view has to cover the code written above before links are resolved, since slots are
    // looked up in it. A reference written after this call would lie beyond the view.
    image.UpdateCodeView();
    image.ResolveLinks();
}

// Null means that the space has no name under this number, which keeps a missing name apart from
// an empty one in the checks.
const char16_t* NameOf(const VQSGlobal& space, std::int32_t number) {
    const VWideString* name = space.GetNames().GetTag(number);
    return name != nullptr ? name->GetText() : nullptr;
}

TEST(ImageFileTest, ImageReadsBackAsWritten) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::string file = WriteImage(image);
    ASSERT_FALSE(file.empty());

    VQSExecutionImage copy;
    ASSERT_EQ(ReadImage(copy, file), 0);
    // BuildImage sets neither the header word nor the width, so 1 and 64 are what a fresh image
    // starts with and writes.
    EXPECT_EQ(copy.GetHeaderWord(), 1);
    EXPECT_EQ(copy.GetIntegerWidth(), 64);
    EXPECT_EQ(CodeBytes(copy), CodeBytes(image));
    EXPECT_EQ(*copy.FindFunction(u"main"), 0);
    EXPECT_EQ(*copy.FindFunction(u"helper"), 5);
    EXPECT_EQ(GetListNumber(copy.GetInitializers(), 0), 1);
    EXPECT_EQ(GetListNumber(copy.GetSecondaryEntries(), 0), 2);
    ASSERT_EQ(copy.GetConstStringCount(), 2);
    EXPECT_EQ(copy.GetConstString(0)->GetText().Compare(u"alpha"), 0);
    // Both names are still open after ResolveLinks, and they keep the order in which they were
    // declared, so "elsewhere" is number 1.
    ASSERT_EQ(copy.GetUnresolvedCount(), 2);
    VWideString name;
    EXPECT_EQ(copy.GetUnresolvedName(name, 1).Compare(u"elsewhere"), 0);

    VQSGlobal& globals = copy.GetDeclaredGlobals();
    // Numbers follow the order of the AddVariable calls in BuildImage, from "count" at 0 to the
    // unnamed global at 8. Several casts below are unchecked static_casts, so inserting a global
    // in the middle there means shifting the numbers here.
    ASSERT_EQ(globals.GetCount(), 9);
    EXPECT_EQ(static_cast<VQSInteger*>(globals.GetElementAt(0))->GetValue(), 0x123456789LL);
    // -2.5 has an exact binary form, so comparing with == is sound here.
    EXPECT_EQ(static_cast<VQSReal*>(globals.GetElementAt(1))->GetValue(), -2.5);
    EXPECT_EQ(VQSStringCast(globals.GetElementAt(2))->GetText().Compare(u"t\u3042"), 0);
    const VQSArray* list = VQSArrayCast(globals.GetElementAt(3));
    ASSERT_EQ(list->GetElements().GetCount(), 3);
    const VQSArray* inner = VQSArrayCast(list->GetElements().GetAt(1));
    EXPECT_EQ(VQSStringCast(inner->GetElements().GetAt(0))->GetText().Compare(u"x"), 0);
    EXPECT_EQ(VQSArrayCast(list->GetElements().GetAt(2))->GetElements().GetCount(), 0);
    // A Hash keeps none of its elements; objects of named types become empty structures.
    auto* map = static_cast<VQSHash*>(globals.GetElementAt(4));
    EXPECT_EQ(map->GetTypeTag(), kQSTypeHash);
    EXPECT_EQ(map->GetEntries().GetCount(), 0);
    // 5 is the structure "Point", whose member x is lost, and 6 is the script class object. Both
    // are expected back as structures that keep their type name, hence the checked cast before
    // looking at the entries.
    for (const std::int32_t number : {5, 6}) {
        auto* placeholder = TZKDynamicCast<VQSStructure>(globals.GetElementAt(number), "VQSStructure");
        ASSERT_NE(placeholder, nullptr) << number;
        EXPECT_EQ(placeholder->GetEntries().GetCount(), 0) << number;
    }
    EXPECT_EQ(CompareWideText(globals.GetElementAt(5)->GetTypeName(), u"Point"), 0);
    EXPECT_EQ(CompareWideText(globals.GetElementAt(6)->GetTypeName(), u"Sprite"), 0);
    auto* reference = static_cast<VQSReference*>(globals.GetElementAt(7));
    EXPECT_EQ(reference->GetTypeTag(), kQSTypeReference);
    EXPECT_EQ(reference->GetTarget(), nullptr);
    EXPECT_EQ(CompareWideText(NameOf(globals, 8), u""), 0) << "a global without a name gets the empty one";

    VQSGlobal& data = copy.GetDataObjects();
    ASSERT_EQ(data.GetCount(), 3);
    EXPECT_EQ(static_cast<VQSInteger*>(data.GetElementAt(0))->GetValue(), 7);
    // The cast tells a nested space from a single value. Number 2, "empty", must also come back as
    // a space, although it has no members to show for it.
    VQSGlobal* group = VQSGlobalCast(data.GetElementAt(1));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetCount(), 2);
    EXPECT_EQ(CompareWideText(NameOf(*group, 1), u"b"), 0);
    EXPECT_EQ(VQSStringCast(group->GetElementAt(1))->GetText().Compare(u"bee"), 0);
    ASSERT_NE(VQSGlobalCast(data.GetElementAt(2)), nullptr);
    EXPECT_EQ(VQSGlobalCast(data.GetElementAt(2))->GetCount(), 0);
}

// Equal bytes mean that whatever the copy lacks, such as Hash entries, structure members and
// object state, was already left out by the first write. Otherwise the second file would be
// shorter than the first.
TEST(ImageFileTest, WriteReadWriteGivesTheSameBytes) {
    for (const std::int32_t width : {64, 32}) {
        VQSExecutionImage image;
        BuildImage(image);
        // The width is set after the values exist, because narrowing takes place on writing. With
        // 32, "count" goes out as 0x23456789, and the copy, holding that smaller value, writes the
        // same four bytes again.
        image.SetIntegerWidth(width);
        const std::string first = WriteImage(image);
        VQSExecutionImage copy;
        ASSERT_EQ(ReadImage(copy, first), 0) << width;
        EXPECT_EQ(WriteImage(copy), first) << width;
    }
}

// A cut-off file never reads as a smaller image: the container's root length gives it away.
TEST(ImageFileTest, EveryTruncatedPrefixFails) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::string file = WriteImage(image);
    // Starts at 0, so an empty file and one cut inside the file header are covered too. The full
    // length is left out because it would succeed.
    for (std::size_t length = 0; length < file.size(); ++length) {
        VQSExecutionImage copy;
        EXPECT_EQ(ReadImage(copy, file.substr(0, length)), 1) << length;
    }
}

// With the root length made to match, only the records' own fields show a cut: a cut between
// records gives a smaller image, so do cuts in the header and code records; any other cut fails.
TEST(ImageFileTest, RecordsCutShortFailInsideTheirFields) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::string file = WriteImage(image);
    const std::vector<RecordSpan> spans = ListRecords(file);
    // One record each for header, code, functions, globals, data objects, constant strings and
    // link information. A new record kind changes this number and may need its own rule in the
    // loop below.
    ASSERT_EQ(spans.size(), 7u);
    // Starts right after the file header, since the root length has to be present to be patched.
    // It counts the bytes that follow that header, hence the subtraction.
    for (std::size_t length = kQPXFileHeaderSize; length < file.size(); ++length) {
        std::string prefix = file.substr(0, length);
        SetRootLength(prefix, length - kQPXFileHeaderSize);
        std::int32_t expected = 1;
        for (const RecordSpan& span : spans) {
            // The end is exclusive: a cut at span.end removes nothing from this record and is a
            // cut between records. A cut between start and dataStart splits the record's own tag
            // or length and stays a failure, even for the two lenient kinds.
            const bool inCutData = length >= span.dataStart && length < span.end;
            if (length == span.start || (inCutData && (span.tag == "header  " || span.tag == "image   "))) {
                expected = 0;
            }
        }
        VQSExecutionImage copy;
        EXPECT_EQ(ReadImage(copy, prefix), expected) << length;
    }
}

TEST(ImageFileTest, RecordsInAnyOrderWithUnknownRecordsReadTheSame) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::string file = WriteImage(image);
    std::vector<ContainerRecord> records;
    for (const RecordSpan& span : ListRecords(file)) {
        // Inserting at the front reverses the order, so records arrive in the opposite order to
        // the one the writer uses. The final comparison then shows that the output order does not
        // depend on the input order.
        records.insert(records.begin(), {span.tag, file.substr(span.dataStart, span.end - span.dataStart)});
    }
    records.insert(records.begin() + 3, {"comment ", "not read"});
    // Tags are matched with case. If this one were taken for the header record, the header word
    // would become 2 and the width 32, and the rewritten file would differ.
    records.push_back({"HEADER  ", Record().Int32(2).Int32(32).Bytes()});
    records.push_back({"empty   ", ""});

    VQSExecutionImage copy;
    ASSERT_EQ(ReadImage(copy, MakeContainer(records)), 0);
    EXPECT_EQ(WriteImage(copy), file);
}

// Integers of a file whose header record has no width are 4 bytes, like every width but 64.
TEST(ImageFileTest, ShortHeaderRecordLeavesTheWidthZero) {
    // The integer takes four bytes here. Reading eight would swallow the length in front of the
    // name "b", so finding the second global intact proves the width as much as the value -7 does.
    const std::string global = Record()
                                   .Int32(2)
                                   .Text(u"a")
                                   .Int32(kQSTypeInteger)
                                   .Int32(-7)
                                   .Text(u"b")
                                   .Int32(kQSTypeString)
                                   .Text(u"s")
                                   .Bytes();
    VQSExecutionImage image;
    ASSERT_EQ(
        ReadImage(image, MakeContainer({{"header  ", Record().Int32(1).Bytes()}, {"global  ", global}})), 0);
    EXPECT_EQ(image.GetHeaderWord(), 1);
    EXPECT_EQ(image.GetIntegerWidth(), 0);
    ASSERT_EQ(image.GetDeclaredGlobals().GetCount(), 2);
    EXPECT_EQ(static_cast<VQSInteger*>(image.GetDeclaredGlobals().GetElementAt(0))->GetValue(), -7);
    EXPECT_EQ(VQSStringCast(image.GetDeclaredGlobals().GetElementAt(1))->GetText().Compare(u"s"), 0);
}

TEST(ImageFileTest, FileWithoutFunctionRecordHasNoFunctions) {
    VQSExecutionImage image;
    // Gives the image something stale, so that a null result from FindFunction shows that reading
    // clears old functions even when the file has no record for them.
    image.AddFunction(u"main", 0);  // emptied by Read
    const std::string file =
        MakeContainer({{"header  ", Record().Int32(1).Int32(64).Bytes()}, {"image   ", "\x09\x01"}});
    ASSERT_EQ(ReadImage(image, file), 0);
    EXPECT_EQ(image.FindFunction(u"main"), nullptr);
    EXPECT_EQ(image.GetInitializers().GetCount(), 0);
    EXPECT_EQ(image.GetCodeSize(), 2u);
}

TEST(ImageFileTest, LaterFunctionEntryOfTheSameNameWins) {
    // The layout is two list counts, both 0 here, then the number of functions, then an address
    // followed by a name for each. "main" comes first with 5 and last with 9.
    const std::string functions = Record()
                                      .Int32(0)
                                      .Int32(0)
                                      .Int32(3)
                                      .Int32(5)
                                      .Text(u"main")
                                      .Int32(1)
                                      .Text(u"f")
                                      .Int32(9)
                                      .Text(u"main")
                                      .Bytes();
    VQSExecutionImage image;
    ASSERT_EQ(ReadImage(image, MakeContainer({{"function", functions}})), 0);
    EXPECT_EQ(*image.FindFunction(u"main"), 9);
    // Three entries give two functions: the repeated name replaces the address of the earlier
    // entry and adds nothing.
    EXPECT_EQ(image.GetFunctions().GetCount(), 2);
}

// m = 0 is a space without members; 0x80000000, and any negative m, a single value.
TEST(ImageFileTest, DataEntriesAreSingleValuesOrNestedSpaces) {
    // Each entry is a name, then m, then the contents. "none" ends right after its m, while a
    // single value goes on with a kind and its data, with eight bytes for the integer because the
    // header record sets width 64.
    const std::string data = Record()
                                 .Int32(3)
                                 .Text(u"none")
                                 .Int32(0)
                                 .Text(u"single")
                                 .Int32(kSingle)
                                 .Int32(kQSTypeInteger)
                                 .Int64(5)
                                 .Text(u"negative")
                                 .Int32(-1)
                                 .Int32(kQSTypeString)
                                 .Text(u"v")
                                 .Bytes();
    VQSExecutionImage image;
    ASSERT_EQ(ReadImage(image, MakeContainer(
                                   {{"header  ", Record().Int32(1).Int32(64).Bytes()}, {"data    ", data}})),
              0);
    VQSGlobal& objects = image.GetDataObjects();
    ASSERT_EQ(objects.GetCount(), 3);
    ASSERT_NE(VQSGlobalCast(objects.GetElementAt(0)), nullptr);
    EXPECT_EQ(VQSGlobalCast(objects.GetElementAt(0))->GetCount(), 0);
    EXPECT_EQ(static_cast<VQSInteger*>(objects.GetElementAt(1))->GetValue(), 5);
    EXPECT_EQ(objects.GetElementAt(2)->GetTypeTag(), kQSTypeString);
    // FindVariable reaches data objects as well as globals and returns the stored object itself,
    // so the pointers are compared and not the values.
    EXPECT_EQ(image.FindVariable(u"single"), objects.GetElementAt(1));
}

TEST(ImageFileTest, IntegerWidth32KeepsTheLow32BitsSignExtended) {
    VQSExecutionImage image;
    image.SetIntegerWidth(32);
    // 0xFFFFFFFF is stored as four bytes of 0xFF and read back as a signed 32-bit number, which
    // gives -1.
    image.GetDeclaredGlobals().AddVariable(u"all", new VQSInteger(0xFFFFFFFFLL));
    image.GetDeclaredGlobals().AddVariable(u"high", new VQSInteger(0x100000005LL));
    VQSExecutionImage copy;
    ASSERT_EQ(ReadImage(copy, WriteImage(image)), 0);
    EXPECT_EQ(copy.GetIntegerWidth(), 32);
    auto* all = static_cast<VQSInteger*>(copy.GetDeclaredGlobals().GetElementAt(0));
    EXPECT_EQ(all->GetValue(), -1);
    // The narrow storage leaves no mark on the value: the integer read back has the full mask,
    // like one created in memory.
    EXPECT_EQ(all->GetMask(), VQSInteger::kFullMask);
    EXPECT_EQ(static_cast<VQSInteger*>(copy.GetDeclaredGlobals().GetElementAt(1))->GetValue(), 5);
}

// What was read before the fault stays in the image.
TEST(ImageFileTest, UnknownValueKindFailsTheRead) {
    // The trailing Int32 gives a reader four more bytes after the kind, so for these numbers the
    // kind itself is at fault and not a record that ends too early.
    for (const std::int32_t kind : {7, 8, -1}) {
        const std::string global = Record()
                                       .Int32(2)
                                       .Text(u"ok")
                                       .Int32(kQSTypeReal)
                                       .Int64(0)
                                       .Text(u"bad")
                                       .Int32(kind)
                                       .Int32(0)
                                       .Bytes();
        VQSExecutionImage image;
        EXPECT_EQ(ReadImage(image, MakeContainer({{"global  ", global}})), 1) << kind;
        // The record announces two globals. "ok" is added before the fault is met and is not taken
        // back, and nothing is added for "bad".
        EXPECT_EQ(image.GetDeclaredGlobals().GetCount(), 1) << kind;
    }
}

// Counts and lengths larger than their record can hold fail before anything is made for them.
TEST(ImageFileTest, CountsBeyondTheRecordFail) {
    constexpr std::int32_t kHuge = 0x7FFFFFFF;
    // Each record is well formed up to one count or length, which then promises more than the
    // bytes left. 0x40000000 is chosen for its products: as two-byte characters it makes
    // 0x80000000 bytes, negative in a signed 32-bit number, and as four-byte positions it makes
    // 2^32, which wraps to 0. A bound check on such a product in 32 bits would let it pass.
    const struct {
        const char* name;
        const char* tag;
        std::string data;
    } cases[] = {
        {"initialiser list", "function", Record().Int32(kHuge).Bytes()},
        {"function entries", "function", Record().Int32(0).Int32(0).Int32(kHuge).Int32(0).Bytes()},
        {"function name", "function", Record().Int32(0).Int32(0).Int32(1).Int32(0).Int32(kHuge).Bytes()},
        {"negative name length", "global  ", Record().Int32(1).Int32(-1).Int32(0).Bytes()},
        {"globals", "global  ", Record().Int32(kHuge).Bytes()},
        {"array elements", "global  ", Record().Int32(1).Text(u"a").Int32(kQSTypeArray).Int32(kHuge).Bytes()},
        {"string length", "global  ",
         Record().Int32(1).Text(u"s").Int32(kQSTypeString).Int32(0x40000000).Bytes()},
        {"data members", "data    ", Record().Int32(1).Text(u"d").Int32(kHuge).Int32(0).Bytes()},
        {"constant-string positions", "conststr", Record().Int32(1).Text(u"x").Int32(0x40000000).Bytes()},
        {"unresolved names", "linkinf ", Record().Int32(0).Int32(0).Int32(kHuge).Int32(0).Bytes()},
    };
    for (const auto& c : cases) {
        VQSExecutionImage image;
        EXPECT_EQ(ReadImage(image, MakeContainer({{c.tag, c.data}})), 1) << c.name;
    }
}

// Reading, copying and deleting values recurse through nested Arrays.
TEST(ImageFileTest, ArraysNestedTooDeeplyAreRefused) {
    // The two sides of the limit: 1000 nested Arrays load and 1001 are refused. Raising the limit
    // costs stack in each of the recursive operations, not just in reading.
    for (const std::int32_t depth : {1000, 1001}) {
        Record global;
        global.Int32(1).Text(u"deep");
        // Each round opens an Array with a single element, and that element is the Array of the
        // next round.
        for (std::int32_t i = 0; i < depth; ++i) global.Int32(kQSTypeArray).Int32(1);
        // A Hash is stored as its kind alone, so it closes the innermost Array without further
        // fields.
        global.Int32(kQSTypeHash);
        VQSExecutionImage image;
        EXPECT_EQ(ReadImage(image, MakeContainer({{"global  ", global.Bytes()}})), depth > 1000 ? 1 : 0)
            << depth;
    }
}

TEST(ImageFileTest, ShortWritesFail) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::size_t size = WriteImage(image).size();
    // Each limit makes the write run out of room at a different byte, so a failed write has to be
    // noticed in whichever record it falls. A file with exactly the needed size then has to
    // succeed.
    for (std::size_t limit = 0; limit < size; ++limit) {
        CappedFile file(static_cast<std::uint32_t>(limit));
        EXPECT_NE(image.Write(&file), 0) << limit;
    }
    CappedFile whole(static_cast<std::uint32_t>(size));
    EXPECT_EQ(image.Write(&whole), 0);
}

// A stream that was not created for writing is left alone.
TEST(ImageFileTest, WriteNeedsAStreamCreatedForWriting) {
    VQSExecutionImage image;
    BuildImage(image);
    const std::string old = WriteImage(image);
    VMemoryFile file;
    file.Open(old.data(), static_cast<std::uint32_t>(old.size()));
    // Makes the image differ from the bytes already in the stream. Without this, a write that
    // wrongly went through would leave the same contents and go unnoticed.
    image.AddFunction(u"added", 1);
    EXPECT_EQ(image.Write(&file), 1);
    EXPECT_EQ(FileBytes(file), old);
}

}  // namespace
