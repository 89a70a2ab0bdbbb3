// Stand-ins for the built-in families not built yet in this folder: each
// registration does nothing until its family is built and replaces it.
#pragma once

void InitActionFunctions();  // "Action.."
