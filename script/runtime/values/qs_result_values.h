// Result delivery for member and global functions: the value that a handler pushes as its
// result, taken from the context's pools.
#pragma once
#include <cstdint>

class VQSValueServices;

// A pooled Integer with the value and the full mask, pushed as the call's result (null is pushed
// when memory runs out).
void PushIntegerResult(VQSValueServices* context, std::int64_t value);
// A pooled String holding the text (null: empty), pushed as the call's result.
void PushStringResult(VQSValueServices* context, const char16_t* text);
