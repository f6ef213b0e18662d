/*
 * Checks the byte records in which a VQSContext saves and loads script values, using files held in
 * memory. A record begins with a tag byte: 0xFF stands for no value, 2 for an array followed by
 * its element count and its elements' records, 0 for a script class object followed by its name
 * length and UTF-16 name. The saving tests compare bytes or run out of room on purpose. The
 * loading tests pass hand-made bytes to Load, and a null error means success.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core_test_support.h"
#include "foundation/file/memory_file.h"
#include "number_test_support.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"

namespace {

using core_test::Int32Bytes;
using core_test::Probe;

constexpr const char* kReadFailed = "オブジェクトの読み込みに失敗しました。";
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

// Hands the loaded object to the caller's pointer on failure too, so a test can check that a
// failed load yields no object. Whatever the pointer held before is deleted.
TZKError Load(VQSContext& context, const std::string& bytes, std::unique_ptr<VQSObject>* out) {
    auto file = core_test::ReadFile(bytes);
    VQSObject* loaded = nullptr;
    const TZKError error = context.LoadObject(file.get(), &loaded);
    out->reset(loaded);
    return error;
}

TEST(ValueRecords, NoValueIsOneByte) {
    VQSContext context;
    VMemoryFile file;
    file.Create(0);
    ASSERT_EQ(context.SaveObject(&file, nullptr), nullptr);
    EXPECT_EQ(core_test::Bytes(file), "\xFF");
    std::unique_ptr<VQSObject> loaded;
    EXPECT_EQ(Load(context, "\xFF", &loaded), nullptr);
    EXPECT_EQ(loaded, nullptr);
}

TEST(ValueRecords, ValuesComeBackAsTheyWereSaved) {
    VQSContext context;
    VQSArray array;
    array.SetElementAt(0, new VQSInteger(-5));
    array.SetElementAt(1, new VQSString(u"text"));
    // Index 2 is skipped on purpose: the array still counts 4 elements, and the gap has to come
    // back as null. The mask 0xFF must survive beside the number.
    array.SetElementAt(3, new VQSInteger(9, 0xFF));
    VMemoryFile file;
    file.Create(0);
    ASSERT_EQ(context.SaveObject(&file, &array), nullptr);
    const std::string bytes = core_test::Bytes(file);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x02", 1) + Int32Bytes({4}));

    std::unique_ptr<VQSObject> loaded;
    ASSERT_EQ(Load(context, bytes, &loaded), nullptr);
    ASSERT_EQ(loaded->GetTypeTag(), kQSTypeArray);
    auto* copy = static_cast<VQSArray*>(loaded.get());
    ASSERT_EQ(copy->GetElements().GetCount(), 4);
    EXPECT_EQ(core_test::IntegerValue(copy->GetElementAt(0)), -5);
    ASSERT_EQ(copy->GetElementAt(1)->GetTypeTag(), kQSTypeString);
    EXPECT_EQ(std::u16string(static_cast<VQSString*>(copy->GetElementAt(1))->GetText().GetText()), u"text");
    EXPECT_EQ(copy->GetElementAt(2), nullptr);
    EXPECT_EQ(static_cast<VQSInteger*>(copy->GetElementAt(3))->GetMask(), 0xFFu);
}

TEST(ValueRecords, AScriptClassObjectIsWrittenWithItsTypeName) {
    VQSContext context;
    Probe probe;
    VMemoryFile file;
    file.Create(0);
    EXPECT_STREQ(context.SaveObject(&file, &probe), "オブジェクトのシリアル化処理が定義されていません。");
    // The header goes out before the missing serialisation is noticed, so 1 + 4 + 10 = 15 bytes
    // remain in the file despite the error.
    EXPECT_EQ(core_test::Bytes(file),
              std::string("\x00", 1) + Int32Bytes({5}) + std::string("P\0r\0o\0b\0e\0", 10));
}

TEST(ValueRecords, ShortWritesAreReported) {
    VQSContext context;
    VQSInteger integer(1);
    Probe probe;
    struct Case {
        VQSObject* object;
        std::uint32_t limit;
    };
    // The limits stop the record at different fields: 0 at the tag, 1 at the name length, 7 = 1 +
    // 4 + 2 after the first of Probe's five name characters.
    const Case cases[] = {{nullptr, 0}, {&integer, 0}, {&probe, 1}, {&probe, 7}};
    for (const Case& c : cases) {
        number_test::LimitedFile file(c.limit);
        EXPECT_STREQ(context.SaveObject(&file, c.object), kSaveFailed) << c.limit;
    }
}

TEST(ValueRecords, DamagedRecords) {
    VQSContext context;
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Bytes with embedded zeros are built with an explicit length, as a plain literal would end at
    // the first zero. In the last case the first element is a valid null and the second has type
    // 7: the whole load fails and no partial array is returned.
    const Case cases[] = {
        {"empty", "", kReadFailed},
        {"type 7", "\x07", "オブジェクトの型が不正です。"},
        {"name length cut short", std::string("\x00\x01\x00", 3), kReadFailed},
        {"name length past the end", std::string("\x00", 1) + Int32Bytes({0x7FFFFFFF}) + "ab", kReadFailed},
        {"negative name length", std::string("\x00", 1) + Int32Bytes({-2}) + "abcd", kReadFailed},
        {"name cut short", std::string("\x00", 1) + Int32Bytes({3}) + std::string("N\0o\0", 4), kReadFailed},
        {"unknown class", std::string("\x00", 1) + Int32Bytes({7}) + std::string("N\0o\0t\0h\0i\0n\0g\0", 14),
         "オブジェクトを生成できませんでした。"},
        {"bad element of an array", std::string("\x02", 1) + Int32Bytes({2}) + "\xFF\x07",
         "オブジェクトの型が不正です。"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VQSObject> loaded;
        EXPECT_STREQ(Load(context, c.bytes, &loaded), c.error) << c.what;
        EXPECT_EQ(loaded, nullptr) << c.what;
    }
}

TEST(ValueRecords, NestingIsBounded) {
    VQSContext context;
    // Each level is an array header announcing one element, and the innermost element is no value:
    // depth 2 gives 5 + 5 + 1 = 11 bytes.
    const auto nested = [](int depth) {
        std::string bytes;
        for (int i = 0; i < depth; ++i) bytes += std::string("\x02", 1) + Int32Bytes({1});
        return bytes + "\xFF";
    };
    std::unique_ptr<VQSObject> loaded;
    ASSERT_EQ(Load(context, nested(200), &loaded), nullptr);
    EXPECT_EQ(loaded->GetTypeTag(), kQSTypeArray);
    // This record is well formed, so the error comes from its depth alone.
    EXPECT_STREQ(Load(context, nested(100000), &loaded), kReadFailed);
    EXPECT_EQ(loaded, nullptr);
}

}  // namespace
