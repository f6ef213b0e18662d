// Tag text: parsing by CR LF lines and '#' tag lines, writing it back, and the numeric tags.
#include <gtest/gtest.h>

#include <string>

#include "codec/tag/tag_list.h"

namespace {

std::u16string Text(const VWideString& text) {
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

std::vector<std::pair<std::u16string, std::u16string>> Entries(const JVKTagList& list) {
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        entries.emplace_back(Text(list.GetAt(i)->GetTag()), Text(list.GetAt(i)->GetValue()));
    }
    return entries;
}

struct ParseCase {
    const char16_t* text;
    std::vector<std::pair<std::u16string, std::u16string>> entries;
};

TEST(TagList, ParsesTagLinesAndValueLines) {
    const ParseCase kCases[] = {
        {u"#title\r\nSong\r\n#composer\r\nSomeone", {{u"title", u"Song"}, {u"composer", u"Someone"}}},
        // "##" stands for a line that starts with '#'.
        {u"#track\r\n##5\r\nmore", {{u"track", u"#5\r\nmore"}}},
        // Blanks after the '#' and words after the name on the tag line.
        {u"# hot-spot ignored words\r\n3,4", {{u"hot-spot", u"3,4"}}},
        // A lone line feed does not end a line, so "#b" is part of the value.
        {u"#a\r\none\n#b\r\n", {{u"a", u"one\n#b"}}},
        // Text that does not start with '#' is one comment, as it is.
        {u"plain text \r\n", {{u"comment", u"plain text \r\n"}}},
        {u"", {{u"comment", u""}}},
        // Trailing blanks and line breaks go; a tag with no lines has an empty value.
        {u"#title\r\n  Name \t\r\n\r\n#words\r\n#genre\r\nrock",
         {{u"title", u"  Name"}, {u"words", u""}, {u"genre", u"rock"}}},
    };
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        JVKTagList list;
        ASSERT_TRUE(list.ParseText(c.text));
        EXPECT_EQ(Entries(list), c.entries);
    }
    JVKTagList list;
    list.ParseText(u"#title\r\nx");
    list.ParseText(nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(TagList, FindsTagsByExactName) {
    JVKTagList list;
    list.ParseText(u"#Title\r\nupper\r\n#title\r\nlower\r\n#title\r\nsecond\r\n#x-custom\r\nc");
    ASSERT_NE(list.FindTag(kTagTitle), nullptr);
    EXPECT_EQ(Text(*list.FindTag(kTagTitle)), u"lower");
    EXPECT_EQ(list.FindTag(kTagComposer), nullptr);
    EXPECT_EQ(list.FindTag(99), nullptr);
    ASSERT_NE(list.FindTagByName(u"x-custom"), nullptr);
    EXPECT_EQ(Text(*list.FindTagByName(u"x-custom")), u"c");
}

TEST(TagList, WritesTextThatParsesBackToTheSameEntries) {
    JVKTagList list;
    ASSERT_TRUE(list.AddTag(kTagTitle, u"A song"));
    ASSERT_TRUE(list.AddTag(kTagWords, u"#5 line\r\nsecond line\r\n##6"));
    ASSERT_TRUE(list.AddTag(kTagComment, u""));
    ASSERT_TRUE(list.AddTag(kTagGenre, u"ends with a break\r\n"));
    EXPECT_FALSE(list.AddTag(kTagCount, u"x"));
    VWideString text;
    list.FormatText(&text);
    EXPECT_EQ(Text(text),
              u"\uFEFF#title\r\nA song\r\n#words\r\n##5 line\r\nsecond line\r\n###6\r\n#comment\r\n"
              u"#genre\r\nends with a break\r\n");
    JVKTagList parsed;
    // The text after the byte-order mark.
    ASSERT_TRUE(parsed.ParseText(text.GetText() + 1, text.GetLength() - 1));
    auto expected = Entries(list);
    expected[3].second = u"ends with a break";
    EXPECT_EQ(Entries(parsed), expected);
}

struct NumberCase {
    const char16_t* text;
    std::int32_t track;
    std::int32_t result;
    std::int32_t year, month, day;
    JVKHotSpot spot;
};

TEST(TagList, ReadsTheNumericTags) {
    const NumberCase kCases[] = {
        {u"#track\r\n12\r\n#release-date\r\n2009/4/1\r\n#hot-spot\r\n12,7", 12, 0, 2009, 4, 1, {12, 7}},
        {u"#release-date\r\n2009 / 4\r\n#hot-spot\r\n12", 0, 1, 2009, 4, 0, {12, 0}},
        {u"#release-date\r\n10h/1/2\r\n#hot-spot\r\n, 5", 0, 0, 16, 1, 2, {0, 5}},
        {u"#release-date\r\nsoon", 0, 1, 0, 0, 0, {0, 0}},
        {u"#comment\r\nnothing", 0, 1, 0, 0, 0, {0, 0}},
    };
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        JVKTagList list;
        list.ParseText(c.text);
        EXPECT_EQ(list.GetTrack(), c.track);
        std::int32_t year = -1, month = -1, day = -1;
        EXPECT_EQ(list.GetReleaseDate(&year, &month, &day), c.result);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(list.GetHotSpot().x, c.spot.x);
        EXPECT_EQ(list.GetHotSpot().y, c.spot.y);
    }
    JVKTagList list;
    list.ParseText(u"#rewind-point\r\n44100\r\n#resolution\r\n96");
    EXPECT_EQ(list.GetRewindPoint(), 44100);
    EXPECT_EQ(list.GetResolution(), 96);
}

}  // namespace
