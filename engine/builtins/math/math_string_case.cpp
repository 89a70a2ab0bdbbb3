// string_lower and string_upper: case mapping by the locale the environment
// names (LC_ALL, LC_CTYPE, LANG), so accented letters map under a UTF-8
// locale. The locale is made for the one call and used through the _l
// functions: the process locale is never set, so nothing changes for the
// other threads (the audio and loader threads format numbers meanwhile) or
// for the code that runs afterwards.
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_text.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/utf8.h"

namespace {

// The environment's character-class locale for one call; the "C" locale
// (ASCII letters only) when the environment names none that exists.
class CallLocale {
public:
    CallLocale() : m_locale(newlocale(LC_CTYPE_MASK, "", locale_t{})) {
        if (!m_locale) m_locale = newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }
    ~CallLocale() {
        if (m_locale) freelocale(m_locale);
    }
    CallLocale(const CallLocale&) = delete;
    CallLocale& operator=(const CallLocale&) = delete;

    uint32_t Lower(uint32_t c) const {
        return m_locale && iswupper_l(c, m_locale) ? towlower_l(c, m_locale) : c;
    }
    uint32_t Upper(uint32_t c) const {
        return m_locale && iswlower_l(c, m_locale) ? towupper_l(c, m_locale) : c;
    }

private:
    locale_t m_locale;
};

// Every character mapped and encoded again; a mapping can change a
// character's byte length, so the result is sized as it is built.
template <bool ToLower>
void MapCase(RValue& result, RValue* args, const char* name) {
    const char* text = Math_ArgText(args, 0);
    const CallLocale locale;
    MathText out(static_cast<int64_t>(std::strlen(text)));
    while (*text) {
        const uint32_t c = UTF8_GetChar(&text);
        out.AppendChar(ToLower ? locale.Lower(c) : locale.Upper(c));
    }
    out.SetResult(result, name);
}

}  // namespace

MATH_BUILTIN(F_StringLower) {
    MapCase<true>(result, args, "string_lower");
}

MATH_BUILTIN(F_StringUpper) {
    MapCase<false>(result, args, "string_upper");
}
