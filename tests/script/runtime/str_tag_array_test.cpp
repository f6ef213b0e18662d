/*
 * Pins how the tag table numbers names, finds them again and saves them. A number is the position
 * at which a name was added, while FindTag searches an index in name order, so tests fill a table
 * out of order and compare the numbers found. Names wait after AddTag until a look-up puts them in
 * order, so a look-up changes shared state and is also tried from several threads. The table owns
 * its names until HandNamesTo passes some of them on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_test_support.h"
#include "foundation/file/memory_file.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_str_tag_array.h"

namespace {

using core_test::Int32Bytes;

// A null name becomes an entry that takes up a number but has no text. The table takes over the
// strings created here.
std::unique_ptr<VQSStrTagArray> TableOf(std::initializer_list<const char16_t*> names) {
    std::unique_ptr<VQSStrTagArray> table(new VQSStrTagArray);
    for (const char16_t* name : names) table->AddTag(name != nullptr ? new VWideString(name) : nullptr);
    return table;
}

std::u16string Name(const VQSStrTagArray& table, std::int32_t number) {
    const VWideString* name = table.GetTag(number);
    return name != nullptr ? std::u16string(name->GetText()) : u"<none>";
}

TEST(StrTagArray, NumbersAreInsertionPositionsAndLookupIsExact) {
    auto table = TableOf({u"Middle", u"Left", u"Right", u"left", u"\u00E9t\u00E9"});
    struct Case {
        const char16_t* text;
        std::int32_t number;
    };
    // The whole text has to match, case included: Left and left are separate names, and neither
    // the shorter Lef nor the longer Lefts finds anything. The answer for a missing name is -1.
    const Case cases[] = {
        {u"Middle", 0}, {u"Left", 1}, {u"Right", 2},  {u"left", 3}, {u"\u00E9t\u00E9", 4},
        {u"LEFT", -1},  {u"Lef", -1}, {u"Lefts", -1}, {u"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(table->FindTag(c.text), c.number) << c.number;
}

TEST(StrTagArray, EqualNamesGetTheirOwnNumbersAndNullIsNeverFound) {
    std::unique_ptr<VQSStrTagArray> table(new VQSStrTagArray);
    EXPECT_EQ(table->AddTag(new VWideString(u"x")), 0);
    EXPECT_EQ(table->AddTag(nullptr), 1);
    EXPECT_EQ(table->AddTag(new VWideString(u"x")), 2);
    EXPECT_EQ(table->AddTag(new VWideString(u"")), 3);
    EXPECT_EQ(table->GetTag(1), nullptr);
    // Two equal names in the index: the search meets the first of them, the older one.
    EXPECT_EQ(table->FindTag(u"x"), 0);
    EXPECT_EQ(table->FindTag(u""), 3);
    // A null search text counts as the empty text, so it finds the empty name at 3 and not the
    // null entry at 1.
    EXPECT_EQ(table->FindTag(nullptr), 3);
    table->RemoveAll();
    EXPECT_EQ(table->GetCount(), 0);
    // The index has to be emptied together with the entries, or x would still give a number that
    // no longer exists.
    EXPECT_EQ(table->FindTag(u"x"), -1);
}

TEST(StrTagArray, WriteThenReadKeepsNumbersAndNullEntries) {
    auto table = TableOf({u"zeta", nullptr, u"alpha", u""});
    VMemoryFile file;
    file.Create(0);
    EXPECT_EQ(table->Write(&file), 0);
    // The count, then for each entry its length in UTF-16 units and the units, low byte first:
    // zeta is a 4 and 8 bytes. A null entry and an empty name are both written as length 0, so the
    // empty name comes back as null.
    const std::string expected = Int32Bytes({4, 4}) + std::string("z\0e\0t\0a\0", 8) + Int32Bytes({0, 5}) +
                                 std::string("a\0l\0p\0h\0a\0", 10) + Int32Bytes({0});
    EXPECT_EQ(core_test::Bytes(file), expected);

    std::unique_ptr<VQSStrTagArray> read(new VQSStrTagArray);
    // Read adds to what is there: kept stays number 0 and the four entries of the record become 1
    // to 4.
    read->AddTag(new VWideString(u"kept"));
    auto in = core_test::ReadFile(expected);
    EXPECT_EQ(read->Read(in.get()), 0);
    ASSERT_EQ(read->GetCount(), 5);
    EXPECT_EQ(Name(*read, 1), u"zeta");
    EXPECT_EQ(Name(*read, 2), u"<none>");
    EXPECT_EQ(Name(*read, 3), u"alpha");
    EXPECT_EQ(Name(*read, 4), u"<none>");
    EXPECT_EQ(read->FindTag(u"alpha"), 3);
    EXPECT_EQ(read->FindTag(u"kept"), 0);
}

TEST(StrTagArray, ShortAndDamagedRecords) {
    // Announces three names but holds one of two units, so the cases that build on it run out
    // after ok.
    const std::string oneName = Int32Bytes({3, 2}) + std::string("o\0k\0", 4);
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t result;
        std::vector<std::u16string> names;
    };
    // A record that stops before or inside a length is taken as ended and gives 0. A length that
    // is negative or longer than the remaining bytes gives 1. The names read up to that point stay
    // in both cases. Note that 0x7FFFFFFF units, turned into bytes, no longer fit a signed 32-bit
    // number.
    const Case cases[] = {
        {"no count", std::string("\x03\x00", 2), 0, {}},
        {"ends after the first text", oneName, 0, {u"ok"}},
        {"ends inside a length", oneName + std::string("\x01\x00", 2), 0, {u"ok"}},
        {"negative length", oneName + Int32Bytes({-1}) + std::string(8, 'x'), 1, {u"ok"}},
        {"text missing", oneName + Int32Bytes({4}) + std::string("a\0b\0", 4), 1, {u"ok"}},
        {"length far past the end", oneName + Int32Bytes({0x7FFFFFFF}), 1, {u"ok"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VQSStrTagArray> table(new VQSStrTagArray);
        auto file = core_test::ReadFile(c.bytes);
        EXPECT_EQ(table->Read(file.get()), c.result) << c.what;
        ASSERT_EQ(table->GetCount(), static_cast<std::int32_t>(c.names.size())) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Name(*table, static_cast<std::int32_t>(i)), c.names[i]);
    }
}

// Names arriving out of order and repeated: which of the equal names a search meets depends on
// where each joined the index, so the numbers found pin the index order.
TEST(StrTagArray, ScrambledAndRepeatedNamesAreFoundThroughTheIndexOrder) {
    auto table =
        TableOf({u"m", u"c", u"x", u"c", u"a", u"m", u"z", u"b", u"a", u"c", u"y", u"m", u"b", u"c"});
    struct Case {
        const char16_t* text;
        std::int32_t number;
    };
    // c was added as 1, 3, 9 and 13 and the search meets 9, while for a, added as 4 and 8, it
    // meets the older one. Another sort or search that is just as right for unique names can fail
    // here.
    const Case cases[] = {
        {u"a", 4}, {u"b", 7}, {u"c", 9}, {u"m", 11}, {u"x", 2}, {u"y", 10}, {u"z", 6}, {u"d", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(table->FindTag(c.text), c.number) << static_cast<char>(c.text[0]);
}

// Look-ups between the adds, in batches of changing size, over names that come back many times
// and a few null entries: the digest of every answer pins which entry each search meets.
TEST(StrTagArray, LookupsBetweenAddsMeetTheSameEntries) {
    std::unique_ptr<VQSStrTagArray> table(new VQSStrTagArray);
    // A fixed seed and unsigned arithmetic that wraps give the same sequence on each platform,
    // without which the digest could not be a constant.
    std::uint32_t random = 12345;
    const auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return random >> 8;
    };
    const auto nameOf = [](std::uint32_t key) {
        const std::string digits = std::to_string(key);
        return std::u16string(u"v") + std::u16string(digits.begin(), digits.end());
    };
    std::uint64_t digest = 14695981039346656037ull;
    const auto fold = [&digest](std::int32_t value) {
        // Both the value and the position of an answer change the digest. The cast makes -1 enter
        // as 0xFFFFFFFF and not as a 64-bit number with its upper half set.
        digest = (digest ^ static_cast<std::uint32_t>(value)) * 1099511628211ull;
    };
    const std::int32_t batches[] = {1, 1, 2, 3, 1, 17, 1, 250, 5, 1, 900, 2, 40, 1, 1800};
    for (const std::int32_t batch : batches) {
        for (std::int32_t i = 0; i < batch; ++i) {
            const std::uint32_t key = next() % 1200;
            const std::int32_t number = table->GetCount();
            // Keys divisible by 97, such as 0, 97 and 194, become null entries, which still take
            // the next number.
            EXPECT_EQ(table->AddTag(key % 97 == 0 ? nullptr : new VWideString(nameOf(key).c_str())), number);
        }
        // Keys go up to 1299 here but only up to 1199 when adding, so some look-ups are certain to
        // miss.
        for (int i = 0; i < 60; ++i) fold(table->FindTag(nameOf(next() % 1300).c_str()));
    }
    for (std::uint32_t key = 0; key < 1300; ++key) fold(table->FindTag(nameOf(key).c_str()));
    EXPECT_EQ(digest, 18321722480306193772ull);
}

// A large table filled and then shared: the first look-ups, from several threads at once, put the
// waiting names in order, and every thread meets the same entries.
TEST(StrTagArray, ThreadsLookingUpAFreshlyFilledTableMeetTheSameEntries) {
    std::unique_ptr<VQSStrTagArray> table(new VQSStrTagArray);
    const auto nameOf = [](std::int32_t key) {
        // 7919 and 2000 have no common factor, so the keys 0 to 1999 give each number below 2000
        // once, out of order: keys 0, 1 and 2 give n0, n1919 and n1838. The names are unique, so
        // the answer has to be the key itself.
        const std::string digits = std::to_string(key * 7919 % 2000);
        return std::u16string(u"n") + std::u16string(digits.begin(), digits.end());
    };
    for (std::int32_t key = 0; key < 2000; ++key) table->AddTag(new VWideString(nameOf(key).c_str()));
    // One counter for each thread, so counting needs no lock; they are read only after the threads
    // have been joined. No look-up may come before the threads start, or the names would already
    // be in order.
    std::vector<std::int32_t> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::int32_t key = 0; key < 2000; ++key) {
                if (table->FindTag(nameOf(key).c_str()) != key) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::int32_t count : mismatches) EXPECT_EQ(count, 0);
}

TEST(StrTagArray, HandingNamesOnEmptiesTheTableForNewEntries) {
    auto table = TableOf({u"p", nullptr, u"q", u"r"});
    VObjArray<VWideString> pile;
    table->HandNamesTo(&pile, 2);
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_EQ(table->FindTag(u"p"), -1);
    // The last names go first, up to the limit; the rest are deleted.
    ASSERT_EQ(pile.GetCount(), 2);
    EXPECT_EQ(std::u16string(pile.GetAt(0)->GetText()), u"r");
    EXPECT_EQ(std::u16string(pile.GetAt(1)->GetText()), u"q");
    // Numbering starts again at 0, and p, which was 0 before, now gets 1. A stale index would show
    // here.
    EXPECT_EQ(table->AddTag(new VWideString(u"s")), 0);
    EXPECT_EQ(table->AddTag(new VWideString(u"p")), 1);
    EXPECT_EQ(table->FindTag(u"s"), 0);
    EXPECT_EQ(table->FindTag(u"p"), 1);
    EXPECT_EQ(table->FindTag(u"q"), -1);
}

}  // namespace
