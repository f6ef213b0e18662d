// Values handed out of stack slots that are about to go: a function's slots when it returns or
// hands its arguments to a tail call, and the slots that an exception unwinds. A Reference to one
// of those slots becomes a copy of its target at once. A Reference to a value that the slots may
// own (an element of a local Array, a member of a local structure) gets a spare copy, which takes
// its place only when the reference loses its target as the slots go. References to values that
// survive (globals, data, members of objects that outlive the slots, the caller's variables) stay
// references.
#pragma once
#include <cstdint>
#include <optional>

#include "foundation/object/typed_ptr_array.h"
#include "script/runtime/values/qs_element_array.h"

class VQSContext;
class VQSStack;

class VQSSlotExit {
public:
    // The slots from first up to the top of the context's stack are about to go.
    VQSSlotExit(VQSContext* context, std::int32_t first);
    VQSSlotExit(const VQSSlotExit&) = delete;
    VQSSlotExit& operator=(const VQSSlotExit&) = delete;

    // Before the slots go: what to hand on in place of the value (null when a copy could not be
    // made).
    VQSObject* Keep(VQSObject* value);
    // Keep for every value of the array, in place.
    void KeepAll(VQSElementArray* values);
    // After the slots went: the value, or its spare when the value lost its target.
    VQSObject* Settle(VQSObject* value);
    // Settle for every value of the array, in place.
    void SettleAll(VQSElementArray* values);

    // True when the object is one of the stack's slots from first up.
    static bool HoldsSlot(const VQSStack& stack, std::int32_t first, const VQSObject* object);

private:
    // False when every slot holds a value that owns nothing else (Integer, Real, String, a
    // Reference that owns no object): then only the slots themselves go.
    bool SlotsMayOwnValues();

    // The references that have a spare. Made with the first spare: most exits take none, and a
    // return or a tail call makes one exit per call.
    struct VSpares {
        VTypedPtrArray<VQSObject> kept;  // references that have a spare (not owned)
        VQSElementArray copies;          // copies[i] belongs to kept[i]; unused ones are deleted
    };

    VQSContext* context_;
    std::int32_t first_;
    std::int32_t mayOwn_ = -1;  // -1 until SlotsMayOwnValues has looked
    std::optional<VSpares> spares_;
};
