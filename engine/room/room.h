// The room record as instances, event dispatch and instance iteration use it
// (stand-in until rooms are built in this folder): the persistent flag, the
// physics world, and the active and inactive instance lists, both doubly
// linked through the instances' i_roomprev and i_roomnext.
//
// The active list runs from the highest sort depth to the lowest; a filed
// instance goes after every instance of its own depth. It may still hold
// instances marked for deletion or deactivated, which callers skip.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;

class CRoom {
public:
    CRoom() = default;
    // Unlinks what is still listed; the instances belong to their owners.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Files the instance in the active list by its depth (sort depth := depth).
    void AddToActiveByDepth(CInstance* instance);
    // Appends the instance to the inactive list.
    void AddToInactive(CInstance* instance);
    // Takes the instance out of whichever list holds it; nothing when none does.
    void UnlinkInstance(CInstance* instance);
    bool HoldsActive(const CInstance* instance) const;
    // Unlinks every instance of both lists without deleting any.
    void UnlinkAll();

    bool m_persistent = false;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;
    CInstance* m_ActiveFirst = nullptr;
    CInstance* m_ActiveLast = nullptr;
    int32_t m_ActiveCount = 0;
    CInstance* m_InactiveFirst = nullptr;
    CInstance* m_InactiveLast = nullptr;
    int32_t m_InactiveCount = 0;
};

// The layer format: rooms on layers. Follows the second-generation flag.
bool Layer_RuntimeOn();
// Moves the instance's layer element after (de)activation; nothing without
// the layer format.
void Layer_UpdateInstanceElement(CRoom* room, CInstance* instance);
