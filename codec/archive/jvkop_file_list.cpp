/*
 * Builds a tree of files and directories in memory and converts it to and from an XML document. A
 * stack of pointers, path_, marks the current directory: adding, entering and listing work on its
 * top item's children, or on the root when it is empty. Load fills the tree through the same
 * AddFile and AddDirectory calls, moving path_ as it recurses, while Save walks the tree from the
 * root and leaves path_ alone. The stack only borrows items that the tree owns, so it must be
 * emptied before the tree is deleted.
 */
#include "codec/archive/jvkop_file_list.h"

#include "codec/archive/jvkop_directory.h"
#include "foundation/core/text_compare.h"
#include "foundation/description/description.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "foundation/text/wide_string.h"

namespace {

// Holds each name twice, narrow for GetEncodingName and wide for comparison with the document's
// text, so both spellings must agree.
struct EncodingName {
    std::uint32_t code;
    const char* name;
    const char16_t* wideName;
};

constexpr EncodingName kEncodingNames[] = {
    {kJVKOPEncodingRaw, "raw", u"raw"},
    {kJVKOPEncodingCode, "jvkop_code", u"jvkop_code"},
    {kJVKOPEncodingCrypt, "bshf_crypt", u"bshf_crypt"},
    {kJVKOPEncodingCodeCrypt, "jvkop_crypt", u"jvkop_crypt"},
};

VString Narrow(const VWideString& text) {
    return VString::VStringFromWideText(text.GetText(), -1);
}

VWideString Wide(const VString& text) {
    return VWideString::VWideStringFromNarrowText(text.GetText(), -1);
}

bool TagIs(const VDescription& node, const char16_t* tag) {
    return CompareWideTextNoCase(node.GetTag().GetText(), tag) == 0;
}

// Adds one element per item below the parent, and recurses for directories. On failure the
// elements already added stay with the parent.
bool SaveItems(const VObjArray<JVKOPFileList::VFileItem>& items, VDescription* parent) {
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
        const JVKOPFileList::VFileItem& item = *items.GetAt(i);
        VDescription* element = parent->CreateDescription();
        if (element == nullptr || !parent->AddChild(element)) {
            // Deleted only because the parent did not take it; after a successful AddChild the
            // element is left to the parent. When CreateDescription returned null the delete does
            // nothing.
            delete element;
            return false;
        }
        if (!element->SetTag(item.IsDirectory() ? u"directory" : u"file") ||
            !element->SetString(u"name", Wide(item.name).GetText())) {
            return false;
        }
        if (item.IsDirectory()) {
            if (!SaveItems(item.children, element)) return false;
            continue;
        }
        const char* encoding = JVKOPFileList::GetEncodingName(item.encoding);
        // An encoding without a name in the table gets no attribute, and Load then reads the file
        // as raw.
        if (encoding != nullptr && !element->SetString(u"encoding", Wide(VString(encoding)).GetText()))
            return false;
    }
    return true;
}

}  // namespace

bool JVKOPFileList::VFileItem::IsDirectory() const {
    return (attributes & kJVKOPAttributeDirectory) != 0;
}

const char* JVKOPFileList::GetEncodingName(std::uint32_t encoding) {
    for (const EncodingName& entry : kEncodingNames) {
        if (entry.code == encoding) return entry.name;
    }
    return nullptr;
}

std::uint32_t JVKOPFileList::GetEncodingCode(const char16_t* name) {
    for (const EncodingName& entry : kEncodingNames) {
        if (name != nullptr && CompareWideTextNoCase(name, entry.wideName) == 0) return entry.code;
    }
    return kJVKOPEncodingRaw;
}

// The reference is to the top item's own child array, so it holds only as long as that item
// exists.
VObjArray<JVKOPFileList::VFileItem>& JVKOPFileList::CurrentItems() {
    return path_.GetCount() > 0 ? path_.GetFromTop(0)->children : root_;
}

const VObjArray<JVKOPFileList::VFileItem>& JVKOPFileList::GetCurrentItems() const {
    return path_.GetCount() > 0 ? path_.GetFromTop(0)->children : root_;
}

// Names are not compared with those already present, so a directory can hold several items of the
// same name.
int JVKOPFileList::AddFile(const char* name, std::uint32_t encoding, const char* password) {
    auto* item = new VFileItem;
    if (item == nullptr) return 1;
    item->encoding = encoding;
    if (!item->name.AssignText(name != nullptr ? name : "") ||
        !item->password.AssignText(password != nullptr ? password : "") || CurrentItems().Add(item) < 0) {
        // Reached also when Add refuses the item, which then still belongs to this method.
        delete item;
        return 1;
    }
    return 0;
}

