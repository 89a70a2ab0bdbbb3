// Numbers to text: the shortest round-trip text of a double, and integers in
// any base from 2 to 36.
#pragma once

#include <cstdint>

// Writes the text of *value into buffer and returns the address of its
// terminating zero, or null when the text does not fit (nothing useful is left
// in the buffer then).
//   digits <= 0: the shortest digit string that reads back as the same double;
//   digits > 0: that many significant digits, correctly rounded.
// Layout: "NaN", "Infinity", "-Infinity", "0", "-0"; plain decimals for decimal
// exponents from -5 to digit count + 20 (1e20 is "100000000000000000000",
// 0.000001 stays plain); otherwise exponent form with an explicit sign
// ("1e+21", "1.5e-7"). A buffer smaller than max(digits, 0) + 10 bytes gives
// null at once.
char* FormatDouble(char* buffer, const double* value, int digits, int bufferSize);

// The digits of value in base, most significant first, lower-case letters above
// 9, "-" in front of negative values. A base outside 2..36 gives "". The buffer
// needs room for 34 bytes (base 2 of INT32_MIN). Returns buffer.
char* IntToText(int32_t value, char* buffer, int base);
