// The filter's tables: the built-in curves per channel, the zero-first-entry flag, and the blend
// of two filters at given degrees.
#include <gtest/gtest.h>

#include "script/objects/visual/tone/qs_tone_filter.h"

namespace {

struct Tables {
    std::uint8_t red[256], green[256], blue[256], alpha[256];
};

// Returns the tables by value, so the result stays as it was when the filter is changed
// afterwards.
Tables TablesOf(const VQSToneFilter& filter) {
    Tables tables;
    filter.GetToneTables(tables.red, tables.green, tables.blue, tables.alpha);
    return tables;
}

// The same curve on every channel.
void MakeCurve(VQSToneFilter* filter, std::int32_t parameter, std::int32_t type, std::uint32_t flags = 0) {
    // MakeGeneralTone takes a parameter and type pair per channel, in the order red, green, blue,
    // alpha, and the flags last.
    filter->MakeGeneralTone(parameter, type, parameter, type, parameter, type, parameter, type, flags);
}

TEST(ToneFilterTables, NewFilterIsIdentity) {
    const VQSToneFilter filter;
    const Tables tables = TablesOf(filter);
    for (std::int32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(tables.red[i], i);
        ASSERT_EQ(tables.green[i], i);
        ASSERT_EQ(tables.blue[i], i);
        ASSERT_EQ(tables.alpha[i], i);
    }
    EXPECT_EQ(filter.GetFlags(), 0u);
}

TEST(ToneFilterTables, BuiltInCurves) {
    struct Case {
        std::int32_t parameter, type, input, output;
    };
    // Type 0 pulls values toward 255 for a positive parameter and toward 0 for a negative one.
    // Type 1 runs from the identity at -256 through a flat 127 at 0 to the inverse at 256, and
    // type 2 adds the parameter and stops at 0 and 255. Fractions are dropped: half of 255 counts
    // as 127, so type 0 with 128 gives 127 + 127 = 254 at input 255.
    const Case cases[] = {
        {0, 0, 77, 77},    {0, 2, 77, 77},   {128, 0, 0, 127},   {128, 0, 255, 254}, {-128, 0, 255, 127},
        {-128, 0, 1, 0},   {256, 0, 0, 255}, {256, 0, 100, 255}, {-256, 0, 200, 0},  {1000, 0, 0, 255},
        {256, 1, 0, 255},  {256, 1, 255, 0}, {256, 1, 100, 155}, {0, 1, 0, 127},     {0, 1, 255, 127},
        {-256, 1, 77, 77}, {100, 1, 0, 177}, {100, 1, 255, 77},  {-100, 1, 0, 78},   {-100, 1, 255, 177},
        {10, 2, 250, 255}, {-10, 2, 5, 0},   {-10, 2, 100, 90},  {0, 7, 200, 200},
    };
    for (const Case& c : cases) {
        // A new filter for each case starts from the identity, which is why the unknown type 7 is
        // expected to give back its input, 200.
        VQSToneFilter filter;
        MakeCurve(&filter, c.parameter, c.type);
        const Tables tables = TablesOf(filter);
        EXPECT_EQ(tables.red[c.input], c.output) << c.parameter << " type " << c.type << " at " << c.input;
        EXPECT_EQ(tables.alpha[c.input], c.output) << c.parameter << " type " << c.type << " at " << c.input;
    }
}

TEST(ToneFilterTables, EachChannelTakesItsOwnCurve) {
    VQSToneFilter filter;
    // Red is inverted (0 becomes 255), green is pulled to 0, blue is raised by 10 and alpha goes
    // halfway to 255, so pairs applied to the wrong channel show up.
    filter.MakeGeneralTone(256, 1, -256, 0, 10, 2, 128, 0, 0);
    const Tables tables = TablesOf(filter);
    EXPECT_EQ(tables.red[0], 255);
    EXPECT_EQ(tables.green[200], 0);
    EXPECT_EQ(tables.blue[0], 10);
    EXPECT_EQ(tables.alpha[0], 127);
}

TEST(ToneFilterTables, UnknownCurveKeepsTheTable) {
    VQSToneFilter filter;
    // Inverting first puts 255 at index 0. Had the unknown type 9 reset the table to the identity,
    // the entry would be 0.
    MakeCurve(&filter, 256, 1);
    filter.MakeGeneralTone(5, 9, 5, 9, 5, 9, 5, 9, 0);
    EXPECT_EQ(TablesOf(filter).green[0], 255);
}

TEST(ToneFilterTables, ZeroFirstEntryFlag) {
    VQSToneFilter filter;
    // The identity starts with 0 anyway, so it is the table filled with 200 further down that
    // shows the flag clearing an entry. Entry 1 must stay as the curve made it.
    MakeCurve(&filter, 0, 0, VQSToneFilter::kZeroFirstEntry);
    Tables tables = TablesOf(filter);
    EXPECT_EQ(tables.red[0], 0);
    EXPECT_EQ(tables.alpha[0], 0);
    EXPECT_EQ(tables.blue[1], 1);
    EXPECT_EQ(filter.GetFlags(), VQSToneFilter::kZeroFirstEntry);

    // Tables copied in obey it too; a null source keeps its table.
    std::uint8_t bright[256];
    for (auto& entry : bright) entry = 200;
    // Green is passed as null and keeps the identity from the call above, so its entry 1 is still
    // 1 and not 200.
    filter.SetToneTables(bright, nullptr, bright, bright, VQSToneFilter::kZeroFirstEntry);
    tables = TablesOf(filter);
    EXPECT_EQ(tables.red[0], 0);
    EXPECT_EQ(tables.red[1], 200);
    EXPECT_EQ(tables.green[1], 1);
}

TEST(ToneFilterTables, BlendAtDegrees) {
    // a lifts every value by 40, b halves it.
    VQSToneFilter a, b;
    MakeCurve(&a, 40, 2, VQSToneFilter::kPremultiply);
    MakeCurve(&b, -128, 0, VQSToneFilter::kLumaForm);
    struct Case {
        std::int32_t degree, input, output;
    };
    // The degree is b's weight out of 256, and each product loses its fraction before the two are
    // added. At degree 64 and input 255, a holds 255 (295 cut to the limit) and b holds 127, so
    // 255 * 192 / 256 = 191 plus 127 * 64 / 256 = 31 gives 222. Adding first would give 223.
    // Degrees outside 0 to 256, such as 300 and -5, give b's tables.
    const Case cases[] = {
        {0, 100, 140},   {256, 100, 50}, {64, 100, 117}, {64, 0, 30},    {64, 255, 222}, {128, 100, 95},
        {128, 255, 190}, {128, 1, 20},   {192, 100, 72}, {300, 100, 50}, {-5, 100, 50},
    };
    for (const Case& c : cases) {
        VQSToneFilter blend;
        blend.MorphTables(a, b, c.degree);
        const Tables tables = TablesOf(blend);
        EXPECT_EQ(tables.blue[c.input], c.output) << "degree " << c.degree << " at " << c.input;
        EXPECT_EQ(tables.alpha[c.input], c.output) << "degree " << c.degree << " at " << c.input;
        // This holds at degree 256 too, where the table values are entirely b's.
        EXPECT_EQ(blend.GetFlags(), VQSToneFilter::kPremultiply) << "the flags are a's";
    }
}

TEST(ToneFilterTables, BlendIntoOneOfItsSources) {
    VQSToneFilter a, b;
    MakeCurve(&a, 40, 2);
    MakeCurve(&b, -128, 0);
    // The target is also a source, so each entry must be read before it is overwritten: a[100]
    // becomes 140 / 2 + 50 / 2 = 95.
    a.MorphTables(a, b, 128);
    // Degree 0 copies the already blended a over b. At 255 that is 127 + 63 = 190, where b itself
    // held 127.
    b.MorphTables(a, b, 0);
    EXPECT_EQ(TablesOf(a).red[100], 95);
    EXPECT_EQ(TablesOf(b).red[255], 190);
}

}  // namespace
