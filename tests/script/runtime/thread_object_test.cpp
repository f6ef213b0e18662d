// Thread, ThreadEvent and ThreadMutex as values on one thread: their members in sequence, the
// operations they refuse, their element access, dumps and records.
#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/threads/script_thread.h"
#include "script/runtime/threads/thread_event.h"
#include "tests/script/runtime/thread_test_support.h"

using namespace thread_test;

namespace {

// The text is sized from the buffer's length before the read, so an empty dump gives an empty
// string. The bytes are compared as they are, without conversion.
std::string DumpOf(VQSObject* object, VQSContext* context) {
    VStreamBuffer buffer;
    object->DumpObject(&buffer, 0, context);
    std::string text(buffer.GetLength(), '\0');
    buffer.Read(text.data(), static_cast<std::uint32_t>(text.size()));
    return text;
}

// One member call with its expected outcome. The argument list is only a view of its elements, so
// a Step must not outlive the braces or the array it was written in.
struct Step {
    const char16_t* member;
    std::initializer_list<std::int64_t> arguments;
    std::int64_t result;  // INT64_MIN: no check
    std::int32_t value;   // Value() afterwards
};

// Calls Value after every step, so a call that returns the right result but leaves the wrong state
// is caught at that step. A mismatch is reported with the step's index, counted from 0, and the
// remaining steps still run.
void RunSteps(VQSContext& context, VQSObject* object, std::initializer_list<Step> steps) {
    std::int32_t index = 0;
    for (const Step& step : steps) {
        const std::int64_t result = InvokeInteger(context, object, step.member, step.arguments);
        if (step.result != INT64_MIN) {
            EXPECT_EQ(result, step.result) << "step " << index;
        }
        EXPECT_EQ(InvokeInteger(context, object, u"Value"), step.value) << "step " << index;
        ++index;
    }
}

// Each test gets its own context, attached to no image before the body runs. The objects are
// locals of the test bodies, so they are destroyed before the context that created them.
class ThreadObjectTest : public testing::Test {
protected:
    void SetUp() override { context_.AttachImage(nullptr, false); }
    VQSContext context_;
};

// Value reads -1 without a system event, 0 when reset and 1 when signalled. Wait gives 0 for a
// signalled event and 4 when the time runs out. A second Create returns 1 and leaves the state
// alone: Create(0) on the signalled event still reads 1.
TEST_F(ThreadObjectTest, EventMembersInSequence) {
    // The type name is given in lower case on purpose: creation finds the type regardless of case,
    // although QueryType on the finished event does not.
    std::unique_ptr<VQSObject> event(context_.CreateObject(kQSTypeObject, u"threadevent", nullptr));
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->GetClassName(), "VQSThreadEvent");
    RunSteps(context_, event.get(),
             {
                 {u"Wait", {0}, 4, -1},  // no event: only the break event could end the wait
                 {u"Set", {}, 0, -1},    // nothing to set
                 {u"Create", {1}, 0, 1},
                 {u"Create", {0}, 1, 1},  // there already
                 {u"Wait", {0}, 0, 1},
                 {u"Wait", {}, 0, 1},  // manual reset: still signalled
                 {u"Reset", {}, 0, 0},
                 {u"Wait", {0}, 4, 0},
                 {u"Set", {}, 0, 1},
                 {u"Set", {0}, 0, 0},  // Set(0) resets
                 {u"Delete", {}, 0, -1},
                 {u"Create", {}, 0, 0},
             });
    // A set break event ends a wait that would otherwise time out.
    context_.SetBreak();
    // The last step left the event unsignalled, so only the break can end this wait; 2 tells it
    // apart from a signal (0) and a timeout (4).
    EXPECT_EQ(InvokeInteger(context_, event.get(), u"Wait", {5000}), 2);
    context_.ResetBreak();
}

