// resource_text.cpp: the platform-neutral part of the resource text: the string
// table, the version values, the line forms, and the test that compares the text
// with the committed one (qorvu_resources.txt).
#include "resource_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace rctext {
namespace {

// Turns the resources of a loaded module into text and compares it with a committed file, so that
// a changed value shows up as a changed line. ModuleResources fixes the order: strings by rising
// id, the two dialogs, then the version values. DialogText supplies the dialogs and builds its
// lines with DialogLine and ControlLine, so the number formats and punctuation are decided here
// alone. A change to any of these formats requires the committed file to change with it.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

std::string VersionText(const char* path) {
    std::string out;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    std::vector<char> block(size);
    // A module without a version block still yields a line, so its absence appears in the
    // comparison instead of passing silently.
    if (size == 0 || GetFileVersionInfoA(path, 0, size, block.data()) == 0) {
        return "version none\n";
    }
    void* value = nullptr;
    UINT length = 0;
    // The length is checked before the copy, so a value shorter than the structure is left out
    // rather than read beyond its end.
    if (VerQueryValueA(block.data(), "\\", &value, &length) != 0 &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO f{};
        std::memcpy(&f, value, sizeof f);
        out += "version fixed signature " + Hex(f.dwSignature) + " file " + Hex(f.dwFileVersionMS) +
               " " + Hex(f.dwFileVersionLS) + " product " + Hex(f.dwProductVersionMS) + " " +
               Hex(f.dwProductVersionLS) + " flags " + Hex(f.dwFileFlagsMask) + " " +
               Hex(f.dwFileFlags) + " os " + Hex(f.dwFileOS) + " type " + Hex(f.dwFileType) + " " +
               Hex(f.dwFileSubtype) + "\n";
    }
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) != 0) {
        // Each entry is two 16-bit words. A length of 8 gives i = 0 and 4, so two lines; a
        // remainder shorter than 4 bytes is ignored.
        for (UINT i = 0; i + 4 <= length; i += 4) {
            WORD pair[2];
            std::memcpy(pair, static_cast<const char*>(value) + i, sizeof pair);
            out += "version translation " + std::to_string(pair[0]) + " " +
                   std::to_string(pair[1]) + "\n";
        }
    }
    // The names are asked for one by one, so a string under a name not in this list never reaches
    // the text, and a listed name without a value just gives no line.
    for (const char* name :
         {"FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductVersion",
          "FilterDefinitions", "CompanyName", "LegalCopyright", "ProductName", "Comments"}) {
        const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
        if (VerQueryValueA(block.data(), key.c_str(), &value, &length) != 0 && value != nullptr) {
            out += std::string("version string ") + name + " \"" + static_cast<const char*>(value) +
                   "\"\n";
        }
    }
    return out;
}

} // namespace

std::string DialogLine(const char* name, uint32_t style, uint32_t exStyle, int x, int y, int cx,
                       int cy, const std::string& caption, int pointSize, const std::string& font) {
    return std::string("dialog ") + name + " style " + Hex(style) + " ex " + Hex(exStyle) + " at " +
           std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(cx) + "x" +
           std::to_string(cy) + " caption \"" + caption + "\" font " + std::to_string(pointSize) +
           " \"" + font + "\"\n";
}

std::string ControlLine(const std::string& className, uint16_t id, const std::string& text,
                        uint32_t style, uint32_t exStyle, int x, int y, int cx, int cy) {
    return "  control " + className + " " + std::to_string(id) + " \"" + text + "\" style " +
           Hex(style) + " ex " + Hex(exStyle) + " at " + std::to_string(x) + "," +
           std::to_string(y) + " size " + std::to_string(cx) + "x" + std::to_string(cy) + "\n";
}

std::string ModuleResources(HMODULE module, const char* path) {
    std::string out;
    // Only ids 0 to 255 are read. A string with a higher id would not be noticed by the comparison
    // until this bound is raised.
    for (UINT id = 0; id < 256; ++id) {
        char text[MAX_PATH] = {};
        // A result of 0 covers both a missing and an empty string, so neither gets a line.
        if (LoadStringA(module, id, text, MAX_PATH) > 0) {
            out += "string " + std::to_string(id) + " \"" + text + "\"\n";
        }
    }
    out += DialogText(module, "PROFILE");
    out += DialogText(module, "NEW");
    out += VersionText(path);
    return out;
}

} // namespace rctext

namespace {

TEST(FilterResources, AreTheCommittedOnes) {
    const HMODULE module = LoadLibraryA("qorvu32.FLT");
    ASSERT_NE(module, HMODULE{});
    char path[MAX_PATH] = {};
    // The path is taken from the loaded module, so the version block comes from the same file as
    // the strings and dialogs.
    ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    const std::string actual = rctext::ModuleResources(module, path);
    FreeLibrary(module);
    // Opened as binary, so line ends are compared as they are stored; the text built here ends its
    // lines with a single newline character.
    std::ifstream in(QORVU_RESOURCE_TEXT, std::ios::binary);
    ASSERT_TRUE(in.good()) << QORVU_RESOURCE_TEXT;
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // On a mismatch the message carries the whole text as read, from which the committed file can
    // be brought up to date after an intended change.
    EXPECT_EQ(actual, expected) << "the resources as read here:\n" << actual;
}

} // namespace
