// The program's entry: starts the library and the script run time, starts the application and runs
// the script, reports a failure in an error box, and shuts everything down in reverse order.
#pragma once

// The arguments as main receives them. `--compile source image` and `--package configuration
// program` run the packaging tools instead (packager.h). The exit status: 0 after a normal end (also when
// another instance runs already), 1 after a failed start-up or run.
int DravelMain(int argc, const char* const* argv);
