// Instances: the instance-id map, alarms and the path setters (the rest of
// the record's behaviour is defined in engine/room).
#include "engine/runtime/instance.h"

namespace {
constexpr int32_t kInstanceIdBuckets = 512;
}  // namespace

CInstanceState Instances;

const InstanceQueue& Instance_PendingList(const InstanceQueue* queue) {
    // Built on the first call and shared by later ones; it is const, so readers can loop over it
    // and get a count of 0 without a null check.
    static const InstanceQueue kEmpty(0);
    return queue ? *queue : kEmpty;
}

CHash<CInstance>& InstanceIdMap() {
    if (!Instances.idMap) Instances.idMap = new CHash<CInstance>(kInstanceIdBuckets);
    return *Instances.idMap;
}

CInstance* Instance_FindById(int32_t id) {
    return InstanceIdMap().Find(id);
}

int32_t CInstance::GetAlarm(int32_t n) const {
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects negatives as well as
    // 12 and above.
    if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(INSTANCE_ALARM_COUNT)) return -1;
    return i_timer[n];
}

void CInstance::SetAlarm(int32_t n, int32_t value) {
    if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(INSTANCE_ALARM_COUNT)) return;
    i_timer[n] = value;
}

namespace {
float ClampUnit(float v) {
    // 1.5 gives 1 and -0.25 gives 0; NaN fails both comparisons and passes through.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
}  // namespace

void CInstance::SetPathPosition(float value) {
    i_pathposition = ClampUnit(value);
}

void CInstance::SetPathPositionPrevious(float value) {
    i_pathpositionprevious = ClampUnit(value);
}

void CInstance::SetPathSpeed(float value) {
    i_pathspeed = value;
}

void CInstance::DeleteAll() {
    // Instances.idMap keeps pointing at the emptied map, so later lookups reuse it.
    InstanceIdMap().DeleteAllValues();
}
