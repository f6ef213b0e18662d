// The call of a script's main function: the one piece that the program and the tests' harness
// share, so that both run main the same way.
#pragma once
#include "foundation/core/error.h"
#include "foundation/object/obj_array.h"

class VQSContext;
class VQSExecutionImage;
class VQSObject;

// Calls the image's "main" in the context, to which the image is attached already. The argument
// objects move, in order, into one new Array that is main's only argument and that goes when the
// call ends; the list is left empty. Without a "main" nothing is called and nothing is reported.
// Null when main returned (or there is none), else the error that ended the run. With a result
// pointer, main's result is handed over there (owned by the caller; null when there is none).
TZKError CallMainFunction(VQSContext* context, VQSExecutionImage* image, VObjArray<VQSObject>* arguments,
                          VQSObject** result);
