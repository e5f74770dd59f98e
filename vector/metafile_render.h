// metafile_render.h: the parts of MetafileSource shared by its files: the open
// (metafile_open.cpp) and the release of a MetafileRender (metafile_source.cpp).
#pragma once

#include "bmp/image_source.h"
#include "vector/metafile_source.h"

namespace qv {

// state: in/out, its context the MetafileImage; request: in/out (its palette is
// filled). SOURCE_OPEN: the request's height, or 0 with no MetafileRender left and
// the state's two scratch fields cleared.
uint32_t MetafileOpen(ImageSourceState* state, ImageSourceRequest* request);

// state: in/out. Frees the MetafileRender of the state's scratch fields and all it
// holds, in the order info, rows, clip region, reference device, memory DC, render
// palette, bitmap; clears the fields. Nothing to free: nothing happens.
void MetafileRelease(ImageSourceState* state);

} // namespace qv
