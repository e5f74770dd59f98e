// stdout_windows.cpp: standard output in binary mode from the start of the program,
// so that `qorvu export SOURCE -` writes the BMP file's bytes unchanged (text mode
// would turn every 0x0A into 0x0D 0x0A) and every text the host prints has the same
// bytes as on Linux.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace host {
namespace {

[[maybe_unused]] const bool g_binaryStdout = _setmode(_fileno(stdout), _O_BINARY) != -1;

} // namespace
} // namespace host
