// CByteStream::LoadFromFile: the stream method that reads the save area and
// the bundle, kept beside the file services it needs.
#include <algorithm>
#include <cstring>

#include "engine/runtime/byte_stream.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/file_paths.h"

void CByteStream::LoadFromFile(const char* name, int64_t skip) {
    FreeData();
    m_borrowed = false;
    if (!name) return;
    int64_t length = 0;
    auto* file = static_cast<uint8_t*>(ReadSaveOrBundleFile(name, &length));
    if (!file) return;
    skip = std::max<int64_t>(skip, 0);
    // A skip past the end of the file leaves the stream empty.
    if (length > skip) {
        m_data = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(length - skip), __FILE__, __LINE__, false));
        if (m_data) {
            std::memcpy(m_data, file + skip, static_cast<size_t>(length - skip));
            m_size = length - skip;
        }
    }
    MemoryManager::Free(file);
}
