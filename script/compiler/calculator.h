// String.Calculate evaluates its text with the constant evaluator. The run time cannot see the
// compiler, so the compiler library installs the evaluator; the program and the tests call this
// once after the script run time is initialised.
#pragma once

void InstallScriptCalculator();
