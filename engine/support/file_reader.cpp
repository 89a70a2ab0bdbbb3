/*
 * Loads a whole file into memory after checking the open descriptor for type and size. The three
 * public readers follow the same path: construct an OpenFile, test Ok(), allocate Size() bytes,
 * then call ReadAll. They differ only in the destination, which is a memory-manager block, a byte
 * vector or a string. The step that fails writes the message through the error pointer, which must
 * not be null, and the reader then returns null or false.
 */
#include "engine/support/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/runtime/memory_manager.h"

namespace {

// The phrase carries its own article because it is placed straight into the "may have at most"
// message.
const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::GameData:
            return "a game data file";
        case FileKind::DebugCompanion:
            return "a debug file";
        case FileKind::OptionsIni:
            return "an options file";
        case FileKind::ToolInput:
            return "a tool's input file";
        default:
            return "a file";
    }
}

// The code comes in as an argument, so errno is read before building the string can change it.
std::string SystemError(const char* path, int error) {
    return std::string(path) + ": " + std::strerror(error);
}

// An open regular file within the kind's limit, closed when it goes.
class OpenFile {
public:
    // Success returns early with the descriptor open; every refusal leaves m_fd at -1, which is
    // what Ok() tests.
    OpenFile(const char* path, FileKind kind, std::string* error) {
        if (!path || !*path) {
            *error = SystemError("(no file name)", ENOENT);
            return;
        }
        // Non-blocking: opening a FIFO for reading would otherwise wait for a
        // writer, and a device could wait for anything.
        m_fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            *error = SystemError(path, errno);
            return;
        }
        struct stat st;
        // Asking the descriptor and not the path means the file checked is the one that will be
        // read, even if the name is replaced meanwhile.
        if (fstat(m_fd, &st) != 0) {
            *error = SystemError(path, errno);
        } else if (!S_ISREG(st.st_mode)) {
            *error = std::string(path) + " is not a regular file";
        } else if (st.st_size > File_SizeLimit(kind)) {
            *error = std::string(path) + " is too large (" + std::to_string(st.st_size) +
                     " bytes; " + KindName(kind) + " may have at most " +
                     std::to_string(File_SizeLimit(kind)) + ")";
        } else {
            m_size = static_cast<size_t>(st.st_size);
            return;
        }
        // Reached only by the refusals above. The message is already built, so close cannot
        // disturb the errno it reports.
        close(m_fd);
        m_fd = -1;
    }
    ~OpenFile() {
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    size_t Size() const { return m_size; }

    // Reads exactly Size() bytes into to.
    bool ReadAll(const char* path, uint8_t* to, std::string* error) {
        size_t got = 0;
        // read may deliver less than asked: a 10-byte file can arrive as 6 and then 4, with got
        // marking where the next part goes.
        while (got < m_size) {
            const ssize_t n = read(m_fd, to + got, m_size - got);
            // A signal interrupted the call before any data came, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = SystemError(path, errno);
                return false;
            }
            // The end came before the recorded size, so the file shrank. Growth goes unnoticed, as
            // bytes past that size are not requested.
            if (n == 0) {
                *error = std::string(path) + " changed while it was read";
                return false;
            }
            got += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd = -1;
    size_t m_size = 0;
};

}  // namespace

// The shifts give 268435456 bytes for debug companions and tool inputs and 1048576 for options.
// Game data and script files share the default, 2147483646.
int64_t File_SizeLimit(FileKind kind) {
    switch (kind) {
        case FileKind::DebugCompanion:
            return int64_t{256} << 20;
        case FileKind::OptionsIni:
            return int64_t{1} << 20;
        case FileKind::ToolInput:
            return int64_t{256} << 20;
        default:
            // Offsets and lengths in the data file, and memory-manager
            // blocks, are 32-bit.
            return INT32_MAX - 1;
    }
}

void* File_ReadBlock(const char* path, FileKind kind, int64_t* length, std::string* error) {
    OpenFile file(path, kind, error);
    if (!file.Ok()) return nullptr;
    const size_t size = file.Size();
    // An empty file still asks for one byte, so a null result is left to mean failure.
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(size > 0 ? size : 1, __FILE__, __LINE__, size == 0));
    if (!block) {
        *error = SystemError(path, ENOMEM);
        return nullptr;
    }
    if (!file.ReadAll(path, block, error)) {
        MemoryManager::Free(block);
        return nullptr;
    }
    // Written only on success, and it is the file's size: 0 for an empty file although the block
    // has a byte.
    if (length) *length = static_cast<int64_t>(size);
    return block;
}

bool File_ReadBytes(const char* path, FileKind kind, std::vector<uint8_t>* bytes,
                    std::string* error) {
    OpenFile file(path, kind, error);
    if (!file.Ok()) return false;
    bytes->resize(file.Size());
    if (!file.ReadAll(path, bytes->data(), error)) {
        // Drops the partly filled buffer. A file refused at opening leaves the vector's earlier
        // contents alone.
        bytes->clear();
        return false;
    }
    return true;
}

bool File_ReadText(const char* path, FileKind kind, std::string* text, std::string* error) {
    OpenFile file(path, kind, error);
    if (!file.Ok()) return false;
    text->resize(file.Size());
    // The bytes go in as they are, embedded zeros and line endings included.
    if (!file.ReadAll(path, reinterpret_cast<uint8_t*>(text->data()), error)) {
        text->clear();
        return false;
    }
    return true;
}
