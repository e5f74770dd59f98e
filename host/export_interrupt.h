// export_interrupt.h: Ctrl-C before and after the export (export_interrupt.cpp).
#pragma once

namespace host {

// From now on the first SIGINT sets a flag (Interrupted) instead of ending the
// process; the second ends it. The export's status context takes SIGINT over
// while it runs and gives this handling back at its end.
void HoldInterrupts();
// True once a SIGINT was held.
bool Interrupted();

} // namespace host
