// vector_close.cpp: the vector close behind dd_entry32's DD_CLOSE.
//
// The close ends the recording, plays it through the band writer with
// MetafileSource into the output stream, unloads the chained driver, closes the
// stream (handing a memory result to the host through the StatusRecord) and
// unlocks the drawing's setup.
//
// Decisions:
// - Only a complete picture is kept. Whenever the result is not 0 (the open failed
//   after the chained driver was loaded, no metafile: 300, the export was
//   abandoned: 300 before writing, the band writer's code while writing, 901 when
//   the stop came after the last band) the stream is abandoned rather than
//   committed: no partial or empty file is left, an existing destination stays as
//   it was, a callback receives nothing, a memory block is freed.
// - Result order: the open's remembered failure, else the writing's result, else
//   303 for a failed stream close, else the chained driver's DD_CLOSE result.
// - The StatusRecord's drawingDC and referenceDC are cleared: the handles they
//   held are gone.
#include "bmp/band_writer.h"
#include "platform/result_codes.h"
#include "protocol/driver_entry.h"
#include "setup/encoder_job.h"
#include "setup/setup_record.h"
#include "vector/metafile_source.h"
#include "vector/vector_drawing.h"
#include "vector/vector_driver.h"
#include "vornex32/vornex32.h"

namespace qv {

namespace {

// The closed recording: the metafile DC of the setup, forgotten in the VectorState.
HMETAFILE EndRecording(SetupRecord* setup) {
    const HDC dc = setup->metafileDC;
    setup->metafileDC = 0;
    if (auto* vs = static_cast<VectorState*>(GlobalLock(setup->vectorState))) {
        if (vs->metafileDC == dc) {
            vs->metafileDC = 0;
        }
        GlobalUnlock(setup->vectorState);
    }
    return dc != 0 ? CloseMetaFile(dc) : 0;
}

MetafileImage DescribeImage(HMETAFILE metafile, const SetupRecord* setup,
                            const StatusRecord* status) {
    MetafileImage image{};
    image.metafile = metafile;
    if (status != nullptr) {
        for (int i = 0; i < 5; ++i) {
            image.picture[i] = status->picture[i + 1];
        }
    }
    image.left = setup->boundsLeft;
    image.bottom = setup->boundsBottom;
    image.right = setup->boundsRight;
    image.top = setup->boundsTop;
    image.unitsPerInch = RoundUnitsPerInch(setup->unitScale);
    image.vectorState = setup->vectorState;
    return image;
}

} // namespace

int32_t VectorClose() {
    VectorDrawing& d = g_vectorDrawing;
    SetupRecord* setup = d.record;
    if (!d.open || setup == nullptr) {
        ReleaseVectorSetup();
        return 0;
    }
    StatusRecord* status = d.status;
    g_currentSetup = d.setup; // the drawing's setup is the current one while it closes
    g_currentRecord = setup;

    const HMETAFILE metafile = EndRecording(setup);
    int32_t result = d.openFailure;
    if (result == 0 && (metafile == 0 || VxCancelRequested() != 0)) {
        result = ERR_MEMORY;
    } else if (result == 0) {
        MetafileImage image = DescribeImage(metafile, setup, status);
        result = WriteBandedPicture(&d.job, setup->outputStream, &image, MetafileSource);
        if (result == 0 && VxCancelRequested() != 0) {
            result = ERR_ABORTED;
        }
    }
    if (metafile != 0) {
        DeleteMetaFile(metafile);
    }
    StoreEncoderJob(&d.job, setup);
    const int32_t chainResult = UnloadChainDriver(setup->vectorState);
    const int32_t closed = CloseVectorOutput(setup, status, result == 0);
    if (result == 0) {
        result = closed != 0 ? closed : chainResult;
    }
    if (status != nullptr) {
        status->drawingDC = 0;
        status->referenceDC = 0;
    }
    ReleaseVectorSetup();
    return result;
}

} // namespace qv
