/* Checks of the C test programs: a failed check prints its file, line and
 * expression and is counted; the program's exit status tells whether any
 * failed. */
#ifndef C_API_CHECK_H
#define C_API_CHECK_H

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

#endif
