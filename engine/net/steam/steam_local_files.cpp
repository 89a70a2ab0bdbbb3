// Finding a script's local file for the client.
#include "engine/net/steam/steam_local_files.h"

#include "engine/support/save_area.h"

std::string Steam_LocalFilePath(const char* name) {
    char path[1024];
    if (SaveFileExists(name) && MakeSaveAreaPath(path, sizeof path, name)) return path;
    if (BundleFileExists(name) && MakeBundlePath(path, sizeof path, name)) return path;
    return std::string();
}
