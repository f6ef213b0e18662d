// The ResourceManager: a skin archive's images and sounds reached as borrowing Resource variables
// by id, loading from a path, a File or a save record, releasing, its dump line, the member
// messages a script meets, and forms built on a sprite that gives its form face.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/form_sprite.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"
#include "tests/sprite/skin_fixtures.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

using resource_test::FileWith;
using resource_test::IntegerMembers;

// Both controls of the window draw the one resource pic, so the skin holds two resources and a
// form of two sprites. The order of the controls matters to the form test, which expects their
// priorities to follow it.
constexpr char kSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource>
    <image id="pic" src="pic.bmp"/>
    <sound id="tone" src="tone.wav" way="static"/>
  </resource>
  <window id="main" x="5" y="6">
    <image id="first" rsrc="pic"/>
    <image id="second" rsrc="pic" x="3"/>
  </window>
</skin>)~";

// Shares no id with the first skin and has no window, so anything left over from the first one can
// be seen after a change of skins.
constexpr char kOtherSkin[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin><resource><image id="other" src="o.bmp"/></resource></skin>)~";

// The picture is 3 wide and 2 high, so a swap of width and height would show in its info.
Bytes FirstSkin() {
    return SkinArchive(kSkin, {FileItem("pic.bmp", kJVKOPEncodingRaw, SolidBitmap(3, 2, 0x102030)),
                               FileItem("tone.wav", kJVKOPEncodingRaw, ClickWave())});
}

Bytes SecondSkin() {
    return SkinArchive(kOtherSkin, {FileItem("o.bmp", kJVKOPEncodingRaw, SolidBitmap(4, 4, 0xFFFFFF))});
}

// Name i belongs to element i, so the list also gives the order in which Variable reaches the
// Resources.
std::vector<std::u16string> VariableNames(const VQSResourceManager& manager) {
    std::vector<std::u16string> names;
    for (std::int32_t i = 0; i < manager.GetCount(); ++i)
        names.emplace_back(manager.GetNames().GetTag(i)->GetText());
    return names;
}

// Gives null when the element is not a Resource. The pointer stays the manager's and must not be
// used after a release or another load.
VQSResource* Variable(VQSResourceManager& manager, std::int32_t index) {
    return TZKDynamicCast<VQSResource>(manager.GetElementAt(index), "VQSResource");
}

std::string Dump(VQSResourceManager& manager) {
    VStreamBuffer buffer;
    EXPECT_EQ(manager.DumpObject(&buffer, 0, nullptr), 0);
    const auto view = buffer.GetReadBuffer(0);
    return std::string(reinterpret_cast<const char*>(view.data), view.length);
}

// Leaves the record at its end, so a test seeks back to 0 before it loads from the same record.
std::vector<std::uint8_t> RecordBytes(VMemoryFile* record) {
    std::vector<std::uint8_t> bytes(record->GetLength());
    record->Seek(0, kSeekBegin);
    record->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// The skins written as files of a temporary directory.
class SkinFiles : public testing::Test {
protected:
    std::u16string Write(const char* name, const Bytes& bytes) {
        directory.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        const std::string narrow = directory.Join(name);
        return std::u16string(narrow.begin(), narrow.end());
    }

    // The directory has to be declared before the two paths: members are initialised in the order
    // of their declaration, and Write already uses the directory while first and second are being
    // set.
    TempDirectory directory;
    std::u16string first = Write("first.hqz", FirstSkin());
    std::u16string second = Write("second.hqz", SecondSkin());
};

// The variables own nothing: each points at the very object that the skin finds under the same id.
// The infos are then made through the variables, which shows that a borrowed image or sound is
// described like one that a Resource loaded itself.
TEST_F(SkinFiles, EveryResourceBecomesABorrowingVariableOfItsId) {
    VQSResourceManager manager;
    ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
    EXPECT_EQ(manager.GetSkinPath().GetText(), first);
    ASSERT_EQ(VariableNames(manager), (std::vector<std::u16string>{u"pic", u"tone"}));
    for (std::int32_t i = 0; i < 2; ++i) {
        const VQSResource* variable = Variable(manager, i);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->GetKind(), VQSResource::kNothingOwned);
        EXPECT_EQ(variable->GetHeldObject(), manager.FindResource(*manager.GetNames().GetTag(i)));
    }
    // MakeInfo gives a new object that belongs to the caller, unlike the variable it is asked of.
    std::unique_ptr<VQSObject> picture(Variable(manager, 0)->MakeInfo());
    EXPECT_EQ(resource_test::TypeName(picture.get()), u"ImageInfo");
    EXPECT_EQ(IntegerMembers(picture.get())[u"nImageWidth"], 3);
    EXPECT_EQ(IntegerMembers(picture.get())[u"nImageHeight"], 2);
    std::unique_ptr<VQSObject> sound(Variable(manager, 1)->MakeInfo());
    EXPECT_EQ(resource_test::TypeName(sound.get()), u"SoundInfo");
    EXPECT_EQ(IntegerMembers(sound.get())[u"nSamplesPerSec"], 22050);
    EXPECT_EQ(IntegerMembers(sound.get())[u"nSampleCount"], 64);
}

