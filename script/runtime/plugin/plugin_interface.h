/* The tables through which a plug-in library and the script engine meet. This is the one header a
 * plug-in author includes; it is plain C (C11 or C++) and holds nothing but tables of
 * pointer-sized words, fixed-width integers and UTF-16 text in char16_t.
 *
 * Calling convention: every entry is an ordinary C function of the platform and receives the
 * address of the table it was taken from as its first argument.
 *
 * A plug-in library exports VQS_PLUGIN_ENTRYPOINT, which returns the library's entry table
 * (VQS_PLUGIN_INTERFACE). The engine hands the library a context's callback table
 * (VQS_CONTEXT_INTERFACE) through which it reaches the virtual machine. Script objects never cross
 * the boundary as themselves: an object is the address of its "VQS_OBJECT" table (VQS_OBJECT),
 * and the type-specific tables ("VQS_INTEGER_INTERFACE" and the others) are asked for by name
 * through VQS_OBJECT::GetInterface. Host files cross as VQS_STREAM_INTERFACE tables; a library
 * that gives the engine a file of its own fills a table of the same layout.
 *
 * Results named VQS_RESULT are the engine's error results: null for success, a small code
 * (-1 to 6), or the address of a NUL-terminated Shift-JIS message. */
#ifndef QURELLO_SCRIPT_RUNTIME_PLUGIN_INTERFACE_H
#define QURELLO_SCRIPT_RUNTIME_PLUGIN_INTERFACE_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
#define VQS_PLUGIN_EXTERN_C extern "C"
#define VQS_TABLE_WORDS(type, words) static_assert(sizeof(type) == (words) * sizeof(void*), #type)
#else
#define VQS_PLUGIN_EXTERN_C
#define VQS_TABLE_WORDS(type, words) _Static_assert(sizeof(type) == (words) * sizeof(void*), #type)
#endif

/* Marks the library's entry point for export: VQS_PLUGIN_EXPORT VQS_PLUGIN_INTERFACE*
 * VQS_PLUGIN_ENTRYPOINT(void) { ... } */
#define VQS_PLUGIN_EXPORT VQS_PLUGIN_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The tables are laid out by hand, one entry to a line where it fits. */
/* clang-format off */

typedef const char* VQS_RESULT;

typedef struct VQS_OBJECT VQS_OBJECT;
typedef struct VQS_CONTEXT_INTERFACE VQS_CONTEXT_INTERFACE;
typedef struct VQS_PLUGIN_INTERFACE VQS_PLUGIN_INTERFACE;
typedef struct VQS_STREAM_INTERFACE VQS_STREAM_INTERFACE;
typedef struct VQS_REFERENCE_INTERFACE VQS_REFERENCE_INTERFACE;
typedef struct VQS_INTEGER_INTERFACE VQS_INTEGER_INTERFACE;
typedef struct VQS_REAL_INTERFACE VQS_REAL_INTERFACE;
typedef struct VQS_STRING_INTERFACE VQS_STRING_INTERFACE;
typedef struct VQS_ARRAY_INTERFACE VQS_ARRAY_INTERFACE;
typedef struct VQS_HASH_INTERFACE VQS_HASH_INTERFACE;

/* Run states of a context. */
enum {
    VQS_STATE_STOPPED = 0,
    VQS_STATE_RUNNING = 1,
    VQS_STATE_PAUSED = 2
};

/* Results of VQS_CONTEXT_INTERFACE::Lock and WaitContextMutex. */
enum {
    VQS_LOCK_HELD = 0,
    VQS_LOCK_NOT_RUNNING = 1,
    VQS_LOCK_TIMEOUT = 4
};

/* Type codes of VQS_CONTEXT_INTERFACE::CreateObject (0: by the type name). */
enum {
    VQS_TYPE_BY_NAME = 0,
    VQS_TYPE_REFERENCE = 1,
    VQS_TYPE_ARRAY = 2,
    VQS_TYPE_HASH = 3,
    VQS_TYPE_INTEGER = 4,
    VQS_TYPE_REAL = 5,
    VQS_TYPE_STRING = 6
};

