// interrupt_guard.h: Ctrl-C between the export's steps. While the guard is on, the
// first SIGINT only sets a flag, so the command can remove its temporary files and end
// with exit 130; the export's own status context handles interrupts while it runs and
// puts the guard back afterwards. A process that ignores SIGINT keeps ignoring it.
#pragma once

namespace host {

void GuardInterrupts();
void ReleaseInterrupts();
bool Interrupted(); // a SIGINT came while the guard was on

} // namespace host
