// status.h: the inside of the status context: the stop request and its interrupt
// handler, the terminal progress line, and the detail text of the first error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornex32/vornex32.h"

namespace vx {

constexpr size_t kTextBytes = MAX_PATH; // texts kept by the context, NUL included

// Copies text (null: "") into out[kTextBytes], shortened to fit, NUL-terminated.
void CopyText(char* out, const char* text);

// ---- status_stop.cpp: the stop request and the commit latch -------------------
// Forgets an earlier stop request (at the beginning of a context).
void StopClear();
bool StopRequested();
// Sets the stop request (from the interrupt handler, or VxRequestStop).
void SetStopRequest();
// The commit point of the export's output. BeginCommit holds interrupts back and
// says whether the output may still be committed (no stop was requested).
// EndCommit lets held interrupts in; with committed, every stop request from then
// on is ignored until the next context begins: the export has succeeded.
bool BeginCommit();
void EndCommit(bool committed);

// ---- status_signal_*.cpp: the platform's interrupts ---------------------------------
// Makes the first interrupt a stop request and the second a default one; keeps the
// disposition in force to give it back. A process that ignores interrupts keeps
// ignoring them.
void InterruptInstall();
// Gives back the disposition that InterruptInstall found.
void InterruptRestore();
// Holds interrupts back (one that arrives meanwhile waits), and lets them in again;
// ReleaseInterrupts does nothing unless HoldInterrupts held them.
void HoldInterrupts();
void ReleaseInterrupts();

// ---- status_context.cpp: what the streams tell the open context -------------------
// True while a status context is open (its streams are the export's output).
bool ContextOpen();
// The export's output could not be written (error: an errno value). The first such
// failure becomes the export's result, ERR_STREAM with the system's text for the
// error as its detail, whatever code a driver reports for it.
void NoteOutputError(int error);

// ---- status_display.cpp: the progress line on standard error ----------------------
struct Display {
    bool on = false;                 // standard error is a terminal and the host wants it
    bool shown = false;              // a line is on the terminal
    size_t width = 0;                // characters of the line on the terminal
    int32_t percent = -1;            // the percentage shown
    bool stopping = false;           // the line says that a stop was requested
    char label[2 * kTextBytes] = {}; // "title: file name"
};
// Decides whether the line is shown (terminal, host setting) and builds its label.
void DisplayBegin(Display& d, const char* title, const char* path);
// Shows percent (0..100) and the stop state; redraws only what changed.
void DisplayShow(Display& d, int32_t percent, bool stopping);
// Clears the line.
void DisplayEnd(Display& d);

// ---- status_terminal_*.cpp: standard error, when it is a terminal (a console) ------
bool TerminalIsOpen();
// Columns of the terminal less one (the last column would make some terminals wrap).
size_t TerminalColumns();
// Writes all of bytes; a terminal that went away is not worth an error.
void TerminalWrite(const char* bytes, size_t count);

} // namespace vx
