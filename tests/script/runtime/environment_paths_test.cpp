// The environment's path variables, $(NAME) expansion and the directories a path leads through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "script/runtime/environment/environment.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace environment_test;

// Sets (or, with nullopt, removes) an environment variable of the process while it lives.
class ScopedVariable {
public:
    // The name pointer is kept as given, so it must outlive the object; the string literals used
    // here do. The old value is copied into saved_ before setenv or unsetenv runs, since either
    // may invalidate the pointer that getenv returned. An empty saved_ means the variable did not
    // exist.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that did not exist before is removed instead of being set to empty text, so later
    // tests in the same process find the environment as it was.
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The marker text for a null result keeps an undefined variable apart from one whose value is
// empty.
std::u16string Variable(const VQSEnvironment& environment, const char16_t* name) {
    const VWideString* value = environment.FindPathVariable(name);
    return value != nullptr ? Wide(*value) : u"<undefined>";
}

TEST(EnvironmentPathsTest, BuiltInVariables) {
    struct Case {
        const char* directory;
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        const char16_t* current;
        const char16_t* appData;
    };
    // One trailing slash or backslash is dropped from the base directory, but "/" itself stays.
    // APPDATA is an absolute data home, or else the home directory with "/.local/share" appended;
    // a home of "/" gives "/.local/share", without a doubled slash. With neither one, APPDATA
    // stays undefined.
    const Case cases[] = {
        {"/games/tale", "/data/home", "/home/user", u"/games/tale", u"/data/home"},
        {"/games/tale/", "/data/home/", "/home/user", u"/games/tale", u"/data/home"},
        {"/games/tale\\", std::nullopt, "/home/user", u"/games/tale", u"/home/user/.local/share"},
        // A relative data home is not valid and is passed over.
        {"/", "relative", "/home/user/", u"/", u"/home/user/.local/share"},
        {"games", std::nullopt, "/", u"games", u"/.local/share"},
        {"games", std::nullopt, std::nullopt, u"games", u"<undefined>"},
    };
    for (const Case& c : cases) {
        // Both variables are replaced before SetBaseDirectory, because the expected APPDATA
        // depends on them. Their destructors run at the end of each pass, so no case sees the
        // values of the one before.
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedVariable home("HOME", c.home);
        VQSEnvironment environment;
        VQSContext context;
        environment.SetBaseDirectory(c.directory, &context);
        EXPECT_EQ(environment.GetContext(), &context);
        EXPECT_EQ(Variable(environment, u"CURRENT"), c.current) << c.directory;
        EXPECT_EQ(Variable(environment, u"SYSTEM"), u"/usr/lib");
        EXPECT_EQ(Variable(environment, u"SYSDRV"), u"/");
        EXPECT_EQ(Variable(environment, u"APPDATA"), c.appData) << c.directory;
    }
}

// Without a user data folder APPDATA keeps its earlier value; Initialize forgets every variable.
TEST(EnvironmentPathsTest, AppDataWithoutAUserFolder) {
    ScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
    ScopedVariable home("HOME", std::nullopt);
    VQSEnvironment environment;
    // Defined before SetBaseDirectory, so that there is a value to lose if APPDATA were
    // overwritten without a user folder.
    environment.SetPathVariable(u"APPDATA", u"/earlier");
    environment.SetBaseDirectory("/games", nullptr);
    EXPECT_EQ(Variable(environment, u"APPDATA"), u"/earlier");
    environment.Initialize(nullptr, nullptr);
    EXPECT_EQ(Variable(environment, u"APPDATA"), u"<undefined>");
}

TEST(EnvironmentPathsTest, Expansion) {
    VQSEnvironment environment;
    environment.SetBaseDirectory("/games/tale", nullptr);
    // A refers to B to show that expansion is a single pass: "$(A)" gives the text "$(B)", not
    // "bee".
    environment.SetPathVariable(u"A", u"$(B)");
    environment.SetPathVariable(u"B", u"bee");
    // A variable may have an empty name; without this one, "$()" would be an unknown name.
    environment.SetPathVariable(u"", u"nameless");
    struct Case {
        const char16_t* text;
        const char16_t* expanded;
    };
    // An unknown name stays in the text with its marker and does not stop the scan: in
    // "x$(B)y$(NOPE)z$(B)" both known names still become "bee". In "$$(B)" the first dollar sign
    // carries the second along, which leaves "(B)" as ordinary text.
    const Case cases[] = {
        {u"", u""},
        {u"plain\\path", u"plain\\path"},
        {u"$(SYSTEM)\\fonts", u"/usr/lib\\fonts"},
        {u"$(CURRENT)/save/$(B).dat", u"/games/tale/save/bee.dat"},
        {u"$(B)$(B)", u"beebee"},
        {u"$(NOPE)\\x", u"$(NOPE)\\x"},
        {u"$(current)", u"$(current)"},  // names compare exactly
        {u"$(A)", u"$(B)"},              // values are inserted as they are
        {u"$()", u"nameless"},
        {u"$(B", u"bee"},  // the name may run to the end of the text
        {u"$(NOPE", u"$(NOPE"},
        {u"$$(B)", u"$$(B)"},  // a dollar sign and the character after it are copied
        {u"a$", u"a$"},
        {u"$ (B)", u"$ (B)"},
        {u"x$(B)y$(NOPE)z$(B)", u"xbeey$(NOPE)zbee"},
        {u"\u30C7\u30FC\u30BF/$(B)", u"\u30C7\u30FC\u30BF/bee"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wide(environment.ExpandPath(c.text)), c.expanded) << NarrowOf(c.text);
    }
    EXPECT_EQ(Wide(environment.ExpandPath(nullptr)), u"");
}

TEST(EnvironmentPathsTest, SettingAVariableReplacesIt) {
    VQSEnvironment environment;
    EXPECT_TRUE(environment.SetPathVariable(u"NAME", u"one"));
    EXPECT_TRUE(environment.SetPathVariable(u"NAME", u"two"));
    // Differs from NAME in case only, so it adds a second variable and leaves "two" in place.
    EXPECT_TRUE(environment.SetPathVariable(u"name", u"three"));
    EXPECT_EQ(Variable(environment, u"NAME"), u"two");
    EXPECT_EQ(Variable(environment, u"name"), u"three");
    EXPECT_EQ(Wide(environment.ExpandPath(u"$(NAME)-$(name)")), u"two-three");
}

TEST(EnvironmentPathsTest, CreatePathDirectoriesMakesEverythingButTheLastComponent) {
    TempDirectory directory;
    directory.MakeDirectory("exists");
    struct Case {
        std::string path;  // relative to the temporary directory
        std::vector<std::string> made;
        std::vector<std::string> notMade;
    };
    // The last component is whatever follows the last separator, slash or backslash. "d/e/" ends
    // in one, so its last component is empty and "e" is made too, while "lonely" has no separator
    // of its own and makes nothing. The cases share one temporary directory, so their names must
    // not overlap.
    const Case cases[] = {
        {"a/b/c/file.txt", {"a", "a/b", "a/b/c"}, {"a/b/c/file.txt"}},
        {"exists\\deeper\\file.txt", {"exists/deeper"}, {"exists/deeper/file.txt"}},
        {"d/e/", {"d", "d/e"}, {}},
        {"lonely", {}, {"lonely"}},
    };
    for (const Case& c : cases) {
        VQSEnvironment::CreatePathDirectories((directory.Path() + "/" + c.path).c_str());
        for (const std::string& made : c.made) EXPECT_TRUE(directory.Exists(made)) << c.path << ": " << made;
        for (const std::string& other : c.notMade)
            EXPECT_FALSE(directory.Exists(other)) << c.path << ": " << other;
    }
    // A null path is accepted; the check is simply that the call returns.
    VQSEnvironment::CreatePathDirectories(nullptr);
}

}  // namespace
