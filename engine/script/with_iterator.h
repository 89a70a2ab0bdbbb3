// With-statement iteration for compiled code. The instance set is taken
// once when the statement starts: instances the body creates, destroys or
// deactivates do not change which instances it visits. Each visited
// instance becomes self, with the self of before the statement as other;
// the end restores both.
//
// Compiled code writes a with statement as
//     for (WithStatement with(self, other, target); with.More(); with.Next()) {
//         ... body ...
//     }
// which is the fixed pattern: Begin; when it returned above 0, run the body
// and repeat it while Next supplies an instance; End in every case (also on
// break and return, through the destructor).
#pragma once

#include <cstdint>

class CInstance;

// The list holds the visited instances except the first, in reverse
// visiting order after a null end mark; the cursor steps downwards.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;
    CInstance** cursor;
};

// Targets: -1 and -6 self, -2 other, -3 every live, active instance of the
// current room (visited in reverse list order), 0-99999 an object with its
// descendants (visited in reverse collection order), 100000 and up an
// instance id. Returns the number of instances (self then holds the first
// to visit), 0 for none, -1 for noone (-4), global (-5) and local (-7).
int32_t WithIteratorBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
// The next instance into self; false at the end.
bool WithIteratorNext(WithIterator* it, CInstance** self);
// Frees the list and restores self and other.
void WithIteratorEnd(WithIterator* it, CInstance** self, CInstance** other);
// Whether the iteration of the target holds an instance that is neither
// destroyed nor deactivated (self and other count only as such), answered
// without making its list: instance_exists.
bool WithIteratorHasLive(CInstance* self, CInstance* other, int32_t target);
// The object branch of WithIteratorBegin: the live, active instances of the
// object's all-instances list, then those of the object-change and
// activation queues whose object index is exactly the object, each once.
int32_t WithIteratorCollectObject(WithIterator* it, CInstance** self, CInstance** other,
                                  int32_t objectIndex);

class WithStatement {
public:
    WithStatement(CInstance*& self, CInstance*& other, int32_t target)
        : m_self(self), m_other(other) {
        m_more = WithIteratorBegin(&m_it, &self, &other, target) > 0;
    }
    ~WithStatement() { WithIteratorEnd(&m_it, &m_self, &m_other); }
    WithStatement(const WithStatement&) = delete;
    WithStatement& operator=(const WithStatement&) = delete;

    bool More() const { return m_more; }
    void Next() { m_more = WithIteratorNext(&m_it, &m_self); }

private:
    WithIterator m_it;
    CInstance*& m_self;
    CInstance*& m_other;
    bool m_more;
};
