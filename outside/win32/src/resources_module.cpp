// resources_module.cpp: ModuleResources and FindDialogTemplate, the resource blob
// of a loaded module reached through its exported W32Resources.
#include <cstdint>

#include "module_table.h"
#include "resource_dialog.h"
#include "w32/module_abi.h"

namespace w32 {

bool ModuleResources(HMODULE module, res::Blob& out) {
    out = res::Blob();
    auto* blob =
        static_cast<const W32ResourceBlob*>(FindModuleSymbol(module, W32_RESOURCES_SYMBOL));
    return blob != nullptr && res::OpenBlob(blob->data, blob->size, out);
}

bool FindDialogTemplate(HMODULE module, LPCSTR name, res::DialogTemplate& out) {
    out = res::DialogTemplate();
    res::Blob blob;
    if (name == nullptr || !ModuleResources(module, blob)) {
        return false;
    }
    try {
        if (IS_INTRESOURCE(name)) {
            uint16_t id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
            return id != 0 && res::FindDialog(blob, nullptr, id, out);
        }
        return res::FindDialog(blob, name, 0, out);
    } catch (...) {
        out = res::DialogTemplate(); // out of memory while copying the template
        return false;
    }
}

} // namespace w32
