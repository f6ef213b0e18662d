// Test programs that compile and run scripts give the String type the compiler's services as the
// program does at start-up: the constant evaluator of Calculate and the source tokenizer of
// Separate.
#include <gtest/gtest.h>

#include "script/compiler/calculator.h"
#include "script/compiler/string_tokenizer.h"

namespace {

class CompilerServicesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        InstallScriptCalculator();
        InstallScriptTokenizer();
    }
};

const testing::Environment* const kCompilerServicesEnvironment =
    testing::AddGlobalTestEnvironment(new CompilerServicesEnvironment);

}  // namespace
