// The built-in families of the first and second built-in libraries, one
// registration function each, called by InitVTLFunctions in its fixed order.
// Only the Game family registers anything yet (its room and game requests);
// the others are filled in as their families are built.
#pragma once

void InitGameFunctions();         // "Game.."
void InitMathFunctions();         // "Math.."
void InitGraphicFunctions();      // "Graphic.."
void InitActionFunctions();       // "Action.."
void InitResourceFunctions();     // "Resource.."
void InitInteractionFunctions();  // "Interaction.."
void Init3DFunctions();           // "3D.."
void InitMiscFunctions();         // "Misc.."
void InitGamepadFunctions();      // "Gamepad.."
