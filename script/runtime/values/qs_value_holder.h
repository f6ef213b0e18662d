// An owner of a temporary value. When it lets go, the value goes back to the pools it may have
// come from (FreeObject keeps it or deletes it), or is deleted when no pools are given. An
// operation that consumes the value on success is given the value and the holder released then.
#pragma once
#include <memory>

#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_value_services.h"

template <typename Pools = VQSValueServices>
struct VQSPoolReturn {
    Pools* pools = nullptr;
    void operator()(VQSObject* value) const {
        if (pools != nullptr) {
            pools->FreeObject(value);
        } else {
            delete value;
        }
    }
};

template <typename Pools = VQSValueServices>
using VQSValueHolder = std::unique_ptr<VQSObject, VQSPoolReturn<Pools>>;