// A load replaces the skin as a whole and does not add to it. Variables, resources and pages are
// looked at separately, since a page of the old skin could outlive its resources without showing
// in the variable list.
TEST_F(SkinFiles, ANewSkinOrAReleaseLeavesNothingOfTheOldOne) {
    VQSResourceManager manager;
    ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
    ASSERT_EQ(manager.LoadSkinFile(second.c_str(), nullptr), 0);
    EXPECT_EQ(VariableNames(manager), (std::vector<std::u16string>{u"other"}));
    EXPECT_EQ(manager.GetResourceCount(), 1);
    EXPECT_EQ(manager.FindResource(VWideString(u"pic")), nullptr);
    EXPECT_EQ(manager.FindPage(VWideString(u"main")), nullptr);

    manager.DeleteAllContents();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(manager.GetResourceCount(), 0);
    EXPECT_TRUE(manager.GetSkinPath().IsEmpty());
}

// A copy of a skin's Resource borrows the skin's object: it lets go when the skin deletes it,
// instead of holding a pointer to freed memory.
TEST_F(SkinFiles, CopiesOfTheSkinsResourcesLetGoWhenTheSkinDoes) {
    // Declared outside the block so that it outlives the manager, which is what the last check
    // needs.
    std::unique_ptr<VQSObject> kept;
    {
        VQSResourceManager manager;
        ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
        std::unique_ptr<VQSObject> picture(Variable(manager, 0)->Duplicate());
        kept.reset(Variable(manager, 1)->Duplicate());
        {
            // A copy that goes first leaves nothing behind.
            std::unique_ptr<VQSObject> brief(Variable(manager, 0)->Duplicate());
        }
        auto* borrowed = static_cast<VQSResource*>(picture.get());
        ASSERT_EQ(borrowed->GetHeldObject(), manager.FindResource(VWideString(u"pic")));
        // The copies are not told by the test: deleting the skin's objects has to reach the
        // Resources that borrow them and set their pointers to null.
        manager.DeleteAllContents();
        EXPECT_EQ(borrowed->GetHeldObject(), nullptr);
        std::unique_ptr<VQSObject> info(borrowed->MakeInfo());
        EXPECT_EQ(IntegerMembers(info.get())[u"nImageWidth"], 0);
        EXPECT_EQ(static_cast<VQSResource*>(kept.get())->GetHeldObject(), nullptr);
        // The skin is loaded and copied once more so that the copy holds something when the
        // manager goes out of scope. Without the check that it is not null, the last one would
        // also pass for a copy that had been empty from the start.
        ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
        kept.reset(Variable(manager, 1)->Duplicate());
        ASSERT_NE(static_cast<VQSResource*>(kept.get())->GetHeldObject(), nullptr);
    }
    // The manager's end is a deletion too.
    EXPECT_EQ(static_cast<VQSResource*>(kept.get())->GetHeldObject(), nullptr);
}

