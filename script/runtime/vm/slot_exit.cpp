/*
 * Works in two phases on one object: Keep runs while the slots still exist, Settle once they are
 * gone, and the spares recorded by the first are what the second looks up. The scan for owning
 * slots runs at most once and its answer is cached, so the slots must not gain owning values
 * between calls to Keep.
 */
#include "script/runtime/vm/slot_exit.h"

#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_stack.h"

VQSSlotExit::VQSSlotExit(VQSContext* context, std::int32_t first) : context_(context), first_(first) {}

// Compares addresses, not contents. A negative first counts as 0, and a first at or past the top
// gives false.
bool VQSSlotExit::HoldsSlot(const VQSStack& stack, std::int32_t first, const VQSObject* object) {
    const VQSElementArray& slots = stack.GetElements();
    for (std::int32_t i = first < 0 ? 0 : first; i < slots.GetCount(); ++i) {
        if (slots.GetAt(i) == object) return true;
    }
    return false;
}

bool VQSSlotExit::SlotsMayOwnValues() {
    if (mayOwn_ >= 0) return mayOwn_ != 0;
    // Zero is both the provisional answer and the loop's condition: the first slot that may own
    // something sets 1 and ends the scan.
    mayOwn_ = 0;
    const VQSElementArray& slots = context_->GetStack().GetElements();
    for (std::int32_t i = first_ < 0 ? 0 : first_; i < slots.GetCount() && mayOwn_ == 0; ++i) {
        const VQSObject* slot = slots.GetAt(i);
        if (slot == nullptr) continue;
        switch (slot->GetTypeTag()) {
            case kQSTypeInteger:
            case kQSTypeReal:
            case kQSTypeString:
                break;
            case kQSTypeReference:
                if (static_cast<const VQSReference*>(slot)->GetOwnedObject() != nullptr) mayOwn_ = 1;
                break;
            default:
                // A type not listed above counts as owning, which at worst costs a needless spare.
                mayOwn_ = 1;
                break;
        }
    }
    return mayOwn_ != 0;
}

VQSObject* VQSSlotExit::Keep(VQSObject* value) {
    if (value == nullptr || value->GetTypeTag() != kQSTypeReference) return value;
    VQSObject* target = static_cast<VQSReference*>(value)->GetTarget();
    if (target == nullptr) return value;
    if (HoldsSlot(context_->GetStack(), first_, target)) {
        // The copy must come before the reference is freed. The reference is consumed even when
        // the copy is null.
        VQSObject* copy = context_->DuplicateValue(target);
        context_->FreeObject(value);
        return copy;
    }
    if (!SlotsMayOwnValues()) return value;
    // Whether the target goes with the slots shows once they are gone; the copy is taken while it
    // still exists. Without memory for it the reference is handed on alone.
    VQSObject* spare = target->Duplicate();
    if (spare == nullptr) return value;
    if (!spares_) spares_.emplace();
    if (spares_->kept.Add(value) < 0) {
        delete spare;
    } else if (spares_->copies.Add(spare) < 0) {
        // Both arrays must stay in step by index, so a failed second add undoes the first.
        spares_->kept.RemoveAt(spares_->kept.GetCount() - 1);
        delete spare;
    }
    return value;
}

void VQSSlotExit::KeepAll(VQSElementArray* values) {
    for (std::int32_t i = 0; i < values->GetCount(); ++i) values->SetAt(i, Keep(values->GetAt(i)));
}

VQSObject* VQSSlotExit::Settle(VQSObject* value) {
    if (value == nullptr || !spares_) return value;
    const std::int32_t i = spares_->kept.Find(value);
    if (i < 0 || static_cast<VQSReference*>(value)->GetTarget() != nullptr) return value;
    VQSObject* spare = spares_->copies.GetAt(i);
    // Emptied because copies deletes what it still holds, and the spare now belongs to the caller.
    // The kept entry goes too, so that a new object at the freed address cannot match it.
    spares_->copies.SetAt(i, nullptr);
    spares_->kept.SetAt(i, nullptr);
    context_->FreeObject(value);
    return spare;
}

void VQSSlotExit::SettleAll(VQSElementArray* values) {
    if (!spares_) return;
    for (std::int32_t i = 0; i < values->GetCount(); ++i) values->SetAt(i, Settle(values->GetAt(i)));
}
