// The DS family of built-ins (stacks, queues, lists, maps, priority queues,
// grids; 130 entries) and the services engine code reaches maps and lists
// through with the built-ins' own checks and messages.
#pragma once

#include <cstdint>

class CDS_List;

// "DS..": registers the family in its fixed order.
void RegisterDataStructureFunctions();
// Binds ds_grid_set and ds_grid_get to their checking forms (true) or their
// fast forms (false), and keeps the setting for the grid warnings. The fast
// forms still refuse a bad handle or cell, silently.
void DS_BindGridAccessors(bool checking);

// The list of a valid handle; otherwise raises the missing-structure error
// and gives null (for the built-ins that fill a list).
CDS_List* DS_GetList(int32_t handle);

// Engine code's map and list calls: each goes through the built-in named in
// its comment, so handle checks and messages are the built-in's.
int32_t DsMap_Create();                                            // ds_map_create
void DsMap_Clear(int32_t map);                                     // ds_map_clear
void DsMap_AddInt(int32_t map, const char* key, int32_t value);    // ds_map_add
void DsMap_AddReal(int32_t map, const char* key, double value);    // ds_map_add
void DsMap_AddInt64(int32_t map, const char* key, int64_t value);  // ds_map_add
void DsMap_AddString(int32_t map, const char* key, const char* value);  // ds_map_add
void DsMap_AddList(int32_t map, const char* key, int32_t list);    // ds_map_add_list
void DsMap_Destroy(int32_t map);                                   // ds_map_destroy
int32_t DsList_Create();                                           // ds_list_create
void DsList_Clear(int32_t list);
void DsList_AddInt64(int32_t list, int64_t value);
// Appends the map handle and marks it as a map (ds_list_mark_as_map).
void DsList_AddMap(int32_t list, int32_t map);
