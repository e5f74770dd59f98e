// module.cpp: the module-wide handle and current setup, and string loading.
#include "setup/module.h"

#include "setup/setup_record.h"

namespace qv {

HINSTANCE g_module = 0;
HGLOBAL g_currentSetup = 0;
SetupRecord* g_currentRecord = nullptr;

ModuleString LoadModuleString(StringId id) {
    ModuleString s{};
    if (LoadStringA(g_module, id, s.text, MAX_PATH) <= 0) {
        s.text[0] = '\0';
    }
    return s;
}

} // namespace qv
