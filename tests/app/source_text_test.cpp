// Source files that are UTF-8 text are read as UTF-8; all others as the text loader decides.
#include "app/source_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/file/memory_file.h"
#include "script/compiler/source_stream.h"
#include "tests/app/app_test_support.h"

namespace {

TEST(SourceText, OnlyWellFormedUtf8BeyondAsciiCounts) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    // ASCII and empty text count as false, as they hold nothing that marks them as UTF-8. The
    // refused forms sit next to valid ones: C0 AF and E0 80 AF are long spellings of "/", ED A0 80
    // would be U+D800, and F4 90 80 80 would be U+110000, one past the highest character.
    const Case cases[] = {
        {"kanji that also fit Shift-JIS", "\xE4\xB8\x96\xE7\x95\x8C", true},
        {"two to four bytes", "\xC3\xA9 \xE3\x81\x82 \xF0\x9F\x98\x80", true},
        {"the highest character", "\xF4\x8F\xBF\xBF", true},
        {"plain ASCII", "Function main", false},
        {"nothing", "", false},
        {"Shift-JIS", "\x93\xFA\x96\x7B", false},
        {"a sequence cut off at the end", "ab\xE3\x81", false},
        {"a lone continuation byte", "a\x80", false},
        {"an overlong form", "\xC0\xAF", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead byte followed by ASCII", "\xE3\x41\x42", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8Text(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.utf8)
            << c.what;
    }
}

// The text that the loader reads from the file after the host's look at it.
std::string Loaded(const std::string& bytes) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<TZKFileObject> utf8(ReadUtf8Source(&file));
    // When the text is not UTF-8 the position must be back at 0, because the loader then reads
    // this same file from its beginning.
    EXPECT_EQ(file.GetPosition(), utf8 != nullptr ? bytes.size() : 0u);
    VQSSourceStream source;
    source.LoadFromFile(utf8 != nullptr ? utf8.get() : &file, nullptr);
    return app_test::Utf8(
        std::u16string_view(source.GetText(), static_cast<std::size_t>(source.GetLength())));
}

TEST(SourceText, TheLoaderGetsTheTextInEitherEncoding) {
    const std::string world = app_test::Utf8(u"x = \"\u4E16\u754C\"");
    EXPECT_EQ(Loaded(world), world);
    // The byte order mark is dropped and does not become a character of the text.
    EXPECT_EQ(Loaded("\xEF\xBB\xBF" + world), world);
    // These bytes are not valid UTF-8, so the file itself goes to the loader, which reads them as
    // Shift-JIS: 93 FA becomes U+65E5 and 96 7B becomes U+672C.
    EXPECT_EQ(Loaded("x = \"\x93\xFA\x96\x7B\""), app_test::Utf8(u"x = \"\u65E5\u672C\""));
    EXPECT_EQ(Loaded("plain"), "plain");
}

}  // namespace