/* Open flags of VQS_CONTEXT_INTERFACE::OpenFile, and seek origins of the stream tables. */
enum {
    VQS_OPEN_CREATE = 0x01,
    VQS_OPEN_READ = 0x02,
    VQS_OPEN_WRITE = 0x04,
    VQS_OPEN_SHARE_READ = 0x10,
    VQS_OPEN_SHARE_WRITE = 0x20
};
enum {
    VQS_SEEK_BEGIN = 0,
    VQS_SEEK_CURRENT = 1,
    VQS_SEEK_END = 2
};

/* The name under which the library exports its entry point, and its type. */
#define VQS_PLUGIN_ENTRYPOINT_NAME "VQS_PLUGIN_ENTRYPOINT"
typedef VQS_PLUGIN_INTERFACE* (*VQS_PLUGIN_ENTRYPOINT_FUNCTION)(void);

/* The library's entry table, supplied by the library. Attach is called once when the first
 * context starts the library, Detach when that context is reset with release of its image;
 * CreateObject by the object factory for a type name nothing else knows, library by library in
 * load order until one answers. CreateObject answers with the "VQS_OBJECT" table of an object it
 * made through the callback table (CreatePluginObject or another Create entry); the engine takes
 * ownership of that object. */
struct VQS_PLUGIN_INTERFACE {
    void* Reserved; /* never called */
    void (*Attach)(VQS_PLUGIN_INTERFACE* self, VQS_CONTEXT_INTERFACE* context);
    void (*Detach)(VQS_PLUGIN_INTERFACE* self, VQS_CONTEXT_INTERFACE* context);
    VQS_OBJECT* (*CreateObject)(VQS_PLUGIN_INTERFACE* self, VQS_CONTEXT_INTERFACE* context,
                                const char16_t* typeName);
};
VQS_TABLE_WORDS(VQS_PLUGIN_INTERFACE, 4);

/* One context's callback table. Objects returned by PopObject, LoadObject, CreateObject and
 * CreateReference to CreatePluginObject belong to the library: it hands them back with PushObject,
 * passes them to a call that takes ownership, or deletes them through VQS_OBJECT::Delete. */
