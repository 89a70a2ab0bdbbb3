// The camera and view built-ins. They belong to no family step: the module
// table registers them at start-up, before the data file is read, so they
// come ahead of every family in the table.
#pragma once

// camera_* and view_*, in their fixed order.
void GR_Camera_Register_Builtins();
