// Cloud files, sharing and the two-share workshop publish.
#include "engine/net/steam/steam_remote_storage.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_local_files.h"
#include "engine/runtime/console.h"

// Wraps the client's cloud file calls for scripts, turning null texts into empty ones and results
// into 0 or 1. Simple operations go straight to the client and answer at once. Shares and
// publishes answer later through handlers that run inside Steam_Tick. A publish keeps its texts
// and its count of open shares in SteamRemoteStorage: Steam_PublishWorkshopFile starts the shares,
// the last answer calls PublishShared, and RemoteStorageCallbacks ends the publish.
CSteamRemoteStorage SteamRemoteStorage;

namespace {

// Every platform, as the client's 32-bit mask.
constexpr uint32_t kAllPlatforms = 0xFFFFFFFFu;
constexpr int32_t kVisibilityPublic = 0;
constexpr int32_t kFileTypeCommunity = 0;

// Steam.context is null outside a running layer, so the functions that come through here may be
// called only between Steam_Init and Steam_Shutdown.
ISteamRemoteStorage* Storage() {
    return Steam.context->remoteStorage;
}

const char* Text(const char* text) {
    return text ? text : "";
}

// The result reports the write alone; what SetSyncPlatforms answers is not looked at.
int32_t Write(const char* name, const void* data, int32_t size) {
    Storage()->FileForget(name);
    if (!Storage()->FileWrite(name, data, size)) return 0;
    Storage()->SetSyncPlatforms(name, kAllPlatforms);
    return 1;
}

// The whole file, or false when it cannot be opened or is too large for the
// client's 32-bit sizes.
bool ReadLocalFile(const std::string& path, std::vector<char>* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    // ftell gives the size because the position is at the end; -1 stands for a failure and is
    // rejected on the next line, which also goes back to the start for the read.
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && length < INT32_MAX && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // One byte more than the file holds, so an empty file still gets a buffer. A 5-byte file
        // gets 6 bytes, reads 5, and pop_back brings the size back to 5.
        bytes->assign(static_cast<size_t>(length) + 1, '\0');
        ok = std::fread(bytes->data(), 1, static_cast<size_t>(length), f) ==
             static_cast<size_t>(length);
        bytes->pop_back();
    }
    std::fclose(f);
    return ok;
}

// Declared ahead because OnShared calls it, while its body needs the complete
// RemoteStorageCallbacks class further down.
void PublishShared();

// One share's answer: a plain share only logs it; a share of the current
// publish counts down and publishes after the last one.
class CFileShareResultHandler : public CSteamCallHandler {
public:
    explicit CFileShareResultHandler(bool forPublish) : m_forPublish(forPublish) {}
    void Arm(SteamAPICall_t call) { m_call.Set(call); }

private:
    void OnShared(const RemoteStorageFileShareResult_t* r, bool ioFailure) {
        // On an I/O failure the result is not consulted, since it then holds no valid answer.
        const bool ok = !ioFailure && r->m_eResult == k_EResultOK;
        if (ok)
            ReleaseConsole.Output("File share success\n");
        else if (ioFailure)
            ReleaseConsole.Output(m_forPublish ? "File share failed: IO Failure\n"
                                               : "File share failed : IO Failure\n");
        else
            ReleaseConsole.Output("File share failed with error: %d\n", r->m_eResult);
        if (m_forPublish) {
            CSteamRemoteStorage& s = SteamRemoteStorage;
            // A failure is only noted here. The publish stays in progress until the other share
            // has answered too, so a late answer cannot count against a newer publish.
            if (!ok) s.shareFailed = true;
            // With a preview the count goes 2, 1, 0 and the second answer decides; without one it
            // goes 1, 0. The order of the answers does not matter.
            if (--s.pendingShares <= 0) {
                if (s.shareFailed)
                    s.publishing = false;
                else
                    PublishShared();
            }
        }
        // Has to stay the last statement, as no member may be touched after it. It also means that
        // a handler must be created with new, as Share does.
        delete this;
    }

    bool m_forPublish;
    SteamCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> m_call{
        this, &CFileShareResultHandler::OnShared};
};

// Nobody keeps the pointer: the handler deletes itself when its answer arrives, or Steam_Shutdown
// deletes it if none came.
void Share(const char* name, bool forPublish) {
    (new CFileShareResultHandler(forPublish))->Arm(Storage()->FileShare(name));
}

}  // namespace

// Lives outside the unnamed namespace because the header declares it by name. One call result is
// enough, since only one publish runs at a time, and unlike the share handlers the object stays
// alive for the next publish.
class RemoteStorageCallbacks {
public:
    void Arm(SteamAPICall_t call) { m_published.Set(call); }

private:
    void OnPublished(const RemoteStoragePublishFileResult_t* r, bool ioFailure) {
        if (!ioFailure && r->m_eResult == k_EResultOK)
            ReleaseConsole.Output("workshop publish success\n");
        else
            ReleaseConsole.Output("Error publishing to workshop - error code %d\n", r->m_eResult);
        // Cleared on success and on failure alike, so that another publish can start.
        SteamRemoteStorage.publishing = false;
    }

    SteamCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> m_published{
        this, &RemoteStorageCallbacks::OnPublished};
};