struct VQS_CONTEXT_INTERFACE {
    /* The run state (VQS_STATE_*); SetState returns the previous one. */
    int32_t (*GetState)(VQS_CONTEXT_INTERFACE* self);
    int32_t (*SetState)(VQS_CONTEXT_INTERFACE* self, int32_t state);
    /* The position of the next instruction in the image's code. */
    int32_t (*GetInstructionPointer)(VQS_CONTEXT_INTERFACE* self);
    void (*SetInstructionPointer)(VQS_CONTEXT_INTERFACE* self, int32_t position);
    /* The context's mutex alone, leaving the machine running: VQS_LOCK_HELD or VQS_LOCK_TIMEOUT. */
    int32_t (*WaitContextMutex)(VQS_CONTEXT_INTERFACE* self, uint32_t timeoutMs);
    int32_t (*ReleaseContextMutex)(VQS_CONTEXT_INTERFACE* self);
    /* Pauses the running machine at an instruction boundary and holds it (VQS_LOCK_*); a thread of
     * the library holds the context this way while it calls the entries that touch objects. */
    int32_t (*Lock)(VQS_CONTEXT_INTERFACE* self, uint32_t timeoutMs);
    int32_t (*Unlock)(VQS_CONTEXT_INTERFACE* self);
    /* Runs the script function at the code address with copies of the objects (null entries are
     * skipped); the objects stay the library's. */
    VQS_RESULT (*CallFunction)(VQS_CONTEXT_INTERFACE* self, int32_t address, VQS_OBJECT* const* arguments,
                               int32_t count);
    /* PushObject takes ownership; PopObject gives the top value up, or null. */
    int32_t (*PushObject)(VQS_CONTEXT_INTERFACE* self, VQS_OBJECT* object);
    VQS_OBJECT* (*PopObject)(VQS_CONTEXT_INTERFACE* self);
    /* A file found as scripts find files; the table owns it (Release closes it). Null when it does
     * not open. */
    VQS_STREAM_INTERFACE* (*OpenFile)(VQS_CONTEXT_INTERFACE* self, const char16_t* name, uint32_t flags);
    /* The saved context and value records, written to and read from the library's own stream. */
    VQS_RESULT (*SaveContext)(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* file);
    VQS_RESULT (*LoadContext)(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* file);
    VQS_RESULT (*SaveObject)(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* file, VQS_OBJECT* object);
    VQS_RESULT (*LoadObject)(VQS_CONTEXT_INTERFACE* self, VQS_STREAM_INTERFACE* file, VQS_OBJECT** object);
    /* A value or object by type code or name (VQS_TYPE_*); constructor receives the address of a
     * script structure's constructor, else -1. Null when nothing can be made. */
    VQS_OBJECT* (*CreateObject)(VQS_CONTEXT_INTERFACE* self, int32_t type, const char16_t* name,
                                int32_t* constructor);
    /* The context's variable stack, the image's global variables and its data objects; they stay
     * the engine's. */
    VQS_OBJECT* (*GetStack)(VQS_CONTEXT_INTERFACE* self);
    VQS_OBJECT* (*GetGlobal)(VQS_CONTEXT_INTERFACE* self);
    VQS_OBJECT* (*GetData)(VQS_CONTEXT_INTERFACE* self);
    /* New values. */
    VQS_OBJECT* (*CreateReference)(VQS_CONTEXT_INTERFACE* self, VQS_OBJECT* target);
    VQS_OBJECT* (*CreateInteger)(VQS_CONTEXT_INTERFACE* self, int32_t value);
    VQS_OBJECT* (*CreateReal)(VQS_CONTEXT_INTERFACE* self, double value);
    VQS_OBJECT* (*CreateString)(VQS_CONTEXT_INTERFACE* self, const char16_t* text);
    /* A new object whose operations are the library's: it fills the returned table's entries with
     * its own functions before the object is used. */
    VQS_OBJECT* (*CreatePluginObject)(VQS_CONTEXT_INTERFACE* self);
    /* The process-wide sound mixer and display device, made when missing. */
    void (*CreateSoundMixer)(VQS_CONTEXT_INTERFACE* self);
    void (*CreateDrawDevice)(VQS_CONTEXT_INTERFACE* self);
    /* The engine's global heap (for the exported heap functions). */
    void* (*GetGlobalHeap)(VQS_CONTEXT_INTERFACE* self);
};
VQS_TABLE_WORDS(VQS_CONTEXT_INTERFACE, 28);

/* The "VQS_OBJECT" table of a script object. Entries 6 to 10, 13, 14 and 17 to 20 return error
 * results. Objects passed in and out are object tables; the context argument is the callback
 * table of the context the operation runs for (null where the engine has none).
 *
 * Delete deletes the object (only for objects the library owns). For an object made with
 * CreatePluginObject the library may replace every entry: the engine calls entry Delete with the
 * table, after the object has already let go of it, when the object is destroyed, so that the
 * library learns that it is gone. A library that replaces Delete keeps the entry it found there
 * and calls it at the end of its own: that entry deletes the object when the library asked, and
 * does nothing when the engine is destroying the object already. */
