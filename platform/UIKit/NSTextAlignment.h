#pragma once

// The platform's values: left 0, center 1, right 2, justified 3, natural 4. Natural is left here,
// as every language the shell shows runs left to right.
enum class NSTextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };
