/*
 * Checks how a context turns a type code or a type name into a new script object: a built-in
 * value, a structure known by its constructor function in the attached image, or an object from a
 * registered maker function. The caller owns what CreateObject returns, so results are held in
 * unique_ptr. The optional constructor output receives the position registered for the constructor
 * function, or -1 when there is none. Makers are registered without naming a context, so the last
 * test withdraws its own at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "core_test_support.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_structure.h"

namespace {

constexpr std::uint64_t kFull = VQSInteger::kFullMask;

TEST(Factory, TypeNamesIgnoreCase) {
    VQSContext context;
    struct Case {
        const char16_t* name;
        std::int32_t type;
        std::uint64_t mask;  // Integers only
    };
    // The mask shows the width. Signed types keep bit 63 along with their value bits, so Int8 is
    // bit 63 plus the low seven bits, 0x800000000000007F; unsigned types have only their value
    // bits, so Uint8 is 0xFF. Integer and Int64 both get the full mask, and "var" makes a
    // Reference.
    const Case cases[] = {
        {u"Array", kQSTypeArray, 0},
        {u"hash", kQSTypeHash, 0},
        {u"Int16", kQSTypeInteger, 0x8000000000007FFFULL},
        {u"INT32", kQSTypeInteger, 0x800000007FFFFFFFULL},
        {u"Int64", kQSTypeInteger, kFull},
        {u"int8", kQSTypeInteger, 0x800000000000007FULL},
        {u"Integer", kQSTypeInteger, kFull},
        {u"real", kQSTypeReal, 0},
        {u"Reference", kQSTypeReference, 0},
        {u"STRING", kQSTypeString, 0},
        {u"Uint16", kQSTypeInteger, 0xFFFFULL},
        {u"uint32", kQSTypeInteger, 0xFFFFFFFFULL},
        {u"Uint8", kQSTypeInteger, 0xFFULL},
        {u"var", kQSTypeReference, 0},
    };
    for (const Case& c : cases) {
        // Starts at 0 so that the later check for -1 proves the factory wrote to it.
        std::int32_t constructor = 0;
        std::unique_ptr<VQSObject> object(context.CreateObject(kQSTypeObject, c.name, &constructor));
        ASSERT_NE(object, nullptr) << c.type;
        EXPECT_EQ(object->GetTypeTag(), c.type);
        EXPECT_EQ(constructor, -1);
        if (c.type == kQSTypeInteger) {
            auto* integer = static_cast<VQSInteger*>(object.get());
            EXPECT_EQ(integer->GetMask(), c.mask);
            EXPECT_EQ(integer->GetValue(), 0);
        }
        if (c.type == kQSTypeReference) {
            EXPECT_EQ(static_cast<VQSReference*>(object.get())->GetTarget(), nullptr);
        }
    }
}

TEST(Factory, TypeCodesAndAReusedInteger) {
    VQSContext context;
    // Walks the codes as a contiguous range; each makes its object without a name.
    for (std::int32_t type = kQSTypeReference; type <= kQSTypeString; ++type) {
        std::unique_ptr<VQSObject> object(context.CreateObject(type, nullptr, nullptr));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeTag(), type);
    }
    // A pooled Integer that had a width gets the one the factory asks for.
    context.FreeObject(new VQSInteger(3, 0xFF));
    // With the Integer code given, the name "Int8" does not narrow the mask. Neither the value 3
    // nor the mask 0xFF of the freed object may show through.
    std::unique_ptr<VQSObject> integer(context.CreateObject(kQSTypeInteger, u"Int8", nullptr));
    EXPECT_EQ(static_cast<VQSInteger*>(integer.get())->GetMask(), kFull);
    EXPECT_EQ(static_cast<VQSInteger*>(integer.get())->GetValue(), 0);
    // The object code depends on the name, so a null or unknown name yields null.
    EXPECT_EQ(context.CreateObject(kQSTypeObject, nullptr, nullptr), nullptr);
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"Nothing", nullptr), nullptr);
}

TEST(Factory, StructuresByTheirConstructorFunction) {
    VQSExecutionImage image;
    // A structure type exists through a function named "Point::Point"; its position, 40, is what
    // the constructor output returns below. The image is declared before the context and so
    // outlives it.
    ASSERT_EQ(image.AddFunction(u"Point::Point", 40), nullptr);
    VQSContext context;
    std::int32_t constructor = 0;
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"Point", &constructor), nullptr);  // no image yet
    EXPECT_EQ(constructor, -1);
    ASSERT_EQ(context.AttachImage(&image, false), nullptr);
    std::unique_ptr<VQSObject> point(context.CreateObject(kQSTypeObject, u"Point", &constructor));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(constructor, 40);
    EXPECT_EQ(point->GetTypeTag(), kQSTypeObject);
    EXPECT_EQ(std::u16string(point->GetTypeName()), u"Point");
    EXPECT_NE(TZKDynamicCast<VQSStructure>(point.get(), "VQSStructure"), nullptr);

    // Cleared because 40 is left from the previous call; a failed lookup must still write -1.
    constructor = 0;
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"point", &constructor),
              nullptr);  // function names are exact
    EXPECT_EQ(constructor, -1);
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"Size", nullptr), nullptr);
    context.Reset(true);
}

// Set by MakeSetup so the test can see which context the factory handed to the maker.
VQSContext* constructedFor = nullptr;

VQSObject* MakeSetup(VQSContext* context) {
    constructedFor = context;
    return new core_test::Probe;
}

TEST(Factory, BuiltinClassesOnceRegistered) {
    VQSContext context;
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"Setup", nullptr), nullptr);
    // Case is ignored both here and on creation, so "setup" serves "SETUP". Only certain names are
    // accepted: "Nothing" is refused even with a valid maker.
    ASSERT_TRUE(RegisterBuiltinClass(u"setup", &MakeSetup));
    EXPECT_FALSE(RegisterBuiltinClass(u"Nothing", &MakeSetup));
    std::int32_t constructor = 0;
    std::unique_ptr<VQSObject> object(context.CreateObject(kQSTypeObject, u"SETUP", &constructor));
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(constructedFor, &context);
    EXPECT_EQ(constructor, -1);
    EXPECT_EQ(context.CreateExtendedObject(0, u"Sprite", nullptr), nullptr);
    // A null maker withdraws the class, after which creation yields null again. Without this the
    // maker would stay registered for tests that run later in the process.
    ASSERT_TRUE(RegisterBuiltinClass(u"Setup", nullptr));
    EXPECT_EQ(context.CreateObject(kQSTypeObject, u"Setup", nullptr), nullptr);
}

}  // namespace
