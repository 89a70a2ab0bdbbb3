// The sound system's start, frame tick and stop, called by the runner.
#pragma once

// Opens the output device with the library's context (nothing with
// -noaudio); before Sound_Prepare.
void SND_Init();
// Once a main tick, right after the frame wait: stamps the frame time for the
// sources that start in it, moves audio groups on, flushes the streaming
// threads' messages and mixes what fell due on outputs without a device clock.
void SND_Tick();
// Stops the loaders and streaming threads, then closes the device (shutdown).
void SND_Quit();
