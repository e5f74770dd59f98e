/* gdi_header_c.c: w32/gdi.h compiles as C (the test executable links this). */
#include "w32/gdi.h"

#include <string.h>

int GdiHeaderCompilesAsC(void) {
    PRINTDLGA pd;
    LOGFONTA lf;
    BITMAPINFO info;
    memset(&pd, 0, sizeof pd);
    memset(&lf, 0, sizeof lf);
    memset(&info, 0, sizeof info);
    pd.lStructSize = 66;
    lf.lfHeight = -12;
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    return pd.lStructSize == 66 && lf.lfHeight == -12 && info.bmiHeader.biSize == 40 &&
           RGB(1, 2, 3) == 0x030201u;
}
