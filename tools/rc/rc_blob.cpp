// rc_blob.cpp: BuildBlob and EmitSource.
//
// Layout order: header, string table (sorted by id, as std::map keeps it), the
// array of dialog offsets, the dialog records with their controls, the text pool
// (each distinct text once), then the version block at a 4-byte boundary. Texts
// are interned, so an offset is known before the pool is written out.
#include "rc_blob.h"

#include <cstdio>
#include <map>

#include "resource_format.h"

namespace rc {
namespace {

namespace fmt = w32::resfmt;

struct Bytes {
    std::vector<uint8_t>& v;

    void Put16(size_t at, uint32_t value) {
        v[at] = static_cast<uint8_t>(value);
        v[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    void Put32(size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) {
            v[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    void PutCoord(size_t at, int16_t value) { Put16(at, static_cast<uint16_t>(value)); }
    void Append16(uint32_t value) {
        v.push_back(static_cast<uint8_t>(value));
        v.push_back(static_cast<uint8_t>(value >> 8));
    }
    void Append32(uint32_t value) {
        Append16(value & 0xFFFF);
        Append16(value >> 16);
    }
    void AppendText(const std::string& text) {
        v.insert(v.end(), text.begin(), text.end());
        v.push_back(0);
    }
    void Align4(size_t base) {
        while ((v.size() - base) % 4 != 0) {
            v.push_back(0);
        }
    }
};

// Texts of the pool with offsets relative to the pool's start.
struct TextPool {
    std::map<std::string, uint32_t> offsets;
    std::vector<std::string> order;
    uint32_t size = 0;

    uint32_t Intern(const std::string& text) {
        auto [it, added] = offsets.emplace(text, size);
        if (added) {
            order.push_back(text);
            size += static_cast<uint32_t>(text.size() + 1);
        }
        return it->second;
    }
};

// One node of the version tree; false when a node outgrows its 16-bit length.
bool VersionNodeBytes(Bytes& out, size_t base, const std::string& key,
                      const std::vector<uint8_t>& value, const std::vector<VersionNode>& children) {
    size_t start = out.v.size();
    out.Append16(0);
    out.Append16(static_cast<uint32_t>(value.size()));
    out.AppendText(key);
    out.Align4(base);
    out.v.insert(out.v.end(), value.begin(), value.end());
    for (const VersionNode& child : children) {
        out.Align4(base);
        std::vector<uint8_t> childValue;
        if (child.isText) {
            childValue.assign(child.text.begin(), child.text.end());
            childValue.push_back(0);
        } else {
            childValue = child.numbers;
        }
        if (childValue.size() > UINT16_MAX ||
            !VersionNodeBytes(out, base, child.key, childValue, child.children)) {
            return false;
        }
    }
    size_t length = out.v.size() - start;
    if (length > UINT16_MAX) {
        return false;
    }
    out.Put16(start, static_cast<uint32_t>(length));
    return true;
}

std::vector<uint8_t> FixedInfo(const Version& v) {
    std::vector<uint8_t> bytes;
    Bytes b{bytes};
    for (uint32_t field : {fmt::kFixedInfoSignature, fmt::kFixedInfoStrucVersion, v.fileVersionMS,
                           v.fileVersionLS, v.productVersionMS, v.productVersionLS, v.fileFlagsMask,
                           v.fileFlags, v.fileOS, v.fileType, v.fileSubtype, 0u, 0u}) {
        b.Append32(field);
    }
    return bytes;
}

} // namespace

bool BuildBlob(const std::string& file, const Script& script, std::vector<uint8_t>& out,
               Error& error) {
    out.clear();
    TextPool pool;
    size_t dialogBytes = 0;
    for (const Dialog& d : script.dialogs) {
        dialogBytes += fmt::kDialogSize + fmt::kControlSize * d.controls.size();
    }
    const size_t stringsAt = fmt::kHeaderSize;
    const size_t dialogTableAt = stringsAt + fmt::kStringEntrySize * script.strings.size();
    const size_t dialogsAt = dialogTableAt + 4 * script.dialogs.size();
    const size_t poolAt = dialogsAt + dialogBytes;
    if (poolAt > fmt::kMaxBlobSize) {
        error = Error{file, 1, "resources too large"};
        return false;
    }
    out.assign(poolAt, 0);
    Bytes b{out};
    auto text = [&](const std::string& t) {
        return static_cast<uint32_t>(poolAt) + pool.Intern(t);
    };
    auto optionalText = [&](const std::string& t) { return t.empty() ? 0u : text(t); };

    size_t at = stringsAt;
    for (const auto& [id, value] : script.strings) {
        b.Put16(at, id);
        b.Put16(at + 2, static_cast<uint32_t>(value.size()));
        b.Put32(at + 4, text(value));
        at += fmt::kStringEntrySize;
    }
    at = dialogsAt;
    for (size_t i = 0; i < script.dialogs.size(); ++i) {
        const Dialog& d = script.dialogs[i];
        b.Put32(dialogTableAt + 4 * i, static_cast<uint32_t>(at));
        b.Put32(at + fmt::kDlgName, optionalText(d.name));
        b.Put16(at + fmt::kDlgId, d.id);
        b.Put16(at + fmt::kDlgControlCount, static_cast<uint32_t>(d.controls.size()));
        b.Put32(at + fmt::kDlgStyle, d.style);
        b.Put32(at + fmt::kDlgExStyle, d.exStyle);
        b.PutCoord(at + fmt::kDlgX, d.x);
        b.PutCoord(at + fmt::kDlgX + 2, d.y);
        b.PutCoord(at + fmt::kDlgX + 4, d.cx);
        b.PutCoord(at + fmt::kDlgX + 6, d.cy);
        b.Put32(at + fmt::kDlgCaption, d.hasCaption ? text(d.caption) : 0u);
        b.Put32(at + fmt::kDlgFont, d.hasFont ? text(d.font) : 0u);
        b.Put16(at + fmt::kDlgPointSize, d.hasFont ? d.pointSize : 0u);
        at += fmt::kDialogSize;
        for (const Control& c : d.controls) {
            b.Put32(at + fmt::kCtlClass, text(c.className));
            b.Put32(at + fmt::kCtlText, optionalText(c.text));
            b.Put16(at + fmt::kCtlId, c.id);
            b.Put32(at + fmt::kCtlStyle, c.style);
            b.Put32(at + fmt::kCtlExStyle, c.exStyle);
            b.PutCoord(at + fmt::kCtlX, c.x);
            b.PutCoord(at + fmt::kCtlX + 2, c.y);
            b.PutCoord(at + fmt::kCtlX + 4, c.cx);
            b.PutCoord(at + fmt::kCtlX + 6, c.cy);
            at += fmt::kControlSize;
        }
    }
    for (const std::string& t : pool.order) {
        b.AppendText(t);
    }
    uint32_t versionAt = 0;
    uint32_t versionSize = 0;
    if (script.hasVersion) {
        b.Align4(0);
        versionAt = static_cast<uint32_t>(out.size());
        if (!VersionNodeBytes(b, versionAt, fmt::kVersionRootKey, FixedInfo(script.version),
                              script.version.blocks)) {
            error = Error{file, script.version.line, "version resource larger than 65535 bytes"};
            return false;
        }
        versionSize = static_cast<uint32_t>(out.size() - versionAt);
    }
    if (out.size() > fmt::kMaxBlobSize) {
        error = Error{file, 1, "resources too large"};
        return false;
    }
    b.Put32(fmt::kHdrMagic, fmt::kMagic);
    b.Put16(fmt::kHdrVersion, fmt::kFormatVersion);
    b.Put16(fmt::kHdrHeaderSize, fmt::kHeaderSize);
    b.Put32(fmt::kHdrBlobSize, static_cast<uint32_t>(out.size()));
    b.Put32(fmt::kHdrStringCount, static_cast<uint32_t>(script.strings.size()));
    b.Put32(fmt::kHdrStrings, static_cast<uint32_t>(stringsAt));
    b.Put32(fmt::kHdrDialogCount, static_cast<uint32_t>(script.dialogs.size()));
    b.Put32(fmt::kHdrDialogs, static_cast<uint32_t>(dialogTableAt));
    b.Put32(fmt::kHdrVersionBlock, versionAt);
    b.Put32(fmt::kHdrVersionSize, versionSize);
    return true;
}

std::string EmitSource(const std::vector<uint8_t>& blob, const std::string& scriptName) {
    size_t slash = scriptName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? scriptName : scriptName.substr(slash + 1);
    std::string s;
    s.reserve(blob.size() * 6 + 512);
    s += "// Compiled resources of " + name + ", written by qvrc. Do not edit.\n";
    s += "#include <cstdint>\n\n#include \"w32/module_abi.h\"\n\nnamespace {\n";
    s += "alignas(8) const uint8_t kResourceData[" + std::to_string(blob.size()) + "] = {";
    char hex[8];
    for (size_t i = 0; i < blob.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", blob[i]);
        s += i % 16 == 0 ? "\n    " : " ";
        s += hex;
    }
    s += "\n};\n} // namespace\n\n";
    s += "extern \"C\" W32_EXPORT const W32ResourceBlob W32Resources = {" +
         std::to_string(blob.size()) + "u, kResourceData};\n";
    return s;
}

} // namespace rc
