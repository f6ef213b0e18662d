// The configuration's icon and cursor files through the loader the program installs: the
// environment's handles, the icon of a script Window's display and the cursors its requests show,
// all on the headless window backend.
#include <gtest/gtest.h>

#include <string>

#include "app/image_services.h"
#include "graphics/gamewindow/game_window.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/graphics/cursor/icon_file_builder.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

// Built from the iterators, so zero bytes inside the file are kept.
std::string Bytes(const std::vector<std::uint8_t>& file) {
    return std::string(file.begin(), file.end());
}

// A 1 × 1 icon of 24 bits in one colour.
std::vector<std::uint8_t> Dot(std::uint32_t colour) {
    using namespace icon_test;
    // A 24-bit row stores blue, green, red and is padded to four bytes: 0x123456 becomes 56 34 12
    // 00.
    const std::vector<std::uint8_t> row = {static_cast<std::uint8_t>(colour),
                                           static_cast<std::uint8_t>(colour >> 8),
                                           static_cast<std::uint8_t>(colour >> 16), 0};
    // The mask row of zeros leaves the pixel opaque, so the colour 0x123456 reads back as
    // 0xFF123456.
    return IconFile(1, {{1, 1, 1, 24, Dib(1, 1, 24, {}, row, {0, 0, 0, 0})}});
}

class ImageServices : public ::testing::Test {
protected:
    // The order matters. The backend is chosen before any handle is made, the old services are
    // saved before the install replaces them, and the loader and base directory are in place
    // before the configuration is read, since reading it opens the files.
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        saved_ = VQSEnvironment::GetServices();
        InstallImageServices();
        directory_.WriteFile("point.cur", Bytes(icon_test::AlphaCursor()));
        directory_.WriteFile("main.ico", Bytes(Dot(0x123456)));
        directory_.WriteFile("broken.cur", "not a cursor");
        environment_.SetBaseDirectory(directory_.Path().c_str(), nullptr);
        // Loading answers 0 although one cursor file is broken and another is missing: a cursor
        // that cannot be read does not make the configuration fail.
        ASSERT_EQ(environment_test::LoadText(environment_,
                                             "<script>"
                                             "<icon id=\"IDI_MAIN\" src=\"$(CURRENT)/main.ico\"/>"
                                             "<cursor id=\"IDC_ARROW\" src=\"$(CURRENT)/point.cur\"/>"
                                             "<cursor id=\"700\" src=\"$(CURRENT)/main.ico\"/>"
                                             "<cursor id=\"IDC_WAIT\" src=\"$(CURRENT)/broken.cur\"/>"
                                             "<cursor id=\"IDC_NO\" src=\"$(CURRENT)/missing.cur\"/>"
                                             "</script>"),
                  0);
        context_.SetEnvironment(&environment_);
    }
    // The services are shared by all environments in the process, so the saved ones go back for
    // the tests that follow.
    void TearDown() override { VQSEnvironment::SetServices(saved_); }

    // Gives the environment's cursor as the platform's handle type; 0 means that no cursor is held
    // under the name.
    static platform::CursorHandle Cursor(const VQSEnvironment& environment, const char16_t* name) {
        return reinterpret_cast<platform::CursorHandle>(environment.FindCursor(name));
    }

    VQSEnvironmentServices saved_;
    TempDirectory directory_;
    // Declared before context_, which is given its address, so it is destroyed after it.
    VQSEnvironment environment_;
    VQSContext context_;
};

TEST_F(ImageServices, ConfiguredFilesBecomeIconAndCursors) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_NE(environment_.GetIcon(), nullptr);
    ASSERT_TRUE(platform::GetIconPixels(reinterpret_cast<platform::IconHandle>(environment_.GetIcon()),
                                        &pixels, &width, &height));
    EXPECT_EQ(pixels, Pixels{0xFF123456u});

    EXPECT_NE(Cursor(environment_, u"IDC_ARROW"), 0u);
    EXPECT_NE(Cursor(environment_, u"700"), 0u);  // an icon file serves as a cursor too
    EXPECT_EQ(Cursor(environment_, u"IDC_WAIT"), 0u);
    EXPECT_EQ(Cursor(environment_, u"IDC_NO"), 0u);
    // AddCursor answers 1 on failure and 0 on success. The failed attempt does not keep the name
    // from being added afterwards.
    EXPECT_EQ(environment_.AddCursor("AGAIN", (directory_.Path() + "/broken.cur").c_str()), 1);
    // The loader keeps what it made: the same file read again gives the same cursor.
    EXPECT_EQ(environment_.AddCursor("AGAIN", (directory_.Path() + "/point.cur").c_str()), 0);
    EXPECT_EQ(Cursor(environment_, u"AGAIN"), Cursor(environment_, u"IDC_ARROW"));
    // The program has no resources: a configuration naming one alone gets nothing.
    EXPECT_EQ(environment_.AddCursor("IDC_HAND", ""), 1);
}

TEST_F(ImageServices, ScriptWindowShowsTheConfiguredIconAndCursors) {
    VQSWindow window;
    ASSERT_EQ(window.CreateDisplay(&context_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    const platform::WindowHandle handle = window.GetGameWindow()->GetHandle();
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    // The icon is expected as soon as the display is created; the test makes no separate call to
    // set it.
    ASSERT_TRUE(platform::headless::GetShownIcon(handle, &pixels, &width, &height));
    EXPECT_EQ(pixels, Pixels{0xFF123456u});

    window.SetCursorShown(true);
    // Over no control the window asks for the arrow, which the configuration replaces.
    window.GetGameWindow()->SendMessage(platform::WM_SETCURSOR, handle, platform::HTCLIENT);
    platform::headless::ShownCursor shown = platform::headless::GetShownCursor();
    EXPECT_EQ(shown.picture, Cursor(environment_, u"IDC_ARROW"));
    EXPECT_EQ(shown.hotSpot, (platform::Point{1, 0}));
    // Pixels have alpha in the top byte: 0x8000FF00 is green at about half strength and 0 is fully
    // transparent, so the file's alpha has to survive loading.
    EXPECT_EQ(shown.pixels, (Pixels{0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0}));

    // A row with picture 0 expects the system's cursor instead. The rows for 32514 and 5 each
    // follow a row with a picture, so they also show that an earlier picture is taken away again.
    // The number 5 matches nothing configured and gives the arrow.
    const struct {
        std::int32_t id;
        platform::CursorHandle picture;
        platform::SystemCursor system;
    } cases[] = {
        {700, Cursor(environment_, u"700"), platform::SystemCursor::kArrow},  // by its number
        {32514, 0, platform::SystemCursor::kWait},  // its file did not load: the system's
        {32513, 0, platform::SystemCursor::kIBeam},
        {32512, Cursor(environment_, u"IDC_ARROW"), platform::SystemCursor::kIBeam},  // by its name
        {5, 0, platform::SystemCursor::kArrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The request answers 0 in every row, including those with no configured picture.
        EXPECT_EQ(window.GetWindowInterface()->SetMouseCursor(c.id), 0);
        shown = platform::headless::GetShownCursor();
        EXPECT_EQ(shown.picture, c.picture);
        EXPECT_EQ(platform::GetCursor(), c.picture);
        // The system cursor is compared only when no picture is shown; in the rows for 700 and
        // 32512 that field is not read.
        if (c.picture == 0) {
            EXPECT_EQ(shown.system, c.system);
        }
    }
    window.CloseDisplayWindow();
}

}  // namespace
