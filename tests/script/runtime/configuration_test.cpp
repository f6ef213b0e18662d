// Reading the configuration description into the environment.
#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"
#include "script/runtime/environment/environment.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace environment_test;

// Loads small XML configurations into a VQSEnvironment and checks, through its getters, what each
// element leaves there. The text goes through LoadText, whose result 0 means that a top-level
// script element was found and read, and tests assert it before they look at the stored values.
// Table tests build a new environment for each row, so that no row sees the state of an earlier
// one; others load twice into one environment to show what is kept, added or replaced. Tests that
// need a registry, icons or cursors create FakeServices before the environment and fill its static
// tables before loading.
TEST(ConfigurationTest, AScriptElementAloneGivesTheDefaults) {
    VQSEnvironment environment;
    ASSERT_EQ(LoadText(environment, "<script src=\"main.qs\"/>"), 0);
    EXPECT_EQ(Text(environment.GetScriptSource()), "main.qs");
    EXPECT_EQ(Text(environment.GetCaption()), "Qurello");
    // The boot name has no attribute here and ends up equal to the caption; the display rows below
    // show the same with a caption that is set.
    EXPECT_EQ(Text(environment.GetBootName()), "Qurello");
    EXPECT_EQ(environment.GetDisplayWidth(), 640);
    EXPECT_EQ(environment.GetDisplayHeight(), 480);
    EXPECT_EQ(environment.GetDisplayDepth(), 0);
    EXPECT_EQ(environment.GetDisplayFrequency(), 0);
    EXPECT_EQ(environment.GetCooperationLevel(), 1);
    EXPECT_FALSE(environment.GetKeepDisplayMode());
    EXPECT_EQ(Text(environment.GetSaveDirectory()), "");
    EXPECT_FALSE(environment.GetAcceptOtherDirectory());
    EXPECT_EQ(environment.GetSearchEntryCount(), 0);
    EXPECT_EQ(environment.GetModuleCount(), 0);
    EXPECT_EQ(environment.GetIconCount(), 0);
    EXPECT_EQ(environment.GetCursorCount(), 0);
    // The handle is already that of the program although this test never calls Initialize.
    EXPECT_EQ(environment.GetModuleHandle(), platform::GetProgramModule());
}

// Without a top-level "script" element the load fails and nothing but the tree changes; syntax
// errors alone do not fail it.
TEST(ConfigurationTest, TopLevelScriptElementDecides) {
    struct Case {
        const char* xml;
        // What LoadText returns: 0 when the element was found, 1 when it was not.
        std::int32_t result;
        const char* source;
        // An empty string stands for a caption that was never set. The default caption appears
        // only in rows whose load succeeds, so a failed load does not even fill in the defaults of
        // a new environment.
        const char* caption;
    };
    // The rows that succeed with damaged text show that what was read before the damage counts:
    // the caption "Cut" is kept although its element never closes, and "X" although a stray end
    // tag follows. In the last row the unrelated first element is skipped and the first of the two
    // script elements wins.
    const Case cases[] = {
        {"", 1, "", ""},
        {"<config><script src=\"a.qs\"/></config>", 1, "", ""},
        {"<Script src=\"a.qs\"/>", 1, "", ""},  // element names compare exactly
        {"<<<>>>", 1, "", ""},
        {"<?xml version=\"1.0\"?>\r\n<script src=\"a.qs\">\r\n\t<display caption=\"Game\"/>\r\n</script>\r\n",
         0, "a.qs", "Game"},
        {"<script src=\"a.qs\"><display caption=\"Cut\" width=\"800\"", 0, "a.qs", "Cut"},  // cut short
        {"<script src=\"a.qs\"><display caption=\"X\"/></wrong></script>", 0, "a.qs", "X"},
        {"<other/><script src=\"first.qs\"/><script src=\"second.qs\"/>", 0, "first.qs", "Qurello"},
    };
    for (const Case& c : cases) {
        // A failed load leaves the environment as it was, so the empty strings expected for those
        // rows hold only because the environment is new.
        VQSEnvironment environment;
        // The XML is streamed into the message because the rows share these lines and a failure
        // would not otherwise tell which row it came from.
        EXPECT_EQ(LoadText(environment, c.xml), c.result) << c.xml;
        EXPECT_EQ(Text(environment.GetScriptSource()), c.source) << c.xml;
        EXPECT_EQ(Text(environment.GetCaption()), c.caption) << c.xml;
    }
}

