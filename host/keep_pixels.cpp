// keep_pixels.cpp: KeepSourcePixels.
#include "host/keep_pixels.h"

#include "host/export_options.h"

namespace host {

// Reads back the resolution and size held in the setup and, when both come from the source but its
// dpi is missing or above the cap, writes explicit values computed by PixelsExactly. Each early
// return leaves the setup as it was.
void KeepSourcePixels(EscapeSetupProc escapeSetup, HGLOBAL setup, const ExportOptions& o,
                      int storedDpi, const SourceFacts& facts) {
    constexpr int kSourceDpiCap = 400;
    if (o.sizeMode || o.resolutionMode || facts.width == 0) {
        return;
    }
    int32_t dpi[2] = {-1, -1};
    double inches[2] = {-1, -1};
    escapeSetup(setup, QV_ESC_GET_RESOLUTION, 0, 0, dpi, 0);
    escapeSetup(setup, QV_ESC_GET_SIZE, 0, 0, inches, 0);
    // Zero on both axes marks a value taken from the source; starting from -1 keeps an unanswered
    // query from passing as zero.
    const bool fromSource = dpi[0] == 0 && dpi[1] == 0 && inches[0] == 0 && inches[1] == 0;
    // A 300 dpi source stops here; 600 dpi or an unstated 0 goes on.
    if (!fromSource || (facts.dpi > 0 && facts.dpi <= kSourceDpiCap)) {
        return;
    }
    int rx = 0, ry = 0;
    double w = 0, h = 0;
    const int preferred = facts.dpi > 0 ? facts.dpi : storedDpi;
    if (!PixelsExactly(facts.width, facts.height, preferred, rx, ry, w, h)) {
        return; // no explicit size gives these pixels: the profile decides, the note says so
    }
    auto escape = [&](int32_t code, int32_t size, const void* v) {
        return escapeSetup(setup, code, size, reinterpret_cast<intptr_t>(v), nullptr, 0) == 0;
    };
    const int32_t explicitMode = 3;
    const int32_t x = rx, y = ry;
    escape(QV_ESC_RESOLUTION_MODE, 4, &explicitMode);
    escape(QV_ESC_SIZE_MODE, 4, &explicitMode);
    escape(QV_ESC_X_RESOLUTION, 4, &x);
    escape(QV_ESC_Y_RESOLUTION, 4, &y);
    escape(QV_ESC_WIDTH, 8, &w);
    escape(QV_ESC_HEIGHT, 8, &h);
}

} // namespace host
