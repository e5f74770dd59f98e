// status_display.cpp: the progress line of a status context on standard error, and
// the host's switch for it (VxSetProgressDisplay).
//
// The line is "title: file  42%" (" (stopping)" added once a stop was requested),
// its label shortened to fit the terminal's width less one so that it never wraps,
// written at the start of the line with '\r' and padded with spaces over a longer
// previous line.
// It is drawn only when the percentage or the stop state changes, and cleared with
// spaces at the end. Nothing is written unless standard error is a terminal.
#include <cstdio>
#include <cstring>

#include "status.h"

namespace vx {
namespace {

bool g_wanted = true; // VxSetProgressDisplay

constexpr size_t kLineBytes = sizeof(Display::label) + 32;

// Writes '\r', the label and the suffix, and spaces over the rest of the previous
// line; the label is shortened so that the whole stays within the line limit (the
// suffix, the percentage, is what matters). Returns the characters now on the line.
size_t Redraw(const char* label, const char* suffix, size_t previous) {
    char line[kLineBytes + 1];
    size_t limit = TerminalColumns();
    if (limit > kLineBytes) {
        limit = kLineBytes;
    }
    size_t tail = std::strlen(suffix);
    if (tail > limit) {
        tail = limit;
    }
    size_t head = std::strlen(label);
    if (head > limit - tail) {
        head = limit - tail;
    }
    size_t length = head + tail;
    size_t pad = previous > length ? previous - length : 0;
    if (pad > kLineBytes - length) {
        pad = kLineBytes - length;
    }
    line[0] = '\r';
    std::memcpy(line + 1, label, head);
    std::memcpy(line + 1 + head, suffix, tail);
    std::memset(line + 1 + length, ' ', pad);
    TerminalWrite(line, 1 + length + pad);
    return length + pad;
}

} // namespace

void DisplayBegin(Display& d, const char* title, const char* path) {
    d = Display{};
    d.on = g_wanted && TerminalIsOpen();
    const char* name = path == nullptr ? "" : path;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    const char* head = title == nullptr ? "" : title;
    if (*name == '\0') {
        std::snprintf(d.label, sizeof d.label, "%s", head);
    } else if (*head == '\0') {
        std::snprintf(d.label, sizeof d.label, "%s", name);
    } else {
        std::snprintf(d.label, sizeof d.label, "%s: %s", head, name);
    }
}

void DisplayShow(Display& d, int32_t percent, bool stopping) {
    if (!d.on || (d.shown && percent == d.percent && stopping == d.stopping)) {
        return;
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%3d%%%s", d.label[0] != '\0' ? " " : "",
                  static_cast<int>(percent), stopping ? " (stopping)" : "");
    d.width = Redraw(d.label, suffix, d.shown ? d.width : 0);
    d.shown = true;
    d.percent = percent;
    d.stopping = stopping;
}

void DisplayEnd(Display& d) {
    if (d.on && d.shown) {
        char blank[kLineBytes + 2];
        size_t width = d.width < kLineBytes ? d.width : kLineBytes;
        blank[0] = '\r';
        std::memset(blank + 1, ' ', width);
        blank[width + 1] = '\r';
        TerminalWrite(blank, width + 2);
    }
    d.shown = false;
}

} // namespace vx

extern "C" VX_EXPORT void VxSetProgressDisplay(BOOL on) {
    vx::g_wanted = on != 0;
}
