// rc_constants.h: the window, dialog, control and version constants that scripts
// may name without defining them, with their documented values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

// The value of a predefined constant (names are case-sensitive), or nothing.
std::optional<uint32_t> PredefinedConstant(std::string_view name);

} // namespace rc
