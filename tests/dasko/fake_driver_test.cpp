// fake_driver_test.cpp: DASKO32.FLT loaded with LoadLibraryA and driven against a
// recording driver of the test's own: the handshake, the DD_OPEN record, the
// DriverInfoTable that tells the raster driver from the vector driver, the command
// order, the bands (size, orientation, packing), the palette and units records, and
// what each failure sends and reports. The real raster driver is exercised in
// export_test.cpp; this double shows the faults that driver cannot be made to show
// (a command refused, an open that fails, a vector driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dasko.h"
#include "platform/driver_protocol.h"
#include "platform/status_record.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"
#include "w32/w32.h"

namespace {

namespace fs = std::filesystem;

// ---- The recording driver ---------------------------------------------------------

struct Call {
    int16_t message;
    uint32_t opcode;
    std::vector<uint8_t> record; // the bytes the opcode's payload occupies
    std::vector<uint8_t> pixels; // OP_IMAGE_BAND: the band's rows
};

struct Fake {
    bool raster = true; // fills DriverInfoTable entry 0 with 100
    int32_t openResult = 0;
    std::map<uint32_t, int32_t> refuse; // opcode -> result
    std::vector<Call> calls;
    qv::DriverOpenRecord open{};
    std::string openPath;
    std::vector<std::vector<uint32_t>> status; // status callback calls (a..e)
    std::vector<std::string> details;
    bool stopAtProgress = false;
};
Fake g_fake;

uint32_t Le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

size_t RowBytes(uint32_t width, uint32_t bits) {
    return ((size_t{bits} * width + 7) / 8 + 3) / 4 * 4;
}

size_t RecordBytes(uint32_t opcode, const uint8_t* rec) {
    switch (opcode) {
    case 0x0206:
        return 64;
    case 0x0209:
        return 32;
    case 0x0522:
        return 20 + (Le32(rec + 4) - 2);
    case 0x040A:
        return 44;
    case 0x0409:
        return 102 + sizeof(void*);
    default:
        return 16;
    }
}

int32_t WINAPI FakeEntry(uint32_t, uint32_t message, void* parameter, uint32_t) {
    Call c{qv::MessageCode(message), 0, {}, {}};
    int32_t result = 0;
    if (c.message == qv::DD_OPEN) {
        auto* rec = static_cast<qv::DriverOpenRecord*>(parameter);
        g_fake.open = *rec;
        g_fake.openPath = rec->outputPath != nullptr ? rec->outputPath : "(null)";
        if (g_fake.raster && g_fake.openResult == 0) {
            rec->infoTable->entry[0] = 100;
        }
        result = g_fake.openResult;
    } else if (c.message == qv::DD_COMMAND) {
        auto* rec = static_cast<uint8_t*>(parameter);
        c.opcode = Le32(rec);
        c.record.assign(rec, rec + RecordBytes(c.opcode, rec));
        if (c.opcode == 0x0409) {
            uint32_t width = Le32(rec + 88), rows = Le32(rec + 92);
            int32_t bits;
            std::memcpy(&bits, rec + 96, 4);
            const uint8_t* px;
            std::memcpy(&px, rec + 102, sizeof px);
            c.pixels.assign(px, px + rows * RowBytes(width, static_cast<uint32_t>(-bits)));
        }
        auto it = g_fake.refuse.find(c.opcode);
        result = it != g_fake.refuse.end() ? it->second : 0;
    }
    g_fake.calls.push_back(std::move(c));
    return result;
}

int32_t WINAPI FakeHandshake(int16_t code, void* buffer, uint32_t) {
    if (code == qv::DD_GETVERSION) {
        uint32_t v = qv::kDriverVersion;
        std::memcpy(buffer, &v, 4);
    } else if (code == qv::DD_GETENTRY) {
        qv::DriverEntry e = FakeEntry;
        std::memcpy(buffer, &e, sizeof e);
    }
    return 0;
}

uint32_t WINAPI FakeStatus(uint32_t context, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                           uint32_t e, uintptr_t f) {
    EXPECT_EQ(context, 77u);
    g_fake.status.push_back({a, b, c, d, e});
    if (a == VX_STATUS_ERROR) {
        g_fake.details.push_back(f != 0 ? reinterpret_cast<const char*>(f) : "");
    }
    if (a == 0 && b == 0 && d > 0 && g_fake.stopAtProgress) {
        return 1;
    }
    return a == VX_STATUS_CONFIRM ? 1 : 0;
}

// ---- The module -------------------------------------------------------------------

struct Dasko {
    HMODULE module = 0;
    DaskoCreateSetupProc create = nullptr;
    DaskoImportFileProc import = nullptr;
    DaskoDestroySetupProc destroy = nullptr;
    Dasko() {
        module = LoadLibraryA(QORVU_OUT_DIR "/DASKO32.FLT");
        create = reinterpret_cast<DaskoCreateSetupProc>(GetProcAddress(module, "CreateSetup"));
        import = reinterpret_cast<DaskoImportFileProc>(GetProcAddress(module, "ImportFile"));
        destroy = reinterpret_cast<DaskoDestroySetupProc>(GetProcAddress(module, "DestroySetup"));
    }
    ~Dasko() { FreeLibrary(module); }
};

// Runs one import of `source` to "out.bmp" against the fake; returns ImportFile's result.
// withSetup: false passes no import setup (its allocation is not part of the import).
int32_t RunImport(Dasko& d, const std::string& source, Fake fake = Fake{}, bool withSetup = true) {
    g_fake = std::move(fake);
    HGLOBAL setup = withSetup ? d.create(d.module, nullptr, nullptr, nullptr) : 0;
    EXPECT_EQ(setup != 0, withSetup);
    char text[MAX_PATH] = {};
    std::snprintf(text, sizeof text, "%s", source.c_str());
    qv::StatusRecord status{};
    status.statusContext = 77;
    status.statusCallback = FakeStatus;
    status.driverEntry = FakeHandshake;
    qv::ImportRequest request{};
    request.importSetup = setup;
    request.exportSetup = 0x1234;
    request.text1 = request.text2 = "";
    request.requestText = text;
    request.status = &status;
    int32_t r = d.import(0, "", "out.bmp", "", &request);
    EXPECT_EQ(d.destroy(setup), 0);
    return r;
}

std::vector<uint32_t> Opcodes() {
    std::vector<uint32_t> out;
    for (const Call& c : g_fake.calls) {
        if (c.message == qv::DD_COMMAND) {
            out.push_back(c.opcode);
        } else if (c.message == qv::DD_CLOSE) {
            out.push_back(0xFFFF);
        }
    }
    return out;
}

std::vector<int32_t> ReportedCodes() {
    std::vector<int32_t> out;
    for (const auto& s : g_fake.status) {
        if (s[0] == VX_STATUS_ERROR) {
            out.push_back(static_cast<int32_t>(s[1]));
        }
    }
    return out;
}

const Call* Find(uint32_t opcode, int nth = 0) {
    for (const Call& c : g_fake.calls) {
        if (c.message == qv::DD_COMMAND && c.opcode == opcode && nth-- == 0) {
            return &c;
        }
    }
    return nullptr;
}

template <typename T>
T At(const Call* c, size_t offset) {
    T v;
    std::memcpy(&v, c->record.data() + offset, sizeof v);
    return v;
}

// ---- Fixtures ---------------------------------------------------------------------

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/dasko_fake_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

// A w x h P6 picture whose pixel (x, y) is (x, y, x ^ y), y from the top.
std::string Ppm(uint32_t w, uint32_t h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            s += static_cast<char>(x), s += static_cast<char>(y), s += static_cast<char>(x ^ y);
        }
    }
    return s;
}

