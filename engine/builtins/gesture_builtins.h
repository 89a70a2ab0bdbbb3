// The gesture_* built-ins: the recogniser's thresholds set and read.
#pragma once

// Registers the eleven setters, then the eleven getters.
void RegisterGestureFunctions();
