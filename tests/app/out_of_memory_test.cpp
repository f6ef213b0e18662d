// Scripts that use up the memory: whichever allocation fails first, the run ends with the text
// that says so, a Try can take it like any run-time error, and the memory is there again after.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/heap/heap.h"
#include "platform/memory.h"
#include "script/runtime/image/execution_image.h"
#include "tests/support/script_harness.h"

namespace {

// While it lives, the system gives the heaps at most this many more bytes, and the heaps give up
// at once instead of asking the user to free memory.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t bytes) {
        left_ = static_cast<std::ptrdiff_t>(bytes);
        platform::SetReserveFailureHook(&Refuse);
        tzkHeapHookNoMemory(&GiveUp);
    }
    ~MemoryBudget() {
        tzkHeapHookNoMemory(nullptr);
        platform::SetReserveFailureHook(nullptr);
    }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

private:
    static bool Refuse(std::size_t bytes) {
        return left_.fetch_sub(static_cast<std::ptrdiff_t>(bytes)) < static_cast<std::ptrdiff_t>(bytes);
    }
    static std::int32_t GiveUp(std::int32_t) { return 1; }

    static inline std::atomic<std::ptrdiff_t> left_{0};
};

constexpr std::size_t kBudget = std::size_t{32} << 20;

TEST(OutOfMemory, EveryRunThatUsesUpTheMemorySaysSo) {
    struct Case {
        const char* what;
        std::u16string source;
    };
    const Case cases[] = {
        {"a String doubled without end",
         u"Function main(Array args)\n  String s := \"0123456789abcdef\"\n  For i := 0 To 60\n"
         u"    s := s + s\n  Next\n  Return \"the String grew\"\nEndFunc\n"},
        {"an Array grown without end",
         u"Function main(Array args)\n  Array a\n  For i := 0 To 1000000000\n"
         u"    a[a.GetLength()] := \"element\"\n  Next\n  Return \"the Array grew\"\nEndFunc\n"},
        {"a deep recursion before its limit",
         u"Function Down(Integer n)\n  String padding := \"0123456789abcdefghijklmnopqrstuvwxyz\"\n"
         u"  Integer next := Down(n + 1)\n  Return next\nEndFunc\n"
         u"Function main(Array args)\n  Down(0)\n  Return \"the recursion ended\"\nEndFunc\n"},
    };
    for (const Case& c : cases) {
        VQSExecutionImage image;
        ASSERT_EQ(script_harness::Compile(&image, c.source).error, "") << c.what;
        script_harness::RunResult run;
        {
            MemoryBudget budget(kBudget);
            run = script_harness::Run(&image);
        }
        // The failing instruction may name itself first; the reason is always there.
        EXPECT_NE(run.error.find("メモリ確保に失敗しました。"), std::string::npos)
            << c.what << ": " << run.Describe();
    }
    // The memory came back with the values: the same work in a smaller size runs.
    EXPECT_TRUE(
        script_harness::RunSource(u"Function main(Array args)\n  String s := \"ab\"\n  For i := 0 To 20\n"
                                  u"    s := s + s\n  Next\n  Return s.GetLength() - 4194304\nEndFunc\n")
            .IsInteger(0));
}

TEST(OutOfMemory, ATryTakesItWithItsText) {
    VQSExecutionImage image;
    ASSERT_EQ(script_harness::Compile(&image,
                                      u"Function main(Array args)\n  String s := \"0123456789abcdef\"\n"
                                      u"  Try\n    For i := 0 To 60\n      s := s + s\n    Next\n"
                                      u"  Catch(Integer code, String message)\n"
                                      u"    Return String(code) + \" \" + message\n  EndTry\n"
                                      u"  Return \"the String grew\"\nEndFunc\n")
                  .error,
              "");
    script_harness::RunResult run;
    {
        MemoryBudget budget(kBudget);
        run = script_harness::Run(&image);
    }
    // The code of a run-time error, and the text that ends with the reason (the failing
    // instruction may name itself first, depending on which allocation the budget refuses).
    const std::string text = run.Describe();
    const std::string start = "String \"2147483648 ";
    const std::string end = "メモリ確保に失敗しました。\"";
    EXPECT_EQ(text.compare(0, start.size(), start), 0) << text;
    EXPECT_TRUE(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
        << text;
}

}  // namespace
