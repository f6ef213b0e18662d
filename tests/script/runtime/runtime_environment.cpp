// Every test of the run time shares one started library and one initialised VQurelloScript: the
// first start of the program does the work, the last release undoes it.
#include <gtest/gtest.h>

#include "foundation/library.h"
#include "script/runtime/qurello_script.h"

namespace {

class RuntimeEnvironment : public testing::Environment {
public:
    void SetUp() override {
        zrmInitializeLibrary();
        VQurelloScript::Initialize(0, nullptr);
    }
    void TearDown() override {
        VQurelloScript::Release();
        zrmCloseLibrary();
    }
};

const testing::Environment* const kRuntimeEnvironment =
    testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
