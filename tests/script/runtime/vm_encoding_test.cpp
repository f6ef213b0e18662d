// The byte encoding of instructions: what one step consumes, and instructions that are cut off or
// carry impossible operands.
#include <vector>

#include "script/runtime/values/qs_stack.h"
#include "tests/script/runtime/vm_test_support.h"

// An export of the test program that detaches the image of the running context and lets it run on.
extern "C" __attribute__((visibility("default"))) TZKError vqs_TestDetachImage(VQSContext* context,
                                                                               VQSElementArray*) {
    context->AttachImage(nullptr, false);
    context->SetState(VQSContext::kRunning);
    return nullptr;
}

namespace {

using namespace vm_test;
using Bytes = std::vector<std::uint8_t>;

class EncodingTest : public VMTest {
protected:
    // Writes the bytes as the whole code and executes one instruction at position 0.
    TZKError StepOnce(const Bytes& bytes) {
        image_.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        image_.UpdateCodeView();
        context_.AttachImage(&image_, false);
        context_.SetState(VQSContext::kRunning);
        return context_.Step();
    }
    VQSObject* Top() { return context_.GetStack().GetElements().GetFromTop(0); }
};

TEST_F(EncodingTest, LoadConsumesExactlyItsOperands) {
    struct Case {
        Bytes bytes;
        std::int32_t advance;
        std::int64_t integer;
        const char16_t* text;  // for String results
    };
    const Case cases[] = {
        {{0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00}, 7, 5, nullptr},
        {{0x02, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}, 7, -1, nullptr},
        {{0x02, 0x00, 0x07, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0x00, 0x80},
         11,
         INT64_MIN + 0x0123456789LL,
         nullptr},
        // An empty inline string is its length alone.
        {{0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00}, 7, 0, u""},
        {{0x02, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0x42, 0x30}, 11, 0, u"a\u3042"},
        // A constant-string reference is 8 bytes whatever its number; number 99 names nothing.
        {{0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x80, 0x63, 0x00, 0x00, 0x00}, 11, 0, u""},
    };
    for (const Case& c : cases) {
        image_.Clear();
        context_.Reset(false);
        ASSERT_EQ(StepOnce(c.bytes), nullptr);
        EXPECT_EQ(context_.GetInstructionPointer(), c.advance);
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(Top()), c.text);
        } else {
            EXPECT_EQ(IntegerOf(Top()), c.integer);
            EXPECT_EQ(static_cast<VQSInteger*>(Top())->GetMask(), VQSInteger::kFullMask);
        }
    }
}

