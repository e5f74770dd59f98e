// handshake.cpp: the drivers' handshake entries dd_entry and RASTER_dd_entry.
//
// Both answer DD_GETVERSION with the 4-byte version and DD_GETENTRY with the address
// of their 32-bit entry; the copies are byte copies, so the buffer need not be
// aligned. They hold no state.
#include <cstring>

#include "protocol/driver_entry.h"

namespace {

int32_t Handshake(int16_t code, void* buffer, qv::DriverEntry entry) {
    if (buffer == nullptr) {
        return 0;
    }
    if (code == qv::DD_GETVERSION) {
        const uint32_t version = qv::kDriverVersion;
        std::memcpy(buffer, &version, sizeof version);
    } else if (code == qv::DD_GETENTRY) {
        std::memcpy(buffer, &entry, sizeof entry);
    }
    return 0;
}

} // namespace

extern "C" int32_t WINAPI dd_entry(int16_t code, void* buffer, uint32_t /*value*/) {
    return Handshake(code, buffer, dd_entry32);
}

extern "C" int32_t WINAPI RASTER_dd_entry(int16_t code, void* buffer, uint32_t /*value*/) {
    return Handshake(code, buffer, qv::RasterEntry32);
}
