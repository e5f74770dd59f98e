// result_codes.h: every result code that crosses a module boundary, in one table.
// Export functions return the low 16 bits; driver messages return 32-bit values.
// Each row gives the code's name, its value and its message text; the enum and the
// support library's texts (VxResultText) are both made from the table, so no code
// can lack a text.
//
// Ranges: the filter's own codes (the drivers' 21 .. 901, the export's 5315 ..
// 5355), the failures of the setup escapes and dialogs (negative), and the import
// filter's failures 6000 .. 6099: 6000 + n is the picture readers' failure n
// (DaskoResult of outside/dasko/read/reader.h), 6020 and up are the import
// filter's own (outside/dasko/import.h).
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, value, text)
#define QV_RESULT_CODES(X)                                                                         \
    X(kOk, 0, "the export succeeded")                                                              \
    X(ERR_FAILED, -1, "the request failed")                                                        \
    X(ERR_PROFILE_EXISTS, -16, "a profile of that name already exists")                            \
    X(ERR_PROFILE_NAME_EMPTY, -22, "the profile name is empty")                                    \
    X(ERR_PROFILE_NO_TEMPLATE, -23, "a template profile must be chosen")                           \
    X(ERR_PROFILE_NOT_SAVED, -24, "the settings could not be saved to the profile file")           \
    X(ERR_NO_PRINTER, -52, "the default printer cannot be opened")                                 \
    X(ERR_OPEN_MEMORY, 21, "there is no memory for the output block")                              \
    X(ERR_SETUP, 22, "the setup cannot be locked or has no valid colour format")                   \
    X(ERR_WRITE_SETUP, 27, "the picture writer cannot start: no buffers, header or rows")          \
    X(ERR_MEMORY, 300, "memory cannot be had")                                                     \
    X(ERR_STREAM, 303, "the output file cannot be opened or written")                              \
    X(ERR_ABORTED, 901, "the export was stopped")                                                  \
    X(ERR_NO_SETUP, 5315, "the export was given no setup")                                         \
    X(ERR_NO_IMPORT, 5318, "the import filter cannot be loaded")                                   \
    X(ERR_DIALOG_CANCELLED, 5355, "the setup's last profile dialog was cancelled")                 \
    X(ERR_SOURCE_OPEN, 6001, "the source picture cannot be opened")                                \
    X(ERR_SOURCE_FORMAT, 6002, "the source is not a picture format that can be read")              \
    X(ERR_SOURCE_CORRUPT, 6003, "the source picture is corrupt or truncated")                      \
    X(ERR_SOURCE_UNSUPPORTED, 6004, "the source picture uses a variant that is not read")          \
    X(ERR_SOURCE_EMPTY, 6005, "the source picture has no pixels (zero width or height)")           \
    X(ERR_SOURCE_TOO_LARGE, 6006, "the source picture is too large")                               \
    X(ERR_SOURCE_MEMORY, 6007, "there is no memory for the source picture")                        \
    X(ERR_SOURCE_METAFILE, 6008, "the source is a metafile, not a raster picture")                 \
    X(ERR_SOURCE_ARGUMENT, 6009,                                                                   \
      "the import filter got an incomplete request or misused a reader")                           \
    X(ERR_SOURCE_PAST_END, 6010, "the import filter read past the source picture's last row")      \
    X(ERR_SOURCE_BUDGET, 6011,                                                                     \
      "decoding the source picture needs more memory than the limit allows")                       \
    X(ERR_SOURCE_NONE, 6020, "no source picture was named")                                        \
    X(ERR_IMPORT_NO_ENTRY, 6021, "the driver's handshake gave no entry point")                     \
    X(ERR_IMPORT_NOT_RASTER, 6022, "the driver cannot take a raster picture")                      \
    X(ERR_IMPORT_NO_CHAIN, 6023, "the chained GDI driver DASKOGDI32.DRV cannot be loaded")         \
    X(ERR_CHAIN_STATE, 6030, "the chained GDI driver got a command outside a drawing")             \
    X(ERR_CHAIN_COMMAND, 6031, "the chained GDI driver refused a malformed drawing command")

namespace qv {

#define QV_RESULT_ENUM(name, value, text) name = value,
enum ResultCode : int32_t { QV_RESULT_CODES(QV_RESULT_ENUM) };
#undef QV_RESULT_ENUM

// The import filter's range: kSourceCodeFirst + a reader failure.
constexpr int32_t kSourceCodeFirst = 6000;
constexpr int32_t kSourceCodeLast = 6099;

struct ResultCodeText {
    int32_t code;
    const char* name;
    const char* text;
};

#define QV_RESULT_ROW(name, value, text) {value, #name, text},
inline constexpr ResultCodeText kResultCodeTexts[] = {QV_RESULT_CODES(QV_RESULT_ROW)};
#undef QV_RESULT_ROW

inline constexpr size_t kResultCodeCount = sizeof kResultCodeTexts / sizeof kResultCodeTexts[0];

} // namespace qv
