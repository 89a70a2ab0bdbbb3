// FormatDouble and IntToText. The decimal digits of a double come from
// std::to_chars, whose shortest form is the correctly rounded shortest
// round-trip digit string and whose precision form rounds correctly to the
// requested number of significant digits.
#include "engine/runtime/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The digits d1..dn (no leading or trailing zeros) and decpt of a finite,
// positive value = 0.d1...dn x 10^decpt.
void DecimalDigits(double value, int digits, std::string* out, int* decpt) {
    std::string text(static_cast<size_t>(std::max(digits, 0)) + 32, '\0');
    char* const first = text.data();
    char* const last = first + text.size();
    const std::to_chars_result r =
        digits <= 0 ? std::to_chars(first, last, value, std::chars_format::scientific)
                    : std::to_chars(first, last, value, std::chars_format::scientific, digits - 1);
    // r.ptr ends "d[.ddd]e(+|-)XX".
    const char* e = std::find(first, r.ptr, 'e');
    out->clear();
    for (const char* p = first; p < e; ++p)
        if (*p != '.') out->push_back(*p);
    while (out->size() > 1 && out->back() == '0') out->pop_back();
    *decpt = std::atoi(e + 1) + 1;
}

// Appends to a buffer while keeping one byte for the terminating zero.
class BoundedText {
public:
    BoundedText(char* buffer, int size) : m_p(buffer), m_end(buffer + size - 1) {}
    bool Put(char c) {
        if (m_p >= m_end) return false;
        *m_p++ = c;
        return true;
    }
    bool Put(const char* s, size_t n) {
        if (static_cast<size_t>(m_end - m_p) < n) return false;
        for (size_t i = 0; i < n; ++i) *m_p++ = s[i];
        return true;
    }
    bool Zeros(int64_t n) {
        if (n > m_end - m_p) return false;
        for (int64_t i = 0; i < n; ++i) *m_p++ = '0';
        return true;
    }
    char* Finish() {
        *m_p = '\0';
        return m_p;
    }

private:
    char* m_p;
    char* const m_end;
};

char* Literal(char* buffer, int size, const char* text) {
    BoundedText out(buffer, size);
    for (; *text; ++text)
        if (!out.Put(*text)) return nullptr;
    return out.Finish();
}

}  // namespace

char* FormatDouble(char* buffer, const double* value, int digits, int bufferSize) {
    if (!buffer || !value) return nullptr;
    if (static_cast<int64_t>(bufferSize) < static_cast<int64_t>(std::max(digits, 0)) + 10)
        return nullptr;
    const double v = *value;
    if (std::isnan(v)) return Literal(buffer, bufferSize, "NaN");
    if (std::isinf(v)) return Literal(buffer, bufferSize, v < 0 ? "-Infinity" : "Infinity");
    if (v == 0) return Literal(buffer, bufferSize, std::signbit(v) ? "-0" : "0");

    std::string d;
    int decpt = 0;
    DecimalDigits(std::fabs(v), digits, &d, &decpt);
    const int n = static_cast<int>(d.size());
    if (static_cast<int64_t>(n) + 6 > bufferSize) return nullptr;

    BoundedText out(buffer, bufferSize);
    if (v < 0 && !out.Put('-')) return nullptr;
    if (decpt < -5 || decpt > n + 20) {
        // d1[.d2...dn]e(+|-)exponent
        if (!out.Put(d[0])) return nullptr;
        if (n > 1 && !(out.Put('.') && out.Put(d.data() + 1, d.size() - 1))) return nullptr;
        const int exponent = decpt > 0 ? decpt - 1 : 1 - decpt;
        char exp[16];
        const std::to_chars_result r = std::to_chars(exp, exp + sizeof exp, exponent);
        if (!(out.Put('e') && out.Put(decpt > 0 ? '+' : '-') &&
              out.Put(exp, static_cast<size_t>(r.ptr - exp))))
            return nullptr;
    } else if (decpt <= 0) {
        // 0.000ddd
        if (!(out.Put("0.", 2) && out.Zeros(-decpt) && out.Put(d.data(), d.size()))) return nullptr;
    } else if (decpt < n) {
        // ddd.ddd
        if (!(out.Put(d.data(), static_cast<size_t>(decpt)) && out.Put('.') &&
              out.Put(d.data() + decpt, d.size() - static_cast<size_t>(decpt))))
            return nullptr;
    } else {
        // ddd000
        if (!(out.Put(d.data(), d.size()) && out.Zeros(decpt - n))) return nullptr;
    }
    return out.Finish();
}

char* IntToText(int32_t value, char* buffer, int base) {
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Digits come from the remainders of the value itself, so INT32_MIN needs
    // no negation; they are written least significant first and reversed.
    char* p = buffer;
    int32_t rest = value;
    do {
        *p++ = kDigits[std::abs(rest % base)];
        rest /= base;
    } while (rest != 0);
    if (value < 0) *p++ = '-';
    *p = '\0';
    std::reverse(buffer, p);
    return buffer;
}