// For a mutex Value is the number of times it is held, or -1 when there is none. Wait adds one and
// Reset takes one off, stopping at 0: two waits read 1 and 2, then three resets read 1, 0 and 0.
// Create(1) on an existing mutex returns 1 and does not take it, so the count stays 0.
TEST_F(ThreadObjectTest, MutexMembersInSequenceOnTheMainThread) {
    std::unique_ptr<VQSObject> mutex(context_.CreateObject(kQSTypeObject, u"ThreadMutex", nullptr));
    ASSERT_NE(mutex, nullptr);
    RunSteps(context_, mutex.get(),
             {
                 {u"Reset", {}, 0, -1},
                 {u"Create", {}, 0, 0},
                 {u"Wait", {0}, 0, 1},
                 {u"Wait", {0}, 0, 2},  // the owner's second wait returns at once
                 {u"Set", {}, 0, 2},    // does nothing on a mutex
                 {u"Reset", {}, 0, 1},
                 {u"Reset", {}, 0, 0},
                 {u"Reset", {}, 0, 0},  // a free mutex stays free
                 {u"Create", {1}, 1, 0},
                 {u"Delete", {}, 0, -1},
                 {u"Create", {1}, 0, 1},  // made owned by the caller
                 {u"Wait", {}, 0, 2},
             });
}

TEST_F(ThreadObjectTest, RefusedOperationsNameTheirType) {
    std::unique_ptr<VQSObject> thread(context_.CreateObject(kQSTypeObject, u"Thread", nullptr));
    std::unique_ptr<VQSObject> event(context_.CreateObject(kQSTypeObject, u"ThreadEvent", nullptr));
    std::unique_ptr<VQSObject> mutex(context_.CreateObject(kQSTypeObject, u"ThreadMutex", nullptr));
    // These operands live on the stack and are passed to all three objects, so a refused operation
    // must leave its operand to the caller. An accepted Assign consumes its source instead.
    VQSInteger one(1);
    VQSString text(u"x");
    std::int32_t compared = 0;
    // The expected messages of one object. The mutex has its own text for assignment only; for the
    // operators and the comparison it answers with the texts of ThreadEvent.
    struct Case {
        VQSObject* object;
        const char* assign;
        const char* unary;
        const char* binary;
        const char* compare;
    };
    const Case cases[] = {
        {thread.get(), "定義されていない Thread への代入です", "定義されていない Thread の単項演算子です",
         "定義されていない Thread の演算子です", "定義されていない Thread の比較です"},
        {event.get(), "定義されていない ThreadEvent への代入です",
         "定義されていない ThreadEvent の単項演算子です", "定義されていない ThreadEvent の演算子です",
         "定義されていない ThreadEvent の比較です"},
        {mutex.get(), "定義されていない ThreadMutex への代入です",
         "定義されていない ThreadEvent の単項演算子です", "定義されていない ThreadEvent の演算子です",
         "定義されていない ThreadEvent の比較です"},
    };
    for (const Case& c : cases) {
        // A String is refused by all three types, including the event, which does accept an
        // Integer.
        EXPECT_EQ(Message(c.object->Assign(&context_, &text)), c.assign);
        EXPECT_EQ(Message(c.object->UnaryOperate(&context_, 1)), c.unary);
        EXPECT_EQ(Message(c.object->BinaryOperate(&context_, 0, &one)), c.binary);
        EXPECT_EQ(Message(c.object->Compare(&context_, &compared, 1, &one)), c.compare);
        TZKError error = nullptr;
        // An unknown member name yields no result and sets the error. The message names Thread for
        // all three types, as does the one for an unknown member number below.
        EXPECT_EQ(Invoke(context_, c.object, u"Nothing", {}, nullptr, &error), nullptr);
        EXPECT_EQ(Message(error), "定義されていない Thread のメンバ関数への参照です");
        EXPECT_EQ(Message(c.object->CallMemberFunction(&context_, 99, nullptr)),
                  "定義されていない Thread のメンバ関数を呼び出しています");
    }
}

TEST_F(ThreadObjectTest, AssigningAnIntegerSetsOrResetsAnEvent) {
    std::unique_ptr<VQSObject> event(context_.CreateObject(kQSTypeObject, u"ThreadEvent", nullptr));
    InvokeInteger(context_, event.get(), u"Create");
    // Zero and nonzero alternate, so each assignment has to change the state the previous one
    // left. The -1 shows that any nonzero value signals, not just positive ones.
    for (const std::int64_t value : {5, 0, -1, 0}) {
        // The source must come from the heap, since a successful assignment takes it over.
        ASSERT_EQ(event->Assign(&context_, new VQSInteger(value)), nullptr);  // the source goes to the pool
        EXPECT_EQ(InvokeInteger(context_, event.get(), u"Value"), value != 0 ? 1 : 0) << value;
    }
}

