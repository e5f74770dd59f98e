// import.cpp: RunImport. The source is opened and its header checked before the
// driver hears anything, so that a missing, unknown or corrupt source never opens an
// output. Then the handshake and DD_OPEN with a reply buffer request and a
// DriverInfoTable: the raster driver fills the table (entry 0 becomes 100), the
// vector driver leaves it as it was, which is how the two are told apart. Raster
// pictures go to the raster driver (raster_path.h); the vector driver cannot take
// them yet: it gets a stop request and DD_CLOSE at once, and kErrNotRaster is
// reported. The detail of a failure at open is the source path and what the reader
// says went wrong.
#include "import.h"

#include "driver_link.h"
#include "raster_path.h"
#include "reader.h"
#include "vornex32/vornex32.h"

namespace dasko {
namespace {

constexpr uint32_t kReplyBytes = 256;  // nothing is queried; room for an error log
constexpr int32_t kInfoUnset = 0;      // entry 0 before DD_OPEN
constexpr int32_t kRasterDriver = 100; // entry 0 after the raster driver's DD_OPEN

// RAII for the picture reader.
struct ReaderHold {
    DaskoReader* reader = nullptr;
    ~ReaderHold() { DaskoClose(reader); }
};

} // namespace

int32_t RunImport(const char* outputPath, qv::ImportRequest* request) {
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

    ReaderHold hold;
    DaskoPictureInfo info{};
    DaskoLimits limits{0, kMaxRasterSide};
    DaskoResult res = DaskoOpenFile(source, &limits, &hold.reader, &info);
    if (res != DASKO_OK) {
        char detail[MAX_PATH];
        const char* why = hold.reader != nullptr ? DaskoReaderMessage(hold.reader) : info.detail;
        JoinDetail(detail, source, why);
        return Report(link, kErrSourceFirst + res, detail);
    }

    if (!Handshake(link)) {
        return Report(link, link.status->driverEntry == nullptr ? kErrBadRequest : kErrNoEntry,
                      nullptr);
    }
    qv::DriverInfoTable table{};
    table.entry[0] = kInfoUnset;
    qv::DriverOpenRecord open{};
    open.chainModule = 0;
    open.outputPath = outputPath != nullptr ? outputPath : "";
    open.replySize = kReplyBytes;
    open.setup = request->exportSetup;
    open.status = request->status;
    open.infoTable = &table;
    int32_t r = OpenDriver(link, open);
    if (r != 0) {
        return Report(link, r, nullptr);
    }
    if (table.entry[0] != kRasterDriver) {
        // Reported before the stop (which would otherwise be the result); the stop
        // makes a driver that writes its file at close abandon it.
        Report(link, kErrNotRaster, source);
        VxRequestStop();
        CloseDriver(link);
        return kErrNotRaster;
    }
    r = SendRasterPicture(link, hold.reader, info, source);
    int32_t closed = CloseDriver(link);
    if (r == 0 && closed != 0) {
        r = Report(link, closed, nullptr);
    }
    return r != 0 ? r : link.reported;
}

} // namespace dasko
