// Where the tests find what the build made and the files kept in the
// checkout. The values are compiled into one generated file of the test
// support library, so that the test sources themselves carry no folder name
// and compile to the same objects in any checkout (which lets a compiler
// cache made in one folder serve another).
#pragma once

namespace vttest {

// The checkout (golden images and tables under tests/).
const char* SourceDir();
// The packed game data file and the runner program beside it.
const char* GameDataFile();
// The test game whose rm_onslaught_facility is the sample board: stripes of
// every floor kind and one of every prop round a player at (640, 360).
const char* BoardGameFile();
const char* RunnerProgram();
// The runner program with the fixture game linked in.
const char* FixtureRunnerProgram();
// The WAV and Ogg sounds made for the audio tests.
const char* TestSoundsDir();
// The game's art the build generated (images and sounds), and the folder the
// art screens scenario leaves its frames in.
const char* ArtDir();
const char* ArtScreensDir();
// The folder of the native libraries the extension and store tests load.
const char* TestNativeDir();

}  // namespace vttest
