// The ds handle tables as the collector sees them (stand-in until the ds
// structures are built in this folder: only the grid table exists).
//
// Each family keeps an array of structure pointers, a null entry being a free
// handle. DS_Lock guards the tables ("DsMutex", recursive): worker threads
// build ds maps for asynchronous events.
#pragma once

#include <cstdint>

class CDS_Grid;
struct RValue;

void DS_Lock();
void DS_Unlock();

// A new grid of width x height cells (the number 0) in the first free handle
// of the grid table, which grows by 16 handles when full; gives the handle,
// or -1 when the table cannot grow.
int32_t DS_CreateGrid(int32_t width, int32_t height);
// Frees one grid and its handle (false for a handle that holds none).
bool DS_DestroyGrid(int32_t handle);
// The grid table and its handle count.
CDS_Grid** DS_GetGridTable(int32_t* count);
// Destroys every structure and frees the tables.
void DS_FreeAll();

// Applies the collector's value marker to every value every ds structure
// holds; the caller holds DS_Lock.
using DS_ValueMarker = void (*)(const RValue* value, uint32_t* bitmap, int32_t bitCount);
void DS_MarkAll(DS_ValueMarker mark, uint32_t* bitmap, int32_t bitCount);
