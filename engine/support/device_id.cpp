// The device id from the system's machine id.
#include "engine/support/device_id.h"

#include <fstream>
#include <mutex>

#include "engine/runtime/string_values.h"
#include "engine/support/digest.h"

namespace {

// The lock guards both other fields; known, not an empty id, tells whether the text is settled.
struct CDeviceIdentity {
    std::mutex lock;
    std::string id;
    bool known = false;
};
CDeviceIdentity g_identity;

std::string MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string line;
        // A missing file or an empty first line moves on to the next path. getline drops the
        // newline, so it is not hashed.
        if (in && std::getline(in, line) && !line.empty()) return line;
    }
    return std::string();
}

}  // namespace

const std::string& DeviceId() {
    std::lock_guard<std::mutex> hold(g_identity.lock);
    if (!g_identity.known) {
        const std::string machine = MachineId();
        g_identity.id =
            machine.empty() ? "NOT YET SUPPORTED" : SHA1_Hex(machine.data(), machine.size());
        g_identity.known = true;
    }
    return g_identity.id;
}

void DeviceId_Set(const char* id) {
    std::lock_guard<std::mutex> hold(g_identity.lock);
    // Null clears known, so the next DeviceId call reads the machine's files again; an empty
    // non-null text counts as a set id.
    g_identity.known = id != nullptr;
    g_identity.id = id ? id : "";
}

char* GetDeviceIdM() {
    return DuplicateString(DeviceId().c_str());
}
