/* What a host that never reads HEIF loads: the library, started, maps no
 * part of libheif and its codecs, which the HEIF codec loads on the first
 * HEIF file it opens. */
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

int g_failures;

/* Whether a line of /proc/self/maps names a file containing name. */
static int IsMapped(const char* name) {
    char line[4096];
    int found = 0;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL) {
        fprintf(stderr, "cannot read /proc/self/maps\n");
        exit(1);
    }
    while (!found && fgets(line, sizeof line, maps) != NULL) found = strstr(line, name) != NULL;
    fclose(maps);
    return found;
}

int main(void) {
    Qlx_Initialize();
    CHECK(IsMapped("/libCalvorin_Gantrel.so"));
    CHECK(!IsMapped("/libheif.so"));
    CHECK(!IsMapped("/libde265.so"));
    return CHECK_RESULT();
}
