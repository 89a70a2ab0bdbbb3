// The runner program: what main() does, with the compiled game passed in, so
// that tests can run the same program with a game of their own.
//
// It reads the runner options (runner_options.h), refuses back ends that are
// not built, makes the clock and the video and audio back ends and hands them
// to the engine, hands the command line to the runner's parser once, finds
// the game file (the -game file, else <executable dir>/assets/game.ios) and
// runs the shell's state machine until it quits. The engine's hooks must be
// installed first (Engine_InstallHooks).
//
// Exit status: 0 when the game ended or reached the step limit; 1 when the
// game file is missing or cannot be loaded or started, the runner stopped on
// an error (a fatal runtime error ends the process with 1 by itself), or a
// screenshot asked for was not saved; 2 for a bad runner option or a back end
// that is not built.
#pragma once

#include "engine/script/compiled_link.h"

int Runner_Main(int argc, const char* const* argv, CompiledGame_GetLinkFn getLink);
