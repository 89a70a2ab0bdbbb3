// Fuzz target: hostile bytes through the remote debugger's packet reader and
// request handling, with no socket: the input is a stream of requests as a
// tool would send them after its login. Requests are handled in turn until
// the stream ends, a header is refused (the server would close the
// connection there) or a request is incomplete.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/engine_modules.h"
#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debugger_hooks.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Debug_Reset();
    CDebugWriter reply;
    for (size_t at = 0; at < size;) {
        CDebugRequestHeader header;
        std::string error;
        if (Debug_ReadRequestHeader(data + at, size - at, &header, &error) !=
            DebugHeaderResult::Complete)
            break;
        if (Debug_HandleRequest(data + at, header.size, &reply)) {
            // A reply is framed: its size word is the bytes written.
            if (reply.Size() < 8 || reply.Data()[4] + (reply.Data()[5] << 8) +
                                            (reply.Data()[6] << 16) +
                                            (static_cast<size_t>(reply.Data()[7]) << 24) !=
                                        reply.Size())
                __builtin_trap();
        }
        at += header.size;
    }
    Debug_Reset();
    return 0;
}
