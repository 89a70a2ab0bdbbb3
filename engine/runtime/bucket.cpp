#include "engine/runtime/bucket.h"

#include "engine/runtime/console.h"

void CBucketBase::ReportStrayElement(const void* element, size_t elementSize) {
    ErrorConsole.Output("Pool of %zu-byte elements: free element %p lies outside its pages\n",
                        elementSize, element);
    std::abort();
}
