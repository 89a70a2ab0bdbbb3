// The gamepad layer: the game controllers attached to the machine, read as
// snapshots in the standard controller layout (the layout of the
// "gamecontrollerdb.txt" mapping format). Back ends:
// - "sdl": SDL2 GameController. SDL's own database, then the mapping file
//   given to Open, then SDL_GAMECONTROLLERCONFIG, so a later source wins for
//   the same controller;
// - "null": no controllers ever.
// The "sdl" back end reads the state SDL's one event pump left
// (platform/sdl_events.h), pumping itself only where no window pumps.
// Controllers are listed in the order they were attached; one that goes away
// leaves the list and the later ones move up.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class GamepadsKind { Sdl, Null };

// "sdl", "null".
const char* Gamepads_Name(GamepadsKind kind);

// Buttons of the standard layout, in the mapping format's order.
enum GamepadButton : int32_t {
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadDpadUp,
    kPadDpadDown,
    kPadDpadLeft,
    kPadDpadRight,
    kPadButtonCount
};

// Axes: sticks in -1..1 (up and left negative), triggers in 0..1.
enum GamepadAxis : int32_t {
    kPadLeftX,
    kPadLeftY,
    kPadRightX,
    kPadRightY,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadAxisCount
};

struct GamepadSnapshot {
    int32_t id = -1;         // stays the same while the controller is attached
    bool mapped = false;     // a mapping gives it the standard layout
    bool hasSticks = false;  // both sticks are bound
    bool hasTriggers = false;
    std::string name;
    float buttons[kPadButtonCount] = {};  // 0 or 1
    float axes[kPadAxisCount] = {};
};

class IGamepads {
public:
    virtual ~IGamepads() = default;
    virtual GamepadsKind Kind() const = 0;
    // Starts the controller service; mappingFile ("" for none) adds mappings
    // when it exists. False with a reason when the service cannot start.
    virtual bool Open(const std::string& mappingFile, std::string* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Mapping lines added while the service runs (one line or a whole text
    // of them); a later mapping wins for its controller. The number taken;
    // 0 while closed or for a back end without mappings.
    virtual int32_t AddMappings(const std::string& text) { return 0; }
    // Takes the controllers' current state: at most capacity snapshots, in
    // attach order; returns the number of controllers attached (which may be
    // more than capacity).
    virtual int32_t Poll(GamepadSnapshot* snapshots, int32_t capacity) = 0;
};

// A back end, not yet open.
std::unique_ptr<IGamepads> Gamepads_Create(GamepadsKind kind);
