// InitInteractionFunctions: the Interaction family in its registration order.
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/graphics/window_state.h"
#include "engine/runtime/header_flags.h"

// Holds the family's shared record and registers its built-ins. Initialisation replaces the
// record, stores the default caption, then passes each name list in turn to one helper. Dialogs
// get their title from a function here that prefers the window's caption.
CInteractionFamily InteractionFamily;

void InteractionFamily_Reset() {
    // The caption is empty after this, since only InitInteractionFunctions stores the default
    // text.
    InteractionFamily = CInteractionFamily();
}

namespace {

constexpr char kDefaultCaption[] = "Made with Vantor: Kadmor";

void Register(InteractionNames names) {
    for (const InteractionName& n : names)
        AddBuiltinFunction(n.name, n.function, n.argumentCount, false);
}

}  // namespace

const char* Interaction_DialogCaption() {
    const char* window = GR_Window_Get_Caption();
    // Only null falls back to the stored caption; an empty window caption is used as it is.
    return window ? window : InteractionFamily.dialogCaption.c_str();
}

void InitInteractionFunctions() {
    InteractionFamily = CInteractionFamily{};
    // Must follow the line above, which empties the caption.
    InteractionFamily.dialogCaption = kDefaultCaption;
    Register(Interaction_SplashNames());
    Register(Interaction_ShowNames());
    Register(Interaction_DialogNames());
    Register(Interaction_HighScoreNames());
    Register(Interaction_MessageExtNames());
    Register(Interaction_MessageNames());
    Register(Interaction_MenuNames());
    Register(Interaction_EntryNames());
    Register(Interaction_FileNames());
    Register(Interaction_KeyboardMouseNames());
    // Joysticks exist only for the older room format, the virtual keyboard
    // only for the layer format.
    Register(Header_IsSecondGeneration() ? Interaction_VirtualKeyboardNames()
                                         : Interaction_JoystickNames());
    Register(Interaction_ClearingNames());
    Register(Interaction_StubNames());
}
