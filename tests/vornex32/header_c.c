/* header_c.c: the support library's header compiles as C. */
#include "vornex32/vornex32.h"

unsigned VxHeaderStreamTargetSizeInC(void);

unsigned VxHeaderStreamTargetSizeInC(void) {
    StreamTarget t = {0};
    return (unsigned)sizeof t;
}
