// Takes the asynchronous events posted so far out of the pending list, as the
// asynchronous phase would deliver them, and reads their maps.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

struct PostedEvent {
    int32_t subtype = -1;
    std::string eventType;
    double padIndex = -99;
};

// Delivery calls a plain function: the events of one call land here.
inline std::vector<PostedEvent>& DeliveredEvents() {
    static std::vector<PostedEvent> events;
    return events;
}

inline std::vector<PostedEvent> TakePostedEvents() {
    DeliveredEvents().clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        PostedEvent e;
        e.subtype = subtype;
        if (const CDS_Map* map = GetDsMapLocked(AsyncRequests.loadMap)) {
            const RValue type = RValue::Text("event_type");
            const RValue pad = RValue::Text("pad_index");
            if (const DsMapNode* n = map->Find(&type); n && n->value.Kind() == VALUE_STRING)
                e.eventType = n->value.pString->Text();
            if (const DsMapNode* n = map->Find(&pad)) e.padIndex = n->value.val;
        }
        DeliveredEvents().push_back(e);
    });
    return std::move(DeliveredEvents());
}
