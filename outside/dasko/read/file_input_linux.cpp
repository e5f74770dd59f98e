// file_input_linux.cpp: OpenFileInput on POSIX: open(2), a regular-file check with
// fstat, then a stdio stream on the descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "reader_internal.h"

namespace dasko {

DaskoResult OpenFileInput(const char* path, Input* in) {
    *in = Input{};
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return DASKO_ERR_OPEN;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DASKO_ERR_OPEN;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return DASKO_ERR_OPEN;
    }
    in->file = f;
    in->size = static_cast<uint64_t>(st.st_size);
    return DASKO_OK;
}

} // namespace dasko
