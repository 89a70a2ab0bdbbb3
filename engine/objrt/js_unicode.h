// Character properties of the script object runtime: the general category
// and the simple (one-to-one) case mappings of every code point, from a
// table generated from the Unicode database (js_unicode_table.cpp, written
// by tools/unicode/make_unicode_table.py). Code points from 0x110000 up
// have category 0 and no mappings.
#pragma once

#include <cstdint>

// General categories in table order.
enum JSUnicodeCategory : int16_t {
    JS_UC_CN = 0, JS_UC_LU, JS_UC_LL, JS_UC_LT, JS_UC_LM, JS_UC_LO, JS_UC_MN, JS_UC_MC, JS_UC_ME,
    JS_UC_ND, JS_UC_NL, JS_UC_NO, JS_UC_PC, JS_UC_PD, JS_UC_PS, JS_UC_PE, JS_UC_PI, JS_UC_PF,
    JS_UC_PO, JS_UC_SM, JS_UC_SC, JS_UC_SK, JS_UC_SO, JS_UC_ZS, JS_UC_ZL, JS_UC_ZP, JS_UC_CC,
    JS_UC_CF, JS_UC_CS, JS_UC_CO,
};

struct JSUnicodeProperty {
    int16_t category;
    int32_t upper;  // -1: no mapping
    int32_t lower;  // -1: no mapping
};

JSUnicodeProperty UnicodeProperty_Get(uint32_t codePoint);
// The mapping, or the code point itself where it has none.
uint32_t Unicode_ToUpper(uint32_t codePoint);
uint32_t Unicode_ToLower(uint32_t codePoint);
