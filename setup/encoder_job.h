// encoder_job.h: the encoder's job record made from a setup, and its results stored
// back, for the drivers' open and close.
//
// Offers: EncoderJobFromSetup, StoreEncoderJob.
#pragma once

#include "bmp/bmp_job.h"
#include "setup/setup_record.h"

namespace qv {

// setup: in, locked, its statusRecord already pointing at the export's
// StatusRecord. The job with the setup's settings, geometry, depth and status
// record, no RLE buffer, and the display metrics of this module.
BmpJob EncoderJobFromSetup(const SetupRecord& setup);

// job: in/out; setup: out, locked. Stores the depth the encoder worked out
// (bitCount, paletteCount) into the setup and frees an RLE buffer the job still
// holds. The geometry stays in the job: the setup keeps the size and resolution
// the profile and the escapes gave, so the next export on it is not sized by this
// one's picture.
void StoreEncoderJob(BmpJob* job, SetupRecord* setup);

} // namespace qv
