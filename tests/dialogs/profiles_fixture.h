// profiles_fixture.h: the profile file most dialog tests open, with CR LF line ends
// as the INI functions write them.
//
//   Base           Win 3.x, 16 colors, RLE, explicit 150 x 120 ppi, 4.5 x 3 inches
//   *Mine          a user profile: 256 colors, explicit resolution and size, no keys
//                  for the settings it never chose (Color Mode, File Type, ...)
//   Three Hundred  "Resolution Mode" 300, a fixed resolution without a button
//   Photo Archive  the "~Default Mode": 24 bits, gray scale, Source modes
//   OS2 Sixteen    OS/2 1.x with 16 colors and RLE
//   Hidden         a profile section the index does not list
#pragma once

#include <string>

#include "dialog_env.h"

namespace qvtest {

inline std::string TestProfiles() {
    return Crlf({"[qorvu]",
                 "~Header=Test Profiles",
                 "~Mode=Base",
                 "~Default Mode=Photo Archive",
                 "Base=qorvu.1",
                 "*Mine=qorvu.1",
                 "Three Hundred=qorvu.1",
                 "Photo Archive=qorvu.1",
                 "OS2 Sixteen=qorvu.1",
                 "",
                 "[Base]",
                 "Driver=qorvu.1",
                 "File Type=331",
                 "Compression Mode=228",
                 "Color Format=219",
                 "Color Mode=103",
                 "Resolution Mode=310",
                 "X Resolution=150",
                 "Y Resolution=120",
                 "Size Mode=603",
                 "Width=4.5",
                 "Height=3",
                 "",
                 "[*Mine]",
                 "Driver=qorvu.1",
                 "Color Format=221",
                 "Resolution Mode=310",
                 "X Resolution=100",
                 "Y Resolution=100",
                 "Size Mode=603",
                 "Width=1",
                 "Height=2",
                 "",
                 "[Three Hundred]",
                 "Driver=qorvu.1",
                 "Resolution Mode=300",
                 "X Resolution=72",
                 "Y Resolution=72",
                 "",
                 "[Photo Archive]",
                 "Driver=qorvu.1",
                 "Color Format=222",
                 "Color Mode=106",
                 "Resolution Mode=309",
                 "Size Mode=602",
                 "",
                 "[OS2 Sixteen]",
                 "Driver=qorvu.1",
                 "File Type=332",
                 "Color Format=219",
                 "Compression Mode=228",
                 "",
                 "[Hidden]",
                 "Driver=qorvu.1",
                 "Color Format=215"});
}

// A script from its lines.
inline std::string Script(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

} // namespace qvtest
