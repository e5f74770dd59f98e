// fonts.h: the faces that text is drawn with, found through fontconfig and opened
// with FreeType (fonts.cpp).
//
// Faces live until the process ends and are shared: a face's size, transform and
// character map are set by whoever draws with it, before each string.
#pragma once

#include "w32/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace w32::gdi {

// lf: the logical font; its face name (empty: fontconfig's default), weight
// (600 and above: bold) and italic flag are matched. The best match fontconfig
// gives, its aliases mapping the usual Windows families onto installed fonts;
// null when no font can be opened.
FT_Face FaceFor(const LOGFONTA& lf);

// The same, for the face name "Symbol": the face that draws text of the Symbol
// character set when the font asked for has no symbol character map.
FT_Face SymbolFaceFor(const LOGFONTA& lf);

// unicode: a character; lf: as FaceFor (weight and italic only). An installed face
// that has the character, as close to that weight and style as fontconfig finds;
// null when none has it.
FT_Face FaceWithChar(uint32_t unicode, const LOGFONTA& lf);

// True when the face maps character codes through a symbol character map of its
// own (a Windows symbol font, or a Type 1 font with its built-in encoding), which
// it then selects.
bool SelectSymbolMap(FT_Face face);

} // namespace w32::gdi
