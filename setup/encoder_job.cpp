// encoder_job.cpp: EncoderJobFromSetup, StoreEncoderJob (see encoder_job.h).
#include "setup/encoder_job.h"

#include "setup/setup.h"

namespace qv {

BmpJob EncoderJobFromSetup(const SetupRecord& setup) {
    // The braces clear what is not assigned below, so the RLE handle starts at 0, which
    // StoreEncoderJob takes as nothing to free.
    BmpJob job{};
    job.colorFormat = setup.colorFormat;
    job.compression = setup.compression;
    job.fileType = setup.fileType;
    job.sizeMode = setup.sizeMode;
    job.resolutionMode = setup.resolutionMode;
    job.width = setup.width;
    job.height = setup.height;
    job.xResolution = setup.xResolution;
    job.yResolution = setup.yResolution;
    job.displayMetrics = &GetDisplayMetrics;
    // The setup holds a void pointer, so this cast is unchecked; only the address is copied, and
    // the record must outlive the job's use of it.
    job.statusRecord = static_cast<const StatusRecord*>(setup.statusRecord);
    job.bitCount = setup.bitCount;
    job.paletteCount = setup.paletteCount;
    return job;
}

void StoreEncoderJob(BmpJob* job, SetupRecord* setup) {
    setup->bitCount = job->bitCount;
    setup->paletteCount = job->paletteCount;
    if (job->rleBufferHandle != 0) {
        GlobalUnlock(job->rleBufferHandle);
        GlobalFree(job->rleBufferHandle);
        // Clearing both fields leaves no dangling pointer and makes a second call skip the free.
        job->rleBufferHandle = 0;
        job->rleBuffer = nullptr;
    }
}

} // namespace qv
