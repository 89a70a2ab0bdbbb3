/*
 * Defines the one shared marker record, inactive and without callbacks at start.
 */
#include "engine/runtime/profiler_markers.h"

CProfilerMarkers ProfilerMarkers;
