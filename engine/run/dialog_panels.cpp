/*
 * Defines the shared hook table; its entries start out empty.
 */
#include "engine/run/dialog_panels.h"

CDialogPanelHooks DialogPanelHooks;