int JVKOPFileList::AddDirectory(const char* name) {
    auto* item = new VFileItem;
    if (item == nullptr) return 1;
    item->attributes = kJVKOPAttributeDirectory;
    if (!item->name.AssignText(name != nullptr ? name : "") || CurrentItems().Add(item) < 0) {
        delete item;
        return 1;
    }
    return 0;
}

// Takes the first directory that matches, passing over files of the same name. When none matches,
// the current directory stays as it was.
int JVKOPFileList::EnterDirectory(const char* name) {
    const VObjArray<VFileItem>& items = CurrentItems();
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
        VFileItem* item = items.GetAt(i);
        if (item->IsDirectory() && item->name.CompareNoCase(name != nullptr ? name : "") == 0) {
            return path_.Add(item) < 0 ? 1 : 0;
        }
    }
    return 1;
}

void JVKOPFileList::LeaveDirectory() {
    // Drops only the pointer; the directory and its items remain in the tree.
    if (path_.GetCount() > 0) path_.RemoveAt(path_.GetCount() - 1);
}

VString JVKOPFileList::GetCurrentPath() const {
    VString path;
    for (std::int32_t i = 0; i < path_.GetCount(); ++i) {
        path.Append(path_.GetAt(i)->name);
        path.AppendChar('\\');
    }
    return path;
}

// Starts from the root, so a null or empty path makes the root current.
int JVKOPFileList::SetCurrentPath(const char* path) {
    path_.RemoveAll();
    if (path == nullptr) return 0;
    const VString text(path);
    std::int32_t start = 0;
    while (start < text.GetLength()) {
        std::int32_t end = text.FindChar('\\', start);
        if (end < 0) end = text.GetLength();
        // Empty names are skipped, so a leading, doubled or trailing "\" does no harm and the
        // result of GetCurrentPath can be passed back. For "sound\bgm\" the pieces are 0 to 5 and
        // 6 to 9, and start then reaches the length, 10.
        if (end > start && EnterDirectory(text.Middle(start, end - start).GetText()) != 0) return 1;
        start = end + 1;
    }
    return 0;
}

void JVKOPFileList::Clear() {
    // Must come before the deletion, which would leave these pointers dangling.
    path_.RemoveAll();
    root_.DeleteAll();
}

// Adds the element's children to the current directory, so the caller has to make the right
// directory current first.
bool JVKOPFileList::LoadItems(const VDescription& element) {
    for (std::int32_t i = 0; i < element.GetChildCount(); ++i) {
        const VDescription& child = *element.GetChildAt(i);
        VWideString name;
        child.GetString(name, u"name", u"");
        if (TagIs(child, u"file")) {
            VWideString encoding;
            VWideString password;
            child.GetString(encoding, u"encoding", u"");
            child.GetString(password, u"password", u"");
            if (AddFile(Narrow(name).GetText(), GetEncodingCode(encoding.GetText()),
                        Narrow(password).GetText()) != 0)
                return false;
        } else if (TagIs(child, u"directory")) {
            const VString narrow = Narrow(name);
            if (AddDirectory(narrow.GetText()) != 0) return false;
            // The item just added, even when an earlier directory has the same name.
            if (path_.Add(CurrentItems().GetFromTop(0)) < 0) return false;
            const bool loaded = LoadItems(child);
            // Done before the result is checked, so the path is back at this level on failure too.
            LeaveDirectory();
            if (!loaded) return false;
        }
    }
    return true;
}

int JVKOPFileList::Load(TZKFileObject* file) {
    // The old list is gone even when the file is null or cannot be read.
    Clear();
    if (file == nullptr) return 1;
    VStreamBuffer bytes;
    bytes.AppendFromFile(file);
    VDescription document;
    // ReadDescription returns null on success. If LoadItems fails part way, the Clear below
    // removes the items already added.
    if (document.ReadDescription(bytes, kDescriptionModeEntities, kTextEncodingShiftJIS) != nullptr ||
        !LoadItems(document)) {
        Clear();
        return 1;
    }
    return 0;
}

int JVKOPFileList::Save(TZKFileObject* file) const {
    VDescription document;
    // The root has no element of its own: its items become direct children of the document, where
    // LoadItems expects them.
    if (file == nullptr || !SaveItems(root_, &document)) return 1;
    return document.WriteDescription(file, 0, kDescriptionModeDeclaration, kTextEncodingShiftJIS) == nullptr
               ? 0
               : 1;
}
