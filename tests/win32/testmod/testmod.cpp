// testmod.cpp: a tiny module for the module tests (TestMod32.FLT). DllMain appends
// "attach <path>" or "detach" to the file named by W32TEST_LOG, and refuses to
// attach when W32TEST_REFUSE is set; two exports, reachable by name and ordinal.
#include <cstdio>
#include <cstdlib>

#include "w32/module_abi.h"
#include "w32/w32.h"

namespace {

void Record(const char* what, HINSTANCE module) {
    const char* log = std::getenv("W32TEST_LOG");
    if (log == nullptr) {
        return;
    }
    std::FILE* f = std::fopen(log, "a");
    if (f == nullptr) {
        return;
    }
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::fprintf(f, "%s %s\n", what, n > 0 ? path : "?");
    std::fclose(f);
}

} // namespace

extern "C" {

W32_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Record("attach", module);
        return std::getenv("W32TEST_REFUSE") == nullptr ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        Record("detach", module);
    }
    return TRUE;
}

W32_EXPORT INT WINAPI TestModAdd(INT a, INT b) {
    return a + b;
}

W32_EXPORT INT WINAPI TestModVersion(void) {
    return 32;
}

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {{1, "TestModAdd"}, {7, "TestModVersion"}, {0, nullptr}};

} // extern "C"
