// What a value asks of the machine that runs it, and all that it sees of that machine: results
// pushed onto the stack, messages composed in the machine's error text, the value records of saved
// contexts, the root spaces that reference paths start from, and calls into the functions of the
// attached image (structure members and overloads, the String's Call). The context implements it;
// the values are built below the machine and know nothing else of it.
//
// The pools of temporaries are kept here, by the values themselves, and the argument checks and
// readers need no machine: they work on any argument array.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/object/typed_ptr_array.h"
#include "script/runtime/values/qs_types.h"

class TZKFileObject;
class VString;
class VWideString;
class VQSObject;
class VQSElementArray;

using VQSObjectList = VTypedPtrArray<VQSObject>;

class VQSValueServices {
public:
    VQSValueServices(const VQSValueServices&) = delete;
    VQSValueServices& operator=(const VQSValueServices&) = delete;

    // Temporary objects, kept in pools of eight per type tag that belong to the values: a value of
    // type code 1 to 6 owned by the caller (null for other codes), and the way back, which takes
    // ownership of any object (a pool keeps only the classes it makes, reset and detached from its
    // referrers; everything else, and what a full pool cannot take, is deleted).
    VQSObject* AllocateObject(std::int32_t type);
    void FreeObject(VQSObject* object);
    // Temporary values made ready: an Integer of full width holding the value, a Real, a String
    // holding the text (null: empty) and a Reference bound to the target (to nothing for null).
    // Null when memory runs out.
    VQSObject* NewIntegerValue(std::int64_t value);
    VQSObject* NewRealValue(double value);
    VQSObject* NewStringValue(const char16_t* text);
    VQSObject* NewReferenceTo(VQSObject* target);
    // A copy of the value equal to what its Duplicate makes (an Integer of full width), owned by
    // the caller, taken from the pools for an Integer, a Real and a String; null when memory
    // runs out.
    VQSObject* DuplicateValue(VQSObject* value);
    // Result delivery of member functions: the object becomes the stack's new top; and its top
    // taken back (ownership passes to the caller), null when empty.
    virtual std::int32_t PushObject(VQSObject* object) = 0;
    virtual VQSObject* PopObject() = 0;
    // Composes a message in the machine's error text; the pointer stays valid until the next one.
    virtual TZKError ComposeError(const VString& text) = 0;
    virtual TZKError ComposeError(const char* text) = 0;

    // A value's record with its header, as saved contexts and containers hold them.
    virtual TZKError SaveObject(TZKFileObject* file, VQSObject* object) = 0;
    virtual TZKError LoadObject(TZKFileObject* file, VQSObject** out) = 0;
    // The root space of a reference path: the stack, the image's global variables or its data
    // objects; null for other storage classes and without an image.
    virtual VQSObject* GetStorageRoot(VQSStorageClass storage) = 0;

    // The code address of the image's function of that name; null without an image or function.
    virtual const std::int32_t* FindFunction(const char16_t* name) = 0;
    // Continues the running loop at the function at the address as a member call whose arguments
    // wait in the argument array. Fails, with nothing changed, when the address is not the entry
    // of a function.
    virtual TZKError EnterMemberFunction(std::int32_t address) = 0;
    // Runs the function at the address to its return with copies of the arguments.
    virtual TZKError CallFunction(std::int32_t address, const VQSObjectList* arguments) = 0;
    // Calls an image, System, program or plug-in function; the arguments wait in the argument
    // array.
    virtual TZKError CallGlobalFunction(const char16_t* name) = 0;
    virtual std::int32_t GetInstructionPointer() const = 0;
    virtual void SetInstructionPointer(std::int32_t ip) = 0;
    // The run state (0 stopped, 1 running, 2 paused); setting it gives the previous one.
    virtual std::int32_t GetState() const = 0;
    virtual std::int32_t SetState(std::int32_t state) = 0;

    // Argument checks and readers; they follow references. The count check fails when the count
    // is below the minimum or above the maximum (the minimum when the maximum is 0); a reader
    // gives the default for a missing argument and leaves the out value alone when it fails.
    static TZKError CheckArgumentCount(const VQSElementArray* arguments, std::int32_t minimum,
                                       std::int32_t maximum);
    static TZKError GetArgInteger(std::int32_t* out, const VQSElementArray* arguments, std::int32_t index,
                                  std::int32_t defaultValue);
    static TZKError GetArgInteger64(std::int64_t* out, const VQSElementArray* arguments, std::int32_t index,
                                    std::int64_t defaultValue);
    static TZKError GetArgReal(double* out, const VQSElementArray* arguments, std::int32_t index,
                               double defaultValue);
    static TZKError GetArgString(VWideString* out, const VQSElementArray* arguments, std::int32_t index,
                                 const char16_t* defaultText);
    static VQSObject* GetArgObject(const VQSElementArray* arguments, std::int32_t index,
                                   const char16_t* typeName);

protected:
    VQSValueServices() = default;
    // Deletes the values that the pools still keep.
    ~VQSValueServices();

private:
    static constexpr std::int32_t kPoolSlots = 8;
    struct Pool {
        std::uint32_t mask = 0;  // bit i: slot i keeps a value
        VQSObject* slots[kPoolSlots] = {};
    };

    // True when a slot of the pool keeps the object.
    static bool PoolHolds(const Pool& pool, const VQSObject* object);
    // Puts a value that is ready for reuse into the free slot; its container index marks it
    // pooled until it is taken.
    static void Keep(Pool& pool, std::int32_t slot, VQSObject* object);
    // FreeObject's path for any value of the pool's class: deleted when no slot is free (slot -1),
    // else its referrers are told (or, for a reference, passed on) and it is reset and kept.
    [[gnu::noinline]] static void PoolObject(Pool& pool, std::int32_t slot, VQSObject* object);

    Pool pools_[kQSTypeCount];
};
