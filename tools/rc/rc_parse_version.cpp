// rc_parse_version.cpp: the VERSIONINFO statement.
//
//   1 VERSIONINFO
//   FILEVERSION a, b, c, d          (one to four 16-bit parts; missing parts are 0)
//   PRODUCTVERSION a, b, c, d
//   FILEFLAGSMASK n  FILEFLAGS n  FILEOS n  FILETYPE n  FILESUBTYPE n
//   BEGIN
//     BLOCK "key" BEGIN ... END
//     VALUE "key", "text"           (stored with one NUL)
//     VALUE "key", n, n, ...        (16 bits each, 32 bits for a number with L)
//   END
// Keys of one block are unique (compared ignoring case); a script holds at most
// one VERSIONINFO.
#include <cctype>

#include "rc_parse.h"
#include "rc_parser.h"

namespace rc {
namespace {

// Reads the VERSIONINFO statement into script->version. VersionInfo takes the fixed numeric fields
// up to BEGIN and then hands the tree to VersionBody, which calls itself for each nested BLOCK.
// VersionBody stops in front of the END that closes its level, and its caller takes that token.
// Numeric values are turned into bytes here, so their width is settled during parsing and is not
// kept separately.
constexpr size_t kMaxKeyLength = 255;

bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because std::tolower is undefined for negative char values, which
        // bytes above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Appends the entries of one level to nodes. Each node is built as a local and moved in when
// complete, so a nested call fills node.children and never touches the vector being searched for
// duplicates.
void Parser::VersionBody(std::vector<VersionNode>& nodes) {
    while (!PeekEnd()) {
        Token t = Next();
        bool isBlock = IsKeyword(t, "BLOCK");
        if (!isBlock && !IsKeyword(t, "VALUE")) {
            if (t.kind == Tok::End) {
                Unexpected(t, "END of the version block");
            }
            Unexpected(t, "BLOCK, VALUE or END");
        }
        VersionNode node;
        node.key = ExpectString("the key of the " + std::string(isBlock ? "BLOCK" : "VALUE"));
        if (node.key.empty() || node.key.size() > kMaxKeyLength) {
            Fail(t.line, "key must have 1 to " + std::to_string(kMaxKeyLength) + " characters");
        }
        // BLOCK and VALUE entries share one set of keys per level; the same key may appear again
        // at another level.
        for (const VersionNode& other : nodes) {
            if (SameKey(other.key, node.key)) {
                Fail(t.line, "key \"" + node.key + "\" appears twice in one block");
            }
        }
        if (isBlock) {
            ExpectBegin();
            VersionBody(node.children);
            // Takes the END or brace at which the nested call stopped.
            Next();
        } else {
            Expect(Tok::Comma, "',' and a value");
            if (Peek().kind == Tok::String) {
                node.isText = true;
                node.text = Next().text;
                if (Peek().kind == Tok::Comma) {
                    Fail(Peek().line, "a VALUE holds one text or a list of numbers, not both");
                }
            } else {
                do {
                    if (Peek().kind == Tok::String) {
                        Fail(Peek().line, "a VALUE holds one text or a list of numbers, not both");
                    }
                    int line = Peek().line;
                    Value v = Expression();
                    // The range covers signed and unsigned notation: -32768 to 65535 without L,
                    // -2147483648 to 4294967295 with it. Each number in the list is judged by
                    // itself, so one list can mix widths.
                    int64_t lo = v.isLong ? INT32_MIN : INT16_MIN;
                    int64_t hi = v.isLong ? static_cast<int64_t>(UINT32_MAX) : UINT16_MAX;
                    if (v.number < lo || v.number > hi) {
                        Fail(line, "value " + std::to_string(v.number) + " does not fit " +
                                       (v.isLong ? "32" : "16 (add L for 32)") + " bits");
                    }
                    uint32_t u = static_cast<uint32_t>(v.number & 0xFFFFFFFF);
                    // Low byte first: 1200 is 0x04B0 and is stored as B0 04, while 1L becomes 01
                    // 00 00 00.
                    for (int b = 0; b < (v.isLong ? 4 : 2); ++b) {
                        node.numbers.push_back(static_cast<uint8_t>(u >> (8 * b)));
                    }
                } while (TakeComma());
            }
        }
        nodes.push_back(std::move(node));
    }
}

void Parser::VersionInfo(int line) {
    if (script->hasVersion) {
        Fail(line, "a second VERSIONINFO");
    }
    // Set before the body is read, so after a fault in it the script still shows a version, filled
    // as far as parsing got.
    script->hasVersion = true;
    Version& v = script->version;
    v.line = line;
    SkipMemoryFlags();
    while (!PeekBegin()) {
        Token t = Next();
        if (IsKeyword(t, "FILEVERSION") || IsKeyword(t, "PRODUCTVERSION")) {
            uint16_t parts[4] = {0, 0, 0, 0};
            int n = 0;
            do {
                // Tested before a part is read, so a fifth part fails before it could be written
                // past the array.
                if (n == 4) {
                    Fail(t.line, t.text + " has more than four parts");
                }
                int partLine = Peek().line;
                Value part = Expression();
                if (part.number < 0 || part.number > UINT16_MAX) {
                    Fail(partLine, "version part " + std::to_string(part.number) +
                                       " out of range 0 to 65535");
                }
                parts[n++] = static_cast<uint16_t>(part.number);
            } while (TakeComma());
            // "1, 2, 3, 4" gives ms 0x00010002 and ls 0x00030004; "1, 2" gives the same ms and ls
            // 0.
            uint32_t ms = static_cast<uint32_t>(parts[0]) << 16 | parts[1];
            uint32_t ls = static_cast<uint32_t>(parts[2]) << 16 | parts[3];
            if (IsKeyword(t, "FILEVERSION")) {
                v.fileVersionMS = ms;
                v.fileVersionLS = ls;
            } else {
                v.productVersionMS = ms;
                v.productVersionLS = ls;
            }
        } else if (IsKeyword(t, "FILEFLAGSMASK")) {
            // IsKeyword compares whole words, so FILEFLAGS cannot match FILEFLAGSMASK and the
            // order of these tests does not matter. A repeated statement overwrites the earlier
            // value.
            v.fileFlagsMask = Unsigned32("FILEFLAGSMASK");
        } else if (IsKeyword(t, "FILEFLAGS")) {
            v.fileFlags = Unsigned32("FILEFLAGS");
        } else if (IsKeyword(t, "FILEOS")) {
            v.fileOS = Unsigned32("FILEOS");
        } else if (IsKeyword(t, "FILETYPE")) {
            v.fileType = Unsigned32("FILETYPE");
        } else if (IsKeyword(t, "FILESUBTYPE")) {
            v.fileSubtype = Unsigned32("FILESUBTYPE");
        } else {
            Unexpected(t, "a VERSIONINFO statement or BEGIN");
        }
    }
    Next();
    VersionBody(v.blocks);
    Next();
}

} // namespace rc
