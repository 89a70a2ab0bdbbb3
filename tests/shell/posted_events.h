// Takes the asynchronous events posted so far out of the pending list, as the
// asynchronous phase would deliver them, and reads their maps.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/support/async_requests_stub.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

struct PostedEvent {
    int32_t subtype = -1;
    std::string eventType;
    double padIndex = -99;
};

inline std::vector<PostedEvent> TakePostedEvents() {
    std::vector<PostedEvent> events;
    while (HTTP_REQ_CONTEXT* record = AsyncRequest_Head()) {
        AsyncRequest_Unlink(record);
        AsyncRequests.loadMap = -1;
        PostedEvent e;
        if (record->result) e.subtype = record->result(record, record->argument);
        if (const CDS_Map* map = GetDsMapLocked(AsyncRequests.loadMap)) {
            const RValue type = RValue::Text("event_type");
            const RValue pad = RValue::Text("pad_index");
            if (const DsMapNode* n = map->Find(&type); n && n->value.Kind() == VALUE_STRING)
                e.eventType = n->value.pString->Text();
            if (const DsMapNode* n = map->Find(&pad)) e.padIndex = n->value.val;
        }
        if (AsyncRequests.loadMap >= 0) DS_DestroyMap(AsyncRequests.loadMap);
        AsyncRequests.loadMap = -1;
        if (record->cleanup) record->cleanup(record, record->argument);
        delete record;
        events.push_back(e);
    }
    return events;
}