void Le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// A 4-bit BMP of w x h whose pixel (x, y from the top) is index (x + 2y) % 16, with
// a palette of 16 entries (i * 16, 255 - i * 16, i) and 3780 pixels per metre.
std::string Bmp4(uint32_t w, uint32_t h) {
    const uint32_t stride = (4 * w + 31) / 32 * 4;
    std::string s = "BM";
    Le(s, 14 + 40 + 64 + stride * h, 4);
    Le(s, 0, 4);
    Le(s, 14 + 40 + 64, 4);
    Le(s, 40, 4), Le(s, w, 4), Le(s, h, 4), Le(s, 1, 2), Le(s, 4, 2), Le(s, 0, 4);
    Le(s, stride * h, 4), Le(s, 3780, 4), Le(s, 3780, 4), Le(s, 16, 4), Le(s, 0, 4);
    for (uint32_t i = 0; i < 16; ++i) {
        s += static_cast<char>(i), s += static_cast<char>(255 - i * 16),
            s += static_cast<char>(i * 16), s += '\0';
    }
    for (uint32_t row = 0; row < h; ++row) {
        uint32_t y = h - 1 - row;
        std::string line(stride, '\0');
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = (x + 2 * y) % 16;
            line[x / 2] = static_cast<char>(line[x / 2] | (x % 2 == 0 ? v << 4 : v));
        }
        s += line;
    }
    return s;
}

