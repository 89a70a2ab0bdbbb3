// gesture_*: each threshold has a setter taking one argument and a getter
// taking none. Times are kept in whole microseconds and read back in seconds;
// distances, speeds and angles are kept as floats.
#include "engine/builtins/interaction/gesture_builtins.h"

#include <string>

#include "engine/run/gestures.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

namespace {

// Exposes the fields of the object returned by Gesture_Settings() to scripts as setter and getter
// pairs. Templates that take a pointer to a member cover the time and the float fields, and the
// tap count has a handwritten pair. One table joins each name to its two functions, and the
// registration walks that table twice.
template <int64_t CGestureSettings::*Field>
void SetTime(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The cast drops any fraction of a microsecond: 0.25 seconds is kept as 250000, and 0.0000015
    // seconds as 1.
    Gesture_Settings().*Field = static_cast<int64_t>(GetArgReal(args, 0) * 1000000.0);
}
template <int64_t CGestureSettings::*Field>
void GetTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(static_cast<double>(Gesture_Settings().*Field) / 1000000.0);
}
template <float CGestureSettings::*Field>
void SetFloat(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Gesture_Settings().*Field = static_cast<float>(GetArgReal(args, 0));
}
template <float CGestureSettings::*Field>
void GetFloat(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The stored value is a float, so a threshold set to 0.1 reads back as the nearest float,
    // about 0.100000001.
    result = RValue::Real(Gesture_Settings().*Field);
}
void SetTapCount(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Gesture_Settings().tapCount = GetArgBool(args, 0);
}
void GetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(Gesture_Settings().tapCount ? 1.0 : 0.0);
}

struct Threshold {
    const char* name;
    BuiltinFunction set;
    BuiltinFunction get;
};
using S = CGestureSettings;
// Names stand here without their prefix. Both functions of a row must point at the same field, or
// the getter would read back a different threshold from the one set.
constexpr Threshold kThresholds[] = {
    {"drag_time", SetTime<&S::dragTime>, GetTime<&S::dragTime>},
    {"drag_distance", SetFloat<&S::dragDistance>, GetFloat<&S::dragDistance>},
    {"flick_speed", SetFloat<&S::flickSpeed>, GetFloat<&S::flickSpeed>},
    {"double_tap_time", SetTime<&S::doubleTapTime>, GetTime<&S::doubleTapTime>},
    {"double_tap_distance", SetFloat<&S::doubleTapDistance>, GetFloat<&S::doubleTapDistance>},
    {"pinch_distance", SetFloat<&S::pinchDistance>, GetFloat<&S::pinchDistance>},
    {"pinch_angle_towards", SetFloat<&S::pinchAngleTowards>, GetFloat<&S::pinchAngleTowards>},
    {"pinch_angle_away", SetFloat<&S::pinchAngleAway>, GetFloat<&S::pinchAngleAway>},
    {"rotate_time", SetTime<&S::rotateTime>, GetTime<&S::rotateTime>},
    {"rotate_angle", SetFloat<&S::rotateAngle>, GetFloat<&S::rotateAngle>},
    {"tap_count", SetTapCount, GetTapCount},
};

}  // namespace

void RegisterGestureFunctions() {
    // Only games whose rooms are built from layers have gestures.
    if (!Header_IsSecondGeneration()) return;
    // Two passes keep all setters ahead of all getters; a single loop would interleave them and
    // change the registration order. The row "drag_time" gives gesture_drag_time with one argument
    // here and gesture_get_drag_time with none below.
    for (const Threshold& t : kThresholds)
        AddBuiltinFunction((std::string("gesture_") + t.name).c_str(), t.set, 1, false);
    for (const Threshold& t : kThresholds)
        AddBuiltinFunction((std::string("gesture_get_") + t.name).c_str(), t.get, 0, false);
}
