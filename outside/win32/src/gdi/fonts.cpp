// fonts.cpp: faces for text (fonts.h).
//
// Every font file is opened once: faces are kept by file and face index, and the
// lookups by logical font and by character only point at them. A lookup that
// finds nothing is remembered too, so that a missing font costs one query.
#include "gdi/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace w32::gdi {
namespace {

struct FontKey {
    std::string face;
    int weight;
    bool italic;
    auto operator<=>(const FontKey&) const = default;
};

struct CharKey {
    uint32_t unicode;
    int weight;
    bool italic;
    auto operator<=>(const CharKey&) const = default;
};

// The font machinery lives until the process ends; its destructor gives
// everything back (fontconfig's configuration too), so that leak checkers see a
// clean exit.
struct Fonts {
    FT_Library lib = nullptr;
    bool fcReady = false;
    std::map<std::pair<std::string, int>, FT_Face> files; // owned; nullptr: cannot be opened
    std::map<FontKey, FT_Face> faces;                     // nullptr: no font for this key
    std::map<CharKey, FT_Face> withChar;                  // nullptr: no font has it
    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    Fonts(Fonts&& o) noexcept
        : lib(o.lib), fcReady(o.fcReady), files(std::move(o.files)), faces(std::move(o.faces)),
          withChar(std::move(o.withChar)) {
        o.lib = nullptr;
        o.fcReady = false;
        o.files.clear();
    }
    ~Fonts() {
        for (auto& [key, face] : files)
            if (face)
                FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
        if (fcReady)
            FcFini();
    }
};

Fonts& F() {
    static Fonts f = [] {
        Fonts x;
        if (FT_Init_FreeType(&x.lib) != 0)
            x.lib = nullptr;
        x.fcReady = FcInit() == FcTrue;
        return x;
    }();
    return f;
}

FT_Face OpenFile(Fonts& f, const char* file, int index) {
    const auto key = std::make_pair(std::string(file), index);
    if (auto it = f.files.find(key); it != f.files.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(f.lib, file, index, &face) != 0)
        face = nullptr;
    f.files[key] = face;
    return face;
}

// family: empty for none; unicode: 0 for no character wanted. fontconfig's best
// match for the pattern, opened.
FT_Face Match(Fonts& f, const std::string& family, int bold, bool italic, uint32_t unicode) {
    FT_Face face = nullptr;
    FcPattern* pat = FcPatternCreate();
    if (!pat)
        return nullptr;
    if (!family.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcCharSet* chars = nullptr;
    if (unicode != 0 && (chars = FcCharSetCreate()) != nullptr) {
        FcCharSetAddChar(chars, unicode);
        FcPatternAddCharSet(pat, FC_CHARSET, chars);
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = OpenFile(f, reinterpret_cast<const char*>(file), index);
    }
    if (match)
        FcPatternDestroy(match);
    if (chars)
        FcCharSetDestroy(chars);
    FcPatternDestroy(pat);
    return face;
}

FT_Face FaceNamed(const std::string& name, const LOGFONTA& lf) {
    Fonts& f = F();
    if (!f.lib || !f.fcReady)
        return nullptr;
    const FontKey key{name, lf.lfWeight >= 600 ? 1 : 0, lf.lfItalic != 0};
    if (auto it = f.faces.find(key); it != f.faces.end())
        return it->second;
    FT_Face face = Match(f, key.face, key.weight, key.italic, 0);
    f.faces[key] = face;
    return face;
}

} // namespace

FT_Face FaceFor(const LOGFONTA& lf) {
    return FaceNamed(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)), lf);
}

FT_Face SymbolFaceFor(const LOGFONTA& lf) {
    return FaceNamed("Symbol", lf);
}

FT_Face FaceWithChar(uint32_t unicode, const LOGFONTA& lf) {
    Fonts& f = F();
    if (!f.lib || !f.fcReady || unicode == 0)
        return nullptr;
    const CharKey key{unicode, lf.lfWeight >= 600 ? 1 : 0, lf.lfItalic != 0};
    if (auto it = f.withChar.find(key); it != f.withChar.end())
        return it->second;
    FT_Face face = Match(f, "", key.weight, key.italic, unicode);
    // The best match need not have the character (no installed font has it).
    if (face && (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
                 FT_Get_Char_Index(face, unicode) == 0))
        face = nullptr;
    f.withChar[key] = face;
    return face;
}

bool SelectSymbolMap(FT_Face face) {
    return face && (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0 ||
                    FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) == 0);
}

} // namespace w32::gdi
