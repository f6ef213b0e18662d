// The global sound mixer as the Resources see it. A host may set one on the run time; when none
// is set, the first Resource that needs one opens it (on the machine's sound output, or on the null
// output when the program runs headless or no output opens) and it stays the current mixer for as
// long as any Resource holds it. Acquire and Release come in pairs per Resource.
#pragma once

class VWaveMixingServer;

// The current mixer, opened when there is none; null when none can be opened (the hold is then
// not taken).
VWaveMixingServer* AcquireResourceMixer();
// Gives up one hold; the last one closes a mixer that the Resources opened themselves.
void ReleaseResourceMixer();
