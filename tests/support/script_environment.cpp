// Every test of a program that links this file shares one started library and one initialised
// VQurelloScript: the first start of the program does the work, the balancing release at the end
// undoes it.
#include <gtest/gtest.h>

#include "foundation/system/library.h"
#include "script/runtime/values/qurello_script.h"

namespace {

class ScriptEnvironment : public testing::Environment {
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

const testing::Environment* const kScriptEnvironment =
    testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace
