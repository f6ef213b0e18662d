// The script class "ResourceManager": a skin's images and sounds as Resource variables named by
// their ids, and its forms built on script Sprites.
//
// Ownership: the skin loader owns every image and sound; the variable of the same id is a
// Resource that only borrows it. Releasing the contents therefore deletes the variables before the
// loader's objects, so no Resource of the space ever points at a deleted object.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_global.h"
#include "sprite/skin/form_resource_manager.h"

class VQSContext;
class VQSFormSprite;

class VQSResourceManager : public VQSGlobal, public VFormResourceManager {
    TZK_DECLARE_CLASS2(VQSResourceManager, VQSGlobal, VFormResourceManager)
public:
    static constexpr std::int32_t kMemberCount = 3;

    // A class object (type tag 0), though built on a variable space: saved values name the class.
    VQSResourceManager();
    ~VQSResourceManager() override;

    // --- value operations; the others are the variable space's ---
    const char16_t* GetTypeName() const override;
    // A new, empty manager: skins are not copied.
    VQSObject* Duplicate() override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    // The record is the skin's path alone: loading reads the skin again from there.
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // --- the manager's own operations (slots 25-26) ---
    // Deletes the variables, then the skin's resources, styles and forms, and forgets the path.
    virtual void DeleteAllContents();
    // The file at the path through the context's places (without one, a disk file); the caller's,
    // or null.
    virtual TZKFileObject* OpenResourceFile(const char16_t* path, VQSContext* context);

    // Every image and sound of a skin becomes a borrowing Resource variable under its id as well.
    std::int32_t AddResource(const VWideString& id, std::unique_ptr<TZKObject> object) override;

    // Replaces the contents with the skin at the path: 0, 1 when the file does not open or the
    // skin cannot be read. The path is kept once the file opened.
    std::int32_t LoadSkinFile(const char16_t* path, VQSContext* context);
    // Replaces the contents with the skin read from the file; the path stays empty.
    std::int32_t LoadSkinFromFile(TZKFileObject* file);

    // Builds the form of that id on the sprite: 0, or 1 when the skin has no such form or it
    // cannot be built. The sprite is left as it was when the form does not exist.
    std::int32_t BuildFormPage(VQSFormSprite* sprite, const VWideString& formId);

    const VWideString& GetSkinPath() const { return path_; }

private:
    // Members, in the order of the name list (qs_resource_manager_members.cpp).
    TZKError MemberLoadResource(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDeleteContents(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCreateFormPage(VQSContext* context, VQSElementArray* arguments);

    VWideString path_;
};

// Registers "ResourceManager" with the object factory and its member names with the run time.
// Before VQurelloScript::Initialize.
void RegisterResourceManagerClass();
