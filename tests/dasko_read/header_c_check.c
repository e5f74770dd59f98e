/* header_c_check.c: reader.h compiled as C; the test calls this to link it. */
#include "reader.h"

int DaskoHeaderSizeFromC(void) {
    DaskoPictureInfo info = {0};
    DaskoLimits limits = {DASKO_DEFAULT_MAX_PIXELS, DASKO_DEFAULT_MAX_SIDE, 0, 0,
                          DASKO_DEFAULT_MAX_BYTES};
    (void)limits;
    return (int)sizeof info + DASKO_RESULT_COUNT;
}
