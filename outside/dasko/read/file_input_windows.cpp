// file_input_windows.cpp: OpenFileInput on Windows: the C runtime's _open in binary
// mode (ANSI path, as the request text is), a regular-file check with _fstat64, then
// a stdio stream on the descriptor.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "reader_internal.h"

namespace dasko {

DaskoResult OpenFileInput(const char* path, Input* in) {
    *in = Input{};
    int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return DASKO_ERR_OPEN;
    }
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return DASKO_ERR_OPEN;
    }
    std::FILE* f = _fdopen(fd, "rb");
    if (f == nullptr) {
        _close(fd);
        return DASKO_ERR_OPEN;
    }
    in->file = f;
    in->size = static_cast<uint64_t>(st.st_size);
    return DASKO_OK;
}

} // namespace dasko
