// keep_pixels.h: a plain export keeps the source's pixels. When the setup takes both
// its size and its resolution from the source and no option set either, a source that
// states no resolution, or one above the 400 dpi the filter takes from a source, gets
// the explicit resolution and size that give its own pixels (as --pixels does): the
// profile's stored resolution where it serves, else the smallest that keeps the sides
// within the sizes a setup takes, one per axis when one cannot serve both. A source
// with a resolution the filter takes keeps its pixels by itself.
#pragma once

#include "filter_api.h"
#include "host/export_options.h"
#include "host/source_probe.h"

namespace host {

// escapeSetup, setup: the filter's EscapeSetup and the setup, options applied (in);
// o: the command's options (in); storedDpi: the profile's stored X Resolution (in);
// facts: the probed source, width 0 when unknown (in). Changes only the setup record,
// never the profile file.
void KeepSourcePixels(EscapeSetupProc escapeSetup, HGLOBAL setup, const ExportOptions& o,
                      int storedDpi, const SourceFacts& facts);

} // namespace host
