// Plug-in libraries of the environment: loading each once from beside the program, starting and
// stopping them, their exports, and the System functions that add libraries and archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_interface.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/script/runtime/vm_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace environment_test;
using namespace vm_test;

struct Counts {
    int attached = -1;
    int detached = -1;
    int deleted = -1;
};

// What the test plug-in counted, read through the library's own export.
Counts CountsOf(const VQSEnvironment::VPluginModule* module) {
    Counts counts;
    using Reader = void (*)(int*, int*, int*);
    if (auto read = reinterpret_cast<Reader>(module->FindFunction("test_plugin_counts"))) {
        read(&counts.attached, &counts.detached, &counts.deleted);
    }
    return counts;
}

VQS_CONTEXT_INTERFACE* AttachedContext(const VQSEnvironment::VPluginModule* module) {
    using Reader = VQS_CONTEXT_INTERFACE* (*)();
    auto read = reinterpret_cast<Reader>(module->FindFunction("test_plugin_context"));
    return read != nullptr ? read() : nullptr;
}

std::u16string WideOf(const std::string& text) {
    return Wide(VWideString::VWideStringFromNarrowText(text.c_str(), -1));
}

// Each test loads its own copies of the libraries, so that their counts start at zero.
class EnvironmentModulesTest : public testing::Test {
protected:
    void SetUp() override { context_.SetEnvironment(&environment_); }
    // Copies the library into the temporary directory under the name; its path.
    std::string Copy(const char* library, const std::string& name) {
        std::filesystem::copy_file(library, directory_.Join(name),
                                   std::filesystem::copy_options::overwrite_existing);
        return directory_.Join(name);
    }
    std::int32_t Load(const std::string& name, VQSContext* context = nullptr) {
        return environment_.LoadModule(WideOf(name).c_str(), context);
    }

    TempDirectory directory_;
    VQSEnvironment environment_;
    VQSContext context_;
};

TEST_F(EnvironmentModulesTest, ALibraryIsLoadedAndStartedOnce) {
    const std::string path = Copy(QURELLO_TEST_PLUGIN, "Plugin.so");
    ASSERT_EQ(Load(path, &context_), 0);
    ASSERT_EQ(environment_.GetModuleCount(), 1);
    const VQSEnvironment::VPluginModule* module = environment_.GetModule(0);
    EXPECT_EQ(Text(module->GetFileName()), path);
    EXPECT_NE(module->GetTable(), nullptr);
    EXPECT_TRUE(module->IsStarted());
    EXPECT_EQ(CountsOf(module).attached, 1);
    EXPECT_EQ(AttachedContext(module), context_.GetCallbackTable());
    // The same name in other case is the same library.
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Load(upper, &context_), 0);
    EXPECT_EQ(Load(path), 0);
    EXPECT_EQ(environment_.GetModuleCount(), 1);
    EXPECT_EQ(CountsOf(module).attached, 1);
}

// Without a context a library waits to be started by the first context that attaches an image;
// starting and stopping go through its entry table once each.
TEST_F(EnvironmentModulesTest, StartingAndStopping) {
    ASSERT_EQ(Load(Copy(QURELLO_TEST_PLUGIN, "late.so")), 0);
    VQSEnvironment::VPluginModule* module = environment_.GetModule(0);
    EXPECT_FALSE(module->IsStarted());
    EXPECT_EQ(CountsOf(module).attached, 0);
    module->Start(&context_);
    module->Start(&context_);
    EXPECT_TRUE(module->IsStarted());
    EXPECT_EQ(CountsOf(module).attached, 1);
    EXPECT_EQ(AttachedContext(module), context_.GetCallbackTable());
    module->Stop(&context_);
    module->Stop(&context_);
    EXPECT_FALSE(module->IsStarted());
    EXPECT_EQ(CountsOf(module).detached, 1);
}

