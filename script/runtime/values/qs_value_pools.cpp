// The pools of temporary values: eight per type tag kept for reuse, reset and detached from
// their referrers, and the temporaries made ready from them.
#include <bit>
#include <cstdint>
#include <new>

#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_value_factory.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// The number of the lowest 0 bit of the pool's mask; -1 when all eight slots are taken.
std::int32_t LowestClearBit(std::uint32_t mask) {
    const int bit = std::countr_one(mask & 0xFFu);
    return bit < 8 ? bit : -1;
}

// The container index of a value while a pool keeps it (elements have indices from -1 up): a
// debug build looks for a value in its pool only when it carries the mark.
constexpr std::int32_t kPooledMark = INT32_MIN;

// Gives a value the state of a new one; an Integer keeps its width mask.
void ResetValue(VQSObject* object, std::int32_t tag) {
    object->SetOperationResult(nullptr);
    switch (tag) {
        case kQSTypeReference:
            static_cast<VQSReference*>(object)->ResetForPool();
            break;
        case kQSTypeArray:
            static_cast<VQSArray*>(object)->RemoveAllElements();
            break;
        case kQSTypeHash: {
            // A fresh hash also has no default element.
            auto* hash = static_cast<VQSHash*>(object);
            hash->~VQSHash();
            new (hash) VQSHash;
            break;
        }
        case kQSTypeInteger:
            static_cast<VQSInteger*>(object)->SetValue(0);
            break;
        case kQSTypeReal:
            static_cast<VQSReal*>(object)->SetValue(0.0);
            break;
        case kQSTypeString:
            static_cast<VQSString*>(object)->GetText().FreeBuffer();
            break;
        default:
            break;
    }
}

}  // namespace

VQSValueServices::~VQSValueServices() {
    for (Pool& pool : pools_) {
        for (std::int32_t slot = 0; slot < kPoolSlots; ++slot) {
            if ((pool.mask >> slot & 1u) != 0) delete pool.slots[slot];
            pool.slots[slot] = nullptr;
        }
        pool.mask = 0;
    }
}

bool VQSValueServices::PoolHolds(const Pool& pool, const VQSObject* object) {
    for (std::int32_t slot = 0; slot < kPoolSlots; ++slot) {
        if ((pool.mask >> slot & 1u) != 0 && pool.slots[slot] == object) return true;
    }
    return false;
}

VQSObject* VQSValueServices::AllocateObject(std::int32_t type) {
    if (!IsQSValueType(type)) return nullptr;
    Pool& pool = pools_[type];
    const std::int32_t slot = LowestClearBit(~pool.mask);
    if (slot >= 0) {
        pool.mask &= ~(1u << slot);
        VQSObject* object = pool.slots[slot];
        QS_ASSERT(object != nullptr && object->GetTypeTag() == type);
        object->SetContainer(nullptr, 0);
        pool.slots[slot] = nullptr;
        return object;
    }
    return NewQSValue(type);
}

inline void VQSValueServices::Keep(Pool& pool, std::int32_t slot, VQSObject* object) {
    object->SetContainer(nullptr, kPooledMark);
    pool.mask |= 1u << slot;
    pool.slots[slot] = object;
}

// Most temporaries that come back are numbers that nothing points at: they are reset and kept in
// a few loads and stores, without a call. Everything else goes on to PoolObject.
void VQSValueServices::FreeObject(VQSObject* object) {
    if (object == nullptr) return;
    // A pool hands out exactly the class that it makes: a Stack, a Global space or any other
    // derived class is never kept.
    if (!object->IsPoolable()) {
        delete object;
        return;
    }
    const std::int32_t tag = object->GetTypeTag();
    Pool& pool = pools_[tag];
    const std::int32_t slot = LowestClearBit(pool.mask);
    if (slot < 0 || (tag != kQSTypeInteger && tag != kQSTypeReal) || object->GetFirstReferrer() != nullptr ||
        object->GetOperationResult() != nullptr || object->GetContainerIndex() == kPooledMark) {
        PoolObject(pool, slot, object);
        return;
    }
    if (tag == kQSTypeInteger) {
        static_cast<VQSInteger*>(object)->SetValue(0);
    } else {
        static_cast<VQSReal*>(object)->SetValue(0.0);
    }
    Keep(pool, slot, object);
}

void VQSValueServices::PoolObject(Pool& pool, std::int32_t slot, VQSObject* object) {
    // A value has one holder: one that the pool already keeps must not come back.
    QS_ASSERT(object->GetContainerIndex() != kPooledMark || !PoolHolds(pool, object));
    if (slot < 0) {
        delete object;
        return;
    }
    const std::int32_t tag = object->GetTypeTag();
    // References are shared between threads: their links change only under the lock. The
    // references pointing at a pooled reference go on to its target, as when it is deleted. An
    // object that no reference points at has nothing to tell or forward. Another thread may bind
    // a reference to it just after the look (the head is an atomic word): that is the order in
    // which it binds just after the lock would have been let go, so the lock adds nothing then.
    if (object->GetFirstReferrer() != nullptr) {
        VQSReferenceLock lock;
        object->NotifyDeleted(object);
        if (tag == kQSTypeReference) static_cast<VQSReference*>(object)->ForwardReferrers();
    }
    // Elements are deleted outside the lock: their destructors may need the global lock, which
    // is always taken first.
    ResetValue(object, tag);
    Keep(pool, slot, object);
}

VQSObject* VQSValueServices::NewIntegerValue(std::int64_t value) {
    auto* integer = static_cast<VQSInteger*>(AllocateObject(kQSTypeInteger));
    if (integer != nullptr) {
        integer->SetMask(VQSInteger::kFullMask);
        integer->SetValue(value);
    }
    return integer;
}

VQSObject* VQSValueServices::NewRealValue(double value) {
    auto* real = static_cast<VQSReal*>(AllocateObject(kQSTypeReal));
    if (real != nullptr) real->SetValue(value);
    return real;
}

VQSObject* VQSValueServices::NewStringValue(const char16_t* text) {
    auto* string = static_cast<VQSString*>(AllocateObject(kQSTypeString));
    if (string != nullptr && !string->GetText().AssignText(text)) {
        FreeObject(string);
        return nullptr;
    }
    return string;
}

// Numbers and Strings come from the pools; a String that never had a buffer stays without one,
// as its Duplicate leaves it.
VQSObject* VQSValueServices::DuplicateValue(VQSObject* value) {
    if (!value->IsPoolable()) return value->Duplicate();
    switch (value->GetTypeTag()) {
        case kQSTypeInteger:
            return NewIntegerValue(static_cast<VQSInteger*>(value)->GetValue());
        case kQSTypeReal:
            return NewRealValue(static_cast<VQSReal*>(value)->GetValue());
        case kQSTypeString: {
            const VWideString& text = static_cast<VQSString*>(value)->GetText();
            auto* copy = static_cast<VQSString*>(AllocateObject(kQSTypeString));
            if (copy != nullptr && text.GetData() != nullptr && !copy->GetText().Assign(text)) {
                FreeObject(copy);
                return nullptr;
            }
            return copy;
        }
        default:
            return value->Duplicate();
    }
}

VQSObject* VQSValueServices::NewReferenceTo(VQSObject* target) {
    auto* reference = static_cast<VQSReference*>(AllocateObject(kQSTypeReference));
    if (reference == nullptr || target == nullptr) return reference;
    // Every reference that a pool hands out is bound to nothing and owns nothing.
    if (target->GetTypeTag() != kQSTypeReference) {
        reference->BindFresh(target);
    } else {
        reference->LinkTarget(target, this);
    }
    return reference;
}