struct VQS_OBJECT {
    void* Reserved; /* never called */
    void (*Delete)(VQS_OBJECT* self);
    /* "VQS_OBJECT", a type-specific table such as "VQS_INTEGER_INTERFACE", or null. */
    void* (*GetInterface)(VQS_OBJECT* self, const char16_t* name);
    const char16_t* (*GetTypeName)(VQS_OBJECT* self);
    /* self when the type name equals the name exactly, else null. */
    VQS_OBJECT* (*QueryType)(VQS_OBJECT* self, const char16_t* name);
    /* A new object of the same type and value, owned by the caller. */
    VQS_OBJECT* (*Duplicate)(VQS_OBJECT* self);
    /* Assign and BinaryOperate consume the source on success (it must not be used afterwards);
     * on failure it stays the caller's. A library's own Assign and BinaryOperate do the same:
     * they delete the source (its Delete entry) when they succeed. */
    VQS_RESULT (*Assign)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, VQS_OBJECT* source);
    VQS_RESULT (*UnaryOperate)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, int32_t code);
    VQS_RESULT (*BinaryOperate)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, int32_t code,
                                VQS_OBJECT* operand);
    /* Writes -1 (true) or 0 (false) into result. */
    VQS_RESULT (*Compare)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, int32_t* result, int32_t code,
                          VQS_OBJECT* operand);
    VQS_RESULT (*GetElementIndex)(VQS_OBJECT* self, int32_t* index, VQS_OBJECT* indexObject);
    /* The element (not owned by the caller), or null. */
    VQS_OBJECT* (*GetElementAt)(VQS_OBJECT* self, int32_t index);
    /* Takes ownership of the object; returns what the container now holds there, or null (then
     * the caller keeps the object). */
    VQS_OBJECT* (*SetElementAt)(VQS_OBJECT* self, int32_t index, VQS_OBJECT* object);
    VQS_RESULT (*GetMemberFunctionIndex)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, int32_t* number,
                                         const char16_t* name);
    /* arguments[0] stands for the object whose member is called; the member delivers its result
     * with VQS_CONTEXT_INTERFACE::PushObject. The arguments stay the caller's. */
    VQS_RESULT (*CallMemberFunction)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context, int32_t number,
                                     VQS_OBJECT* const* arguments, int32_t count);
    int32_t (*LinkElements)(VQS_OBJECT* self);
    void (*ReleaseReference)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*CommitAllReference)(VQS_OBJECT* self, VQS_CONTEXT_INTERFACE* context);
    /* The object's own record, written to or read from the stream. */
    VQS_RESULT (*Save)(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE* context);
    VQS_RESULT (*Load)(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, VQS_CONTEXT_INTERFACE* context);
    /* The object's Shift-JIS text dump, written with one Write of the stream. */
    VQS_RESULT (*DumpObject)(VQS_OBJECT* self, VQS_STREAM_INTERFACE* stream, int32_t indent,
                             VQS_CONTEXT_INTERFACE* context);
    void* Unused[11]; /* never called or read by the engine */
};
VQS_TABLE_WORDS(VQS_OBJECT, 32);

/* A file. The engine's tables are made by VQS_CONTEXT_INTERFACE::OpenFile (released by the library
 * with Release) or lent for the length of one call. A library's own table, given to the engine,
 * needs entries Read to SetEndOfFile only. Without a file every entry gives 0. */
struct VQS_STREAM_INTERFACE {
    void (*Release)(VQS_STREAM_INTERFACE* self);
    uint32_t (*Read)(VQS_STREAM_INTERFACE* self, void* buffer, uint32_t count);
    uint32_t (*Write)(VQS_STREAM_INTERFACE* self, const void* buffer, uint32_t count);
    uint32_t (*GetLength)(VQS_STREAM_INTERFACE* self);
    /* The new position; origin VQS_SEEK_*. */
    uint32_t (*Seek)(VQS_STREAM_INTERFACE* self, int32_t offset, int32_t origin);
    uint32_t (*GetPosition)(VQS_STREAM_INTERFACE* self);
    /* 0, or 1 when the file cannot be ended there. */
    int32_t (*SetEndOfFile)(VQS_STREAM_INTERFACE* self);
    /* The full path of a disk file (Shift-JIS), else null. */
    const char* (*GetFilePath)(VQS_STREAM_INTERFACE* self);
};
VQS_TABLE_WORDS(VQS_STREAM_INTERFACE, 8);

/* "VQS_REFERENCE_INTERFACE" of a Reference. */
struct VQS_REFERENCE_INTERFACE {
    /* The object finally pointed at (reference chains followed), or null. */
    VQS_OBJECT* (*GetTarget)(VQS_REFERENCE_INTERFACE* self);
    void (*SetTarget)(VQS_REFERENCE_INTERFACE* self, VQS_OBJECT* target, VQS_CONTEXT_INTERFACE* context);
};
VQS_TABLE_WORDS(VQS_REFERENCE_INTERFACE, 2);

