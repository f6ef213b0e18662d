// Calls a function that a plug-in library exports under a script function's name, with the
// script's arguments converted to native values: an Integer passes its low 32 bits, or, passed as
// a Reference, the address of a 64-bit cell; a Real passes its value, or, passed as a Reference,
// the address of a cell holding it; a String passes the address of a narrow (Shift-JIS) copy in a
// buffer of at least 4097 bytes; any other value passes nothing. Afterwards the cells go back into
// their values (an Integer through its width) and every String takes its buffer's text up to the
// first NUL. The function's 32-bit result is pushed as an Integer. A processor fault inside the
// function abandons it: nothing goes back into the values, nothing is pushed, and faulted is set
// (it is cleared otherwise).
#pragma once
#include "foundation/core/error.h"

class VQSContext;
class VQSElementArray;

TZKError CallPluginExport(VQSContext* context, void* function, VQSElementArray* arguments, bool* faulted);
