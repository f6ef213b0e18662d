// The one truth test of the language: the conditional jump of the virtual machine and the
// compiler's conditional directives both judge a value by it.
#pragma once
#include <cstdint>

class VQSObject;

// Results, numbered as the error codes success, still in progress and invalid parameter.
constexpr std::int32_t kConditionTrue = 0;
constexpr std::int32_t kConditionFalse = 6;
constexpr std::int32_t kConditionUnusable = 3;

// An Integer is true when not 0, a String when not empty; nothing and every other value have no
// truth (the value is taken as it is: callers follow references first).
std::int32_t TestConditionValue(const VQSObject* value);