/* "VQS_INTEGER_INTERFACE" of an Integer. Stores keep the variable's width (Int8 to Uint32). */
struct VQS_INTEGER_INTERFACE {
    int32_t (*GetInteger)(VQS_INTEGER_INTERFACE* self);  /* the low 32 bits */
    void (*SetInteger)(VQS_INTEGER_INTERFACE* self, int32_t value);  /* sign-extended */
    int64_t (*GetInteger64)(VQS_INTEGER_INTERFACE* self);
    void (*SetInteger64)(VQS_INTEGER_INTERFACE* self, uint32_t low, uint32_t high);
};
VQS_TABLE_WORDS(VQS_INTEGER_INTERFACE, 4);

/* "VQS_REAL_INTERFACE" of a Real. */
struct VQS_REAL_INTERFACE {
    double (*GetReal)(VQS_REAL_INTERFACE* self);
    void (*SetReal)(VQS_REAL_INTERFACE* self, double value);
};
VQS_TABLE_WORDS(VQS_REAL_INTERFACE, 2);

/* "VQS_STRING_INTERFACE" of a String. */
struct VQS_STRING_INTERFACE {
    /* The NUL-terminated text; valid until the String changes. */
    const char16_t* (*GetText)(VQS_STRING_INTERFACE* self);
    /* Room for length units and a NUL; the text's address, for the library to write into. Null
     * for a negative length or when memory runs out. */
    char16_t* (*GetBuffer)(VQS_STRING_INTERFACE* self, int32_t length);
    /* Ends the text after what was written: length units, or, for a negative length, up to the
     * first NUL. */
    void (*ReleaseBuffer)(VQS_STRING_INTERFACE* self, int32_t length);
};
VQS_TABLE_WORDS(VQS_STRING_INTERFACE, 3);

/* "VQS_ARRAY_INTERFACE" of an Array and of the stack and global spaces (the name compares
 * exactly). Indices outside the array change nothing. */
struct VQS_ARRAY_INTERFACE {
    int32_t (*GetLength)(VQS_ARRAY_INTERFACE* self);
    /* 1 when the index is past the end or its element is empty, else 0. */
    int32_t (*IsEmpty)(VQS_ARRAY_INTERFACE* self, int32_t index);
    void (*Swap)(VQS_ARRAY_INTERFACE* self, int32_t first, int32_t second);
    /* Takes ownership; past the end the gap is filled with empty elements. */
    void (*Insert)(VQS_ARRAY_INTERFACE* self, int32_t index, VQS_OBJECT* object);
    /* Deletes count elements from the index (clipped to the end). */
    void (*Remove)(VQS_ARRAY_INTERFACE* self, int32_t index, int32_t count);
    /* Removes the element without deleting it; ownership passes to the caller. Null past the end
     * or for an empty element. */
    VQS_OBJECT* (*Detach)(VQS_ARRAY_INTERFACE* self, int32_t index);
};
VQS_TABLE_WORDS(VQS_ARRAY_INTERFACE, 6);

/* "VQS_HASH_INTERFACE" of a Hash and of a script structure (the name compares exactly). */
struct VQS_HASH_INTERFACE {
    int32_t (*GetLength)(VQS_HASH_INTERFACE* self);
    /* The tag's value (not owned by the caller), or null; never creates the tag. */
    VQS_OBJECT* (*GetElement)(VQS_HASH_INTERFACE* self, const char16_t* tag);
    /* A new String holding the tag at that position (owned by the caller), or null. */
    VQS_OBJECT* (*GetTagName)(VQS_HASH_INTERFACE* self, int32_t position);
    void (*Remove)(VQS_HASH_INTERFACE* self, const char16_t* tag);
    /* Deletes every entry; the default element stays. */
    void (*RemoveAll)(VQS_HASH_INTERFACE* self);
    /* Takes ownership; the old default element is deleted. */
    void (*SetDefaultElement)(VQS_HASH_INTERFACE* self, VQS_OBJECT* object);
};
VQS_TABLE_WORDS(VQS_HASH_INTERFACE, 6);

/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif
