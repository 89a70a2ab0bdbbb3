#include "engine/shell/dev_download.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/graphics/display.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "engine/shell/splash.h"
#include "engine/support/file_reader.h"
#include "engine/support/ini_file.h"
#include "engine/support/save_area.h"
#include "engine/support/zip_unzip.h"
#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "platform/video/gl_dispatch.h"

CDevDownload DevDownload;

namespace {

constexpr const char kPackageName[] = "game/GameAssetsMac.zip";
constexpr const char kGameFolder[] = "game";
constexpr const char kGameFile[] = "game/assets/game.ios";
// Transfer ids of the download count down from here, apart from the HTTP
// bridge's records, which count up from 0.
constexpr int32_t kFirstRequestId = -1000;
constexpr int32_t kPanelWidth = 480, kPanelHeight = 120;

std::string SavePath(const char* name) {
    return SaveArea_GetDirectory() + name;
}

void SetMessage(const std::string& message) {
    DevDownload.panel.message = message;
    ReleaseConsole.Output("Download: %s\n", message.c_str());
}

// A host name or IPv4/IPv6 literal, nothing that could change the URL's
// meaning (no '/', '@', '?', '#', blanks or controls).
bool ValidHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' &&
            c != '[' && c != ']')
            return false;
    return true;
}

bool ValidPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long n = std::strtol(std::string(port).c_str(), nullptr, 10);
    return n >= 1 && n <= 65535;
}

// The stored host and port; false when either is missing. A file that is
// there but cannot be read (one larger than an options file may be: its
// size is checked before anything is allocated) also gives the reason in
// *refused.
bool ReadSettings(std::string* host, std::string* port, std::string* refused) {
    const std::string path = SavePath(kRunnerSettingsFile);
    int64_t length = 0;
    std::string error;
    void* text = File_ReadBlock(path.c_str(), FileKind::OptionsIni, &length, &error);
    if (!text) {
        if (File_IsRegular(path)) *refused = error;
        return false;
    }
    IniFile ini;
    ini.ParseText(static_cast<const char*>(text), static_cast<size_t>(length));
    MemoryManager::Free(text);
    const std::string_view* h = ini.ReadString(kDownloadSection, kHostKey);
    const std::string_view* p = ini.ReadString(kDownloadSection, kPortKey);
    if (!h || !p || h->empty() || p->empty()) return false;
    *host = std::string(*h);
    *port = std::string(*p);
    return true;
}

void StoreDefaults() {
    const std::string text = std::string("[") + kDownloadSection + "]\r\n" + kHostKey + "=\"" +
                             kDefaultHost + "\"\r\n" + kPortKey + "=\"" + kDefaultPort + "\"\r\n";
    const std::string path = SavePath(kRunnerSettingsFile);
    if (WriteSaveFile(path.c_str(), text.data(), text.size()))
        ReleaseConsole.Output("Download: host %s and port %s stored in %s\n", kDefaultHost,
                              kDefaultPort, path.c_str());
}

class Events final : public IHttpEvents {
public:
    void Received(int32_t id, int64_t bytes, int64_t contentLength) override {
        if (id != DevDownload.request) return;
        DevDownload.panel.received += bytes;
        DevDownload.panel.total = contentLength;
    }
    void Completed(HttpResponse& r) override {
        if (r.id != DevDownload.request) return;
        DevDownload.finished = true;
        if (!r.failed && r.status >= 400) {
            // An answer that is no package: its body is not written.
            r.failed = true;
            r.error = "The server answered HTTP status " + std::to_string(r.status);
        }
        if (r.failed) {
            DevDownload.failed = true;
            DevDownload.error = r.error;
            ReleaseConsole.Output("Download Error : %s\n", r.error.c_str());
            return;
        }
        const std::string path = SavePath(kPackageName);
        if (!WriteSaveFile(path.c_str(), r.body.data(), r.body.size())) {
            DevDownload.failed = true;
            DevDownload.error = "The package could not be written to " + path;
        }
    }
};

// Network retries wait in real time: under a virtual clock the engine's time
// runs a frame ahead per tick, which would ask the server dozens of times a
// second.
Clock* g_retryClock = nullptr;

