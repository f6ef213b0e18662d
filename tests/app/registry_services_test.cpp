// Path variables of a configuration read from the registry key store through the reader the
// program installs.
#include <gtest/gtest.h>

#include <string>

#include "app/registry_services.h"
#include "graphics/registry/registry_key.h"
#include "script/runtime/environment/environment.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

namespace {

TEST(RegistryServices, PathVariablesReadTheKeyStore) {
    TempDirectory directory;
    const ScopedEnvironment config("XDG_CONFIG_HOME", directory.Path());
    // The services are shared by all environments of the process, so the earlier ones are kept and
    // put back at the end for other tests.
    const VQSEnvironmentServices saved = VQSEnvironment::GetServices();
    InstallRegistryServices();
    {
        // The key object is gone before any variable is looked up, so the values have to come from
        // the store.
        VRegistryKey key;
        ASSERT_EQ(key.CreateKey(platform::kRegistryLocalMachine, "Software\\Maker\\Tale", 0), 0);
        ASSERT_EQ(key.SetString("InstallDir", "/opt/tale"), 0);
        // A null name sets the key's unnamed value, which an element without a key attribute
        // reads.
        ASSERT_EQ(key.SetString(nullptr, "/srv/tale"), 0);
    }
    // The second case also spells the path in lower case and still finds the key. The last three
    // fall back to def: a missing value, a key not present under that root, and a root that yields
    // no value.
    const struct {
        const char* element;
        const char16_t* value;
    } cases[] = {
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\Software\\Maker\\Tale\" "
         "key=\"InstallDir\"/>",
         u"/opt/tale"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\software\\maker\\tale\"/>", u"/srv/tale"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_LOCAL_MACHINE\\Software\\Maker\\Tale\" key=\"Missing\"/>",
         u"x"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_CURRENT_USER\\Software\\Maker\\Tale\" "
         "key=\"InstallDir\"/>",
         u"x"},
        {"<envvar name=\"DIR\" def=\"x\" reg=\"HKEY_DYN_DATA\\Software\\Maker\\Tale\" key=\"InstallDir\"/>",
         u"x"},
    };
    // A new environment for each case keeps the DIR of the previous one from answering.
    for (const auto& c : cases) {
        VQSEnvironment environment;
        ASSERT_EQ(environment_test::LoadText(environment, std::string("<script>") + c.element + "</script>"),
                  0);
        const VWideString* value = environment.FindPathVariable(u"DIR");
        ASSERT_NE(value, nullptr) << c.element;
        EXPECT_EQ(std::u16string(value->GetText()), c.value) << c.element;
    }
    VQSEnvironment::SetServices(saved);
}

}  // namespace
