// default_printer.cpp: the default printer of WIN.INI ([windows] device=name,driver,port).
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win32.h"

namespace host {

// Splits the device entry at its commas, hands the printer's name back in name, and returns a
// device context the caller must delete, or 0 when no printer is configured or it cannot be
// opened.
HDC OpenDefaultPrinter(std::string& name) {
    char device[MAX_PATH] = {};
    GetProfileStringA("windows", "device", "", device, MAX_PATH);
    // device,driver,port
    const std::string value(device);
    std::vector<std::string> parts(1);
    for (char c : value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    // Pads a short entry, so "Laser" alone becomes "Laser", "", "" and the indexes below exist.
    parts.resize(3);
    name = parts[0];
    if (name.empty()) {
        return 0;
    }
    return CreateDCA(parts[1].c_str(), parts[0].c_str(), parts[2].c_str(), nullptr);
}

} // namespace host