int64_t RealMicros() {
    static SystemClock system;
    return (g_retryClock ? g_retryClock : &system)->MonotonicMicros();
}

void Failed(const std::string& message) {
    SetMessage(message);
    DevDownload.failedAt = RealMicros();
}

void RunUnpack(CUnpackJob* job) {
    job->outcome = Zip_UnpackWhole(job->package.c_str(), job->folder.c_str(), job->game);
}

// The panel's message for an unpacking that wrote nothing.
std::string UnpackMessage(const UnzipOutcome& outcome) {
    switch (outcome.failure) {
        case UnzipFailure::Missing:
            return "Not an iOS package, will retry...";
        case UnzipFailure::DiskFull:
            return "The disk is full: the package could not be expanded, will retry...";
        case UnzipFailure::Damaged:
            return "The package's entry " + outcome.entry + " is damaged, will retry...";
        case UnzipFailure::TooLarge:
            return "The package's entry " + outcome.entry + " is too large, will retry...";
        case UnzipFailure::Clash:
            return "The package's entry " + outcome.entry +
                   " clashes with a file or folder of the same name, will retry...";
        case UnzipFailure::NotWritten:
            if (outcome.entry.empty()) return "The package could not be written, will retry...";
            return "The package's entry " + outcome.entry + " could not be written, will retry...";
        default:
            return "Error on Expand, will retry...";
    }
}

void UnpackBody(Thread* self) {
    RunUnpack(static_cast<CUnpackJob*>(self->Data()));
}

// True while an unpacking runs; one that has ended is joined, its result
// kept in its job.
bool Unpacking() {
    CDevDownload& d = DevDownload;
    if (!d.unpack) return false;
    if (d.unpack->thread.IsRunning()) return true;
    d.unpack->thread.Join();
    return false;
}

int32_t Setup() {
    CDevDownload& d = DevDownload;
    // A restart during an unpacking waits for it: the next package would be
    // written under it. Its result is dropped.
    if (Unpacking()) return kDownloadSetup;
    d.unpack.reset();
    if (!d.partialsCleared) {
        // The runner's start-up, which removes the copies a killed writer
        // left (of the settings file, the package, its entries), runs only
        // once a game is found: a runner that waits here would keep them.
        d.partialsCleared = true;
        SaveArea_ClearPartialWrites();
    }
    if (d.failedAt >= 0 &&
        static_cast<double>(RealMicros() - d.failedAt) < kDownloadRetrySeconds * 1000000.0)
        return kDownloadSetup;
    d.request = 0;
    std::string host, port, refused;
    if (!ReadSettings(&host, &port, &refused)) {
        if (refused.empty()) {
            StoreDefaults();
            return kDownloadSetup;
        }
        // The file is its owner's to mend: it is not replaced.
        d.panel.visible = true;
        d.panel.label = "Development download";
        Failed(refused + ", will retry...");
        return kDownloadSetup;
    }
    d.panel.visible = true;
    if (!ValidHost(host) || !ValidPort(port)) {
        d.panel.label = "Development download";
        Failed("Bad host or port in " + SavePath(kRunnerSettingsFile) + ", will retry...");
        return kDownloadSetup;
    }
    d.panel.label = host + " port " + port;
    d.panel.received = 0;
    d.panel.total = -1;
    SetMessage("Connecting...");
    d.failedAt = -1;
    d.finished = d.failed = false;
    d.error.clear();
    HttpTransfer t;
    d.lastRequest = d.lastRequest < 0 ? d.lastRequest - 1 : kFirstRequestId;
    t.id = d.lastRequest;
    t.url = "http://" + host + ":" + port + "/GameAssetsMac.zip";
    t.reportProgress = true;
    d.request = t.id;
    Engine_Http().Start(std::move(t));
    return kDownloadWaiting;
}

int32_t Wait() {
    Events events;
    Engine_Http().Poll(events);
    CDevDownload& d = DevDownload;
    if (!d.finished) return kDownloadWaiting;
    d.request = 0;
    if (d.failed) {
        Failed(d.error);
        return kDownloadRetry;
    }
    return kDownloaded;
}

