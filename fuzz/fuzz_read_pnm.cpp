// fuzz_read_pnm.cpp: the PNM picture reader on arbitrary bytes (see read_fuzz.h).
#include "read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::ReadPicture(data, size, DASKO_FORMAT_PNM);
}
