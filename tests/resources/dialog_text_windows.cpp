// dialog_text_windows.cpp: a dialog template of a Windows module, read from its PE
// resources (FindResourceA, LoadResource) as the dialog manager reads them: a
// DLGTEMPLATE, its menu, class, caption and font, then one DLGITEMTEMPLATE per
// control, each on a 4-byte boundary. Texts are UTF-16 in the template; the ones in
// our script are ASCII. The predefined classes come as ordinals.
#include <cstring>

#include "resource_text.h"

namespace rctext {
namespace {

struct Reader {
    const BYTE* at;
    const BYTE* end;

    bool Fits(size_t n) const { return static_cast<size_t>(end - at) >= n; }
    template <typename T>
    T Take() {
        T v{};
        if (Fits(sizeof v)) {
            std::memcpy(&v, at, sizeof v);
            at += sizeof v;
        } else {
            at = end;
        }
        return v;
    }
    std::string Text() {
        std::string s;
        for (WORD c = Take<WORD>(); c != 0 && at < end; c = Take<WORD>()) {
            s += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return s;
    }
    // A name or ordinal: 0 none, 0xFFFF then an ordinal, else a text.
    std::string NameOrOrdinal() {
        const BYTE* mark = at;
        const WORD first = Take<WORD>();
        if (first == 0) {
            return std::string();
        }
        if (first == 0xFFFF) {
            return "#" + std::to_string(Take<WORD>());
        }
        at = mark;
        return Text();
    }
    void Align(const BYTE* base) {
        while (((at - base) & 3) != 0 && at < end) {
            ++at;
        }
    }
};

std::string ClassName(const std::string& raw) {
    if (raw == "#128") {
        return "BUTTON";
    }
    if (raw == "#129") {
        return "EDIT";
    }
    if (raw == "#130") {
        return "STATIC";
    }
    if (raw == "#131") {
        return "LISTBOX";
    }
    if (raw == "#132") {
        return "SCROLLBAR";
    }
    if (raw == "#133") {
        return "COMBOBOX";
    }
    std::string upper = raw;
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

} // namespace

std::string DialogText(HMODULE module, const char* name) {
    const HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(5)); // RT_DIALOG
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* base = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (base == nullptr) {
        return std::string("dialog ") + name + " none\n";
    }
    Reader r{base, base + SizeofResource(module, found)};
    const DWORD style = r.Take<DWORD>();
    const DWORD exStyle = r.Take<DWORD>();
    const WORD count = r.Take<WORD>();
    const short x = r.Take<short>(), y = r.Take<short>(), cx = r.Take<short>(),
                cy = r.Take<short>();
    r.NameOrOrdinal(); // menu
    r.NameOrOrdinal(); // class
    const std::string caption = r.Text();
    int pointSize = 0;
    std::string font;
    if ((style & DS_SETFONT) != 0) {
        pointSize = r.Take<WORD>();
        font = r.Text();
    }
    std::string out = DialogLine(name, style, exStyle, x, y, cx, cy, caption, pointSize, font);
    for (WORD i = 0; i < count && r.at < r.end; ++i) {
        r.Align(base);
        const DWORD cStyle = r.Take<DWORD>();
        const DWORD cExStyle = r.Take<DWORD>();
        const short ix = r.Take<short>(), iy = r.Take<short>(), icx = r.Take<short>(),
                    icy = r.Take<short>();
        const WORD id = r.Take<WORD>();
        const std::string className = ClassName(r.NameOrOrdinal());
        const std::string text = r.NameOrOrdinal();
        const WORD extra = r.Take<WORD>();
        r.at = r.Fits(extra) ? r.at + extra : r.end;
        out += ControlLine(className, id, text, cStyle, cExStyle, ix, iy, icx, icy);
    }
    return out;
}

} // namespace rctext
