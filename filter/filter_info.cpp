// filter_info.cpp: QAVGetFilterVersion and GetFilterInfo, the host's first calls.
#include <type_traits>

#include "filter/filter.h"
#include "setup/module.h"
#include "setup/setup.h"

static_assert(std::is_same_v<decltype(&QAVGetFilterVersion), QAVGetFilterVersionProc>);
static_assert(std::is_same_v<decltype(&GetFilterInfo), GetFilterInfoProc>);

using namespace qv;

extern "C" uint32_t CDECL QAVGetFilterVersion(void) {
    return kFilterVersion;
}

extern "C" int16_t WINAPI GetFilterInfo(int32_t, int32_t, HGLOBAL* setup, int32_t) {
    // Without a place for the handle the setup could never be destroyed: none is made.
    if (setup == nullptr) {
        return 0;
    }
    // The handle is stored also when it is 0, so the host never reads an old one.
    const HGLOBAL created = CreateSetup(g_module, nullptr, nullptr, nullptr);
    *setup = created;
    return created != 0 ? 4 : 0;
}
