// The current user's Steam cloud files: writing a text or a local file,
// reading, deleting, testing, sizes and quota, sharing a file, and
// publishing a workshop file by sharing the file (and its preview) and then
// publishing them. What the client answers to shares and publishes is only
// logged.
//
// Publish states: idle -> sharing (one or two share answers outstanding) ->
// publishing -> idle; a failed share ends the publish once every share has
// answered. Only one publish runs at a time.
#pragma once

#include <cstdint>
#include <string>

class RemoteStorageCallbacks;

struct CSteamRemoteStorage {
    RemoteStorageCallbacks* callbacks = nullptr;
    bool publishing = false;  // in progress: sharing or publishing
    int32_t pendingShares = 0;
    bool shareFailed = false;
    std::string file;
    std::string previewFile;
    std::string title;
    std::string description;
};
extern CSteamRemoteStorage SteamRemoteStorage;

void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

int32_t Steam_IsCloudEnabledForApp();
int32_t Steam_IsCloudEnabledForAccount();
int32_t Steam_FilePersisted(const char* name);
int32_t Steam_GetQuotaTotal();
int32_t Steam_GetQuotaFree();
// Writes the first size bytes of the text (size kept within 0 ... the
// text's length) as the cloud file; 1 when written.
int32_t Steam_FileWrite(const char* name, const char* text, int32_t size);
// Writes a file of the save area (else of the bundle) as the cloud file.
int32_t Steam_FileWriteFile(const char* name, const char* localFile);
// The file's text up to its first zero byte; "" when it cannot be read.
std::string Steam_FileRead(const char* name);
int32_t Steam_FileDelete(const char* name);
int32_t Steam_FileExists(const char* name);
int32_t Steam_FileSize(const char* name);
// 1 when the share was asked for.
int32_t Steam_FileShare(const char* name);
// 1 when the publish was started.
int32_t Steam_PublishWorkshopFile(const char* file, const char* previewFile, const char* title,
                                  const char* description);
