// option_table.cpp: the non-template part of the option parser.
#include "host/option_table.h"

namespace host {

bool SplitLongOption(const std::string& arg, std::string& name, std::string& value) {
    name = arg;
    value.clear();
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
        return false;
    }
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
}

} // namespace host
