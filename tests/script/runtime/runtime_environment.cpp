// Every test of the run time shares one initialised VQurelloScript: the first Initialize of the
// program does the work, the last Release undoes it.
#include <gtest/gtest.h>

#include "script/runtime/qurello_script.h"

namespace {

class RuntimeEnvironment : public testing::Environment {
public:
    void SetUp() override { VQurelloScript::Initialize(0, nullptr); }
    void TearDown() override { VQurelloScript::Release(); }
};

const testing::Environment* const kRuntimeEnvironment =
    testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
