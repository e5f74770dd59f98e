// dialog_text_linux.cpp: a dialog template of the stand-in's module, read from the
// module's compiled resources (tools/rc's blob, W32Resources) with the stand-in's
// own decoder.
#include "resource_read.h"
#include "resource_text.h"
#include "w32/module_abi.h"

namespace rctext {

std::string DialogText(HMODULE module, const char* name) {
    const auto* resources =
        reinterpret_cast<const W32ResourceBlob*>(GetProcAddress(module, W32_RESOURCES_SYMBOL));
    w32::res::Blob blob;
    w32::res::DialogTemplate d;
    if (resources == nullptr || !w32::res::OpenBlob(resources->data, resources->size, blob) ||
        !w32::res::FindDialog(blob, name, 0, d)) {
        return std::string("dialog ") + name + " none\n";
    }
    std::string out = DialogLine(name, d.style, d.exStyle, d.x, d.y, d.cx, d.cy, d.caption,
                                 d.hasFont ? d.pointSize : 0, d.font);
    for (const w32::res::DialogControlTemplate& c : d.controls) {
        out += ControlLine(c.className, c.id, c.text, c.style, c.exStyle, c.x, c.y, c.cx, c.cy);
    }
    return out;
}

} // namespace rctext
