/* Files read into memory descriptors, for the C test programs. */
#ifndef C_API_MEMORY_H
#define C_API_MEMORY_H

#include <stdio.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Appends the bytes of the file at path to the descriptor; a file that
 * cannot be read is a failed check. */
static inline void AppendFile(TQlxSys_StreamDescriptor* memory, const char* path) {
    char buffer[65536];
    size_t read;
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        fprintf(stderr, "cannot read %s\n", path);
        ++g_failures;
        return;
    }
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0)
        CHECK(QlxSys_StreamDescriptor_Write(memory, buffer, read) == (int64_t)read);
    fclose(file);
}

#endif
