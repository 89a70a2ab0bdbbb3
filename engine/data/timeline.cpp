// Timeline table (stand-in until timelines are built in this folder).
#include "engine/data/timeline.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/script/event.h"

namespace {

struct TimeLineSlot {
    std::unique_ptr<CTimeLine> timeline;
    std::string name;
};

std::vector<TimeLineSlot>& Table() {
    static auto* table = new std::vector<TimeLineSlot>();
    return *table;
}

}  // namespace

CTimeLine::~CTimeLine() {
    for (int32_t k = 0; k < m_count; ++k) delete m_moments[k].event;
    MemoryManager::Free(m_moments);
}

int32_t CTimeLine::GetStep(int32_t k) const {
    return (k >= 0 && k < m_count) ? m_moments[k].step : 0;
}

CEvent* CTimeLine::GetEvent(int32_t k) const {
    return (k >= 0 && k < m_count) ? m_moments[k].event : nullptr;
}

int32_t CTimeLine::GetScript(int32_t k) const {
    return (k >= 0 && k < m_count) ? m_moments[k].script : -1;
}

void CTimeLine::AddMomentEvent(int32_t step, CEvent* event) {
    Insert(Moment{step, event, -1});
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    Insert(Moment{step, nullptr, script});
}

void CTimeLine::Insert(const Moment& moment) {
    int32_t at = 0;
    while (at < m_count && m_moments[at].step < moment.step) ++at;
    if (at < m_count && m_moments[at].step == moment.step) {
        delete moment.event;
        return;
    }
    m_moments = static_cast<Moment*>(MemoryManager::Realloc(
        m_moments, sizeof(Moment) * static_cast<size_t>(m_count + 1), __FILE__, __LINE__));
    std::memmove(m_moments + at + 1, m_moments + at,
                 sizeof(Moment) * static_cast<size_t>(m_count - at));
    m_moments[at] = moment;
    ++m_count;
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

int32_t TimeLine_Add() {
    auto& t = Table();
    const auto index = static_cast<int32_t>(t.size());
    char name[128];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    t.push_back(TimeLineSlot{std::make_unique<CTimeLine>(), name});
    return index;
}

void TimeLine_Init() {
    Table().clear();
}
