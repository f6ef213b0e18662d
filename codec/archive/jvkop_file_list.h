// The description of an archive to be built: a tree of files, each with its encoding and
// optionally its own password, and directories, read from and written to an XML document:
//
//   <file name="title.png" encoding="jvkop_crypt"/>
//   <directory name="sound"><file name="bgm.ogg"/></directory>
//
// Element and encoding names match without regard to ASCII case; other elements are ignored and
// an unknown or missing encoding is "raw". Passwords are read but never written: the key is
// given when the archive is built.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/object/typed_ptr_array.h"
#include "foundation/text/narrow_string.h"

class TZKFileObject;
class VDescription;

class JVKOPFileList : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPFileList, TZKObject)
public:
    // One file or directory of the list.
    class VFileItem : public TZKObject {
        TZK_DECLARE_CLASS(VFileItem, TZKObject)
    public:
        bool IsDirectory() const;

        VString name;
        std::uint32_t attributes = 0;
        std::uint32_t encoding = 0;
        VString password;
        VObjArray<VFileItem> children;  // a directory's items
    };

    JVKOPFileList() = default;

    // Adds a file to the current directory; null password: none. 0, or 1 when memory ran out.
    int AddFile(const char* name, std::uint32_t encoding, const char* password);
    // Adds an empty directory to the current directory. 0, or 1.
    int AddDirectory(const char* name);
    // Makes the current directory's sub-directory of that name (ASCII case ignored) current.
    // 0, or 1 when there is none.
    int EnterDirectory(const char* name);
    // Makes the enclosing directory current (nothing at the root).
    void LeaveDirectory();
    // The names from the root to the current directory, each followed by "\".
    VString GetCurrentPath() const;
    // Walks from the root through the "\"-separated names. 0, or 1 when one is missing (the
    // current directory is then the last one found).
    int SetCurrentPath(const char* path);
    // Empties the list.
    void Clear();

    // The root's items.
    const VObjArray<VFileItem>& GetItems() const { return root_; }
    // The current directory's items.
    const VObjArray<VFileItem>& GetCurrentItems() const;

    // Replaces the list by the document read from the file (its encoding declaration honoured,
    // Shift-JIS without one). 0, or 1 when the document has errors (the list is then empty).
    int Load(TZKFileObject* file);
    // Writes the list as a document with its encoding declaration (Shift-JIS). 0, or 1.
    int Save(TZKFileObject* file) const;

    // The encoding's name in file lists, or null for another code.
    static const char* GetEncodingName(std::uint32_t encoding);
    // The code of an encoding name (ASCII case ignored); raw for another or a missing name.
    static std::uint32_t GetEncodingCode(const char16_t* name);

private:
    VObjArray<VFileItem>& CurrentItems();
    bool LoadItems(const VDescription& element);

    VObjArray<VFileItem> root_;
    // The directories from the root to the current one (not owned).
    VTypedPtrArray<VFileItem> path_;
};
