#include <gtest/gtest.h>

#include <cstdint>

#include "platform/module.h"

// An export of the test program itself (the program module must find it).
extern "C" __attribute__((visibility("default"))) int qurello_program_export(int value) {
    return value + 1;
}

namespace {

class ModuleTest : public testing::Test {
protected:
    void SetUp() override { module_ = platform::LoadModule(QURELLO_TEST_MODULE); }
    void TearDown() override { platform::FreeModule(module_); }
    platform::ModuleHandle module_ = nullptr;
};

TEST_F(ModuleTest, FindsOnlyWhatTheModuleItselfDefines) {
    ASSERT_NE(module_, nullptr);
    auto add = reinterpret_cast<int (*)(int, int)>(platform::FindModuleSymbol(module_, "qurello_test_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // The module calls strlen and toupper of the C library, and the loader would hand them out
    // through it; "system" lies in the same library.
    for (const char* foreign : {"strlen", "toupper", "system", "malloc"}) {
        EXPECT_EQ(platform::FindModuleSymbol(module_, foreign), nullptr) << foreign;
    }
    EXPECT_EQ(platform::FindModuleSymbol(module_, "qurello_no_such_function"), nullptr);
}

TEST_F(ModuleTest, ProgramModuleFindsItsOwnExportsOnly) {
    platform::ModuleHandle program = platform::GetProgramModule();
    ASSERT_NE(program, nullptr);
    auto own = reinterpret_cast<int (*)(int)>(platform::FindModuleSymbol(program, "qurello_program_export"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own(41), 42);
    EXPECT_EQ(platform::FindModuleSymbol(program, "system"), nullptr);
    // A loaded plug-in's exports are not the program's.
    EXPECT_EQ(platform::FindModuleSymbol(program, "qurello_test_add"), nullptr);
    platform::FreeModule(program);  // ignored: the program module stays
    EXPECT_NE(platform::FindModuleSymbol(program, "qurello_program_export"), nullptr);
}

TEST(ModuleLoadTest, MissingOrInvalidFilesGiveNull) {
    EXPECT_EQ(platform::LoadModule("/nonexistent/directory/plugin.so"), nullptr);
    EXPECT_EQ(platform::LoadModule(nullptr), nullptr);
    // A file that is no shared object.
    EXPECT_EQ(platform::LoadModule(__FILE__), nullptr);
    EXPECT_EQ(platform::FindModuleSymbol(nullptr, "qurello_test_add"), nullptr);
}

}  // namespace
