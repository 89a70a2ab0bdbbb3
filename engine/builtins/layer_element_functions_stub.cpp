// Stand-ins for the layer, background and sprite element built-ins until they are built in this
// folder: each leaves its result undefined.
#include "engine/builtins/layer_builtins.h"

// Gives the layer, background element, sprite element and layer instance built-ins bodies that do
// nothing, so each name can be linked and called. LAYER_BUILTIN supplies the signature, and its
// parameters must be named result, self, other, argc and args, because the bodies use those names.
// Each body is a single comma expression that casts the five parameters to void, which marks them
// as deliberately unused and keeps unused-parameter warnings away. No body writes result, reads an
// argument or calls anything, so the functions share no state and can be called in any order. A
// caller finds in result exactly what it put there before the call.
LAYER_BUILTIN(F_LayerGetId) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetIdAtDepth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetDepth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Makes no layer and hands back no id: result keeps its incoming value, so a script that stores it
// and passes it on passes that same value.
LAYER_BUILTIN(F_LayerCreate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The argument is not looked up, so a known layer, an unknown one and a wrong argument count all
// end the same way, with no message.
LAYER_BUILTIN(F_LayerDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerDestroyInstances) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerAddInstance) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerHasInstance) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSetVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Writes no answer at all, which differs from answering false: F_ArrayEquals, by contrast, sets
// result to false before its checks. Code that needs a real boolean must not take one from here.
LAYER_BUILTIN(F_LayerExists) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The arguments are not converted to numbers, so a value of the wrong kind passes without a type
// error.
LAYER_BUILTIN(F_LayerX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerHspeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerVspeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetHspeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetVspeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Neither stores nor runs a script, so F_LayerGetScriptBegin has nothing to report back.
LAYER_BUILTIN(F_LayerScriptBegin) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerScriptEnd) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerShader) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetScriptBegin) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetScriptEnd) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetShader) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Keeps no room. Setting, getting and resetting the target are independent calls here: after a set
// to room 3, F_LayerGetTargetRoom still leaves its result as it came in, not 3.
LAYER_BUILTIN(F_LayerSetTargetRoom) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetTargetRoom) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerResetTargetRoom) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Creates no array, not even an empty one. If result comes in undefined and a script passes it to
// F_ArrayLength1D, that function sees a kind other than array and gives 0, so a loop over the
// length runs zero times.
LAYER_BUILTIN(F_LayerGetAll) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// As with F_LayerGetAll, result does not become an array, so array reads on it follow the path for
// values that are not arrays.
LAYER_BUILTIN(F_LayerGetAllElements) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetName) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerDepth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetElementLayer) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetElementType) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerElementMove) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Records no depth and no flag, so the two queries that follow do not depend on whether this was
// called first.
LAYER_BUILTIN(F_LayerForceDrawDepth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerIsDrawDepthForced) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerGetForcedDepth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetId) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundExists) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Adds no element to a layer and gives no element id, so the background setters and getters below
// have no element from here to work on.
LAYER_BUILTIN(F_LayerBackgroundCreate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundHtiled) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundVtiled) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundStretch) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The colour is neither checked nor stored, so a later F_LayerBackgroundGetBlend cannot return it.
LAYER_BUILTIN(F_LayerBackgroundBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundSpeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundSprite) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Leaves result alone rather than reporting false, so a caller must not read its outcome as
// "hidden".
LAYER_BUILTIN(F_LayerBackgroundGetVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetSprite) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetHtiled) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetVtiled) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetStretch) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerBackgroundGetSpeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetId) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteExists) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Adds no sprite element and gives no id. The position and sprite passed in are not read, so
// values out of range draw no message either.
LAYER_BUILTIN(F_LayerSpriteCreate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteChange) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteSpeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteAngle) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Moves nothing: a set to 10 followed by F_LayerSpriteGetX does not give 10, since neither call
// touches shared data.
LAYER_BUILTIN(F_LayerSpriteX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetSprite) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetSpeed) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetAngle) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerSpriteGetY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Does not walk instances or change their active state, and self and other stay untouched, so
// calling it inside an instance's own event has no effect on that instance.
LAYER_BUILTIN(F_InstanceActivateLayer) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_InstanceDeactivateLayer) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Gives no instance id, so result must not be taken as a valid reference to an instance.
LAYER_BUILTIN(F_LayerInstanceGetInstance) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
