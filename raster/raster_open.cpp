// raster_open.cpp: DD_OPEN and DD_CLOSE of the raster driver (RasterOpen,
// RasterClose) and the DriverInfoTable it fills.
//
// Decisions:
// - The setup named at DD_OPEN stays locked as the current record until DD_CLOSE,
//   which unlocks it. DD_OPEN points its statusRecord at this export's StatusRecord
//   and makes the encoder's job from it (the writers report progress through the
//   job); DD_CLOSE stores the job's geometry back and clears the statusRecord, so no
//   later export can reach a StatusRecord that no longer exists.
// - A setup that cannot be locked refuses the open with ERR_SETUP (22): the commands
//   need the record. An output path of 260 characters or more refuses it with
//   ERR_MEMORY (300) rather than being cut to another file's name.
// - DD_OPEN while an earlier drawing is still open ends that drawing first: its
//   output is abandoned (no file, no memory result), its memory freed and its setup
//   unlocked, so nothing leaks.
// - A reply size of 0 still gets a block (of 1 byte, so that it can be locked);
//   every reply is then cut to nothing.
#include <cstring>

#include "base/call_status.h"
#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "setup/encoder_job.h"
#include "setup/setup_record.h"

namespace qv {
namespace {

HGLOBAL g_rasterSetup = 0;             // the setup locked by DD_OPEN
SetupRecord* g_rasterRecord = nullptr; // its record
BmpJob g_rasterJob{};                  // the encoder's job, made from the record

constexpr int32_t kAllBits = -1;

// The entries that DD_OPEN writes: index ranges and their values.
struct InfoRange {
    uint32_t first, last;
    int32_t value;
};
constexpr InfoRange kInfoRanges[] = {
    {0, 0, 100},        {1, 4, kAllBits}, {5, 5, 0},          {9, 18, kAllBits}, {19, 22, 0},
    {23, 29, kAllBits}, {31, 31, 0},      {32, 34, kAllBits}, {35, 35, 0},       {36, 37, kAllBits},
    {38, 39, 1},        {40, 40, 0},      {41, 41, kAllBits}, {44, 44, 0},       {45, 45, kAllBits},
    {47, 47, 0},        {55, 56, 0},      {57, 57, kAllBits}, {58, 58, 0},       {59, 59, kAllBits},
};

void FillInfoTable(DriverInfoTable* table, uint32_t colorTranslation) {
    if (table == nullptr) {
        return;
    }
    for (const InfoRange& r : kInfoRanges) {
        for (uint32_t i = r.first; i <= r.last; ++i) {
            table->entry[i] = r.value;
        }
    }
    table->entry[47] = static_cast<int32_t>(colorTranslation);
}

void ReleaseSetup() {
    if (g_rasterSetup == 0) {
        return;
    }
    if (g_rasterRecord != nullptr) {
        StoreEncoderJob(&g_rasterJob, g_rasterRecord);
        g_rasterRecord->statusRecord = nullptr;
        g_rasterRecord->memoryOutput = nullptr;
    }
    GlobalUnlock(g_rasterSetup);
    if (g_currentRecord == g_rasterRecord) {
        g_currentRecord = nullptr; // unlocked: its address may change
    }
    g_rasterSetup = 0;
    g_rasterRecord = nullptr;
    g_rasterJob = BmpJob{};
}

void FreeState() {
    if (g_rasterStateHandle != 0) {
        GlobalUnlock(g_rasterStateHandle);
        GlobalFree(g_rasterStateHandle);
    }
    g_rasterStateHandle = 0;
    g_rasterState = nullptr;
}

bool PathFits(const char* path) {
    return path == nullptr || strnlen(path, MAX_PATH) < MAX_PATH;
}

} // namespace

HGLOBAL RasterSetup() {
    return g_rasterSetup;
}

SetupRecord* RasterRecord() {
    return g_rasterRecord;
}

BmpJob* RasterJob() {
    return g_rasterRecord != nullptr ? &g_rasterJob : nullptr;
}

int32_t RasterOpen(DriverOpenRecord* record) {
    if (g_rasterState != nullptr) {
        AbandonRasterOutput();
        RasterClose();
    }
    ResetRasterOutput();
    if (record == nullptr) {
        return ERR_SETUP;
    }
    if (!PathFits(record->outputPath)) {
        return ERR_MEMORY;
    }
    g_rasterStateHandle = GlobalAlloc(GHND, sizeof(RasterState)); // one fixed-size record
    g_rasterState = g_rasterStateHandle != 0
                        ? static_cast<RasterState*>(GlobalLock(g_rasterStateHandle))
                        : nullptr;
    if (g_rasterState == nullptr) {
        FreeState();
        return ERR_MEMORY;
    }
    RasterState* rs = g_rasterState;

    auto* setup = static_cast<SetupRecord*>(GlobalLock(record->setup));
    if (setup == nullptr) {
        FreeState();
        return ERR_SETUP;
    }
    g_rasterSetup = record->setup;
    g_rasterRecord = setup;
    g_currentSetup = record->setup;
    g_currentRecord = setup;
    if (setup->colorMode >= kColorNormal && setup->colorMode <= kColorInverseGray) {
        rs->colorTranslation = setup->colorMode - kColorNormal;
    }

    rs->status = record->status;
    setup->statusRecord = record->status;
    setup->memoryOutput = nullptr;
    g_rasterJob = EncoderJobFromSetup(*setup);
    if (rs->status != nullptr && rs->status->statusCallback != nullptr &&
        rs->status->statusContext != 0) {
        CallStatus(rs->status->statusCallback, rs->status->statusContext, 0,
                   static_cast<uint32_t>(-2), 100, 0, 0, 0);
    }

    rs->replySize = record->replySize;
    // The caller's size, at most 4 GiB - 1 (a u32); 1 byte when it is 0 so it locks.
    rs->replyHandle = GlobalAlloc(GHND, rs->replySize != 0 ? rs->replySize : 1);
    rs->reply = rs->replyHandle != 0 ? static_cast<uint8_t*>(GlobalLock(rs->replyHandle)) : nullptr;
    if (rs->reply == nullptr) {
        if (rs->replyHandle != 0) {
            GlobalFree(rs->replyHandle);
        }
        ReleaseSetup();
        FreeState();
        return ERR_MEMORY;
    }
    record->reply = rs->reply;

    if (record->outputPath != nullptr) {
        std::memcpy(rs->outputPath, record->outputPath, std::strlen(record->outputPath) + 1);
    }
    rs->state = 1;
    FillInfoTable(record->infoTable, rs->colorTranslation);
    return 0;
}

int32_t RasterClose() {
    RasterState* rs = g_rasterState;
    if (rs == nullptr) {
        return 0;
    }
    if (rs->state != 1) {
        CloseRasterOutput();
    }
    FreeRasterImage(rs);
    if (rs->replyHandle != 0) {
        GlobalUnlock(rs->replyHandle);
        GlobalFree(rs->replyHandle);
    }
    ReleaseSetup();
    FreeState();
    return 0;
}

} // namespace qv
