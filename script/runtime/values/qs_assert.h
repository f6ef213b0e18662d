// Debug-build checks of the run time's invariants. Active unless NDEBUG is defined, as assert is;
// the default build keeps them.
#pragma once
#include <cassert>

#define QS_ASSERT(condition) assert(condition)
