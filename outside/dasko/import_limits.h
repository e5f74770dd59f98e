// import_limits.h: the limits an import opens its source with (import_limits.cpp).
#pragma once

#include <cstdint>

#include "reader.h"
#include "w32/w32.h"

namespace dasko {

// The largest output the export's setup can make, in pixels: its explicit size in
// inches times its explicit resolution (EscapeSetup codes 17 and 16, through
// VxSetupQuery), rounded up. 0 x 0 when either takes the source's own, or when the
// setup cannot be asked: the output may then be as large as the source.
void LargestOutput(HGLOBAL setup, uint32_t* width, uint32_t* height);

// The reader limits of an import: maxSide as given, the memory budget the host set
// (VxMemoryLimit), and the largest output (LargestOutput) as the bound for scaling.
DaskoLimits ImportLimits(HGLOBAL setup, uint32_t maxSide);

} // namespace dasko