TEST_F(EncodingTest, CallTakesEffectAfterItsOperands) {
    // Load 5; Call global "f" with one argument (inline name); f's entry follows.
    const Bytes bytes = {0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00,                                // 7 bytes
                         0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x66, 0x00,  // 12 bytes
                         0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    image_.AddFunction(u"f", 19);
    ASSERT_EQ(StepOnce(bytes), nullptr);
    ASSERT_EQ(context_.Step(), nullptr);
    EXPECT_EQ(context_.GetInstructionPointer(), 19);
    EXPECT_EQ(IntegerOf(Top()), 19);  // the return address: just after the call
    ASSERT_EQ(context_.GetArguments()->GetCount(), 1);
    EXPECT_EQ(IntegerOf(context_.GetArguments()->GetAt(0)), 5);
}

// Every instruction cut off anywhere after its opcode fails without reading past the code.
TEST_F(EncodingTest, CutOffInstructionsFailWithTheInstructionPointerMessage) {
    const Bytes instructions[] = {
        {0x00, 0x01, 0x04, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00},              // New
        {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},  // New of a class
        {0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00},                          // Load Integer
        {0x02, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F},                    // Load Real
        {0x02, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7, 8},                          // Load Int64
        {0x02, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00},  // Load String
        {0x02, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00},                          // Load variable
        {0x02, 0x03, 0x06, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},  // Load by name
        {0x03, 0xFF},                                                        // Store
        {0x04, 0x01, 0x00, 0x00, 0x00, 0x66, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x6E,
         0x00},                                                                    // Enter
        {0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0},  // Enter a try block
        {0x06, 0x00, 0x00, 0x00, 0x00},                                            // Jump
        {0x07, 0x01, 0x00, 0x00, 0x00, 0x00},                                      // ConditionalJump
        {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x66, 0x00},  // Call
        {0x09, 0x00},                                                              // Return
        {0x0A, 0x04, 0x00, 0x00, 0x00, 0x00},                                      // Element
        {0x0A, 0x06, 0x01, 0x00, 0x00, 0x00, 0x61, 0x00},                          // Element by name
        {0x0C, 0x00},                                                              // BinaryOperate
        {0x0D, 0x01},                                                              // UnaryOperate
        {0x0E, 0x01},                                                              // Compare
    };
    for (const Bytes& instruction : instructions) {
        for (std::size_t length = 1; length < instruction.size(); ++length) {
            image_.Clear();
            context_.Reset(false);
            const Bytes prefix(instruction.begin(), instruction.begin() + length);
            EXPECT_EQ(Message(StepOnce(prefix)), kBadPointer)
                << "opcode " << int{instruction[0]} << " cut to " << length << " bytes";
        }
    }
}

TEST_F(EncodingTest, ImpossibleOperandsFail) {
    struct Case {
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        // An inline string of negative length.
        {{0x02, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x00}, kBadPointer},
        {{0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0xC0, 0x61, 0x00}, kBadPointer},
        // Constant-string numbers outside the table.
        {{0x02, 0x01, 0x06, 0x00, 0x00, 0x00, 0x80, 0x05, 0x00, 0x00, 0x00},
         "不正な固定文字列による変数参照です"},
        {{0x02, 0x01, 0x06, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF},
         "不正な固定文字列による変数参照です"},
        {{0x02, 0x00, 0x08}, "不正な型情報です。"},
        {{0x02, 0x05, 0x01}, "不正な要素参照です。"},
        {{0x02, 0x06, 0x01}, "不正な記憶クラスです。"},
        {{0x02, 0x01, 0x05}, "不正な要素参照です。"},
        {{0x0F}, "不正な命令コードです。"},
        {{0xFF}, "不正な命令コードです。"},
        {{0x05}, "解放する名前空間が存在しません。"},
    };
    for (const Case& c : cases) {
        image_.Clear();
        context_.Reset(false);
        EXPECT_EQ(Message(StepOnce(c.bytes)), c.message) << int{c.bytes[0]} << " " << int{c.bytes[1]};
    }
}

TEST_F(EncodingTest, MissingConstantStringsOfNamesGiveEmptyTextOrTheirMessage) {
    // Element by a constant name that names no string.
    const Bytes element = {0x02, 0x00, 0x02,                                             // Load an Array
                           0x0A, 0x06, 0x00, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x00};  // Element
    ASSERT_EQ(StepOnce(element), nullptr);
    EXPECT_EQ(Message(context_.Step()), "メンバの指定が不正な固定文字列です。");

    // A call whose constant name is missing calls the empty name.
    image_.Clear();
    context_.Reset(false);
    const Bytes call = {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(Message(StepOnce(call)), "関数 '' が見つかりません。");
}

TEST_F(EncodingTest, StepsOutsideARunningImage) {
    // Stopped: nothing happens.
    EXPECT_EQ(context_.Step(), nullptr);
    EXPECT_EQ(context_.GetInstructionPointer(), 0);
    // Running without an image stops with its message.
    context_.SetState(VQSContext::kRunning);
    EXPECT_EQ(Message(context_.Step()), "実行イメージが設定されていません。");
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

// A run without an image stops with the same message: one begun without it, and one whose image an
// instruction took away while the state went on running.
TEST_F(EncodingTest, RunsWithoutAnImageStop) {
    EXPECT_EQ(Message(context_.Run(VQSContext::kRunning)), "実行イメージが設定されていません。");
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.Call(kCallGlobal, 0, u"TestDetachImage");
    code_.LoadInteger(1);
    code_.Return();
    EXPECT_EQ(Message(Run(u"main")), "実行イメージが設定されていません。");
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
    EXPECT_EQ(Result(), nullptr);
}

TEST_F(EncodingTest, JumpToTheCodeSizeStopsTheRun) {
    const Bytes bytes = {0x06, 0x00, 0x00, 0x00, 0x00};  // jumps to 5, the code size
    image_.WriteBytes(bytes.data(), 5);
    image_.UpdateCodeView();
    context_.AttachImage(&image_, false);
    EXPECT_EQ(Message(context_.CallFunction(0, nullptr)), kBadPointer);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

TEST_F(EncodingTest, InvalidOpcodeIsNoScriptException) {
    const QSAssembler::Label handler = code_.NewLabel();
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.EnterTry(u"", handler);
    code_.Byte(0x0F);
    code_.Bind(handler);
    code_.LoadInteger(1);
    code_.Return();
    EXPECT_EQ(Message(Run(u"main")), "不正な命令コードです。");
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

}  // namespace