namespace {

void PublishShared() {
    CSteamRemoteStorage& s = SteamRemoteStorage;
    // Works from the copies in SteamRemoteStorage, because the script's own texts may be gone by
    // the time the shares have answered.
    const SteamAPICall_t call = Storage()->PublishWorkshopFile(
        s.file.c_str(), s.previewFile.c_str(), Steam.context->utils->GetAppID(), s.title.c_str(),
        s.description.c_str(), kVisibilityPublic, nullptr, kFileTypeCommunity);
    s.callbacks->Arm(call);
}

}  // namespace

void Steam_RemoteStorage_Init() {
    CSteamRemoteStorage& s = SteamRemoteStorage;
    s.callbacks = new RemoteStorageCallbacks();
    // A publish cut off by a shutdown gets no answer to clear this flag, so it is cleared at the
    // next start.
    s.publishing = false;
}

void Steam_RemoteStorage_Shutdown() {
    CSteamRemoteStorage& s = SteamRemoteStorage;
    delete s.callbacks;  // disarms an outstanding publish
    s.callbacks = nullptr;
    s.file.clear();
    s.previewFile.clear();
    s.title.clear();
    s.description.clear();
}

int32_t Steam_IsCloudEnabledForApp() {
    return Storage()->IsCloudEnabledForApp() ? 1 : 0;
}

int32_t Steam_IsCloudEnabledForAccount() {
    return Storage()->IsCloudEnabledForAccount() ? 1 : 0;
}

int32_t Steam_FilePersisted(const char* name) {
    return Storage()->FilePersisted(Text(name)) ? 1 : 0;
}

int32_t Steam_GetQuotaTotal() {
    int32_t total = 0, available = 0;
    Storage()->GetQuota(&total, &available);
    return total;
}

int32_t Steam_GetQuotaFree() {
    int32_t total = 0, available = 0;
    Storage()->GetQuota(&total, &available);
    return available;
}

int32_t Steam_FileWrite(const char* name, const char* text, int32_t size) {
    text = Text(text);
    // Never more than the text holds: the bytes after it are not the script's.
    const size_t length = std::strlen(text);
    // For the text "hello", a size of 9 becomes 5 and a size of -3 becomes 0. The cast back to 32
    // bits loses nothing, as length is below size there.
    if (size < 0) size = 0;
    if (static_cast<size_t>(size) > length) size = static_cast<int32_t>(length);
    return Write(Text(name), text, size);
}

// Copies the file's bytes as they are, zero bytes included, while Steam_FileRead returns the text
// up to the first of them.
int32_t Steam_FileWriteFile(const char* name, const char* localFile) {
    localFile = Text(localFile);
    const std::string path = Steam_LocalFilePath(localFile);
    if (path.empty()) {
        ReleaseConsole.Output("Failed to find local file %s\n", localFile);
        return 0;
    }
    std::vector<char> bytes;
    if (!ReadLocalFile(path, &bytes)) {
        ReleaseConsole.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return 0;
    }
    return Write(Text(name), bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string Steam_FileRead(const char* name) {
    name = Text(name);
    if (!Storage()->FileExists(name)) {
        ReleaseConsole.Output("File read failed: file does not exist\n");
        return std::string();
    }
    const int32_t length = Storage()->GetFileSize(name);
    if (length <= 0) return std::string();
    // The extra zero byte ends the text even when the file has none. A short read gives "" instead
    // of a partial text.
    std::vector<char> bytes(static_cast<size_t>(length) + 1, '\0');
    if (Storage()->FileRead(name, bytes.data(), length) != length) return std::string();
    return std::string(bytes.data());
}

int32_t Steam_FileDelete(const char* name) {
    return Storage()->FileDelete(Text(name)) ? 1 : 0;
}

int32_t Steam_FileExists(const char* name) {
    return Storage()->FileExists(Text(name)) ? 1 : 0;
}

int32_t Steam_FileSize(const char* name) {
    return Storage()->GetFileSize(Text(name));
}

int32_t Steam_FileShare(const char* name) {
    name = Text(name);
    if (!Steam.context->user->BLoggedOn()) {
        ReleaseConsole.Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Storage()->FileExists(name)) {
        ReleaseConsole.Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    ReleaseConsole.Output("Uploading %s to cloud...\n", name);
    Share(name, false);
    return 1;
}

int32_t Steam_PublishWorkshopFile(const char* file, const char* previewFile, const char* title,
                                  const char* description) {
    CSteamRemoteStorage& s = SteamRemoteStorage;
    file = Text(file);
    previewFile = Text(previewFile);
    // Comes before anything is stored, because a running publish still reads the names and texts
    // kept in SteamRemoteStorage.
    if (s.publishing) {
        ReleaseConsole.Output("Workshop publish already in progress...\n");
        return 0;
    }
    if (!Storage()->FileExists(file)) {
        ReleaseConsole.Output("Write file \"%s\" to remote storage first\n", file);
        return 0;
    }
    if (*previewFile && !Storage()->FileExists(previewFile)) {
        ReleaseConsole.Output("Write file \"%s\" to remote storage first\n", previewFile);
        return 0;
    }
    if (!Steam.context->user->BLoggedOn()) {
        ReleaseConsole.Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    ReleaseConsole.Output("workshop publish - uploading to cloud...\n");
    // Has to equal the number of Share calls below and be set before them: too high and the
    // publish never ends, too low and it goes out before the preview is shared.
    s.pendingShares = *previewFile ? 2 : 1;
    s.publishing = true;
    s.shareFailed = false;
    s.file = file;
    s.previewFile = previewFile;
    s.title = Text(title);
    s.description = Text(description);
    Share(file, true);
    if (*previewFile) Share(previewFile, true);
    return 1;
}
