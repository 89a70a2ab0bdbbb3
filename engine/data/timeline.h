// The timeline table as event dispatch and error reports use it (stand-in
// until timelines are built in this folder): moments in ascending step
// order, each running an event or a script, and the timeline names.
#pragma once

#include <cstdint>

class CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int32_t GetCount() const { return m_count; }
    // The step of moment k; 0 outside the moments.
    int32_t GetStep(int32_t k) const;
    // The event of moment k; null outside the moments and for a script moment.
    CEvent* GetEvent(int32_t k) const;
    // The script moment k runs; -1 outside the moments and for an event moment.
    int32_t GetScript(int32_t k) const;

    // A new moment at its sorted place; nothing when the step has one.
    // The timeline owns the event.
    void AddMomentEvent(int32_t step, CEvent* event);
    void AddMomentScript(int32_t step, int32_t script);

private:
    struct Moment {
        int32_t step;
        CEvent* event;
        int32_t script;
    };
    void Insert(const Moment& moment);

    Moment* m_moments = nullptr;
    int32_t m_count = 0;
};

bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Data(int32_t index);
// "<undefined>" outside the table or for an empty slot.
const char* TimeLine_GetName(int32_t index);
// Appends a timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Deletes every timeline and empties the table.
void TimeLine_Init();