// The path tells how far a load came. A file that does not open leaves it empty, while one that
// opens but holds no usable skin leaves its own path behind. In each of the three cases the result
// is 1 and no resource remains.
TEST_F(SkinFiles, ASkinThatCannotBeReadGivesOne) {
    const struct {
        const char* what;
        std::u16string path;
        bool pathKept;
    } cases[] = {
        {"a file that does not exist", first + u".missing", false},
        {"a file that is no archive", Write("plain.txt", TextEntry("not an archive")), true},
        {"an archive without a description", Write("bare.hqz", WriteArchive({}, nullptr)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VQSResourceManager manager;
        // A good skin comes first, so that the counts of 0 below show the failed load releasing
        // the old contents and not merely adding nothing.
        ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
        EXPECT_EQ(manager.LoadSkinFile(c.path.c_str(), nullptr), 1);
        EXPECT_EQ(manager.GetCount(), 0);
        EXPECT_EQ(manager.GetResourceCount(), 0);
        EXPECT_EQ(manager.GetSkinPath().GetText(), c.pathKept ? c.path : u"");
    }
}

TEST_F(SkinFiles, TheRecordIsThePathAndLoadingItReadsTheSkinAgain) {
    VQSContext context;
    VQSResourceManager saved;
    ASSERT_EQ(saved.LoadSkinFile(first.c_str(), nullptr), 0);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(saved.Save(&record, &context), nullptr);
    // The length is a 32-bit count of UTF-16 units, low byte first. Only its lowest byte is filled
    // in here, which holds for a path of fewer than 256 units.
    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(first.size()), 0, 0, 0};
    for (char16_t unit : first) {
        expected.push_back(static_cast<std::uint8_t>(unit));
        expected.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    EXPECT_EQ(RecordBytes(&record), expected);

    VQSResourceManager loaded;
    // The target already holds the other skin, so finding just pic and tone afterwards shows that
    // Load replaces what was there.
    ASSERT_EQ(loaded.LoadSkinFile(second.c_str(), nullptr), 0);
    record.Seek(0, kSeekBegin);
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    EXPECT_EQ(VariableNames(loaded), (std::vector<std::u16string>{u"pic", u"tone"}));
    EXPECT_EQ(loaded.GetSkinPath().GetText(), first);
}

// Saved as a value (inside a saved game), a ResourceManager is written as an object of its class,
// not as the variable space it is built on, and comes back as a ResourceManager with its skin.
TEST_F(SkinFiles, SavedAsAValueItComesBackAsAResourceManager) {
    // Goes through the context instead of the manager's own Save and Load, because there the
    // context writes a type tag and has to make the right object from the record by itself.
    VQSContext context;
    VQSResourceManager saved;
    ASSERT_EQ(saved.LoadSkinFile(first.c_str(), nullptr), 0);
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(context.SaveObject(&record, &saved), nullptr);
    EXPECT_EQ(RecordBytes(&record).at(0), 0);  // the type tag of a class object
    record.Seek(0, kSeekBegin);
    VQSObject* loaded = nullptr;
    ASSERT_EQ(context.LoadObject(&record, &loaded), nullptr);
    // Takes ownership before the next check, so the object is freed even when that check ends the
    // test early.
    std::unique_ptr<VQSObject> owned(loaded);
    auto* manager = dynamic_cast<VQSResourceManager*>(loaded);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetSkinPath().GetText(), first);
    EXPECT_EQ(VariableNames(*manager), (std::vector<std::u16string>{u"pic", u"tone"}));
}

// An empty path is a valid record of a manager without a skin, so loading it succeeds and releases
// the skin held before. The other records are refused, whether the bytes run out, the length makes
// no sense or the file is missing.
TEST_F(SkinFiles, ARecordWithoutASkinThatLoadsReleasesOrFails) {
    VQSContext context;
    const std::u16string missing = first + u".missing";
    std::vector<std::uint8_t> missingRecord = {static_cast<std::uint8_t>(missing.size()), 0, 0, 0};
    // Writes each unit as its low byte and a zero, which is right for a path in ASCII.
    for (char16_t unit : missing)
        missingRecord.insert(missingRecord.end(), {static_cast<std::uint8_t>(unit), 0});
    // The path cut short announces nine units and brings one. Four FF bytes read as a signed
    // length give -1, which must not be taken for a very large count.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool fails;
    } cases[] = {
        {"an empty path", {0, 0, 0, 0}, false},
        {"a length cut short", {0, 0}, true},
        {"a path cut short", {9, 0, 0, 0, 'a', 0}, true},
        {"a negative length", {0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"a path that does not open", missingRecord, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VQSResourceManager manager;
        ASSERT_EQ(manager.LoadSkinFile(first.c_str(), nullptr), 0);
        auto file = FileWith(c.bytes);
        const TZKError error = manager.Load(file.get(), &context);
        // After a failure only the error is fixed here; what the manager then holds is left open.
        if (c.fails) {
            EXPECT_NE(error, nullptr);
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(manager.GetCount(), 0);
            EXPECT_EQ(manager.GetResourceCount(), 0);
        }
    }
}

// The dump shows the path and says nothing of the contents. A skin read through an open file has
// no path, so its dump looks like that of an empty manager although two variables are there.
TEST(ResourceManagerValue, DumpsThePathOrNothingAfterAFileLoad) {
    VQSResourceManager manager;
    EXPECT_EQ(Dump(manager), "skin file = \"\"");
    auto file = FileWith(FirstSkin());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(Dump(manager), "skin file = \"\"");

    TempDirectory directory;
    const Bytes bytes = FirstSkin();
    directory.WriteFile("skin.hqz", std::string(bytes.begin(), bytes.end()));
    const std::string path = directory.Join("skin.hqz");
    ASSERT_EQ(manager.LoadSkinFile(std::u16string(path.begin(), path.end()).c_str(), nullptr), 0);
    EXPECT_EQ(Dump(manager), "skin file = \"" + path + "\"");
}

TEST(ResourceManagerValue, IsAVariableSpaceAndASkinAndDuplicatesEmpty) {
    VQSResourceManager manager;
    auto file = FileWith(FirstSkin());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    EXPECT_STREQ(manager.GetClassName(), "VQSResourceManager");
    for (const char* name : {"VQSResourceManager", "VQSGlobal", "VQSArray", "VFormResourceManager"}) {
        EXPECT_TRUE(manager.IsKindOf(name)) << name;
        EXPECT_NE(manager.DynamicCast(name), nullptr) << name;
    }
    // The result of DynamicCast is cast straight to VFormResourceManager, so it must already point
    // at that base. With more than one base, this address can differ from that of the manager
    // itself.
    EXPECT_EQ(static_cast<VFormResourceManager*>(manager.DynamicCast("VFormResourceManager")),
              static_cast<VFormResourceManager*>(&manager));
    // A duplicate has the type but neither the variables nor the skin, so it holds no pointers
    // into the original's contents.
    std::unique_ptr<VQSObject> copy(manager.Duplicate());
    auto* duplicate = TZKDynamicCast<VQSResourceManager>(copy.get(), "VQSResourceManager");
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->GetCount(), 0);
    EXPECT_EQ(duplicate->GetResourceCount(), 0);
    EXPECT_EQ(std::u16string(duplicate->GetTypeName()), u"ResourceManager");
}

// A sprite that gives its form face and keeps what the manager did to it.
class FormSprite : public VQSFormSprite {
public:
    // Counts the calls, so a test can tell a single release from none or several.
    void ReleaseResource() override { ++releases; }
    VSpriteInterface* GetFormInterface() override { return &form; }
    void SetFormPage(const VWideString& id, VQSResourceManager* builder) override {
        formId = id.GetText();
        manager = builder;
    }
    void ClearNamedControls() override { namedControls.clear(); }

    VSpriteInterface form;
    std::int32_t releases = 0;
    std::u16string formId;
    VQSResourceManager* manager = nullptr;
    // Starts with one entry, so that a call of ClearNamedControls can be seen from the map
    // becoming empty.
    std::map<std::u16string, int> namedControls = {{u"old", 1}};
};

// Building touches the sprite in several ways, and each leaves a trace: its old contents are
// released once, the named controls are cleared, and the id and the manager are handed over. The
// controls themselves are added to the sprite's form face.
TEST(ResourceManagerForm, BuildsTheFormAndLinksTheSpriteToIt) {
    VQSResourceManager manager;
    auto file = FileWith(FirstSkin());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    FormSprite sprite;
    // Any start other than 0 would do. If the build did not reset the counter, the two controls
    // would take the priorities 40 and 41 instead of 0 and 1.
    sprite.form.SetControlCounter(40);
    ASSERT_EQ(manager.BuildFormPage(&sprite, VWideString(u"main")), 0);
    EXPECT_EQ(sprite.releases, 1);
    EXPECT_EQ(sprite.formId, u"main");
    EXPECT_EQ(sprite.manager, &manager);
    EXPECT_TRUE(sprite.namedControls.empty());
    // The counter started again at 0: the controls take the priorities 0 and 1 in declared order.
    ASSERT_EQ(sprite.form.GetSpriteCount(), 2);
    const VSpriteInterface* controls[] = {sprite.form.FindSpriteByID(VWideString(u"first"), false),
                                          sprite.form.FindSpriteByID(VWideString(u"second"), false)};
    for (std::int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(controls[i], nullptr);
        EXPECT_EQ(controls[i]->GetPriority(), i);
    }
}

// The id pic exists in the skin, but as an image and not as a form. The lookup has to fail before
// the sprite is touched: a release done first would cost a script the contents of its sprite for a
// wrong id.
TEST(ResourceManagerForm, AnIdThatIsNoFormLeavesTheSpriteAlone) {
    VQSResourceManager manager;
    auto file = FileWith(FirstSkin());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    FormSprite sprite;
    EXPECT_EQ(manager.BuildFormPage(&sprite, VWideString(u"pic")), 1);
    EXPECT_EQ(sprite.releases, 0);
    EXPECT_EQ(sprite.form.GetSpriteCount(), 0);
    EXPECT_EQ(sprite.manager, nullptr);
    EXPECT_EQ(sprite.namedControls.size(), 1u);
}

// A script value of the type "Sprite"; with a face it gives the form sprite as its form face.
class ScriptSprite : public VQSObject {
public:
    // A null face makes a value that calls itself Sprite but cannot carry a form, the case in
    // which the type name alone is not enough.
    explicit ScriptSprite(FormSprite* face) : face_(face) {}
    const char16_t* GetTypeName() const override { return u"Sprite"; }
    VQSObject* Duplicate() override { return new ScriptSprite(face_); }
    TZKError Assign(VQSValueServices*, VQSObject*) override { return "no"; }
    TZKError UnaryOperate(VQSValueServices*, std::int32_t) override { return "no"; }
    TZKError BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) override { return "no"; }
    TZKError Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) override { return "no"; }
    void* GetInterface(const char16_t* name) override {
        // The face is converted to VQSFormSprite before it becomes an untyped pointer, because the
        // receiver can only cast it back to that same type. Other names, and a sprite without a
        // face, go on to the base class.
        if (face_ != nullptr && std::u16string(name) == kFormSpriteInterface)
            return static_cast<VQSFormSprite*>(face_);
        return VQSObject::GetInterface(name);
    }

private:
    FormSprite* face_;
};

TEST(ResourceManagerForm, TheMemberBuildsOnASpriteThatGivesItsFormFace) {
    VQSResourceManager manager;
    auto file = FileWith(FirstSkin());
    ASSERT_EQ(manager.LoadSkinFromFile(file.get()), 0);
    VQSContext context;
    FormSprite face;
    // Makes the argument list as a script call would: the manager in entry 0, then the sprite and
    // the id. Member 2 is CreateFormPage.
    const auto call = [&](FormSprite* spriteFace, const char16_t* id, std::int64_t* result) {
        VQSElementArray arguments;
        arguments.Add(new VQSInteger(0));  // stands for the manager in entry 0
        arguments.Add(new ScriptSprite(spriteFace));
        arguments.Add(context.NewStringValue(id));
        const TZKError error = manager.CallMemberFunction(&context, 2, &arguments);
        if (error == nullptr) {
            // A successful call leaves its result on the context's stack, and it is popped here so
            // that the next call starts without it. After an error nothing is popped and result
            // keeps its old value.
            const std::unique_ptr<VQSObject> value(context.PopObject());
            *result = static_cast<VQSInteger*>(value.get())->GetValue();
        }
        return error;
    };
    std::int64_t result = -1;
    // A sprite without a form face is an error with its own text, while an unknown id is an
    // ordinary result of 1 that a script can test. Neither gives the face a manager.
    EXPECT_STREQ(call(nullptr, u"main", &result), "この Sprite にはフォームを組み立てられません。");
    ASSERT_EQ(call(&face, u"none", &result), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(face.manager, nullptr);
    // The same face is used again after the failed build, so the two sprites counted below come
    // from this call alone.
    ASSERT_EQ(call(&face, u"main", &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(face.formId, u"main");
    EXPECT_EQ(face.form.GetSpriteCount(), 2);
}

}  // namespace
