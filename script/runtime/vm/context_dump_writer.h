// The text dump of a context written to a file: what the program saves after a failed run, what
// the crash log appends, and what the File object writes for a script.
#pragma once
#include <cstdint>

class TZKFileObject;
class VQSContext;

// Suspends the context's script threads, writes its dump (the sections "[stack]", "[global]" and
// "[data]") at the file's position and resumes the threads. 0, or 1 when the file is not open for
// writing (nothing is written) or took fewer bytes than the dump holds.
std::int32_t WriteContextDump(VQSContext* context, TZKFileObject* file);
