// codecs_missing_windows.cpp: the Windows build's handlers for the formats that the
// Linux build decodes with the Debian libraries (PNG, JPEG, GIF, TIFF, WebP). Their
// Windows decoder is the Windows Imaging Component, which this build does not use
// yet: such a source ends with the unknown-format code and a message naming the
// format, as for any format without a reader. BMP, PNM/PAM and metafiles are read
// by our own readers on both platforms.
#include <cstdio>

#include "reader_internal.h"

namespace dasko {
namespace {

DaskoResult Refuse(Reader& r, const char* name) {
    std::snprintf(r.message, sizeof r.message, "no %s decoder in this build", name);
    return DASKO_ERR_UNKNOWN_FORMAT;
}

DaskoResult NoRows(Reader&, uint8_t*, size_t, uint32_t) {
    return DASKO_ERR_UNKNOWN_FORMAT;
}

void NoClose(Reader&) {}

} // namespace

const FormatOps kWebpOps = {DASKO_FORMAT_WEBP, [](Reader& r) { return Refuse(r, "WebP"); }, NoRows,
                            NoClose};

} // namespace dasko