constexpr uint32_t kOpen = 0x0001, kClose = 0x0002, kS4 = 0x0003, kS8 = 0x0004, kS16 = 0x0005;
constexpr uint32_t kExtent = 0x0206, kUnits = 0x0209, kBand = 0x0409, kControl = 0x040A,
                   kPalette = 0x0522, kDdClose = 0xFFFF;

// ---- Tests ------------------------------------------------------------------------

TEST(DaskoFake, ModuleExportsTheThreeEntries) {
    Dasko d;
    ASSERT_NE(d.module, 0u);
    EXPECT_NE(d.create, nullptr);
    EXPECT_NE(d.import, nullptr);
    EXPECT_NE(d.destroy, nullptr);
    EXPECT_EQ(d.destroy(0), 0);
}

TEST(DaskoFake, RgbPictureInOrderAndUpright) {
    Dasko d;
    Scratch s;
    const uint32_t w = 5, h = 130; // bands of 64, 64 and 2 rows
    std::string src = s.Write("rgb.ppm", Ppm(w, h));
    ASSERT_EQ(RunImport(d, src), 0);

    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{kOpen, kS4, kExtent, kUnits, kS8, kControl, kBand,
                                                kBand, kBand, kControl, kS16, kClose, kDdClose}));
    EXPECT_EQ(g_fake.calls[0].message, qv::DD_OPEN);
    EXPECT_EQ(g_fake.openPath, "out.bmp");
    EXPECT_EQ(g_fake.open.setup, 0x1234u);
    EXPECT_NE(g_fake.open.status, nullptr);
    EXPECT_NE(g_fake.open.infoTable, nullptr);
    EXPECT_GT(g_fake.open.replySize, 0u);
    EXPECT_TRUE(ReportedCodes().empty());

    const Call* extent = Find(kExtent);
    EXPECT_EQ(At<double>(extent, 16), 0.0);
    EXPECT_EQ(At<double>(extent, 24), 0.0);
    EXPECT_EQ(At<double>(extent, 40), double(w - 1));
    EXPECT_EQ(At<double>(extent, 48), double(h - 1));
    EXPECT_EQ(At<int16_t>(Find(kUnits), 16), 0); // a PNM has no resolution

    const Call* begin = Find(kControl, 0);
    EXPECT_EQ(At<int32_t>(begin, 16), -5);
    EXPECT_EQ(At<uint32_t>(begin, 20), 0u);
    EXPECT_EQ(At<uint32_t>(begin, 28), w);
    EXPECT_EQ(At<uint32_t>(begin, 32), h);
    EXPECT_EQ(At<int32_t>(begin, 36), 24);
    EXPECT_EQ(At<int32_t>(Find(kControl, 1), 16), -6);
    EXPECT_EQ(Find(kPalette), nullptr);

    // Bands run downwards (first y above second) and hold the rows top first, red,
    // green, blue, padded to 4 bytes.
    uint32_t first = 0;
    const uint32_t expectRows[] = {64, 64, 2};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const Call* band = Find(kBand, b);
        ASSERT_NE(band, nullptr);
        uint32_t rows = At<uint32_t>(band, 92);
        EXPECT_EQ(rows, expectRows[b]);
        EXPECT_EQ(At<uint32_t>(band, 88), w);
        EXPECT_EQ(At<int32_t>(band, 96), -24);
        EXPECT_EQ(At<double>(band, 24), double(h - first));
        EXPECT_EQ(At<double>(band, 48), double(h - first - rows));
        for (uint32_t i = 0; i < rows; ++i) {
            const uint8_t* row = band->pixels.data() + i * 16;
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t y = first + i;
                ASSERT_EQ(row[3 * x], x);
                ASSERT_EQ(row[3 * x + 1], y);
                ASSERT_EQ(row[3 * x + 2], x ^ y);
            }
        }
        first += rows;
    }
}

// A JPEG whose EXIF block says "turn clockwise" (orientation 6, 24 x 16 stored, 300 per
// inch) arrives upright, 16 x 24, in one band whose pixel (x, y) is the stored pixel
// (y, 15 - x); the host's import flags can keep the stored order.
TEST(DaskoFake, ExifOrientationTurnsThePictureUnlessTheHostKeepsTheStoredOrder) {
    const std::string src = QORVU_SOURCE_DIR "/tests/data/jpeg/orientation_6.jpg";
    Dasko d;
    std::vector<uint8_t> stored, turned;
    for (const uint32_t flags : {VX_IMPORT_KEEP_ORIENTATION, 0u}) {
        SCOPED_TRACE(flags);
        const uint32_t w = flags != 0 ? 24 : 16, h = flags != 0 ? 16 : 24;
        VxSetImportFlags(flags);
        ASSERT_EQ(RunImport(d, src), 0);
        const Call* begin = Find(kControl, 0);
        EXPECT_EQ(At<uint32_t>(begin, 28), w);
        EXPECT_EQ(At<uint32_t>(begin, 32), h);
        EXPECT_EQ(At<double>(Find(kExtent), 40), double(w - 1));
        EXPECT_EQ(At<double>(Find(kExtent), 48), double(h - 1));
        EXPECT_EQ(At<double>(Find(kUnits), 24), 25.4 / 300);
        const Call* band = Find(kBand, 0);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(At<uint32_t>(band, 88), w);
        EXPECT_EQ(At<uint32_t>(band, 92), h);
        (flags != 0 ? stored : turned) = band->pixels;
    }
    VxSetImportFlags(0);
    const size_t storedRow = RowBytes(24, 24), turnedRow = RowBytes(16, 24);
    ASSERT_EQ(stored.size(), storedRow * 16);
    ASSERT_EQ(turned.size(), turnedRow * 24);
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* t = &turned[y * turnedRow + 3 * x];
            const uint8_t* o = &stored[(15 - x) * storedRow + 3 * y];
            ASSERT_TRUE(std::equal(t, t + 3, o)) << x << "," << y;
        }
    }
}

TEST(DaskoFake, WideRowsMakeSmallerBands) {
    Dasko d;
    Scratch s;
    std::string src = s.Write("wide.ppm", Ppm(30000, 50)); // 90000-byte rows: 46 a band
    ASSERT_EQ(RunImport(d, src), 0);
    EXPECT_EQ(At<uint32_t>(Find(kBand, 0), 92), 46u);
    EXPECT_EQ(At<uint32_t>(Find(kBand, 1), 92), 4u);
}

