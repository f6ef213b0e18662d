// Instructions are decoded once and kept: what they make must not share what is kept, and code
// that changes after it ran must run as it now reads.
#include "tests/script/runtime/vm_test_support.h"

namespace {

using namespace vm_test;

class DecodedCodeTest : public VMTest {
protected:
    void SetUp() override {
        code_.Function(u"main");
        code_.Enter(u"main");
    }
};

// s := "ab"; s += "c" (through an assignment and through an operation): a string made from an
// inline text is a copy, so every run starts again from "ab".
TEST_F(DecodedCodeTest, InlineTextGivesAFreshStringEveryRun) {
    code_.New(kStack, kString, u"s");
    code_.LoadName(kStack, u"s");
    code_.LoadString(u"ab");
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"s");
    code_.LoadString(u"c");
    code_.Store(0);
    code_.Free();
    code_.LoadName(kStack, u"s");
    code_.LoadString(u"!");
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(Call(u"main"), nullptr);
        EXPECT_EQ(TextOf(Result()), u"abc!") << "run " << run;
    }
}

TEST_F(DecodedCodeTest, PatchedOperandsRunAsTheyNowRead) {
    const std::uint32_t load = code_.GetPosition();
    code_.LoadInteger(5);
    const QSAssembler::Label skip = code_.NewLabel();
    const std::uint32_t jump = code_.GetPosition();
    code_.Jump(skip);
    code_.LoadInteger(100);
    code_.Binary(0);
    code_.Bind(skip);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 5);

    // The loaded number and the jump's displacement change after both ran.
    ASSERT_TRUE(image_.PatchInt32(load + 3, 7));
    ASSERT_TRUE(image_.PatchInt32(jump + 1, 0));
    ASSERT_EQ(Call(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 107);
}

}  // namespace
