// The in-process tests of the application share one started library and script run time, started
// as the program starts them.
#include <gtest/gtest.h>

#include "foundation/library.h"
#include "script/compiler/calculator.h"
#include "script/runtime/qurello_script.h"

namespace {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override {
        zrmInitializeLibrary();
        VQurelloScript::Initialize(0, nullptr);
        InstallScriptCalculator();
    }
    void TearDown() override {
        VQurelloScript::Release();
        zrmCloseLibrary();
    }
};

const testing::Environment* const kAppEnvironment = testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