// Indexed sources keep their depth: bits, palette record and packed rows.
TEST(DaskoFake, IndexedSourcesKeepDepthAndPalette) {
    Dasko d;
    Scratch s;
    struct Case {
        const char* name;
        std::string bytes;
        int32_t bits;
        uint32_t entries;
        std::vector<uint8_t> firstRow; // the top row's packed bytes
        std::vector<uint8_t> entry1;
    };
    // P4: 10 x 2, top row 1010000011, bits 1 = black.
    std::string pbm = "P4\n10 2\n";
    pbm += std::string("\xA0\xC0\x00\x00", 4);
    const Case cases[] = {
        {"bits1.pbm", pbm, 1, 2, {0xA0, 0xC0, 0, 0}, {0, 0, 0}},
        {"bits4.bmp", Bmp4(7, 3), 4, 16, {0x01, 0x23, 0x45, 0x60}, {16, 239, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RunImport(d, s.Write(c.name, c.bytes)), 0);
        EXPECT_EQ(At<int32_t>(Find(kControl), 36), c.bits);
        const Call* pal = Find(kPalette);
        ASSERT_NE(pal, nullptr);
        EXPECT_EQ(At<uint32_t>(pal, 4), 3 * c.entries + 2);
        EXPECT_EQ(At<uint32_t>(pal, 16), 0u);
        EXPECT_EQ(std::vector<uint8_t>(pal->record.begin() + 23, pal->record.begin() + 26),
                  c.entry1);
        const Call* band = Find(kBand);
        EXPECT_EQ(At<int32_t>(band, 96), -c.bits);
        EXPECT_EQ(std::vector<uint8_t>(band->pixels.begin(), band->pixels.begin() + 4), c.firstRow);
    }
    // The BMP's 3780 pixels per metre (96 per inch) arrive as 25.4 / 96 mm a unit.
    const Call* units = Find(kUnits);
    EXPECT_EQ(At<int16_t>(units, 16), 1);
    EXPECT_DOUBLE_EQ(At<double>(units, 24), 25.4 / 96);
}

// Failures found before the driver is opened: the driver hears nothing.
TEST(DaskoFake, SourceFailuresNeverReachTheDriver) {
    Dasko d;
    Scratch s;
    std::string truncatedHeader = "P6\n4 4\n";
    std::string hugeBmp = Bmp4(7, 3);
    hugeBmp[18] = '\x70', hugeBmp[19] = '\x11', hugeBmp[20] = '\x01'; // 70000 wide
    struct Case {
        std::string source;
        int32_t code;
    } cases[] = {
        {(s.dir / "missing.png").string(), 6001},
        {s.dir.string(), 6001},
        {s.Write("text.png", "this is no picture at all"), 6002},
        {s.Write("header.ppm", truncatedHeader), 6003},
        {s.Write("empty.ppm", "P6\n0 5\n255\n"), 6005},
        {s.Write("huge.bmp", hugeBmp), 6006},
        {"", 6020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(RunImport(d, c.source), c.code);
        EXPECT_TRUE(g_fake.calls.empty());
        EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
    }
    EXPECT_NE(g_fake.details.back(), "x"); // a detail pointer was passed or 0
}

// Failures once the driver is open: reported once, the output closed without
// IMAGE_END (the stop request makes the driver abandon it), the driver closed.
TEST(DaskoFake, FailuresAfterOpenAbandonTheOutput) {
    Dasko d;
    Scratch s;
    std::string good = s.Write("good.ppm", Ppm(4, 70));
    std::string cut = Ppm(4, 140);
    cut.resize(cut.size() - 100); // rows missing in the third band
    std::string truncated = s.Write("cut.ppm", cut);

    Fake refuseOpen;
    refuseOpen.refuse[kOpen] = 303;
    Fake refuseBand;
    refuseBand.refuse[kBand] = 300;
    Fake vector;
    vector.raster = false;
    Fake openFails;
    openFails.openResult = 300;
    Fake stop;
    stop.stopAtProgress = true;

    struct Case {
        const char* name;
        std::string source;
        Fake fake;
        int32_t code;
        std::vector<uint32_t> opcodes;
    } cases[] = {
        {"truncated source",
         truncated,
         Fake{},
         6003,
         {kOpen, kS4, kExtent, kUnits, kS8, kControl, kBand, kBand, kClose, kDdClose}},
        {"output refused", good, refuseOpen, 303, {kOpen, kClose, kDdClose}},
        {"band refused",
         good,
         refuseBand,
         300,
         {kOpen, kS4, kExtent, kUnits, kS8, kControl, kBand, kClose, kDdClose}},
        // A raster picture on the vector path is one bitmap drawn at its extent:
        // extent, units, begin source, bitmap, end source, close.
        {"vector driver", good, vector, 0, {0x0206, 0x0209, 0x0C01, 0x0C04, 0x0C03, kDdClose}},
        {"open fails", good, openFails, 300, {}},
        {"stop at progress",
         good,
         stop,
         0,
         {kOpen, kS4, kExtent, kUnits, kS8, kControl, kBand, kClose, kDdClose}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunImport(d, c.source, c.fake), c.code);
        EXPECT_EQ(Opcodes(), c.opcodes);
        EXPECT_EQ(ReportedCodes(),
                  c.code != 0 ? std::vector<int32_t>{c.code} : std::vector<int32_t>{});
    }
    // The truncated source's detail names the file.
    RunImport(d, truncated);
    ASSERT_EQ(g_fake.details.size(), 1u);
    EXPECT_NE(g_fake.details[0].find("cut.ppm"), std::string::npos) << g_fake.details[0];
}

// The image end refused (the writer failed): reported, output abandoned.
TEST(DaskoFake, ImageEndFailureAbandonsTheOutput) {
    Dasko d;
    Scratch s;
    Fake f;
    f.refuse[kS16] = 27; // the first command after IMAGE_END that can fail on its own
    EXPECT_EQ(RunImport(d, s.Write("a.ppm", Ppm(3, 3)), f), 27);
    EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{kOpen, kS4, kExtent, kUnits, kS8, kControl, kBand,
                                                kControl, kS16, kClose, kDdClose}));
}

