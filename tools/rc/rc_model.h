// rc_model.h: what the resource compiler reads from a script: the string table, the
// dialog templates and the version resource, before they are laid out as a blob.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

// A diagnostic: "file:line: message".
struct Error {
    std::string file;
    int line = 0;
    std::string message;
};
std::string Describe(const Error& error);

struct Control {
    std::string className; // upper case: BUTTON, EDIT, STATIC, COMBOBOX, LISTBOX, SCROLLBAR
    std::string text;
    uint16_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    std::string name; // empty: named by id
    uint16_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool hasCaption = false;
    std::string caption;
    bool hasFont = false;
    std::string font;
    uint16_t pointSize = 0;
    std::vector<Control> controls;
};

// One node of the version tree: a BLOCK (children) or a VALUE (text or numbers).
struct VersionNode {
    std::string key;
    bool isText = false;
    std::string text;             // a text value, without its NUL
    std::vector<uint8_t> numbers; // numeric values, laid out little-endian
    std::vector<VersionNode> children;
};

struct Version {
    int line = 0; // of the VERSIONINFO statement, for diagnostics
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0, fileFlags = 0;
    uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
    std::vector<VersionNode> blocks;
};

struct Script {
    std::map<uint16_t, std::string> strings;
    std::vector<Dialog> dialogs;
    bool hasVersion = false;
    Version version;
};

} // namespace rc
