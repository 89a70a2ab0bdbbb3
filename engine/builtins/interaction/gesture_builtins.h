// The gesture_* built-ins: the recogniser's thresholds set and read.
#pragma once

// Registers the eleven setters, then the eleven getters, in games whose
// rooms are built from layers; other games have no gesture built-ins.
void RegisterGestureFunctions();
