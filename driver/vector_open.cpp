// vector_open.cpp: the vector open and close behind dd_entry32.
//
// This module does not load chained GDI drivers yet, so a vector drawing never gets
// one: the open checks that the setup can be locked, sets its background color to
// white as every vector open does, and keeps nothing open or locked; the close has
// nothing to end. dd_entry32 then answers every command with 0.
#include <cstring>

#include "driver/driver_entry.h"
#include "platform/result_codes.h"
#include "setup/setup_record.h"

namespace qv {

int32_t VectorOpen(DriverOpenRecord* record) {
    auto* setup =
        record != nullptr ? static_cast<SetupRecord*>(GlobalLock(record->setup)) : nullptr;
    if (setup == nullptr) {
        return ERR_SETUP;
    }
    std::memset(setup->backgroundColor, 0xFF, 3);
    GlobalUnlock(record->setup);
    return 0;
}

int32_t VectorClose() {
    g_vectorChain = nullptr;
    return 0;
}

} // namespace qv
