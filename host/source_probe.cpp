// source_probe.cpp: ProbeSource. The host plays the raster driver for one import: it
// answers the handshake and DD_OPEN as the raster driver does (entry 0 of the info
// table becomes 100, so the import filter speaks the raster protocol), keeps the
// units and the size of IMAGE_BEGIN, and refuses IMAGE_BEGIN, which makes the import
// filter abandon the picture before it reads a row. No status context is open: the
// import filter's reports go to a callback that drops them, and the stop it requests
// is cleared by the next export's status context.
#include "host/source_probe.h"

#include <cmath>
#include <cstring>

#include "host/host.h"
#include "platform/driver_protocol.h"
#include "platform/win32.h"
#include "vornex32/vornex32.h"

namespace host {
namespace {

constexpr int32_t kRasterDriver = 100; // DriverInfoTable entry 0 of the raster driver
constexpr int32_t kProbeDone = 1;      // refuses IMAGE_BEGIN: the probe has what it needs
constexpr int16_t kUnitsMillimetres = 1;

using CreateProc = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using ImportProc = int32_t(WINAPI*)(uint32_t, LPCSTR, LPCSTR, LPCSTR, qv::ImportRequest*);
using DestroyProc = int32_t(WINAPI*)(HGLOBAL);

// What the probe's driver saw; one import at a time per process.
struct ProbeState {
    SourceFacts facts;
    bool sawImage = false;
};
ProbeState g_probe;

template <typename T>
T Get(const uint8_t* record, size_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

void Command(const uint8_t* record) {
    const uint32_t opcode = Get<uint32_t>(record, 0);
    if (opcode == qv::OP_SET_UNITS && Get<int16_t>(record, 16) == kUnitsMillimetres) {
        const double mmPerUnit = Get<double>(record, 24);
        const double ppi = mmPerUnit > 0 ? 25.4 / mmPerUnit : 0;
        g_probe.facts.dpi = ppi >= 1 && ppi < 65536 ? static_cast<int>(std::lround(ppi)) : 0;
    } else if (opcode == qv::OP_IMAGE_CONTROL && Get<int32_t>(record, 16) == qv::IMAGE_BEGIN) {
        g_probe.facts.width = Get<uint32_t>(record, 28);
        g_probe.facts.height = Get<uint32_t>(record, 32);
        g_probe.sawImage = true;
    }
}

int32_t WINAPI ProbeEntry(uint32_t, uint32_t message, void* parameter, uint32_t) {
    const int16_t code = qv::MessageCode(message);
    if (code == qv::DD_OPEN && parameter != nullptr) {
        auto* open = static_cast<qv::DriverOpenRecord*>(parameter);
        if (open->infoTable != nullptr) {
            open->infoTable->entry[0] = kRasterDriver;
        }
        return 0;
    }
    if (code == qv::DD_COMMAND && parameter != nullptr) {
        Command(static_cast<const uint8_t*>(parameter));
        return g_probe.sawImage ? kProbeDone : 0;
    }
    return 0;
}

int32_t WINAPI ProbeHandshake(int16_t code, void* buffer, uint32_t) {
    if (buffer == nullptr) {
        return 0;
    }
    if (code == qv::DD_GETVERSION) {
        const uint32_t version = qv::kDriverVersion;
        std::memcpy(buffer, &version, sizeof version);
    } else if (code == qv::DD_GETENTRY) {
        const qv::DriverEntry entry = ProbeEntry;
        std::memcpy(buffer, &entry, sizeof entry);
    }
    return 0;
}

uint32_t WINAPI DropReports(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uintptr_t) {
    return 0;
}

} // namespace

bool ProbeSource(const std::string& folder, const std::string& source, SourceFacts& facts) {
    facts = SourceFacts{};
    if (source.size() >= MAX_PATH) {
        return false;
    }
    const HMODULE module = LoadLibraryA((folder + kImportFilterFile).c_str());
    if (module == 0) {
        return false;
    }
    const auto create = qv::ProcAddress<CreateProc>(module, "CreateSetup");
    const auto import = qv::ProcAddress<ImportProc>(module, "ImportFile");
    const auto destroy = qv::ProcAddress<DestroyProc>(module, "DestroySetup");
    bool ok = false;
    if (create != nullptr && import != nullptr && destroy != nullptr) {
        char text[MAX_PATH] = {};
        std::memcpy(text, source.c_str(), source.size() + 1);
        qv::StatusRecord status{};
        status.statusCallback = DropReports;
        status.driverEntry = ProbeHandshake;
        qv::ImportRequest request{};
        request.importSetup = create(module, nullptr, nullptr, nullptr);
        request.text1 = "";
        request.text2 = "";
        request.requestText = text;
        request.status = &status;
        g_probe = ProbeState{};
        import(0, "", "", "", &request);
        destroy(request.importSetup);
        ok = g_probe.sawImage && g_probe.facts.width > 0 && g_probe.facts.height > 0;
        if (ok) {
            facts = g_probe.facts;
        }
    }
    FreeLibrary(module);
    return ok;
}

} // namespace host