TEST_F(EnvironmentModulesTest, TheOwningContextStartsLibrariesLoadedWithoutOne) {
    environment_.SetBaseDirectory(directory_.Path().c_str(), &context_);
    ASSERT_EQ(Load(Copy(QURELLO_TEST_PLUGIN, "owned.so")), 0);
    EXPECT_TRUE(environment_.GetModule(0)->IsStarted());
    EXPECT_EQ(AttachedContext(environment_.GetModule(0)), context_.GetCallbackTable());
}

// A library without the entry point stays loaded for its exports and is never started. Only what
// a library itself defines is found through it, never what it uses of other libraries.
TEST_F(EnvironmentModulesTest, LibrariesWithoutAnEntryPoint) {
    ASSERT_EQ(Load(Copy(QURELLO_TEST_MODULE, "exports.so"), &context_), 0);
    VQSEnvironment::VPluginModule* module = environment_.GetModule(0);
    EXPECT_EQ(module->GetTable(), nullptr);
    EXPECT_FALSE(module->IsStarted());
    module->Start(&context_);
    EXPECT_FALSE(module->IsStarted());
    EXPECT_NE(environment_.FindModuleFunction("qurello_test_add"), nullptr);
    EXPECT_EQ(environment_.FindModuleFunction("strlen"), nullptr);
    EXPECT_EQ(environment_.FindModuleFunction("no_such_function"), nullptr);
    // Exports are searched in load order.
    ASSERT_EQ(Load(Copy(QURELLO_TEST_MODULE, "second.so")), 0);
    EXPECT_EQ(environment_.FindModuleFunction("qurello_test_add"), module->FindFunction("qurello_test_add"));
}

// A relative name is found against the base directory, never along the system's library paths; a
// "name.dll" is looked for as "name.so" and "libname.so" beside it.
TEST_F(EnvironmentModulesTest, WhereLibrariesAreFound) {
    struct Case {
        const char* file;  // the copy in the base directory, or null
        const char* name;  // as the configuration or the script names it
        std::int32_t result;
    };
    const Case cases[] = {
        {"sample.so", "sample.so", 0},     {"sample.so", "$(CURRENT)/sample.so", 0},
        {"sample.so", "sample.dll", 0},    {"libsample.so", "sample.dll", 0},
        {"libsample.so", "Sample.DLL", 0}, {"sample.so", "sub\\..\\sample.so", 0},
        {nullptr, "sample.dll", 1},        {"sample.so", "sample.exe", 1},
        {nullptr, "libc.so.6", 1},         {nullptr, "", 1},
    };
    for (const Case& c : cases) {
        TempDirectory base;
        if (c.file != nullptr) {
            std::filesystem::copy_file(QURELLO_TEST_PLUGIN, base.Join(c.file));
        }
        VQSEnvironment environment;
        environment.SetBaseDirectory(base.Path().c_str(), nullptr);
        EXPECT_EQ(environment.LoadModule(WideOf(c.name).c_str(), nullptr), c.result) << c.name;
        EXPECT_EQ(environment.GetModuleCount(), c.result == 0 ? 1 : 0) << c.name;
    }
}

TEST_F(EnvironmentModulesTest, ModuleElementsOfTheConfiguration) {
    Copy(QURELLO_TEST_PLUGIN, "configured.so");
    environment_.SetBaseDirectory(directory_.Path().c_str(), nullptr);
    ASSERT_EQ(LoadText(environment_,
                       "<script><module file=\"$(CURRENT)/configured.so\"/><module file=\"configured.dll\"/>"
                       "<module file=\"missing.dll\"/></script>"),
              0);
    // Both names lead to the same file, but each name is recorded and loaded once.
    ASSERT_EQ(environment_.GetModuleCount(), 2);
    EXPECT_FALSE(environment_.GetModule(0)->IsStarted());
    EXPECT_EQ(Text(environment_.GetModule(1)->GetFileName()), "configured.dll");
    environment_.Clear();
    EXPECT_EQ(environment_.GetModuleCount(), 0);
}

