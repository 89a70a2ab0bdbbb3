// The typed forms of game_end and game_restart, which compiled code and the
// runner call directly: each leaves its pending room code (-100, -200) for
// the frame loop, which acts on it at the end of the tick.
#pragma once

void game_end_direct();
void game_restart_direct();
