// Timelines: named lists of moments, each a step number with code (an event
// or a script) run when an instance following the timeline passes that step.
// They come from the "TMLN" chunk or are made at run time by the timeline_*
// built-ins; the frame loop advances each instance's position every step and
// runs the moments passed (PerformTimelineMoment).
//
// "TMLN": a count and that many timeline record offsets (0 = empty slot).
// Timeline record: 0 name; 4 moment count m; then m x {step (i32), offset of
// the moment's action list (an action count and the action offsets, as in an
// object's event record after its sub-type), 0 = no code}. Steps are
// strictly ascending; a record out of order is rejected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CInstance;

class CDataView;
class CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Replaces the moments with those of the record at an image offset.
    // False, with the view's error, when the record is malformed.
    bool LoadFromChunk(CDataView& view, size_t record);

    int32_t GetCount() const { return static_cast<int32_t>(m_moments.size()); }
    // The step of moment k; 0 outside the moments.
    int32_t GetStep(int32_t k) const;
    // The event of moment k; null outside the moments, for a script moment
    // and for a moment without code.
    CEvent* GetEvent(int32_t k) const;
    // The script moment k runs; -1 outside the moments and for an event moment.
    int32_t GetScript(int32_t k) const;

    // The moment with exactly this step; -1 when none.
    int32_t FindMoment(int32_t step) const;
    // The first moment whose step is at least position; the moment count
    // when none. With FindMomentAtOrBefore this gives the moments of a
    // position range: forwards from FindMomentAtOrAfter (p) while the step is
    // below p + speed, backwards from FindMomentAtOrBefore (p) while the step
    // is above p + speed.
    int32_t FindMomentAtOrAfter(double position) const;
    // The last moment whose step is at most position; -1 when none.
    int32_t FindMomentAtOrBefore(double position) const;
    int32_t FirstMomentAtOrAfter(double position) const { return FindMomentAtOrAfter(position); }
    int32_t LastMomentAtOrBefore(double position) const { return FindMomentAtOrBefore(position); }

    // A new moment at its sorted place; nothing when the step has one. The
    // timeline owns the event (deleted when refused).
    void AddMomentEvent(int32_t step, CEvent* event);
    void AddMomentScript(int32_t step, int32_t script);
    // The moment of that step runs the script instead of its old entry.
    void SetMomentScript(int32_t step, int32_t script);
    // Removes the moment of exactly that step, if any.
    void ClearMoment(int32_t step);
    // Removes every moment.
    void Clear();
    // Prepares each moment's code (the current event set to the moment);
    // false, with a message naming the timeline, when one cannot run.
    bool Prepare(const char* name) const;

private:
    struct Moment {
        int32_t step;
        std::unique_ptr<CEvent> event;
        int32_t script;  // -1: none
    };
    void Insert(Moment moment);

    std::vector<Moment> m_moments;  // ascending steps
};

// Deletes every timeline and empties the table (before a data load).
void TimeLine_Init();
// The chunk loader. False, with the view's error, for a malformed record.
bool TimeLine_Load(CDataView& view);
int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
// Null outside the table or for an empty slot.
CTimeLine* TimeLine_Data(int32_t index);
// "<undefined>" outside the table or for an empty slot.
const char* TimeLine_GetName(int32_t index);
// The first index holding a timeline of exactly that name; -1 when none.
int32_t TimeLine_Find(const char* name);
// Appends a timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Deletes the timeline; its slot stays empty and is not reused. False for an
// index without a timeline.
bool TimeLine_Delete(int32_t index);
// The timeline step of the game preparation.
bool TimeLine_Prepare();
// Runs moment k of the timeline (its event, or its script with no
// arguments) with the current event set to (timeline, 100000, the moment's
// step). Not counted in the nesting depth; does nothing while a room
// change is pending.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Deletes every timeline and frees the table.
void TimeLine_FreeAll();