// Every allocation of an import failing in turn: a code reported once, the output
// abandoned when it was open, nothing left allocated.
TEST(DaskoFake, EveryAllocationFailureIsReported) {
    Dasko d;
    Scratch s;
    for (const std::string& src : {s.Write("f.bmp", Bmp4(9, 70)), s.Write("f.ppm", Ppm(9, 70))}) {
        SCOPED_TRACE(src);
        bool reachedEnd = false;
        for (uint32_t n = 1; n < 200 && !reachedEnd; ++n) {
            SCOPED_TRACE(n);
            const uint32_t live = W32LiveBlocks();
            W32SetAllocFailure(n);
            int32_t r = RunImport(d, src, Fake{}, false);
            W32SetAllocFailure(0);
            EXPECT_EQ(W32LiveBlocks(), live);
            if (r == 0) {
                reachedEnd = true;
                EXPECT_TRUE(ReportedCodes().empty());
                continue;
            }
            EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{r});
            std::vector<uint32_t> ops = Opcodes();
            if (!ops.empty()) {
                EXPECT_EQ(ops.back(), kDdClose);
                EXPECT_LE(std::count(ops.begin(), ops.end(), kControl), 1); // no IMAGE_END
            }
        }
        EXPECT_TRUE(reachedEnd);
    }
}

TEST(DaskoFake, BadRequestsAreRefused) {
    Dasko d;
    EXPECT_EQ(d.import(0, "", "x.bmp", "", nullptr), 6009);
    qv::ImportRequest request{};
    EXPECT_EQ(d.import(0, "", "x.bmp", "", &request), 6009);
}

} // namespace
