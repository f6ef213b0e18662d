// The owning element store of the Array family and the argument array of calls: a pointer array of
// script objects whose slots may be empty; it deletes its elements from the last to the first.
#pragma once
#include "foundation/object/obj_array.h"
#include "script/runtime/values/qs_object.h"

class VQSElementArray : public VObjArray<VQSObject> {
public:
    VQSElementArray() = default;
};
