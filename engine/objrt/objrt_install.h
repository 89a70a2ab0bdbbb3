// What the script object runtime gives the modules below it: property
// lookup, calls, accessor pairs and number conversion for the runtime core
// and script execution (engine/runtime/script_objects.h), and script objects
// in the engine's conversion of values into JSON (engine/support/ds_json.h).
#pragma once

void JS_Install();
