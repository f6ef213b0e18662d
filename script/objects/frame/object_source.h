// Where a script object reads a file that a script names: through the calling context's search of
// archives and folders, or, without a context, as a disk file.
#pragma once

class TZKFileObject;
class VQSContext;

// Opened for reading (shared); the caller's, or null when it does not open.
TZKFileObject* OpenObjectSource(const char16_t* path, VQSContext* context);
