// Room instance lists (stand-in until rooms are built in this folder).
#include "engine/room/room.h"

#include "engine/data/header_flags.h"
#include "engine/runtime/instance.h"

namespace {

// The first instance of the list that holds instance (found by walking back
// along i_roomprev), or null for an unlinked instance.
const CInstance* ListHead(const CInstance* instance) {
    const CInstance* head = instance;
    while (head->i_roomprev) head = head->i_roomprev;
    return head;
}

void Unlink(CInstance*& first, CInstance*& last, int32_t& count, CInstance* instance) {
    (instance->i_roomprev ? instance->i_roomprev->i_roomnext : first) = instance->i_roomnext;
    (instance->i_roomnext ? instance->i_roomnext->i_roomprev : last) = instance->i_roomprev;
    instance->i_roomprev = nullptr;
    instance->i_roomnext = nullptr;
    --count;
}

}  // namespace

CRoom::~CRoom() {
    UnlinkAll();
}

void CRoom::AddToActiveByDepth(CInstance* instance) {
    CInstance* after = m_ActiveLast;
    while (after && !(after->i_sortdepth >= instance->i_depth)) after = after->i_roomprev;
    instance->i_roomprev = after;
    instance->i_roomnext = after ? after->i_roomnext : m_ActiveFirst;
    (instance->i_roomnext ? instance->i_roomnext->i_roomprev : m_ActiveLast) = instance;
    (after ? after->i_roomnext : m_ActiveFirst) = instance;
    instance->i_sortdepth = instance->i_depth;
    ++m_ActiveCount;
}

void CRoom::AddToInactive(CInstance* instance) {
    instance->i_roomprev = m_InactiveLast;
    instance->i_roomnext = nullptr;
    (m_InactiveLast ? m_InactiveLast->i_roomnext : m_InactiveFirst) = instance;
    m_InactiveLast = instance;
    ++m_InactiveCount;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (!instance) return;
    const CInstance* head = ListHead(instance);
    if (head == m_ActiveFirst && m_ActiveFirst) {
        Unlink(m_ActiveFirst, m_ActiveLast, m_ActiveCount, instance);
    } else if (head == m_InactiveFirst && m_InactiveFirst) {
        Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, instance);
    }
}

bool CRoom::HoldsActive(const CInstance* instance) const {
    return instance && m_ActiveFirst && ListHead(instance) == m_ActiveFirst;
}

void CRoom::UnlinkAll() {
    while (m_ActiveFirst) Unlink(m_ActiveFirst, m_ActiveLast, m_ActiveCount, m_ActiveFirst);
    while (m_InactiveFirst) {
        Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, m_InactiveFirst);
    }
}

bool Layer_RuntimeOn() {
    return Header_IsSecondGeneration();
}

void Layer_UpdateInstanceElement(CRoom*, CInstance*) {}
