/*
 * Ends the process with a message when a pool's Validate finds a broken free list. Neither
 * function returns, so Validate needs no path for carrying on after a bad element.
 */
#include "engine/runtime/bucket.h"

#include "engine/runtime/console.h"

void CBucketBase::ReportStrayElement(const void* element, size_t elementSize) {
    ErrorConsole.Output("Pool of %zu-byte elements: free element %p lies outside its pages\n",
                        elementSize, element);
    std::abort();
}

void CBucketBase::ReportMiscountedRun(const void* first, size_t elementSize, int64_t counted,
                                      int64_t linked) {
    // The casts match %lld on platforms where int64_t is long.
    ErrorConsole.Output(
        "Pool of %zu-byte elements: the run of free elements at %p counts %lld but links %lld\n",
        elementSize, first, static_cast<long long>(counted), static_cast<long long>(linked));
    std::abort();
}