TEST_F(ThreadObjectTest, TypesAnswerTheirNames) {
    std::unique_ptr<VQSObject> thread(context_.CreateObject(kQSTypeObject, u"Thread", nullptr));
    std::unique_ptr<VQSObject> event(context_.CreateObject(kQSTypeObject, u"ThreadEvent", nullptr));
    std::unique_ptr<VQSObject> mutex(context_.CreateObject(kQSTypeObject, u"ThreadMutex", nullptr));
    // Thread matches its name in any case, ThreadEvent only exactly. A mutex also answers to
    // ThreadEvent, but an event does not answer to ThreadMutex.
    struct Case {
        VQSObject* object;
        const char16_t* name;
        bool answers;
    };
    const Case cases[] = {
        {thread.get(), u"Thread", true},       {thread.get(), u"THREAD", true},
        {thread.get(), u"ThreadEvent", false}, {event.get(), u"ThreadEvent", true},
        {event.get(), u"threadevent", false},  {event.get(), u"ThreadMutex", false},
        {mutex.get(), u"ThreadMutex", true},   {mutex.get(), u"ThreadEvent", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->QueryType(c.name) == c.object, c.answers) << Narrow(c.name);
    }
    // These checks use the C++ class names, not the script type names that QueryType compares.
    EXPECT_TRUE(mutex->IsKindOf("VQSThreadEvent"));
    EXPECT_NE(mutex->DynamicCast("VQSThreadEvent"), nullptr);
    EXPECT_TRUE(thread->IsKindOf("VZRMThread"));
    // Copies are fresh objects: no system event, no parent.
    std::unique_ptr<VQSObject> copy(event->Duplicate());
    EXPECT_EQ(InvokeInteger(context_, copy.get(), u"Value"), -1);
    std::unique_ptr<VQSObject> threadCopy(thread->Duplicate());
    EXPECT_EQ(static_cast<VQSThread*>(threadCopy.get())->GetParent(), nullptr);
    // The original got the creating context as its parent, and duplicating it did not change that.
    EXPECT_EQ(static_cast<VQSThread*>(thread.get())->GetParent(), &context_);
}

TEST_F(ThreadObjectTest, ThreadElementsLeadToItsStack) {
    std::unique_ptr<VQSObject> object(context_.CreateObject(kQSTypeObject, u"Thread", nullptr));
    auto* thread = static_cast<VQSThread*>(object.get());
    struct Case {
        VQSObject* index;
        std::int32_t expected;
        const char* message;
    };
    VQSInteger five(5);
    // 0x100000002 is 4294967298; dropping the upper 32 bits leaves 2.
    VQSInteger wide(0x100000002LL);
    VQSString stack(u"stack");
    // The name is matched exactly, so the capital S makes it an unknown member.
    VQSString other(u"Stack");
    VQSReal real(0.0);
    const Case cases[] = {
        {&five, 5, nullptr},
        {&wide, 2, nullptr},  // the low 32 bits
        {&stack, 0, nullptr},
        {&other, 0, "定義されていないメンバへの参照です"},
        {&real, 0, "定義されていないメンバへの参照です"},
    };
    for (const Case& c : cases) {
        // A starting value that no case expects, so an index that was never written cannot pass as
        // a correct one.
        std::int32_t index = -7;
        const TZKError error = thread->GetElementIndex(&index, c.index);
        EXPECT_EQ(Message(error), c.message != nullptr ? c.message : "<null>");
        if (c.message == nullptr) {
            EXPECT_EQ(index, c.expected);
        }
    }
    // Only index 0 leads to the stack. GetElementIndex accepted 5 above, so it does no range
    // check; an index without an element shows up here as null.
    EXPECT_EQ(thread->GetElementAt(0), &thread->GetThreadContext().GetStack());
    EXPECT_EQ(thread->GetElementAt(1), nullptr);
    // A stack object, so SetElementAt must not take ownership of it.
    VQSInteger kept(1);
    EXPECT_EQ(thread->SetElementAt(0, &kept), nullptr);
}

