// The root of every engine and script class: a run-time class name, a kind test and a cast by
// name, and allocation from the engine's global heap.
#pragma once
#include <cstddef>
#include <new>

#include "foundation/core/text_compare.h"

class TZKObject {
public:
    TZKObject() = default;
    virtual ~TZKObject() = default;

    virtual const char* GetClassName() const { return "TZKObject"; }
    // True when the name is this class's name or a base's (exact bytes).
    virtual bool IsKindOf(const char* name) const { return CompareText(name, "TZKObject") == 0; }
    // The object viewed as the named class (the address of that base part), or null.
    virtual void* DynamicCast(const char* name) {
        return CompareText(name, "TZKObject") == 0 ? static_cast<void*>(this) : nullptr;
    }
    bool IsSameClass(const TZKObject* other) const {
        return other != nullptr && CompareText(GetClassName(), other->GetClassName()) == 0;
    }

    // Engine objects live in the global engine heap; a failed allocation gives null.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* address) noexcept;
    static void operator delete(void* address, std::align_val_t alignment) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

// Allocation of plain records on the global engine heap.
void* GlobalOperatorNew(std::size_t size) noexcept;
void GlobalOperatorDelete(void* address) noexcept;
// Returns an object's memory without running a destructor (a constructor that failed).
void ReleaseObjectMemory(void* address) noexcept;

// The name is the object's class, or one of its bases (a cast helper for callers).
template <typename T>
T* TZKDynamicCast(TZKObject* object, const char* className) {
    return object != nullptr ? static_cast<T*>(object->DynamicCast(className)) : nullptr;
}

// Gives a class its name and chains the kind test and cast to its base.
#define TZK_DECLARE_CLASS(Class, Base)                                           \
public:                                                                          \
    const char* GetClassName() const override {                                  \
        return #Class;                                                           \
    }                                                                            \
    bool IsKindOf(const char* kindName) const override {                         \
        return CompareText(kindName, #Class) == 0 || Base::IsKindOf(kindName);   \
    }                                                                            \
    void* DynamicCast(const char* kindName) override {                           \
        if (CompareText(kindName, #Class) == 0) return static_cast<void*>(this); \
        return Base::DynamicCast(kindName);                                      \
    }

// The same for a class with a second base held as a part: its chain is tried after the primary
// one, and a cast to it yields the address of that part.
#define TZK_DECLARE_CLASS2(Class, Base, Second)                                                              \
public:                                                                                                      \
    const char* GetClassName() const override {                                                              \
        return #Class;                                                                                       \
    }                                                                                                        \
    bool IsKindOf(const char* kindName) const override {                                                     \
        return CompareText(kindName, #Class) == 0 || Base::IsKindOf(kindName) || Second::IsKindOf(kindName); \
    }                                                                                                        \
    void* DynamicCast(const char* kindName) override {                                                       \
        if (CompareText(kindName, #Class) == 0) return static_cast<void*>(this);                             \
        if (void* p = Base::DynamicCast(kindName)) return p;                                                 \
        return Second::DynamicCast(kindName);                                                                \
    }
