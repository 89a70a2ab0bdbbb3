/*
 * Picks a gamepad back end by kind and holds the null one, which opens without fail and reports no
 * controllers.
 */
#include "platform/input/gamepads.h"

namespace {

class TNullGamepads final : public IGamepads {
public:
    GamepadsKind Kind() const override { return GamepadsKind::Null; }
    bool Open(const std::string&, std::string*) override {
        m_open = true;
        return true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    int32_t Poll(GamepadSnapshot*, int32_t) override { return 0; }

private:
    bool m_open = false;
};

}  // namespace

// Defined beside the SDL back end and declared here, so the shared header does not offer it.
std::unique_ptr<IGamepads> Gamepads_CreateSdl();

const char* Gamepads_Name(GamepadsKind kind) {
    return kind == GamepadsKind::Sdl ? "sdl" : "null";
}

std::unique_ptr<IGamepads> Gamepads_Create(GamepadsKind kind) {
    if (kind == GamepadsKind::Sdl) return Gamepads_CreateSdl();
    return std::make_unique<TNullGamepads>();
}
