/* The shortest host of the library: it starts the library and ends. */
#include "calvorin_gantrel_c.h"

int main(void) {
    Qlx_Initialize();
    return 0;
}
