// What rooms give the modules below them: the "ROOM" chunk loader, the room
// tables' reset and the header's room data for the data loader, the rooms'
// instances for the collector, and the current room for script execution.
#pragma once

void Room_Install();