// The text's encoding is detected: a configuration in Shift-JIS and one in UTF-16 with a
// byte-order mark give the same caption.
TEST(ConfigurationTest, EncodingsAreDetected) {
    // The expected caption is converted from the same characters as the UTF-16 text, so both
    // inputs can be compared with one narrow string.
    const std::string expected = VString::VStringFromWideText(u"\u30B2\u30FC\u30E0", -1).GetText();
    const std::string shiftJIS = "<script><display caption=\"" + expected + "\"/></script>";
    const std::u16string wide = u"\uFEFF<script><display caption=\"\u30B2\u30FC\u30E0\"/></script>";
    // The length is given in bytes, two for each char16_t, because the text has zero bytes and
    // cannot be passed as a terminated string. The units are copied as they lie in memory, so the
    // byte-order mark at the front has the byte order of the machine running the test.
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    for (const std::string& bytes : {shiftJIS, utf16}) {
        VQSEnvironment environment;
        ASSERT_EQ(LoadText(environment, bytes), 0);
        EXPECT_EQ(Text(environment.GetCaption()), expected);
    }
}

TEST(ConfigurationTest, DisplayElement) {
    struct Case {
        const char* display;
        const char* caption;
        const char* bootName;
        // The level is 0 for "window", 1 for "normal", 3 for "fullscreen" and 7 for "exclusive".
        std::int32_t width, height, depth, frequency, level;
        // True means the display mode is kept, the opposite sense of the change_mode attribute:
        // change_mode "false" gives true here.
        bool keep;
    };
    // Numbers may carry a base suffix: "0320H" is hexadecimal, 3 * 256 + 2 * 16 = 800, and "1000B"
    // is binary, 8. Text that is no number, such as "wide", gives the default 640. Attribute names
    // compare exactly, so "cooperationlevel" is ignored and the level stays 1.
    const Case cases[] = {
        {"<display/>", "Qurello", "Qurello", 640, 480, 0, 0, 1, false},
        {"<display caption=\"Tale\"/>", "Tale", "Tale", 640, 480, 0, 0, 1, false},
        {"<display caption=\"Tale\" boot_name=\"tale1\"/>", "Tale", "tale1", 640, 480, 0, 0, 1, false},
        {"<display width=\"800\" height=\"600\" depth=\"32\" frequency=\"60\"/>", "Qurello", "Qurello", 800,
         600, 32, 60, 1, false},
        {"<display width=\"0320H\" height=\"1000B\"/>", "Qurello", "Qurello", 800, 8, 0, 0, 1, false},
        {"<display width=\"wide\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 1, false},
        {"<display CooperationLevel=\"window\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 0, false},
        {"<display CooperationLevel=\"fullscreen\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 3, false},
        {"<display CooperationLevel=\"exclusive\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 7, false},
        // An unknown name leaves the level as it was; a display without one sets "normal".
        {"<display CooperationLevel=\"exclusive\"/><display CooperationLevel=\"Fullscreen\"/>", "Qurello",
         "Qurello", 640, 480, 0, 0, 7, false},
        {"<display CooperationLevel=\"exclusive\"/><display/>", "Qurello", "Qurello", 640, 480, 0, 0, 1,
         false},
        {"<display cooperationlevel=\"window\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 1, false},
        // The keep-mode flag: set by anything but "true", kept by a display without change_mode.
        {"<display change_mode=\"false\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 1, true},
        {"<display change_mode=\"True\"/>", "Qurello", "Qurello", 640, 480, 0, 0, 1, true},
        {"<display change_mode=\"false\"/><display caption=\"Later\"/>", "Later", "Later", 640, 480, 0, 0, 1,
         true},
        {"<display change_mode=\"false\"/><display change_mode=\"true\"/>", "Qurello", "Qurello", 640, 480, 0,
         0, 1, false},
        // Each display element sets every field, with the defaults for what it does not name.
        {"<display caption=\"A\" width=\"1024\"/><display height=\"768\"/>", "Qurello", "Qurello", 640, 768,
         0, 0, 1, false},
    };
    for (const Case& c : cases) {
        VQSEnvironment environment;
        // Rows hold only display elements, one or two of them, so the script element is put around
        // them here. Two elements in a row are read in order within a single load.
        ASSERT_EQ(LoadText(environment, std::string("<script>") + c.display + "</script>"), 0);
        EXPECT_EQ(Text(environment.GetCaption()), c.caption) << c.display;
        EXPECT_EQ(Text(environment.GetBootName()), c.bootName) << c.display;
        EXPECT_EQ(environment.GetDisplayWidth(), c.width) << c.display;
        EXPECT_EQ(environment.GetDisplayHeight(), c.height) << c.display;
        EXPECT_EQ(environment.GetDisplayDepth(), c.depth) << c.display;
        EXPECT_EQ(environment.GetDisplayFrequency(), c.frequency) << c.display;
        EXPECT_EQ(environment.GetCooperationLevel(), c.level) << c.display;
        EXPECT_EQ(environment.GetKeepDisplayMode(), c.keep) << c.display;
    }
}

// The running system counts as version 6.1 of platform 2.
TEST(ConfigurationTest, SaveDirectoryConditions) {
    struct Case {
        const char* attributes;
        // Whether the element takes effect as a whole: one that does not apply leaves both the
        // path and the accept flag unset.
        bool applies;
    };
    // A version with only a major number matches any minor one, so "6" applies, while "6.0" and
    // "6.2" differ from 6.1 and do not. Text without a leading number, "abc", restricts nothing,
    // just like an empty version, but "6.x" does not match. The platform is read as a number with
    // the same suffixes as the display size, so "02H" is 2. When both are given, both must match.
    const Case cases[] = {
        {"", true},
        {"version=\"\"", true},
        {"version=\"6\"", true},
        {"version=\"6.1\"", true},
        {"version=\"+6.1\"", true},
        {"version=\"6.0\"", false},
        {"version=\"6.2\"", false},
        {"version=\"5\"", false},
        {"version=\"5.1\"", false},
        {"version=\"-6\"", false},
        {"version=\"abc\"", true},
        {"version=\"6.x\"", false},
        {"platform=\"2\"", true},
        {"platform=\"1\"", false},
        {"platform=\"02H\"", true},
        {"version=\"6\" platform=\"1\"", false},
    };
    for (const Case& c : cases) {
        VQSEnvironment environment;
        ASSERT_EQ(
            LoadText(environment, std::string("<script><save_dir path=\"saves\" accept_other_dir=\"true\" ") +
                                      c.attributes + "/></script>"),
            0);
        EXPECT_EQ(Text(environment.GetSaveDirectory()), c.applies ? "saves" : "") << c.attributes;
        // The row's element always asks for accept_other_dir="true", so the flag follows the
        // condition just as the path does.
        EXPECT_EQ(environment.GetAcceptOtherDirectory(), c.applies) << c.attributes;
    }
}

TEST(ConfigurationTest, LaterSaveDirectoryElementsOverride) {
    VQSEnvironment environment;
    // The base directory must be set before the load, because $(CURRENT) is expanded while the
    // elements are read.
    environment.SetBaseDirectory("/games/tale", nullptr);
    // Only the middle element matches the running system. The first asks for version 5 and the
    // last for 6.0, so neither the "true" of the first nor the path of the last is stored.
    ASSERT_EQ(LoadText(environment,
                       "<script>"
                       "<save_dir version=\"5\" path=\"old\" accept_other_dir=\"true\"/>"
                       "<save_dir path=\"$(CURRENT)\\save\"/>"
                       "<save_dir version=\"6.0\" path=\"never\"/>"
                       "</script>"),
              0);
    // Expansion replaces only the variable: the slash style of the base directory and the
    // backslash of the configuration are both left as written.
    EXPECT_EQ(Text(environment.GetSaveDirectory()), "/games/tale\\save");
    EXPECT_FALSE(environment.GetAcceptOtherDirectory());

    // accept_other_dir is "true" exactly.
    ASSERT_EQ(LoadText(environment, "<script><save_dir path=\"s\" accept_other_dir=\"TRUE\"/></script>"), 0);
    EXPECT_FALSE(environment.GetAcceptOtherDirectory());
}

TEST(ConfigurationTest, PathVariablesFromTheConfiguration) {
    // Declared before the environments in the loop, so it outlives each of them.
    FakeServices services;
    // Keys that can be opened are listed apart from their values, which lets a row tell a key that
    // does not open from a value that is missing. Going by the rows below, root 2 answers to
    // HKEY_LOCAL_MACHINE and root 1 to HKEY_CURRENT_USER.
    FakeServices::registryKeys = {{2, "Software\\Maker\\Tale"}, {1, "Software\\Maker\\Tale"}};
    // The same key path stands under both roots with different data, so a mix-up of the roots
    // would show. The empty value name in the second entry is the key's default value.
    FakeServices::registry = {{2, "Software\\Maker\\Tale", "InstallDir", "/opt/tale"},
                              {1, "Software\\Maker\\Tale", "", "/home/user/tale"}};
    struct Case {
        const char* element;
        const char16_t* name;
        const char16_t* value;  // null: the variable stays undefined
    };
    // In the registry rows def is "x", a text that no registry entry holds, so the result shows
    // which source was used. A variable defined without def exists with an empty value, which is
    // not the same as an undefined one.
    const Case cases[] = {
        {"<envvar name=\"DATA\" def=\"data\"/>", u"DATA", u"data"},
        {"<envvar name=\"EMPTY\"/>", u"EMPTY", u""},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\Software\\Maker\\Tale\" "
         "key=\"InstallDir\"/>",
         u"DIR", u"/opt/tale"},
        // Root names ignore ASCII case.
        {"<envvar name=\"DIR\" def=\"x\" reg=\"hkey_local_machine\\Software\\Maker\\Tale\" "
         "key=\"InstallDir\"/>",
         u"DIR", u"/opt/tale"},
        // Without "key" the key's default value is read.
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_CURRENT_USER\\Software\\Maker\\Tale\"/>", u"DIR",
         u"/home/user/tale"},
        // A missing value gives the default; so do an unknown root, a key that does not open and a
        // source without a backslash.
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\Software\\Maker\\Tale\" key=\"Missing\"/>",
         u"DIR", u"x"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_NOWHERE\\Software\\Maker\\Tale\" key=\"InstallDir\"/>",
         u"DIR", u"x"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\Software\\Other\" key=\"InstallDir\"/>",
         u"DIR", u"x"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\" key=\"InstallDir\"/>", u"DIR", u"x"},
        // Names compare exactly; a later element replaces the value.
        {"<envvar name=\"Dir\" def=\"a\"/><envvar name=\"Dir\" def=\"b\"/>", u"Dir", u"b"},
        {"<envvar name=\"Dir\" def=\"a\"/>", u"DIR", nullptr},
    };
    for (const Case& c : cases) {
        VQSEnvironment environment;
        ASSERT_EQ(LoadText(environment, std::string("<script>") + c.element + "</script>"), 0);
        // The lookup gives a null pointer for an undefined variable, so the pointer has to be
        // checked before it is read.
        const VWideString* value = environment.FindPathVariable(c.name);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.element;
        } else {
            // This must be an assertion that ends the test, since the next line dereferences the
            // pointer.
            ASSERT_NE(value, nullptr) << c.element;
            EXPECT_EQ(Wide(*value), c.value) << c.element;
        }
    }
}

// Without the registry (it comes with the graphics subsystem) every registry value is missing.
TEST(ConfigurationTest, RegistryValuesWithoutARegistryAreMissing) {
    // Passing false leaves the fake registry out, so the reg attribute cannot be answered and def
    // is used instead. The load itself still succeeds.
    FakeServices services(false);
    VQSEnvironment environment;
    ASSERT_EQ(LoadText(environment,
                       "<script><envvar name=\"DIR\" def=\"fallback\" "
                       "reg=\"HKEY_LOCAL_MACHINE\\Software\\Maker\" key=\"InstallDir\"/></script>"),
              0);
    ASSERT_NE(environment.FindPathVariable(u"DIR"), nullptr);
    EXPECT_EQ(Wide(*environment.FindPathVariable(u"DIR")), u"fallback");
}

// Path variables set by one element are expanded in the elements after it.
TEST(ConfigurationTest, SearchListFromFileAndArchiveElements) {
    FakeServices services;
    VQSEnvironment environment;
    // The envvar element has to stand before the elements that use DATA, and it takes no place in
    // the search list itself.
    ASSERT_EQ(LoadText(environment,
                       "<script>"
                       "<envvar name=\"DATA\" def=\"/games/data\"/>"
                       "<file path=\"$(DATA)\\images\\\"/>"
                       "<archive path=\"$(DATA)\\voice.arc\" key=\"secret\"/>"
                       "<file path=\"$(UNKNOWN)/text\"/>"
                       "<file/>"
                       "</script>"),
              0);
    struct Expected {
        bool archive;
        const char* path;
        const char* key;
    };
    // The entries keep the order of the elements, files and archives mixed. A trailing backslash
    // is dropped from a file path, an unknown variable stays in the text unexpanded, and a file
    // element without a path still takes an entry.
    const Expected expected[] = {
        {false, "/games/data\\images", ""},
        {true, "/games/data\\voice.arc", "secret"},
        {false, "$(UNKNOWN)/text", ""},
        {false, "", ""},
    };
    // Ends the test on a wrong count, so that the loop below does not dereference entries that are
    // not there.
    ASSERT_EQ(environment.GetSearchEntryCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const VQSEnvironment::VSearchEntry* entry = environment.GetSearchEntry(i);
        EXPECT_EQ(entry->IsArchive(), expected[i].archive) << i;
        EXPECT_EQ(Text(entry->GetPath()), expected[i].path) << i;
        EXPECT_EQ(Text(entry->GetKey()), expected[i].key) << i;
    }
    // The archive is listed even though it could not be opened, so having an entry does not mean
    // that its content can be read.
    EXPECT_FALSE(environment.GetSearchEntry(1)->IsOpen());  // no such archive file
}

TEST(ConfigurationTest, IconAndCursorElements) {
    FakeServices services;
    int arrow, hand, main, app, fileIcon, fileCursor;
    FakeServices::resourceImages = {
        {"IDC_ARROW", &arrow}, {"IDC_HAND", &hand}, {"IDI_MAIN", &main}, {"IDI_APP", &app}};
    // File images are found by the expanded path, so these two entries match only if $(CURRENT)
    // has been replaced by the base directory.
    FakeServices::fileImages = {{"/games/wait.cur", &fileCursor}, {"/games/tale.ico", &fileIcon}};
    VQSEnvironment environment;
    environment.SetBaseDirectory("/games", nullptr);
    // The cursors cover the ways to get a handle: IDC_ARROW has a resource and its file is not
    // needed, WAIT has only a file, GONE has neither, and IDC_HAND has a resource and no file.
    ASSERT_EQ(LoadText(environment,
                       "<script>"
                       "<icon id=\"IDI_NONE\" src=\"$(CURRENT)/tale.ico\"/>"
                       "<icon id=\"IDI_APP\"/>"
                       "<cursor id=\"IDC_ARROW\" src=\"unused.cur\"/>"
                       "<cursor id=\"WAIT\" src=\"$(CURRENT)/wait.cur\"/>"
                       "<cursor id=\"GONE\" src=\"missing.cur\"/>"
                       "<cursor id=\"IDC_HAND\"/>"
                       "</script>"),
              0);
    // The first icon element names the icon; its resource is missing, so its file is loaded. A
    // later element without IDI_MAIN changes nothing but the lists.
    EXPECT_EQ(Text(environment.GetIconName()), "IDI_NONE");
    EXPECT_EQ(environment.GetIcon(), &fileIcon);
    // Both icon elements are in the lists, at the same index for id and file, although only the
    // first one chose the current icon.
    ASSERT_EQ(environment.GetIconCount(), 2);
    EXPECT_EQ(Text(*environment.GetIconId(1)), "IDI_APP");
    EXPECT_EQ(Text(*environment.GetIconFile(0)), "/games/tale.ico");
    EXPECT_EQ(Text(*environment.GetIconFile(1)), "");
    // Unlike a later icon element, a direct call to SetIcon does replace the current icon, and
    // returns 0 when the image was found.
    EXPECT_EQ(environment.SetIcon("IDI_MAIN", ""), 0);
    EXPECT_EQ(environment.GetIcon(), &main);

    // GONE is counted as well: a cursor that could not be loaded keeps its slot, with a null
    // handle.
    ASSERT_EQ(environment.GetCursorCount(), 4);
    EXPECT_EQ(Text(*environment.GetCursorFile(1)), "/games/wait.cur");
    EXPECT_EQ(environment.FindCursor(u"IDC_ARROW"), &arrow);
    EXPECT_EQ(environment.FindCursor(u"WAIT"), &fileCursor);
    EXPECT_EQ(environment.FindCursor(u"GONE"), nullptr);
    EXPECT_EQ(environment.FindCursor(u"IDC_HAND"), &hand);
    EXPECT_EQ(environment.FindCursor(u"idc_hand"), nullptr);
    // The result tells whether an image was found: 1 for LOST, which has neither a resource nor a
    // file, and 0 for a name with a resource.
    EXPECT_EQ(environment.AddCursor("LOST", "lost.cur"), 1);
    EXPECT_EQ(environment.AddCursor("IDC_ARROW", ""), 0);
    // A name registered twice finds one of its two slots, each with its own handle.
    EXPECT_EQ(environment.FindCursor(u"IDC_ARROW"), &arrow);
}

// Until the window subsystem loads them, icons and cursors are recorded without handles.
TEST(ConfigurationTest, IconsAndCursorsWithoutLoaders) {
    // With false there is nothing that can load images, so even IDI_MAIN and IDC_ARROW get no
    // handle.
    FakeServices services(false);
    VQSEnvironment environment;
    ASSERT_EQ(LoadText(environment, "<script><icon id=\"IDI_MAIN\" src=\"a.ico\"/></script>"), 0);
    EXPECT_EQ(environment.GetIcon(), nullptr);
    EXPECT_EQ(Text(environment.GetIconName()), "IDI_MAIN");
    // The 1 reports the missing image, not a refused entry: the count below shows that the cursor
    // was recorded.
    EXPECT_EQ(environment.AddCursor("IDC_ARROW", "arrow.cur"), 1);
    EXPECT_EQ(environment.GetCursorCount(), 1);
    EXPECT_EQ(environment.FindCursor(u"IDC_ARROW"), nullptr);
}

// A module element that names no loadable library is recorded nowhere and does not stop the load.
TEST(ConfigurationTest, ModuleElementsThatCannotLoad) {
    // A new directory as the base, so that no library called missing.dll is found there.
    TempDirectory directory;
    VQSEnvironment environment;
    environment.SetBaseDirectory(directory.Path().c_str(), nullptr);
    // The display element comes last on purpose: its caption can only be set if reading went on
    // past both module elements.
    ASSERT_EQ(
        LoadText(environment,
                 "<script><module file=\"missing.dll\"/><module/><display caption=\"After\"/></script>"),
        0);
    EXPECT_EQ(environment.GetModuleCount(), 0);
    EXPECT_EQ(Text(environment.GetCaption()), "After");
}

// A second load adds to the lists and overrides only what its elements name.
TEST(ConfigurationTest, LoadsAccumulate) {
    VQSEnvironment environment;
    ASSERT_EQ(LoadText(environment,
                       "<script src=\"one.qs\"><display caption=\"One\" change_mode=\"false\" width=\"800\"/>"
                       "<file path=\"a\"/><save_dir path=\"s1\"/></script>"),
              0);
    // There is no display element in this text. It is such an element that puts unnamed display
    // fields back to their defaults, not the load, so the caption, width and keep-mode flag of the
    // first load survive.
    ASSERT_EQ(LoadText(environment, "<script src=\"two.qs\"><file path=\"b\"/></script>"), 0);
    EXPECT_EQ(Text(environment.GetScriptSource()), "two.qs");
    EXPECT_EQ(Text(environment.GetCaption()), "One");
    EXPECT_EQ(environment.GetDisplayWidth(), 800);
    EXPECT_TRUE(environment.GetKeepDisplayMode());
    EXPECT_EQ(Text(environment.GetSaveDirectory()), "s1");
    ASSERT_EQ(environment.GetSearchEntryCount(), 2);
    // The first load's "a" stays at index 0 and the new entry is appended after it.
    EXPECT_EQ(Text(environment.GetSearchEntry(1)->GetPath()), "b");
    // A load that fails changes none of it.
    EXPECT_EQ(LoadText(environment, "<config><display caption=\"Three\"/></config>"), 1);
    EXPECT_EQ(Text(environment.GetCaption()), "One");
    EXPECT_EQ(Text(environment.GetScriptSource()), "two.qs");
}

// The "script" element's call_depth sets how deep calls may nest; a value that would let no
// function run is not taken, and a later load without the attribute keeps the setting.
TEST(ConfigurationTest, CallDepthLimit) {
    struct Case {
        const char* xml;
        // 100000 is the limit when nothing valid was given; 1 is the smallest value taken.
        std::int32_t limit;
    };
    const Case cases[] = {
        {"<script src=\"a.qs\"/>", 100000},
        {"<script src=\"a.qs\" call_depth=\"50\"/>", 50},
        {"<script src=\"a.qs\" call_depth=\"1000000\"/>", 1000000},
        {"<script src=\"a.qs\" call_depth=\"1\"/>", 1},
        {"<script src=\"a.qs\" call_depth=\"0\"/>", 100000},
        {"<script src=\"a.qs\" call_depth=\"-7\"/>", 100000},
        {"<script src=\"a.qs\" call_depth=\"many\"/>", 100000},
        {"<script src=\"a.qs\"><display call_depth=\"50\"/></script>", 100000},  // only on "script"
    };
    for (const Case& c : cases) {
        VQSEnvironment environment;
        ASSERT_EQ(LoadText(environment, c.xml), 0) << c.xml;
        EXPECT_EQ(environment.GetCallDepthLimit(), c.limit) << c.xml;
    }
    VQSEnvironment environment;
    ASSERT_EQ(LoadText(environment, "<script src=\"a.qs\" call_depth=\"300\"/>"), 0);
    // A refused value leaves the current limit alone and does not bring back the default, so 300
    // has to survive this load as well as the next one, which does not name the attribute.
    ASSERT_EQ(LoadText(environment, "<script src=\"b.qs\" call_depth=\"0\"/>"), 0);
    ASSERT_EQ(LoadText(environment, "<script src=\"c.qs\"/>"), 0);
    EXPECT_EQ(environment.GetCallDepthLimit(), 300);
}

// Initialize starts over from the current directory; Clear keeps what the configuration names
// beyond the lists, the caption and the display size.
TEST(ConfigurationTest, InitializeAndClear) {
    VQSEnvironment environment;
    // The values differ from the defaults, so that what Clear resets can be told from what it
    // leaves.
    ASSERT_EQ(
        LoadText(environment,
                 "<script src=\"a.qs\"><display caption=\"C\" boot_name=\"B\" width=\"800\" depth=\"16\" "
                 "change_mode=\"false\"/><file path=\"x\"/><save_dir path=\"s\" accept_other_dir=\"true\"/>"
                 "<envvar name=\"V\" def=\"v\"/></script>"),
        0);
    // Clear gives an empty caption, not the default one, while the width goes back to 640 and the
    // depth to 0. The boot name "B" stays, so after this call it no longer goes with the caption.
    environment.Clear();
    EXPECT_EQ(Text(environment.GetCaption()), "");
    EXPECT_EQ(environment.GetDisplayWidth(), 640);
    EXPECT_EQ(environment.GetDisplayDepth(), 0);
    EXPECT_EQ(environment.GetSearchEntryCount(), 0);
    EXPECT_EQ(Text(environment.GetScriptSource()), "a.qs");
    EXPECT_EQ(Text(environment.GetBootName()), "B");
    EXPECT_EQ(Text(environment.GetSaveDirectory()), "s");
    EXPECT_TRUE(environment.GetAcceptOtherDirectory());
    EXPECT_TRUE(environment.GetKeepDisplayMode());
    EXPECT_NE(environment.FindPathVariable(u"V"), nullptr);

    // A null configuration is accepted: the result is 0 and the environment is still set up, with
    // CURRENT defined anew and the variable V, which Clear had kept, gone.
    EXPECT_EQ(environment.Initialize(nullptr, nullptr), 0);
    EXPECT_EQ(environment.FindPathVariable(u"V"), nullptr);
    ASSERT_NE(environment.FindPathVariable(u"CURRENT"), nullptr);
    // The variable is held as wide text, so it is converted before it can be compared with the
    // platform's narrow path.
    EXPECT_EQ(Text(VString::VStringFromWideText(environment.FindPathVariable(u"CURRENT")->GetText(), -1)),
              platform::GetCurrentDirectory());
    EXPECT_EQ(environment.GetModuleHandle(), platform::GetProgramModule());
    // The temporary that owns the memory file lives until the end of the full expression, so the
    // raw pointer stays valid during the call.
    EXPECT_EQ(environment.Initialize(MemoryFile("<script src=\"b.qs\"/>").get(), nullptr), 0);
    EXPECT_EQ(Text(environment.GetScriptSource()), "b.qs");
    // The result of the load is passed on: a configuration without a top-level script element
    // makes Initialize return 1, whereas no configuration at all gives 0.
    EXPECT_EQ(environment.Initialize(MemoryFile("<none/>").get(), nullptr), 1);
}

}  // namespace
