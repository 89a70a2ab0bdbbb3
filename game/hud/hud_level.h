// What the HUD's own files share beyond hud_support.h.
#pragma once

class CInstance;

// The label texts of the language into the HUD's variables (creation).
void HudLevel_SetLabels(CInstance* self);

// The controls layer of the HUD's GUI draw: the touch sticks (single player,
// before the damage overlays), then the touch buttons, the turret pick-up
// and placement prompts and the mouse pointer (last).
void HudControls_DrawSticks(CInstance* self, CInstance* other);
void HudControls_DrawButtonsAndPrompts(CInstance* self, CInstance* other);

// Where the HUD stands in view units: player 1's view w x h, the co-op flag
// c (the HUD is w * (1 + c) wide) and the safe-area margins.
struct HudFrame {
    double w = 0, h = 0;
    int32_t c = 0;
    double oh = 0, ov = 0;
};
HudFrame HudLevel_Frame(CInstance* self);
