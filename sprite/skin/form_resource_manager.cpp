/*
 * Loads a skin archive into three collections kept by id and answers the lookups that building
 * forms relies on. LoadResource parses the description, then takes resources, styles and pages in
 * that order, and a stage that reports failure ends the sequence. Styles and pages are stored as
 * copies, so the caller's description need not outlive the load. Objects are handed to a
 * collection only when the insertion succeeds, and lookups return pointers that the manager still
 * owns.
 */
#include "sprite/skin/form_resource_manager.h"

#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "platform/codepage.h"
#include "platform/font.h"
#include "sprite/skin/image_reference.h"
#include "sprite/skin/skin_messages.h"

// A virtual call in a destructor runs this class's own version, so an override of DeleteContents
// in a derived class is not reached from here.
VFormResourceManager::~VFormResourceManager() {
    DeleteContents();
}

// Pointers obtained from the lookups become invalid, so forms that borrow resources must be gone
// first. The count of nested forms needs no reset, because CreateObject restarts it at depth 0.
void VFormResourceManager::DeleteContents() {
    resources_.DeleteAll();
    styles_.DeleteAll();
    pages_.DeleteAll();
    nestingDepth_ = 0;
}

void VFormResourceManager::OnError(const char*) {}

TZKError VFormResourceManager::LoadResource(TZKFileObject* file, VDescription* description) {
    JVKOPArchive archive;
    if (archive.Open(file, nullptr) != 0) return kSkinArchiveOpenFailed;
    // From here on every way out closes the archive; a failed Open returns without closing.
    if (archive.DescendFile("system.inf", nullptr, false) != 0) {
        archive.Close();
        return kSkinDescriptionOpenFailed;
    }
    VStreamBuffer text;
    text.AppendFromFile(&archive);
    // Leaves "system.inf" but keeps the archive open, because LoadResources reads its items from
    // the same archive.
    archive.AscendFile();
    // A description with errors still gives what was read before them.
    description->ReadDescription(text, kDescriptionModeDeclaration, kTextEncodingShiftJIS);
    const VDescription* skin = description->GetChildByTag(0, u"skin");
    TZKError result = nullptr;
    if (skin == nullptr) {
        result = kSkinTagMissing;
    } else if (const VDescription* resources = skin->GetChildByTag(0, u"resource");
               resources != nullptr && LoadResources(*resources, archive) != 0) {
        result = kSkinResourcesFailed;
    } else if (const VDescription* styles = skin->GetChildByTag(0, u"declare_style");
               styles != nullptr && DeclareStyles(*styles) != 0) {
        result = kSkinStylesFailed;
    } else {
        // Old forms are dropped only once resources and styles are through, so a failed load keeps
        // the previous forms. Resources added before the failure stay as well.
        pages_.DeleteAll();
        nestingDepth_ = 0;
        RegisterPages(*skin);
    }
    archive.Close();
    return result;
}

std::int32_t VFormResourceManager::LoadResources(const VDescription& element, JVKOPArchive& archive) {
    for (std::int32_t i = 0; i < element.GetChildCount(); ++i)
        LoadResourceItem(*element.GetChildAt(i), archive);
    return 0;
}

std::int32_t VFormResourceManager::AddResource(const VWideString& id, std::unique_ptr<TZKObject> object) {
    // The smart pointer lets go only when the insertion succeeds; a refused object is deleted on
    // return, and the result is 0 either way.
    if (resources_.InsertEntry(resources_.FindInsertIndex(id), id, object.get())) object.release();
    return 0;
}

std::int32_t VFormResourceManager::DeclareStyles(const VDescription& element) {
    for (std::int32_t i = 0; i < element.GetChildCount(); ++i) DeclareStyle(*element.GetChildAt(i));
    return 0;
}

std::int32_t VFormResourceManager::DeclareStyle(const VDescription& element) {
    VWideString id;
    element.GetString(id, u"id", nullptr);
    std::unique_ptr<VDescription> copy(new VDescription(element));
    // The same ownership rule as in AddResource, applied to a copy of the element.
    if (copy != nullptr && styles_.InsertEntry(styles_.FindInsertIndex(id), id, copy.get())) copy.release();
    return 0;
}

void VFormResourceManager::RegisterPages(const VDescription& skin) {
    for (std::int32_t i = 0; i < skin.GetChildCount(); ++i) {
        const VDescription* page = skin.GetChildAt(i);
        // Compare answers 0 for equal text. Other children of the skin, such as "resource" and
        // "declare_style", are skipped here.
        if (page->GetTag().Compare(u"window") != 0 && page->GetTag().Compare(u"page") != 0) continue;
        VWideString id;
        page->GetString(id, u"id", nullptr);
        std::unique_ptr<VDescription> copy(new VDescription(*page));
        // A negative index means the copy was not taken, so it is deleted at the end of this pass.
        if (copy != nullptr && pages_.InsertSorted(id, copy.get()) >= 0) copy.release();
    }
}

TZKObject* VFormResourceManager::FindResource(const VWideString& id) const {
    return resources_.FindSorted(id);
}

const VDescription* VFormResourceManager::FindStyle(const VWideString& id) const {
    return styles_.FindSorted(id);
}

const VDescription* VFormResourceManager::FindPage(const VWideString& id) const {
    return pages_.FindSorted(id);
}

// Not const, unlike FindStyle, because it may call OnError. The message is built as tag,
// separator, style id and the missing-style text.
const VDescription* VFormResourceManager::FindControlStyle(const VDescription& element) {
    VWideString id;
    element.GetString(id, u"style", nullptr);
    if (const VDescription* style = FindStyle(id)) return style;
    VString message = VString::VStringFromWideText(element.GetTag().GetText(), -1);
    message.AppendText(kSkinTagSeparator);
    message.Append(VString::VStringFromWideText(id.GetText(), -1));
    message.AppendText(kSkinStyleMissing);
    OnError(message.GetText());
    return nullptr;
}

// Both outputs are written even when the result is null, so neither pointer may be null. Nothing
// is reported here; the form builders word their own messages. An id that belongs to a sound fails
// the cast and gives null.
VZRAnimation* VFormResourceManager::ParseImageSpec(const VWideString& reference, bool* hasRect,
                                                   ImageArea* rect) const {
    const VImageReference parsed = ParseImageReference(reference);
    *hasRect = parsed.hasRect;
    *rect = parsed.rect;
    if (!parsed.valid) return nullptr;
    return TZKDynamicCast<VZRAnimation>(FindResource(parsed.id), "VZRAnimation");
}

// The result is either the resource's own image or the caller's holder, so the caller must not
// free it and must keep the holder alive while using it. A reference with a rectangle needs a
// holder; one without works with null.
const ImageBufferInfo* VFormResourceManager::GetImageResource(const VWideString& reference,
                                                              ImageBufferInfo* holder) {
    bool hasRect = false;
    ImageArea rect{};
    const VZRAnimation* resource = ParseImageSpec(reference, &hasRect, &rect);
    if (resource == nullptr) return nullptr;
    if (!hasRect) return resource->GetImage();
    if (holder == nullptr || ImageMakeSubImage(holder, resource->GetImage(), &rect) != 0) return nullptr;
    return holder;
}

bool VFormResourceManager::IsTrueTypeFace(const char* face) const {
    // The face name arrives in the ANSI code page and is converted to UTF-8 before the platform is
    // asked.
    return platform::IsOutlineFace(platform::AnsiToUtf8(face));
}
