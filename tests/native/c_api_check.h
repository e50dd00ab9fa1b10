/* Checks of the C test programs: a failed check prints its file, line and
 * expression and is counted; the program's exit status tells whether any
 * failed. */
#ifndef C_API_CHECK_H
#define C_API_CHECK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

extern int g_failures;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                                 \
        }                                                                                 \
    } while (0)

/* The result of main. */
#define CHECK_RESULT() (g_failures == 0 ? 0 : 1)

/* UTF-8 as zero-terminated UTF-16 in out, which holds capacity units; what
 * does not fit is cut off. */
static inline const unsigned short* Utf16FromUtf8(const char* utf8, unsigned short* out, size_t capacity) {
    const unsigned char* in = (const unsigned char*)utf8;
    size_t n = 0;
    while (*in != 0 && n + 2 < capacity) {
        uint32_t c = *in++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more > 0) c &= 0x3Fu >> more;
        while (more-- > 0 && *in != 0) c = (c << 6) | (*in++ & 0x3Fu);
        if (c >= 0x10000) {
            out[n++] = (unsigned short)(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = (unsigned short)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[n++] = (unsigned short)c;
        }
    }
    out[n] = 0;
    return out;
}

#endif
