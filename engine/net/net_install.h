// What networking, the remote debugger and native extensions give the modules
// below them: the frame loop's per-frame, start-up and game start and end
// calls, the "EXTN" chunk's loader, and the extension functions the built-in
// registry finds by name and calls.
#pragma once

void Net_Install();
