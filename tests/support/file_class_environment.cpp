// Test programs that run scripts using File register the class as the program does at start-up.
#include <gtest/gtest.h>

#include "script/objects/system/file/qs_file.h"

namespace {

class FileClassEnvironment : public testing::Environment {
public:
    void SetUp() override { RegisterFileClass(); }
};

const testing::Environment* const kFileClassEnvironment =
    testing::AddGlobalTestEnvironment(new FileClassEnvironment);

}  // namespace
