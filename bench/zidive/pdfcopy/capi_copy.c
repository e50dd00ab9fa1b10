/* Copies every page of a PDF file into a new one through the C interface,
 * for the copy benchmarks: the first host's options (or, after the word
 * default, the default options), the page list copied and appended, the
 * input closed before the output:
 *   capi_copy [default] OUT IN
 * Exits with 0 when OUT was written. */
#include <stdbool.h>
#include <string.h>

#include "c_api_copy_options.h"
#include "calvorin_gantrel_c.h"

static bool CopyAll(TQlxPdf_Document* input, TQlxPdf_Document* output, bool hostOptions) {
    TQlxPdf_PageCopyOptions* options = hostOptions ? HostCopyOptions() : NULL;
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, options);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    const bool appended = copied != NULL && QlxPdf_PageList_AddRange(target, copied);
    Qlx_Release(target);
    if (copied != NULL) Qlx_Release(copied);
    Qlx_Release(pages);
    if (options != NULL) Qlx_Release(options);
    return appended;
}

int main(int argc, char** argv) {
    TQlxSys_StreamDescriptor in, out;
    TQlxPdf_Document *input, *output;
    bool copied;
    const bool hostOptions = !(argc == 4 && strcmp(argv[1], "default") == 0);
    if (argc != (hostOptions ? 3 : 4)) return 2;
    Qlx_Initialize();
    if (!QlxSys_PathStreamDescriptor_CreateA(&in, argv[argc - 1], true)) return 1;
    if (!QlxSys_PathStreamDescriptor_CreateA(&out, argv[argc - 2], false)) return 1;
    input = QlxPdf_Document_OpenA(&in, NULL);
    output = QlxPdf_Document_Create(&out, NULL, NULL);
    copied = input != NULL && output != NULL && CopyAll(input, output, hostOptions);
    if (input != NULL) QlxPdf_Document_Close(input);
    copied = output != NULL && QlxPdf_Document_Close(output) && copied;
    QlxSys_PathStreamDescriptor_Close(&in);
    QlxSys_PathStreamDescriptor_Close(&out);
    Qlx_Uninitialize();
    return copied ? 0 : 1;
}
