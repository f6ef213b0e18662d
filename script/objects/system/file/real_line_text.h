// The text that a File writes for a Real: up to nine decimals without trailing zeros, the point
// always present ("3." for 3.0, "2.5", "-0.25").
#pragma once
#include "foundation/text/wide_string.h"

VWideString RealLineText(double value);
