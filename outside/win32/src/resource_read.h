// resource_read.h: decoding a module's resource blob (resource_format.h): the
// checked header, string lookup, dialog templates and the version block.
//
// Everything read from a blob is checked against its size first: a blob from a
// damaged or foreign file gives "not found", never a read outside it. This file
// and resources_read.cpp depend on nothing else of the stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w32::res {

// A blob whose header and tables have been checked.
struct Blob {
    const uint8_t* data = nullptr;
    size_t size = 0; // the header's blobSize (never more than the bytes given)
    uint32_t stringCount = 0, strings = 0;
    uint32_t dialogCount = 0, dialogs = 0;
    uint32_t version = 0, versionSize = 0;
};

struct DialogControlTemplate {
    std::string className; // upper case: BUTTON, EDIT, STATIC, COMBOBOX, ...
    std::string text;
    uint16_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate {
    std::string name; // empty: named by id
    uint16_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
    bool hasCaption = false;
    std::string caption;
    bool hasFont = false;
    std::string font;
    uint16_t pointSize = 0;
    std::vector<DialogControlTemplate> controls;
};

// data, size: the bytes of a blob (any alignment). False when the header or a
// table does not fit or the magic or version is wrong; out is then cleared.
bool OpenBlob(const uint8_t* data, size_t size, Blob& out);

// The text of string id (empty strings count as absent, as in Win32).
bool FindString(const Blob& blob, uint16_t id, std::string_view& text);

// The dialog template named name (compared ignoring ASCII case), or, when name is
// null, the template with that id. False when absent or damaged.
bool FindDialog(const Blob& blob, const char* name, uint16_t id, DialogTemplate& out);

// The version block's bytes; false when the blob has none.
bool VersionBlock(const Blob& blob, const uint8_t*& data, size_t& size);

} // namespace w32::res
