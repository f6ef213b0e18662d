// The in-process tests of the application calculate String texts as the program does; the library
// and the script run time are started by the shared script environment.
#include <gtest/gtest.h>

#include "script/compiler/calculator.h"

namespace {

class CalculatorEnvironment : public testing::Environment {
public:
    void SetUp() override { InstallScriptCalculator(); }
};

const testing::Environment* const kCalculatorEnvironment =
    testing::AddGlobalTestEnvironment(new CalculatorEnvironment);

}  // namespace
