// The HTTP built-ins: each request is answered later by an event of
// sub-type 62 whose map carries "id", "url", "result", "http_status",
// "response_headers" and "status" (0 when bytes arrived, else -1; -1 for a
// failed transfer, whose error text is the "result" of a text answer and
// which leaves a target buffer or file untouched); a request into a buffer
// adds "contentLength" and "sizeDownloaded". Only addresses
// starting "http://" or "https://" are requested; any other gives -1 and no
// event.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/runtime/string_values.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/file_paths.h"
#include "engine/support/http_bridge.h"
#include "engine/support/save_area.h"

namespace {

bool WebAddress(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The keys every result map has, then the callback's own.
int32_t ResultMap(const HTTP_REQ_CONTEXT& r, const DsMapPair& result, int32_t status,
                  const DsMapPair* more, int32_t moreCount) {
    std::vector<DsMapPair> pairs = {
        {"id", static_cast<double>(r.id), nullptr},
        {"url", 0.0, r.url.c_str()},
        result,
        {"http_status", static_cast<double>(r.httpStatus), nullptr},
        {"response_headers", static_cast<double>(r.headerMap), nullptr},
        {"status", static_cast<double>(status), nullptr},
    };
    pairs.insert(pairs.end(), more, more + moreCount);
    return CreateDsMapFromPairs(pairs.data(), static_cast<int32_t>(pairs.size()));
}

int32_t Received(const HTTP_REQ_CONTEXT& r) {
    return std::min(r.received, static_cast<int32_t>(r.data.size()));
}

// The body as text: it ends at its first zero byte.
int32_t StringResult(HTTP_REQ_CONTEXT* r, void*, int32_t* map) {
    const std::string body(reinterpret_cast<const char*>(r->data.data()),
                           static_cast<size_t>(Received(*r)));
    *map = ResultMap(*r, {"result", 0.0, body.c_str()}, Received(*r) > 0 && !r->failed ? 0 : -1,
                     nullptr, 0);
    return ASYNC_EVENT_HTTP;
}

// The target buffer of a request, found again by index and serial: a buffer
// deleted meanwhile is not written.
struct BufferTarget {
    int32_t index;
    uint64_t serial;
};

int32_t BufferResult(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    const auto* target = static_cast<const BufferTarget*>(userData);
    IBuffer* b = GetBufferSerial(target->index) == target->serial ? GetBuffer(target->index) : nullptr;
    const int32_t n = Received(*r);
    double position = b ? b->m_Position : -1;
    if (b && !r->failed) {
        const int32_t end = CopyMemoryToBuffer(b, r->data.data(), n, 0, n, b->m_Position, true,
                                               false, false);
        if (end >= 0) b->m_Position = end;
        position = b->m_Position;
    }
    const DsMapPair sizes[] = {{"contentLength", static_cast<double>(n), nullptr},
                               {"sizeDownloaded", static_cast<double>(n), nullptr}};
    *map =
        ResultMap(*r, {"result", position, nullptr}, n > 0 && b && !r->failed ? 0 : -1, sizes, 2);
    return ASYNC_EVENT_HTTP;
}

// A download's file: the body is written as it arrives into a locked copy
// beside the target, which replaces the target once the answer is whole; a
// failed transfer removes the copy and leaves the file as it was. A refused
// or unwritable target has no copy (fd -1): its transfer still runs, with
// the body dropped, and its answer reports -1.
struct FileTarget {
    std::string path;
    std::string temp;
    int fd = -1;
};

int32_t FileResult(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    auto* target = static_cast<FileTarget*>(userData);
    bool written = false;
    if (target->fd >= 0 && !r->failed) {
        written = SaveArea_FinishPartial(target->fd, target->temp, target->path, 0);
        target->fd = -1;
    }
    *map = ResultMap(*r, {"result", 0.0, target->path.c_str()}, written ? 0 : -1, nullptr, 0);
    return ASYNC_EVENT_HTTP;
}

void FreeBufferTarget(HTTP_REQ_CONTEXT* r) {
    delete static_cast<BufferTarget*>(r->userData);
    r->userData = nullptr;
}

// The copy of a failed transfer, or of a request freed before its answer
// (the game ended), is removed.
void FreeFileTarget(HTTP_REQ_CONTEXT* r) {
    auto* target = static_cast<FileTarget*>(r->userData);
    if (target->fd >= 0) {
        close(target->fd);
        unlink(target->temp.c_str());
    }
    delete target;
    r->userData = nullptr;
}

// [-1]
FILE_BUILTIN(F_HttpGet) {
    result = RValue::Real(-1);
    const char* url = GetArgString(args, 0);
    if (WebAddress(url)) result = RValue::Real(HttpGet(url, StringResult, nullptr, nullptr));
}

// [-1]
FILE_BUILTIN(F_HttpGetFile) {
    result = RValue::Real(-1);
    const char* url = GetArgString(args, 0);
    if (!WebAddress(url)) return;
    auto* target = new FileTarget{SaveAreaPath(GetArgString(args, 1)), "", -1};
    if (!target->path.empty()) {
        CreateDirectoryForFile(target->path);
        target->fd = SaveArea_BeginPartial(target->path, &target->temp);
    }
    const std::string bodyFile = target->fd >= 0 ? target->temp : "";
    result = RValue::Real(HttpGetToFile(url, bodyFile, FileResult, FreeFileTarget, target));
}

// [-1]
FILE_BUILTIN(F_HttpPostString) {
    result = RValue::Real(-1);
    const char* url = GetArgString(args, 0);
    if (WebAddress(url))
        result = RValue::Real(HttpPost(url, GetArgString(args, 1), StringResult, nullptr, nullptr));
}

// The header text of a map: "key: value" CR LF per entry of string key and
// value, in the map's order.
std::string HeaderText(int32_t handle) {
    DsLock lock;
    std::string text;
    const CDS_Map* map = Ds.maps.Get(handle);
    for (const DsMapNode* n = map ? map->First() : nullptr; n; n = map->Next(n)) {
        if (n->key.Kind() != VALUE_STRING || n->value.Kind() != VALUE_STRING) continue;
        text += n->key.pString->Text();
        text += ": ";
        text += n->value.pString->Text();
        text += "\r\n";
    }
    return text;
}

// [-1] A text body is sent and the answer comes back as text. A buffer
// whose position is above 0 is sent (its bytes up to the first zero byte,
// never beyond its used size) and the answer comes back as text; a buffer
// at position 0 receives the answer.
FILE_BUILTIN(F_HttpRequest) {
    result = RValue::Real(-1);
    const char* url = GetArgString(args, 0);
    const char* method = GetArgString(args, 1);
    const std::string headers = HeaderText(GetArgInt32(args, 2));
    if (!WebAddress(url)) return;
    const RValue& bodyArg = args[3];
    if (bodyArg.Kind() == VALUE_STRING && bodyArg.pString && bodyArg.pString->m_Text &&
        bodyArg.pString->m_Text[0]) {
        const std::string body = bodyArg.pString->m_Text;
        result = RValue::Real(HttpRequest(url, method, headers, &body, StringResult, nullptr, nullptr));
        return;
    }
    const int32_t index = GetArgInt32(args, 3);
    const IBuffer* b = GetBuffer(index);
    if (b && b->m_Position > 0) {
        const auto* data = reinterpret_cast<const char*>(b->m_pData);
        const std::string body(data, BoundedTextLength(data, static_cast<size_t>(b->m_UsedSize)));
        result = RValue::Real(HttpRequest(url, method, headers, &body, StringResult, nullptr, nullptr));
        return;
    }
    auto* target = new BufferTarget{index, GetBufferSerial(index)};
    const int32_t id = HttpRequest(url, method, headers, nullptr, BufferResult, FreeBufferTarget, target);
    if (id < 0) delete target;
    result = RValue::Real(id);
}

}  // namespace

void RegisterHttpFunctions() {
    AddBuiltinFunction("http_post_string", F_HttpPostString, 2, true);
    AddBuiltinFunction("http_get", F_HttpGet, 1, true);
    AddBuiltinFunction("http_get_file", F_HttpGetFile, 2, true);
    AddBuiltinFunction("http_request", F_HttpRequest, 4, true);
}