int32_t StartUnpack() {
    CDevDownload& d = DevDownload;
    auto job = std::make_unique<CUnpackJob>();
    job->folder = SavePath(kGameFolder);
    job->package = d.package.empty() ? SavePath(kPackageName) : d.package;
    job->game = SavePath(kGameFile);
    ReleaseConsole.Output("game name - %s\n", job->package.c_str());
    ReleaseConsole.Output("game dir name - %s\n", job->folder.c_str());
    ReleaseConsole.Output("assets dir name - %s/assets\n", job->folder.c_str());
    d.unpack = std::move(job);
    CUnpackJob* started = d.unpack.get();
    // Without a thread the unpacking runs here, as one long tick.
    if (!started->thread.Start(UnpackBody, started)) RunUnpack(started);
    return kDownloadUnpack;
}

int32_t Unpack() {
    CDevDownload& d = DevDownload;
    if (!d.unpack) return StartUnpack();
    if (Unpacking()) return kDownloadUnpack;
    const std::unique_ptr<CUnpackJob> job = std::move(d.unpack);
    const UnzipOutcome& outcome = job->outcome;
    if (outcome.entries < 1 || outcome.failure != UnzipFailure::None) {
        // A package the command line named is the user's; a downloaded one
        // would only take the room the next download needs.
        if (d.package.empty()) unlink(job->package.c_str());
        Failed(outcome.entries < 1 ? "Error on Expand, will retry..." : UnpackMessage(outcome));
        return kDownloadSetup;
    }
    d.gamePath = job->game;
    d.panel.visible = false;
    ReleaseConsole.Output("Download: starting %s\n", job->game.c_str());
    return kDownloadGameFound;
}

}  // namespace

void DevDownload_Reset(const std::string& package) {
    DownloadPanel_Close();
    if (DevDownload.unpack) DevDownload.unpack->thread.Join();
    DevDownload = CDevDownload{};
    DevDownload.package = package;
}

int32_t DevDownload_Step(int32_t state) {
    switch (state) {
        case kDownloadSetup:
            return Setup();
        case kDownloadWaiting:
            return Wait();
        case kDownloaded:
            SetMessage("Downloaded: Expanding...");
            return kDownloadUnpack;
        case kDownloadUnpack:
            return Unpack();
        default:
            return kDownloadSetup;
    }
}

void DevDownload_SetRetryClock(Clock* clock) {
    g_retryClock = clock;
}

void DevDownload_Restart() {
    // The client has no cancel: a late answer to the dropped transfer no
    // longer matches the request and is ignored.
    DevDownload.request = 0;
    DevDownload.failedAt = -1;
}

void DownloadPanel_Draw() {
    CDevDownload& d = DevDownload;
    IVideo* video = Engine.video.get();
    if (!d.panel.visible || !video || video->Kind() != VideoBackendKind::Sdl) return;
    if (!video->IsOpen()) {
        VideoConfig config;
        config.width = kPanelWidth;
        config.height = kPanelHeight;
        std::string error;
        if (!video->Open(config, &error)) return;
        d.windowOpened = true;
    }
    video->SetTitle(d.panel.label + " - " + d.panel.message);
    int32_t w = 0, h = 0;
    video->GetDrawableSize(&w, &h);
    vtgl::Viewport(0, 0, w, h);
    vtgl::ClearColor(0.25f, 0.25f, 0.25f, 1.0f);
    vtgl::Clear(GL_COLOR_BUFFER_BIT);
    const float x = 16, y = static_cast<float>(h) / 2 - 8, bw = static_cast<float>(w) - 32;
    Shell_OutlineRect(x, y, bw, 16, 200, 200, 200);
    if (d.panel.total > 0) {
        const double part = static_cast<double>(d.panel.received) / static_cast<double>(d.panel.total);
        Shell_FillRect(x + 2, y + 2, static_cast<float>((bw - 4) * (part > 1 ? 1 : part)), 12, 80,
                       160, 255);
    }
    video->Present(0);
}

void DownloadPanel_Close() {
    if (!DevDownload.windowOpened) return;
    DevDownload.windowOpened = false;
    Splash_ResetPrograms();
    if (Engine.video) Engine.video->Close();
}