// The System functions reached from a running program: a library is added and its export called,
// an archive is added and its members opened.
class EnvironmentProgramTest : public VMTest {
protected:
    void SetUp() override {
        context_.SetEnvironment(&environment_);
        environment_.SetBaseDirectory(directory_.Path().c_str(), &context_);
    }
    // Calls the System function directly, as the call instruction does; its Integer result.
    std::int64_t CallSystem(const char16_t* name, std::initializer_list<VQSObject*> arguments) {
        for (VQSObject* argument : arguments) context_.GetArguments()->Add(argument);
        const TZKError error = context_.CallGlobalFunction(name);
        EXPECT_EQ(error, nullptr) << Message(error);
        std::unique_ptr<VQSObject> result(context_.PopObject());
        return IntegerOf(result.get());
    }

    FakeServices services_;
    TempDirectory directory_;
    VQSEnvironment environment_;
};

TEST_F(EnvironmentProgramTest, AddModuleCalledDirectly) {
    ASSERT_EQ(Build(), nullptr);
    std::filesystem::copy_file(QURELLO_TEST_PLUGIN, directory_.Join("direct.so"));
    EXPECT_EQ(CallSystem(u"AddModule", {new VQSString(u"direct.so")}), 0);
    EXPECT_EQ(CallSystem(u"AddModule", {new VQSString(u"DIRECT.SO")}), 0);
    EXPECT_EQ(CallSystem(u"AddModule", {new VQSString(u"absent.so")}), 1);
    ASSERT_EQ(environment_.GetModuleCount(), 1);
    EXPECT_EQ(CountsOf(environment_.GetModule(0)).attached, 1);
    EXPECT_EQ(AttachedContext(environment_.GetModule(0)), context_.GetCallbackTable());
}

TEST_F(EnvironmentProgramTest, AddModuleFromAProgramThenCallItsExport) {
    std::filesystem::copy_file(QURELLO_TEST_PLUGIN, directory_.Join("mix.so"));
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadString(u"$(CURRENT)/mix.dll");
    code_.Call(kCallGlobal, 1, u"AddModule");
    code_.LoadInteger(3);
    code_.LoadReal(1.5);
    code_.LoadString(u"x");
    code_.Call(kCallGlobal, 3, u"PluginMix");
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 315);  // 0 from AddModule, 3 * 100 + 1.5 * 10 from the export
    EXPECT_EQ(environment_.GetModuleCount(), 1);
}

TEST_F(EnvironmentProgramTest, ArchivesAddedFromAProgram) {
    directory_.WriteFile("voice.arc", ArchiveBytes({"line.txt:secret=spoken"}));
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadString(u"$(CURRENT)\\voice.arc");
    code_.LoadString(u"secret");
    code_.Call(kCallGlobal, 2, u"OpenToAddArchiveFile");
    code_.LoadString(u"$(CURRENT)\\missing.arc");
    code_.Call(kCallGlobal, 1, u"OpenToAddArchiveFile");
    code_.LoadInteger(10);
    code_.Binary(2);
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 10);  // 0 for the archive, 1 x 10 for the missing one
    std::unique_ptr<TZKFileObject> member(context_.OpenFile(u"line.txt", 0x12));
    EXPECT_EQ(ReadAll(member.get()), "spoken");
}

// accept_other_dir is the environment's, read and set through the performance selector 2.
TEST_F(EnvironmentProgramTest, AcceptOtherDirectoryThroughSystemPerformance) {
    ASSERT_EQ(Build(), nullptr);
    EXPECT_EQ(CallSystem(u"GetSystemPerformance", {new VQSInteger(2)}), 0);
    EXPECT_EQ(CallSystem(u"SetSystemPerformance", {new VQSInteger(2), new VQSInteger(5)}), 5);
    EXPECT_TRUE(environment_.GetAcceptOtherDirectory());
    EXPECT_EQ(CallSystem(u"GetSystemPerformance", {new VQSInteger(2)}), 1);
    EXPECT_EQ(CallSystem(u"SetSystemPerformance", {new VQSInteger(2), new VQSInteger(0)}), 0);
    EXPECT_FALSE(environment_.GetAcceptOtherDirectory());
}

}  // namespace
