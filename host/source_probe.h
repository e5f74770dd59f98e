// source_probe.h: what the import filter will tell a driver about a raster source
// (its size in pixels and its resolution), learnt by running the real import filter
// against a driver of the host's own that stops it at the picture's first image
// command, before any row is read.
#pragma once

#include <string>

namespace host {

struct SourceFacts {
    long width = 0, height = 0; // pixels, as the driver receives them
    int dpi = 0;                // whole pixels per inch as sent, 0 when the source states none
};

// Runs the import filter (beside the filter, in folder) over source. True with facts
// filled when the picture got as far as its first image command; false when the import
// filter cannot be loaded or refuses the source (the export then reports why).
bool ProbeSource(const std::string& folder, const std::string& source, SourceFacts& facts);

} // namespace host