// A thread that was never started dumps as stopped, and an event or mutex without its system
// object dumps as nothing. After that an event shows its signal state and a mutex its hold count:
// Create(1) and one Wait give 2.
TEST_F(ThreadObjectTest, DumpsShowStateAndCount) {
    std::unique_ptr<VQSObject> thread(context_.CreateObject(kQSTypeObject, u"Thread", nullptr));
    std::unique_ptr<VQSObject> event(context_.CreateObject(kQSTypeObject, u"ThreadEvent", nullptr));
    std::unique_ptr<VQSObject> mutex(context_.CreateObject(kQSTypeObject, u"ThreadMutex", nullptr));
    EXPECT_EQ(DumpOf(thread.get(), &context_), "停止");
    EXPECT_EQ(DumpOf(event.get(), &context_), "");
    EXPECT_EQ(DumpOf(mutex.get(), &context_), "");
    InvokeInteger(context_, event.get(), u"Create", {1});
    EXPECT_EQ(DumpOf(event.get(), &context_), "true");
    InvokeInteger(context_, event.get(), u"Reset");
    EXPECT_EQ(DumpOf(event.get(), &context_), "false");
    InvokeInteger(context_, mutex.get(), u"Create", {1});
    InvokeInteger(context_, mutex.get(), u"Wait");
    EXPECT_EQ(DumpOf(mutex.get(), &context_), "2");
}

// Records go through the value-record functions, as containers store them; what is loaded
// behaves like what was saved.
TEST_F(ThreadObjectTest, EventAndMutexRecordsKeepTheirState) {
    // The steps bring a fresh object into the state to save; the other fields describe the loaded
    // copy. An empty list saves an object whose system event or mutex was never created, which
    // must load as -1 again.
    struct Case {
        const char16_t* type;
        std::initializer_list<Step> before;
        std::int32_t value;
        std::int64_t waitResult;  // Wait(0) on the loaded object
        std::int32_t valueAfterWait;
    };
    const Case cases[] = {
        {u"ThreadEvent", {}, -1, 4, -1},
        {u"ThreadEvent", {{u"Create", {1}, 0, 1}}, 1, 0, 1},
        {u"ThreadEvent", {{u"Create", {0}, 0, 0}}, 0, 4, 0},
        {u"ThreadMutex", {}, -1, 4, -1},
        {u"ThreadMutex", {{u"Create", {}, 0, 0}}, 0, 0, 1},
        // Held twice by the main thread: it is still the owner after the load.
        {u"ThreadMutex", {{u"Create", {1}, 0, 1}, {u"Wait", {}, 0, 2}}, 2, 0, 3},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VQSObject> object(context_.CreateObject(kQSTypeObject, c.type, nullptr));
        RunSteps(context_, object.get(), c.before);
        VMemoryFile file;
        ASSERT_EQ(file.Create(0), 0);
        ASSERT_EQ(context_.SaveObject(&file, object.get()), nullptr);
        // Saving left the position behind the record, so the load has to start from the beginning
        // again.
        file.Seek(0, kSeekBegin);
        VQSObject* loaded = nullptr;
        ASSERT_EQ(context_.LoadObject(&file, &loaded), nullptr);
        // Takes ownership before the next assertion, which may leave the test early.
        std::unique_ptr<VQSObject> owner(loaded);
        ASSERT_EQ(loaded->CommitAllReference(&context_), nullptr);
        EXPECT_STREQ(loaded->GetClassName(), object->GetClassName());
        EXPECT_EQ(InvokeInteger(context_, loaded, u"Value"), c.value) << Narrow(c.type);
        // Waiting can change the state, so Value is read before and after. A mutex saved with
        // count 2 goes to 3 because the caller still owns it; an unsignalled event times out with
        // 4 and stays at 0.
        EXPECT_EQ(InvokeInteger(context_, loaded, u"Wait", {0}), c.waitResult) << Narrow(c.type);
        EXPECT_EQ(InvokeInteger(context_, loaded, u"Value"), c.valueAfterWait) << Narrow(c.type);
        // Every cut-off record fails with a message.
        for (std::uint32_t length = 1; length < file.GetLength(); ++length) {
            // Opens just the first bytes of the full record. The lengths run from 1 to one less
            // than the whole, so the complete record is not among them.
            VMemoryFile cut;
            ASSERT_EQ(cut.Open(file.GetBuffer(), length), 0);
            VQSObject* partial = nullptr;
            EXPECT_NE(context_.LoadObject(&cut, &partial), nullptr) << length;
            // A failed load must hand out no half-built object, as the caller would not know to
            // delete it.
            EXPECT_EQ(partial, nullptr);
        }
    }
}

}  // namespace
