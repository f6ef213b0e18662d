// What a ResourceManager holds: the skin read from a path or a file object, its resources mirrored
// as borrowing Resource variables, and the forms it builds on script Sprites.
#include "script/objects/visual/resource_manager/qs_resource_manager.h"

#include "script/objects/frame/object_source.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/form_sprite.h"
#include "script/runtime/vm/qs_context.h"

VQSResourceManager::VQSResourceManager() {
    SetTypeTag(kQSTypeObject);
}

VQSResourceManager::~VQSResourceManager() {
    DeleteAllContents();
}

void VQSResourceManager::DeleteAllContents() {
    RemoveAll();
    // Copies of the variables may still borrow the skin's objects: they let go before those go.
    for (std::int32_t i = 0; i < GetResourceCount(); ++i) VQSResource::ForgetBorrowedObject(GetResourceAt(i));
    DeleteContents();
    path_.FreeBuffer();
}

TZKFileObject* VQSResourceManager::OpenResourceFile(const char16_t* path, VQSContext* context) {
    return OpenObjectSource(path, context);
}

std::int32_t VQSResourceManager::AddResource(const VWideString& id, std::unique_ptr<TZKObject> object) {
    std::unique_ptr<VQSResource> variable(new VQSResource(object.get()));
    if (!variable || AddVariable(id.GetText(), variable.get()) != nullptr) return 1;
    variable.release();
    return VFormResourceManager::AddResource(id, std::move(object));
}

std::int32_t VQSResourceManager::LoadSkinFile(const char16_t* path, VQSContext* context) {
    DeleteAllContents();
    std::unique_ptr<TZKFileObject> file(OpenResourceFile(path, context));
    if (!file) return 1;
    const std::int32_t result = LoadSkinFromFile(file.get());
    // Kept also when the skin was damaged: the dump and the save record still name it.
    path_.AssignText(path);
    return result;
}

std::int32_t VQSResourceManager::LoadSkinFromFile(TZKFileObject* file) {
    DeleteAllContents();
    VDescription description;
    return LoadResource(file, &description) == nullptr ? 0 : 1;
}

std::int32_t VQSResourceManager::BuildFormPage(VQSFormSprite* sprite, const VWideString& formId) {
    const VDescription* page = FindPage(formId);
    if (page == nullptr || sprite == nullptr) return 1;
    VSpriteInterface* form = sprite->GetFormInterface();
    if (form == nullptr) return 1;
    sprite->ReleaseResource();
    // Controls are numbered in the order the form declares them.
    form->SetControlCounter(0);
    if (CreateFormPage(form, *page) != 0 || CreateControls(form, *page) != 0) return 1;
    sprite->SetFormPage(formId, this);
    sprite->ClearNamedControls();
    return 0;
}
