// The multi-line captions of the menu buttons as a test reads them: every
// draw_text_ext_transformed is logged as "caption X Y 'TEXT' SCALE" (the
// harness's own recorder logs numbers only), and one draw event's captions
// or its single caption's text are taken from the log.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "tests/game/harness_answers.h"

class CInstance;

inline void RecordMenuCaption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char place[64];
    std::snprintf(place, sizeof place, "caption %g %g '", ValueToReal(&args[0]),
                  ValueToReal(&args[1]));
    char scale[32];
    std::snprintf(scale, sizeof scale, "' %g", ValueToReal(&args[5]));
    const std::string text = args[2].Kind() == VALUE_STRING ? args[2].pString->Text() : "?";
    HarnessAnswers.calls.push_back(place + text + scale);
    result = RValue::Real(0);
}

inline void RecordMenuCaptions() {
    ReplaceBuiltinFunction("draw_text_ext_transformed", RecordMenuCaption);
}

// The captions one draw event of the instance draws.
inline std::vector<std::string> DrawnCaptions(void (*draw)(CInstance*, CInstance*),
                                              CInstance* instance) {
    HarnessAnswers.calls.clear();
    draw(instance, instance);
    return HarnessAnswers_Calls("caption ");
}

inline std::string CaptionText(const std::string& call) {
    const size_t from = call.find('\'') + 1;
    return call.substr(from, call.rfind('\'') - from);
}

// The text of the one caption drawn.
inline std::string DrawnCaption(void (*draw)(CInstance*, CInstance*), CInstance* instance) {
    const std::vector<std::string> calls = DrawnCaptions(draw, instance);
    if (calls.size() != 1) return "drawn " + std::to_string(calls.size()) + " times";
    return CaptionText(calls[0]);
}
