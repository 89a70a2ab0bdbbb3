// The device id: 40 lower-case hexadecimal digits that stay the same for
// every run on one machine. On this platform it is the SHA-1 of the system's
// machine id (/etc/machine-id, else /var/lib/dbus/machine-id); a machine
// without either has the fixed text "NOT YET SUPPORTED".
#pragma once

#include <string>

// A new memory-manager copy of the device id (the caller frees it).
char* GetDeviceIdM();
// The id itself, read once and kept.
const std::string& DeviceId();
// Replaces the id (tests stand in for another machine); null goes back to
// the machine's own.
void DeviceId_Set(const char* id);
