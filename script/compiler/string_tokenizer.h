// String.Separate without a separator cuts its text into the tokens of the script's source
// stream. The run time cannot see the compiler, so the compiler library installs a maker of
// source streams; the program and the tests call this once after the script run time is
// initialised.
#pragma once

void InstallScriptTokenizer();
