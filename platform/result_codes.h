// result_codes.h: every result code that crosses a module boundary, in one enum.
// Export functions return the low 16 bits; driver messages return 32-bit values.
// The support library holds the message text of each (VxResultText).
#pragma once

#include <cstdint>

namespace qv {

enum ResultCode : int32_t {
    kOk = 0,
    ERR_OPEN_MEMORY = 21,      // vector open: no memory for the output block
    ERR_SETUP = 22,            // the setup cannot be locked or carries no valid color format
    ERR_WRITE_SETUP = 27,      // band writer: buffers, header, or no rows from the source
    ERR_MEMORY = 300,          // memory cannot be had
    ERR_STREAM = 303,          // the output stream cannot be opened or written
    ERR_ABORTED = 901,         // the host asked to stop
    ERR_NO_SETUP = 5315,       // export with a null setup handle
    ERR_NO_IMPORT = 5318,      // the import filter cannot be loaded
    ERR_DIALOG_CANCELLED = 5355, // the setup's last profile dialog was cancelled
    ERR_NO_PRINTER = -52,      // the default printer cannot be opened
};

} // namespace qv
