/*
 * Holds the single shared set of room callbacks that script execution calls.
 */
#include "engine/script/running_room.h"

CRunningRoom RunningRoom;
