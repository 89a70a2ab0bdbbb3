// The high-score table as start-up and shutdown use it (stand-in until the
// table is built in this folder: there is no table, so nothing is read or
// written).
#pragma once

// Start-up: the table reset to its defaults.
void HighScore_Init();
// "HighScore..": the table is read from "hiscore.dat" in the save area.
void HighScore_Load();
// Start-up phase 2: the high-score form is created.
void HighScore_CreateForm();
// Shutdown: the file is written when the table changed.
void HighScore_Save();
