// color.h: everything the colour reduction offers, for the BMP encoder and the
// raster image source.
#pragma once

#include "color/dither.h"
#include "color/palette_map.h"
#include "color/pixel.h"
#include "color/quantize.h"
#include "color/reduce.h"
#include "color/resample.h"
