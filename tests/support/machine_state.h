// Comparing two machines' sound state: every voice's fields and the output filters, bit for bit.
// For tests that run the same session on several render paths or builds.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

// The same float, where an exact zero of either sign counts as one value.
bool SameFloat(float a, float b);
bool SameDouble(double a, double b);

// Empty when the two machines hold the same voice and filter state, else the first difference.
std::string StateDifference(const Machine& a, const Machine& b);
