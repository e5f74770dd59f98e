// driver_link.cpp: the handshake, the driver messages and the status reports of
// driver_link.h.
#include "driver_link.h"

#include "vornex32/vornex32.h"

namespace dasko {

// Clears the entry first, so a false return leaves it null. OpenDriver and SendCommand call
// link.entry unchecked and need a true result beforehand.
bool Handshake(DriverLink& link) {
    link.entry = nullptr;
    qv::DriverHandshake handshake = link.status->driverEntry;
    if (handshake == nullptr) {
        return false;
    }
    uint32_t version = 0;
    handshake(qv::DD_GETVERSION, &version, 0);
    // DD_GETENTRY hands back an address: a pointer-sized buffer.
    void* entry = nullptr;
    handshake(qv::DD_GETENTRY, &entry, 0);
    link.entry = reinterpret_cast<qv::DriverEntry>(entry);
    return link.entry != nullptr;
}

int32_t OpenDriver(DriverLink& link, qv::DriverOpenRecord& record) {
    int32_t r = link.entry(0, static_cast<uint16_t>(qv::DD_OPEN), &record, 0);
    // Any nonzero result leaves the link closed, and CloseDriver then sends nothing.
    link.open = r == 0;
    return r;
}

int32_t SendCommand(DriverLink& link, uint8_t* record, uint32_t opcode, uint32_t length) {
    Put(record, 0, opcode);
    Put(record, 4, length);
    return link.entry(0, static_cast<uint16_t>(qv::DD_COMMAND), record, 0);
}

int32_t CloseDriver(DriverLink& link) {
    if (!link.open) {
        return 0;
    }
    // Cleared before the call, so a second CloseDriver returns 0 without sending DD_CLOSE again,
    // even when the first one failed.
    link.open = false;
    return link.entry(0, static_cast<uint16_t>(qv::DD_CLOSE), nullptr, 0);
}

// A dropped report still returns its own code: after 5 was reported, passing 7 returns 7 while
// link.reported stays 5.
int32_t Report(DriverLink& link, int32_t code, const char* detail) {
    if (code == 0 || link.reported != 0) {
        return code;
    }
    link.reported = code;
    if (link.status->statusCallback != nullptr) {
        link.status->statusCallback(link.status->statusContext, VX_STATUS_ERROR,
                                    static_cast<uint32_t>(code), 0, 0, 0,
                                    reinterpret_cast<uintptr_t>(detail));
    }
    return code;
}

void JoinDetail(char (&out)[MAX_PATH], const char* first, const char* second) {
    size_t n = 0;
    auto append = [&](const char* text) {
        // The n + 1 test keeps one byte for the terminator: with 260 bytes, copying stops at n =
        // 259. Null text adds nothing.
        for (; text != nullptr && *text != '\0' && n + 1 < sizeof out; ++text) {
            out[n++] = *text;
        }
    };
    append(first);
    if (second != nullptr && *second != '\0') {
        append(": ");
        append(second);
    }
    out[n] = '\0';
}

// Stopping takes two nonzero answers: the first call carries the percentage, the second asks for
// confirmation, and a zero from either continues the import.
bool ProgressSaysStop(const DriverLink& link, uint32_t percent) {
    qv::StatusCallback cb = link.status->statusCallback;
    if (cb == nullptr) {
        return false;
    }
    uint32_t context = link.status->statusContext;
    if (cb(context, 0, 0, 0, percent, 0, 0) == 0) {
        return false;
    }
    static const uint32_t kZeros[10] = {};
    return cb(context, VX_STATUS_CONFIRM, VX_STATUS_CONFIRM_CODE, 0, 0, 0,
              reinterpret_cast<uintptr_t>(kZeros)) != 0;
}

} // namespace dasko
