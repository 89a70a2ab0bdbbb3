// The development download: with no game file the shell fetches a game
// package from a development machine, unpacks it into the save area and
// starts the game found in it. Its states come before the runner's start
// (app_shell.h):
//
//   0  Setup       the first one removes the unfinished copies a killed
//                  writer left in the save area; read host and port from
//                  the runner's settings file (the defaults are stored at
//                  the first tick, the download starts at the next), show
//                  the panel and start the download of
//                  http://HOST:PORT/GameAssetsMac.zip; after a failure the
//                  panel keeps its message for kDownloadRetrySeconds first
//   1  Waiting     the transfer moves on; its end leads to 2, a failure to 4
//   2  Downloaded  "Downloaded: Expanding..."
//   3  Unpack      the package into <save area>/game, on a worker thread
//                  while the ticks go on; the first tick that finds the
//                  worker done takes its result: its assets/game.ios is the
//                  game (5), else back to 0 with the reason. An unpacking
//                  writes every entry, each checked, or none: one that fails
//                  (a full disk, a damaged entry, no game) leaves the game
//                  folder as it was and a downloaded package is removed, so
//                  the retry has the room the first try had
//   4  Retry      back to 0
//
// Everything is written inside the save area: the package to
// game/GameAssetsMac.zip, its entries below game/ (the zip extractor refuses
// names that leave it). The package is data: the game file is read by the
// data-file loader like any other, and no native code is ever loaded from
// the save area.
//
// The panel is a window of its own: the label and message in its title, the
// progress as a bar across it, and each new message on the console. F5 in it
// starts the download again at once (restartDownload); a package being
// unpacked is finished first, its result dropped.
//
// Main thread only; the unpacking worker touches only its job record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/runtime/mutex.h"
#include "engine/support/zip_unzip.h"

constexpr int32_t kDownloadSetup = 0;
constexpr int32_t kDownloadWaiting = 1;
constexpr int32_t kDownloaded = 2;
constexpr int32_t kDownloadUnpack = 3;
constexpr int32_t kDownloadRetry = 4;
// The state after a package gave a game: the runner starts.
constexpr int32_t kDownloadGameFound = 5;

// The runner's own settings, an INI file in the save area.
constexpr const char kRunnerSettingsFile[] = "runner_settings.ini";
constexpr const char kDownloadSection[] = "Download";
constexpr const char kHostKey[] = "host_ip_address_preference";
constexpr const char kPortKey[] = "host_port_preference";
constexpr const char kDefaultHost[] = "127.0.0.1";
constexpr const char kDefaultPort[] = "51268";
constexpr double kDownloadRetrySeconds = 2.0;

class Clock;

struct CDownloadPanel {
    bool visible = false;
    std::string label;
    std::string message;
    // Bytes received and announced (-1 unknown).
    int64_t received = 0;
    int64_t total = -1;
};

// An unpacking on its worker. The fields above the thread are set before it
// starts and those below written by it; the main thread reads them only
// once the thread no longer runs.
struct CUnpackJob {
    std::string package;
    std::string folder;
    std::string game;
    // Every entry written, game included, or none.
    UnzipOutcome outcome;
    Thread thread;
};

struct CDevDownload {
    CDownloadPanel panel;
    // The transfer under way (its client id), 0 when none.
    int32_t request = 0;
    int32_t lastRequest = 0;
    bool finished = false;
    bool failed = false;
    std::string error;
    // A package the command line named, unpacked instead of a download.
    std::string package;
    // The game file found in the package.
    std::string gamePath;
    // When the last attempt failed, in real microseconds (the system's
    // monotonic clock even when the engine runs on a virtual one: the
    // server is waited for in real time), -1 when it did not.
    int64_t failedAt = -1;
    bool windowOpened = false;
    // The save area's unfinished copies were removed (the first setup does).
    bool partialsCleared = false;
    // The unpacking under way, null when none.
    std::unique_ptr<CUnpackJob> unpack;
};
extern CDevDownload DevDownload;

// A fresh record (an unpacking under way is waited for); package is a zip
// the command line named ("" none).
void DevDownload_Reset(const std::string& package = "");
// The action of the state; answers the state that follows.
int32_t DevDownload_Step(int32_t state);
// The clock the retry's seconds are counted on: the system's monotonic clock
// when null. Tests hand one they drive; it stays across resets.
void DevDownload_SetRetryClock(Clock* clock);
// restartDownload: the transfer under way is dropped and the next tick
// starts again, without waiting.
void DevDownload_Restart();
// Draws the panel into its window (opened on first use) and shows it.
void DownloadPanel_Draw();
// The panel's window goes, before the runner opens the game's.
void DownloadPanel_Close();
