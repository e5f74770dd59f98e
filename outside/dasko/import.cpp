// import.cpp: RunImport. The source is opened and checked before the driver hears
// anything, so that a missing, unknown or corrupt source never opens an output: a
// raster picture by its reader's header, a Windows Metafile read whole with every
// record's size checked (wmf_source.h). Then the chained driver DASKOGDI32.DRV is
// loaded from the import filter's own folder, and the handshake and DD_OPEN follow
// with a reply buffer request, a DriverInfoTable and the chained driver's module:
// the raster driver fills the table (entry 0 becomes 100), the vector driver leaves
// it as it was, which is how the two are told apart.
//   raster driver  raster pictures band by band (raster_path.h); a metafile is first
//                  played into a bitmap at its own size, at the setup's resolution
//                  when it has units (96 pixels per inch when the setup takes the
//                  source's), and sent as any raster picture;
//   vector driver  a metafile record by record, a raster picture as one bitmap
//                  (vector_path.h).
// The chained driver is freed after DD_CLOSE. The detail of a failure at open is the
// source path and what went wrong.
//
// A raster picture with an EXIF orientation other than 1 reaches either driver
// upright (the reader delivers its rows in display order, DaskoOrient), unless the
// host asked to keep the stored order.
#include "import.h"

#include <cstring>

#include "driver_link.h"
#include "import_limits.h"
#include "raster_path.h"
#include "reader.h"
#include "vector_path.h"
#include "vornex32/vornex32.h"
#include "wmf_source.h"

namespace dasko {
namespace {

constexpr uint32_t kReplyBytes = 256;    // nothing is queried; room for an error log
constexpr int32_t kInfoUnset = 0;        // entry 0 before DD_OPEN
constexpr int32_t kRasterDriver = 100;   // entry 0 after the raster driver's DD_OPEN
constexpr int32_t kQueryResolution = 16; // the setup escape: x and y pixels per inch

// RAII for the picture reader, the metafile, a BMP block and the chained driver.
struct Holds {
    DaskoReader* reader = nullptr;
    WmfSource wmf{};
    HGLOBAL bmp = 0;
    HMODULE chain = 0;
    Holds() = default;
    Holds(const Holds&) = delete;
    Holds& operator=(const Holds&) = delete;
    ~Holds() {
        DaskoClose(reader);
        WmfClose(wmf);
        if (bmp != 0) {
            GlobalUnlock(bmp);
            GlobalFree(bmp);
        }
        if (chain != 0) {
            FreeLibrary(chain);
        }
    }
};

// Loads DASKOGDI32.DRV from the folder of this module; 0 when it cannot be loaded.
HMODULE LoadChain() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(ImportModule(), path, sizeof path);
    size_t cut = 0;
    for (size_t i = 0; i < n && i < sizeof path; ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            cut = i + 1;
        }
    }
    if (cut == 0 || cut + sizeof kChainFile > sizeof path) {
        return 0;
    }
    std::memcpy(path + cut, kChainFile, sizeof kChainFile);
    return LoadLibraryA(path);
}

// The setup's horizontal resolution (pixels per inch), 0 when it takes the source's.
uint32_t SetupResolution(HGLOBAL setup) {
    int32_t res[2] = {0, 0};
    if (setup == 0 || VxSetupQuery(setup, kQueryResolution, 0, nullptr, res, 0) != 0) {
        return 0;
    }
    return res[0] > 0 && res[0] <= 65535 ? static_cast<uint32_t>(res[0]) : 0;
}

// A failure after DD_OPEN, before any output was opened: report, stop and close.
int32_t FailOpen(DriverLink& link, int32_t code, const char* detail) {
    Report(link, code, detail);
    VxRequestStop();
    CloseDriver(link);
    return code;
}

} // namespace

ImportOptions ImportOptionsFromFlags(uint32_t flags) {
    return ImportOptions{(flags & VX_IMPORT_KEEP_ORIENTATION) == 0};
}

int32_t RunImport(const char* outputPath, qv::ImportRequest* request,
                  const ImportOptions& options) {
    if (request == nullptr || request->status == nullptr) {
        return kErrBadRequest;
    }
    DriverLink link{request->status, nullptr, false, 0};
    if (request->requestText == nullptr) {
        return Report(link, kErrBadRequest, "the request carries no request text");
    }
    char source[MAX_PATH];
    JoinDetail(source, request->requestText, nullptr);
    if (source[0] == '\0') {
        return Report(link, kErrNoSource, nullptr);
    }

    Holds hold;
    DaskoPictureInfo info{};
    DaskoFormat format = DASKO_FORMAT_UNKNOWN;
    DaskoSniffFile(source, &format);
    const bool metafile = format == DASKO_FORMAT_WMF;
    char why[MAX_PATH] = "";
    DaskoResult res = DASKO_OK;
    if (metafile) {
        res = WmfOpen(source, hold.wmf, why);
    } else {
        const DaskoLimits limits = ImportLimits(request->exportSetup, kMaxRasterSide);
        res = DaskoOpenFile(source, &limits, &hold.reader, &info);
        if (res == DASKO_OK && options.autoOrient) {
            res = DaskoOrient(hold.reader, &info);
        }
        JoinDetail(why, hold.reader != nullptr ? DaskoReaderMessage(hold.reader) : info.detail,
                   nullptr);
    }
    if (res != DASKO_OK) {
        char detail[MAX_PATH];
        JoinDetail(detail, source, why);
        return Report(link, kErrSourceFirst + res, detail);
    }

    if (!Handshake(link)) {
        return Report(link, link.status->driverEntry == nullptr ? kErrBadRequest : kErrNoEntry,
                      nullptr);
    }
    hold.chain = LoadChain();
    qv::DriverInfoTable table{};
    table.entry[0] = kInfoUnset;
    qv::DriverOpenRecord open{};
    open.chainModule = hold.chain;
    open.outputPath = outputPath != nullptr ? outputPath : "";
    open.replySize = kReplyBytes;
    open.setup = request->exportSetup;
    open.status = request->status;
    open.infoTable = &table;
    int32_t r = OpenDriver(link, open);
    const bool raster = table.entry[0] == kRasterDriver;
    if (r != 0) {
        return Report(link, !raster && hold.chain == 0 ? kErrNoChain : r, nullptr);
    }
    if (!raster && hold.chain == 0) {
        return FailOpen(link, kErrNoChain, nullptr);
    }

    if (raster && metafile) {
        res = RenderMetafile(hold.wmf, SetupResolution(request->exportSetup), &hold.bmp,
                             &hold.reader, &info);
        if (res != DASKO_OK) {
            char detail[MAX_PATH];
            JoinDetail(detail, source, "the metafile cannot be played into a bitmap");
            return FailOpen(link, kErrSourceFirst + res, detail);
        }
    }
    if (raster) {
        r = SendRasterPicture(link, hold.reader, info, source);
    } else if (metafile) {
        r = SendVectorMetafile(link, hold.wmf, source);
    } else {
        r = SendVectorBitmap(link, hold.reader, info, source);
    }
    int32_t closed = CloseDriver(link);
    if (r == 0 && closed != 0) {
        r = Report(link, closed, nullptr);
    }
    return r != 0 ? r : link.reported;
}

} // namespace dasko
