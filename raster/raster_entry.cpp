// raster_entry.cpp: the raster driver's 32-bit entry, which routes the messages to
// the raster driver (raster/raster_driver.h).
//
// DD_COMMAND clears lastError, and while a RasterState exists with a state of at
// least 1 runs the handler that the opcode lookup (with its state gate) gives; the
// result is lastError sign-extended. A null parameter runs nothing: DD_OPEN answers
// ERR_SETUP (22), DD_COMMAND 0, DD_GETVERSION 4 without writing.
#include <cstring>

#include "protocol/command_fields.h"
#include "protocol/driver_entry.h"
#include "raster/raster_driver.h"

namespace qv {

int32_t WINAPI RasterEntry32(uint32_t /*handle*/, uint32_t message, void* parameter,
                             uint32_t /*extra*/) {
    switch (MessageCode(message)) {
    case DD_OPEN:
        return RasterOpen(static_cast<DriverOpenRecord*>(parameter));
    case DD_CLOSE:
        if (g_rasterState != nullptr) {
            g_rasterState->lastError = 0;
        }
        return RasterClose();
    case DD_GETVERSION:
        if (parameter != nullptr) {
            const uint32_t version = kDriverVersion;
            std::memcpy(parameter, &version, sizeof version);
        }
        return 4;
    case DD_COMMAND: {
        RasterState* rs = g_rasterState;
        if (rs == nullptr || parameter == nullptr) {
            return 0;
        }
        rs->lastError = 0;
        if (rs->state < 1) {
            return 0;
        }
        auto* record = static_cast<uint8_t*>(parameter);
        FindRasterHandler(FieldAt<uint32_t>(record, 0))(record);
        return rs->lastError;
    }
    default:
        return 0;
    }
}

} // namespace qv
