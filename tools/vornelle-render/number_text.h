// A real number as the renderer's messages show it: the shortest text that reads back as the
// same double, so that a value one step past a range's end is not shown as the end itself.
#pragma once

#include <string>

// 16 as "16", 15.999999999999998 as itself, 4.9406564584124654e-324 as "5e-324".
std::string ExactNumber(double v);
