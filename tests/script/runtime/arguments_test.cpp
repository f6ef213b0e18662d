/*
 * Checks how the arguments of a script call are counted and then read one at a time by index. The
 * number and string getters return null on success or a message on refusal, and hand the value out
 * through their first parameter; the object getter returns the pointer itself. OneArgument
 * supplies a one-element array, plain or behind a reference, so that the same value can be read
 * both ways with the same result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core_test_support.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

// The three texts differ only in the type they name, so comparing the whole message shows which
// kind was refused; both integer widths share this one.
constexpr const char* kNotInteger = "整数型引数に不正な型のオブジェクトが渡されました。";
constexpr const char* kNotReal = "実数型引数に不正な型のオブジェクトが渡されました。";
constexpr const char* kNotString = "文字列型引数に不正な型のオブジェクトが渡されました。";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An object of a script class that answers as an Integer when asked.
class IntegerLike : public core_test::Probe {
public:
    // The integer cases run on duplicates, so a copy has to stay an IntegerLike to keep exercising
    // the type query.
    VQSObject* Duplicate() override { return new IntegerLike; }
    // Hands out a pointer to the member, so the result belongs to this object and lives no longer
    // than it.
    VQSObject* QueryType(const char16_t* name) override {
        return CompareWideText(name, u"Integer") == 0 ? &inner_ : Probe::QueryType(name);
    }

private:
    VQSInteger inner_{11};
};

// An argument array holding one value (owned), optionally behind a reference to it.
struct OneArgument {
    // With a reference, the value goes into held and only the reference into arguments. Members
    // are destroyed in reverse order of declaration, so the reference goes before its target.
    explicit OneArgument(VQSObject* value, bool throughReference = false) {
        if (throughReference) {
            auto* reference = new VQSReference;
            reference->LinkTarget(value, nullptr);
            held.Add(value);
            arguments.Add(reference);
        } else {
            arguments.Add(value);
        }
    }
    VQSElementArray held;  // destroyed after the arguments
    VQSElementArray arguments;
};

// A maximum of 0 asks for exactly the minimum: three arguments against (2, 0) are refused, two are
// accepted. Otherwise both ends of the range are inside it, as three against (1, 3) shows.
TEST(Arguments, CountChecks) {
    struct Case {
        std::int32_t count;
        std::int32_t minimum;
        std::int32_t maximum;
        bool ok;
    };
    const Case cases[] = {
        {3, 2, 0, false}, {3, 1, 3, true},  {2, 2, 0, true}, {0, 0, 0, true},
        {1, 2, 3, false}, {4, 1, 3, false}, {2, 1, 2, true},
    };
    for (const Case& c : cases) {
        VQSElementArray arguments;
        for (std::int32_t i = 0; i < c.count; ++i) arguments.Add(new VQSInteger(i));
        const TZKError error = VQSContext::CheckArgumentCount(&arguments, c.minimum, c.maximum);
        if (c.ok) {
            EXPECT_EQ(error, nullptr) << c.count << " " << c.minimum << " " << c.maximum;
        } else {
            EXPECT_STREQ(error, "関数の引数の数が一致しません。")
                << c.count << " " << c.minimum << " " << c.maximum;
        }
    }
    EXPECT_NE(VQSContext::CheckArgumentCount(nullptr, 1, 0), nullptr);
}

// Reals are cut toward zero, so -2.9 gives -2. The 32-bit getter keeps the low half of the 64-bit
// value: 4294967301 is 2^32 + 5 and gives 5. A real that does not fit 64 bits, an infinity or NaN
// gives INT64_MIN, whose low half is 0; 2^63 is already too large, while -2^63 still fits.
TEST(Arguments, IntegersFromIntegersAndReals) {
    struct Case {
        VQSObject* value;
        std::int32_t low;
        std::int64_t wide;
    };
    const Case cases[] = {
        {new VQSInteger(7), 7, 7},
        {new VQSInteger(0x100000005LL), 5, 0x100000005LL},
        {new VQSInteger(-1), -1, -1},
        {new VQSReal(2.9), 2, 2},
        {new VQSReal(-2.9), -2, -2},
        {new VQSReal(4294967301.0), 5, 4294967301LL},
        {new VQSReal(-9223372036854775808.0), 0, INT64_MIN},
        {new VQSReal(1e30), 0, INT64_MIN},
        {new VQSReal(-1e30), 0, INT64_MIN},
        {new VQSReal(9223372036854775808.0), 0, INT64_MIN},
        {new VQSReal(kNaN), 0, INT64_MIN},
        {new VQSReal(std::numeric_limits<double>::infinity()), 0, INT64_MIN},
        {new IntegerLike, 11, 11},
    };
    for (const Case& c : cases) {
        for (bool throughReference : {false, true}) {
            // OneArgument takes ownership, so each round gets its own copy and the original stays
            // for the next one.
            std::unique_ptr<VQSObject> copy(c.value->Duplicate());
            OneArgument argument(copy.release(), throughReference);
            std::int32_t low = 99;
            std::int64_t wide = 99;
            ASSERT_EQ(VQSContext::GetArgInteger(&low, &argument.arguments, 0, 3), nullptr);
            ASSERT_EQ(VQSContext::GetArgInteger64(&wide, &argument.arguments, 0, 3), nullptr);
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(wide, c.wide);
        }
        delete c.value;
    }
}

// A String is not parsed, even when it reads as a number, and a refusal leaves the output as it
// was.
TEST(Arguments, DefaultsAndRefusedTypes) {
    OneArgument text(new VQSString(u"12"));
    std::int32_t low = 99;
    std::int64_t wide = 99;
    double real = 9.5;
    EXPECT_STREQ(VQSContext::GetArgInteger(&low, &text.arguments, 0, 3), kNotInteger);
    EXPECT_STREQ(VQSContext::GetArgInteger64(&wide, &text.arguments, 0, 3), kNotInteger);
    EXPECT_STREQ(VQSContext::GetArgReal(&real, &text.arguments, 0, 1.0), kNotReal);
    EXPECT_EQ(low, 99);
    EXPECT_EQ(wide, 99);
    EXPECT_EQ(real, 9.5);

    // Beyond the count, an unbound reference and an empty slot all give the default.
    OneArgument unbound(new VQSReference);
    OneArgument empty(nullptr);
    for (const VQSElementArray* arguments : {&text.arguments, &unbound.arguments, &empty.arguments}) {
        const std::int32_t index = arguments == &text.arguments ? 1 : 0;
        EXPECT_EQ(VQSContext::GetArgInteger(&low, arguments, index, -4), nullptr);
        EXPECT_EQ(low, -4);
        EXPECT_EQ(VQSContext::GetArgInteger64(&wide, arguments, index, INT64_MAX), nullptr);
        EXPECT_EQ(wide, INT64_MAX);
        EXPECT_EQ(VQSContext::GetArgReal(&real, arguments, index, 0.25), nullptr);
        EXPECT_EQ(real, 0.25);
    }
}

TEST(Arguments, RealsAndStrings) {
    OneArgument integer(new VQSInteger(-3), true);
    OneArgument real(new VQSReal(1.75));
    OneArgument text(new VQSString(u"\u3042b"));
    double value = 0;
    EXPECT_EQ(VQSContext::GetArgReal(&value, &integer.arguments, 0, 0), nullptr);
    EXPECT_EQ(value, -3.0);
    EXPECT_EQ(VQSContext::GetArgReal(&value, &real.arguments, 0, 0), nullptr);
    EXPECT_EQ(value, 1.75);

    VWideString out(u"unchanged");
    EXPECT_EQ(VQSContext::GetArgString(&out, &text.arguments, 0, u"default"), nullptr);
    EXPECT_EQ(std::u16string(out.GetText()), u"\u3042b");
    EXPECT_EQ(VQSContext::GetArgString(&out, &text.arguments, 1, u"default"), nullptr);
    EXPECT_EQ(std::u16string(out.GetText()), u"default");
    // A null default stands for the empty text.
    EXPECT_EQ(VQSContext::GetArgString(&out, &text.arguments, 1, nullptr), nullptr);
    EXPECT_EQ(std::u16string(out.GetText()), u"");
    out.AssignText(u"unchanged");
    EXPECT_STREQ(VQSContext::GetArgString(&out, &integer.arguments, 0, u"default"), kNotString);
    EXPECT_EQ(std::u16string(out.GetText()), u"unchanged");
}

TEST(Arguments, ObjectsByTypeQuery) {
    // The query looks through the reference and returns the target itself, not a copy. Type names
    // are case-sensitive, and a wrong type and an index past the end both give null.
    auto* value = new VQSInteger(1);
    OneArgument argument(value, true);
    EXPECT_EQ(VQSContext::GetArgObject(&argument.arguments, 0, u"Integer"), value);
    EXPECT_EQ(VQSContext::GetArgObject(&argument.arguments, 0, u"integer"), nullptr);
    EXPECT_EQ(VQSContext::GetArgObject(&argument.arguments, 0, u"Real"), nullptr);
    EXPECT_EQ(VQSContext::GetArgObject(&argument.arguments, 1, u"Integer"), nullptr);
}

}  // namespace
