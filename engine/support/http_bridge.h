// The HTTP bridge: each request is a pending-operation record whose id tags
// the transfer of the engine's HTTP client. Once per frame HttpBridge_Poll
// pumps the client: arriving bytes of a download set its record receiving
// (its progress is then reported by every asynchronous phase), and a
// finished or failed transfer fills in and completes its record, which the
// next asynchronous phase delivers through the record's result step.
//
// A failed transfer completes with the client's status (often 0), no
// headers and as body the text that arrived before the failure, or "unknown
// error" when none did, and its record is marked failed. The record keeps the
// body as it arrived; nothing is allocated from the length the server
// announces.
#pragma once

#include <cstdint>
#include <string>

#include "engine/support/async_requests.h"

// Receive block of a request record before the answer is known.
constexpr int32_t kHttpRecordCapacity = 131072;

// Each returns the new record's id.
int32_t HttpGet(const char* url, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
// GET whose body goes as it arrives into bodyFile (an existing file; the
// record's body stays empty), or nowhere when bodyFile is empty.
int32_t HttpGetToFile(const char* url, const std::string& bodyFile, AsyncResultFn result,
                      AsyncCleanupFn cleanup, void* userData);
// POST with the text as body and the form content type.
int32_t HttpPost(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                 void* userData);
// Any method (an HTTP token; anything else gives -1 and no record) with the
// header lines "Name: value" of headerText (split at CR LF; a line that does
// not split into exactly two parts at ": " is left out) and an optional body.
int32_t HttpRequest(const char* url, const char* method, const std::string& headerText,
                    const std::string* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                    void* userData);

// Fills in the record of that id (if any) and marks it complete: the HTTP
// status, the response headers, the final URL (when given) and the body
// (when given).
void HttpRequestComplete(const uint8_t* data, int32_t length, int32_t status, const char* headers,
                         int32_t id, const char* url);

// Pumps the engine's HTTP client once (main thread, once per frame).
void HttpBridge_Poll();
