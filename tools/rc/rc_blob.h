// rc_blob.h: lays a parsed Script out as the resource blob of resource_format.h,
// and writes that blob as the C++ source that defines a module's W32Resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rc_model.h"

namespace rc {

// Builds the blob. Fails (error names file and the statement's line) when the
// version tree or the whole blob exceeds the format's limits.
bool BuildBlob(const std::string& file, const Script& script, std::vector<uint8_t>& out,
               Error& error);

// The C++ source: the blob as a byte array and W32Resources pointing at it.
// scriptName appears in the file's opening comment only.
std::string EmitSource(const std::vector<uint8_t>& blob, const std::string& scriptName);

} // namespace rc
