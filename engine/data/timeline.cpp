// Timelines: the moment list of one timeline, its loader, and the table.
#include "engine/data/timeline.h"

#include <cstdio>
#include <string>

#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/running_room.h"
#include "engine/script/scripts.h"

namespace {

constexpr size_t kMomentSize = 8;  // step, action list offset

struct TimeLineSlot {
    std::unique_ptr<CTimeLine> timeline;  // null: an empty slot
    std::string name;
};

std::vector<TimeLineSlot>& Table() {
    static auto* table = new std::vector<TimeLineSlot>();
    return *table;
}

}  // namespace

CTimeLine::~CTimeLine() = default;

bool CTimeLine::LoadFromChunk(CDataView& v, size_t record) {
    Clear();
    const int32_t count = v.I32(record + 4, "timeline moment count");
    if (!v.CheckList(record + 8, count, kMomentSize, "timeline moments")) return false;
    std::vector<Moment> moments;
    moments.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        const size_t at = record + 8 + static_cast<size_t>(kMomentSize) * static_cast<size_t>(k);
        const int32_t step = v.I32(at, "timeline moment step");
        const size_t actions = v.U32(at + 4, "timeline moment");
        if (v.Failed()) return false;
        if (!moments.empty() && step <= moments.back().step) {
            return v.Fail("timeline moment step", "step %d follows step %d (steps must ascend)",
                          step, moments.back().step);
        }
        Moment moment{step, nullptr, -1};
        if (actions != 0) {
            moment.event = std::make_unique<CEvent>();
            if (!moment.event->LoadFromChunk(v, actions)) return false;
        }
        moments.push_back(std::move(moment));
    }
    m_moments = std::move(moments);
    return true;
}

int32_t CTimeLine::GetStep(int32_t k) const {
    return (k >= 0 && k < GetCount()) ? m_moments[static_cast<size_t>(k)].step : 0;
}

CEvent* CTimeLine::GetEvent(int32_t k) const {
    return (k >= 0 && k < GetCount()) ? m_moments[static_cast<size_t>(k)].event.get() : nullptr;
}

int32_t CTimeLine::GetScript(int32_t k) const {
    return (k >= 0 && k < GetCount()) ? m_moments[static_cast<size_t>(k)].script : -1;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (int32_t k = 0; k < GetCount(); ++k) {
        if (m_moments[static_cast<size_t>(k)].step == step) return k;
    }
    return -1;
}

// Timelines are short: the searches scan the sorted steps linearly and
// allocate nothing, as the frame loop runs them for every instance each step.
int32_t CTimeLine::FindMomentAtOrAfter(double position) const {
    int32_t k = 0;
    while (k < GetCount() && !(m_moments[static_cast<size_t>(k)].step >= position)) ++k;
    return k;
}

int32_t CTimeLine::FindMomentAtOrBefore(double position) const {
    int32_t k = GetCount() - 1;
    while (k >= 0 && !(m_moments[static_cast<size_t>(k)].step <= position)) --k;
    return k;
}

void CTimeLine::Insert(Moment moment) {
    size_t at = 0;
    while (at < m_moments.size() && m_moments[at].step < moment.step) ++at;
    if (at < m_moments.size() && m_moments[at].step == moment.step) return;
    m_moments.insert(m_moments.begin() + static_cast<std::ptrdiff_t>(at), std::move(moment));
}

void CTimeLine::AddMomentEvent(int32_t step, CEvent* event) {
    Insert(Moment{step, std::unique_ptr<CEvent>(event), -1});
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    Insert(Moment{step, nullptr, script});
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script) {
    const int32_t k = FindMoment(step);
    if (k < 0) return;
    Moment& moment = m_moments[static_cast<size_t>(k)];
    moment.event.reset();
    moment.script = script;
}

void CTimeLine::ClearMoment(int32_t step) {
    const int32_t k = FindMoment(step);
    if (k >= 0) m_moments.erase(m_moments.begin() + k);
}

void CTimeLine::Clear() {
    m_moments.clear();
    m_moments.shrink_to_fit();
}

bool CTimeLine::Prepare(const char* name) const {
    EventState.current.eventType = EVENT_TIMELINE_MOMENT;
    for (const Moment& moment : m_moments) {
        EventState.current.eventSubtype = moment.step;
        if (!moment.event) continue;
        char what[512];
        std::snprintf(what, sizeof what, "Time line %s, moment %d", name ? name : "", moment.step);
        if (!moment.event->Prepare(what)) return false;
    }
    return true;
}

void TimeLine_Init() {
    TimeLine_FreeAll();
}

bool TimeLine_Load(CDataView& v) {
    TimeLine_FreeAll();
    const size_t body = v.ChunkBegin();
    const uint32_t count = v.ListCount(body, 4, "timeline count");
    if (v.Failed()) return false;
    auto& table = Table();
    table.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record =
            v.RecordAt(v.U32(body + 4 + 4 * i, "timeline offset"), 8, "timeline");
        if (v.Failed()) break;
        if (record == 0) continue;
        const char* name = v.String(v.U32(record, "timeline name"), "timeline name");
        auto timeline = std::make_unique<CTimeLine>();
        if (!timeline->LoadFromChunk(v, record)) break;
        table[i] = TimeLineSlot{std::move(timeline), name ? name : ""};
    }
    if (!v.Failed()) return true;
    TimeLine_FreeAll();
    return false;
}

int32_t TimeLine_Count() {
    return static_cast<int32_t>(Table().size());
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Data(index) != nullptr;
}

CTimeLine* TimeLine_Data(int32_t index) {
    const auto& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return nullptr;
    return t[static_cast<size_t>(index)].timeline.get();
}

const char* TimeLine_GetName(int32_t index) {
    if (!TimeLine_Exists(index)) return "<undefined>";
    return Table()[static_cast<size_t>(index)].name.c_str();
}

int32_t TimeLine_Find(const char* name) {
    if (!name) return -1;
    const auto& t = Table();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].timeline && t[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t TimeLine_Add() {
    auto& t = Table();
    const auto index = static_cast<int32_t>(t.size());
    char name[128];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    t.push_back(TimeLineSlot{std::make_unique<CTimeLine>(), name});
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    TimeLineSlot& slot = Table()[static_cast<size_t>(index)];
    slot.timeline.reset();
    slot.name.clear();
    return true;
}

bool TimeLine_Prepare() {
    const auto& t = Table();
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i].timeline) continue;
        EventState.current.objectIndex = static_cast<int32_t>(i);
        if (!t[i].timeline->Prepare(t[i].name.c_str())) return false;
    }
    return true;
}

void TimeLine_FreeAll() {
    auto& t = Table();
    t.clear();
    t.shrink_to_fit();
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (RunningRoom_ChangePending()) return;
    const CTimeLine* line = TimeLine_Data(timeline);
    if (!line) return;
    CEvent* event = line->GetEvent(moment);
    const int32_t script = line->GetScript(moment);
    if (!event && script < 0) return;

    const CurrentEventInfo saved = EventState.current;
    EventState.current = CurrentEventInfo{timeline, EVENT_TIMELINE_MOMENT, line->GetStep(moment)};
    if (event) {
        ExecuteEventCode(event, self, other);
    } else {
        RValue result;
        Script_Perform(script, self, other, 0, &result, nullptr);
    }
    EventState.current = saved;
}
