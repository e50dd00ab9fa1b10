/* What a host loads before it uses a part: the library, started, maps no
 * part of libheif and its codecs, which the HEIF codec loads on the first
 * HEIF file it opens, nor libxml2 with ICU, which the first XML document
 * loads, nor libcrypto, which the first digest loads, nor jbig2dec, OpenJPEG,
 * libpng and Little CMS, which the first JBIG2 page, JPEG 2000 codestream,
 * PNG file and colour profile load, nor spdlog and fmt, which are built into
 * it, nor, where the library carries its C++ runtime, libstdc++ and libgcc_s;
 * a copy of a file's pages reads no XML and takes no cryptographic digest
 * (its digests of shared resources are checksums), the first XMP packet read
 * does read XML, through the libxml2 it loaded then, and opening an
 * encrypted file takes digests, through the libcrypto it loaded then.
 *   c_api_startup IN OUT XMP ENCRYPTED (whose user password is "user") */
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

static int MapsNoXml(void) {
    return !IsMapped("/libxml2.so") && !IsMapped("/libicuuc.so");
}

static void CopyPages(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, NULL);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    CHECK(copied != NULL && QlxPdf_PageList_AddRange(target, copied));
    Qlx_Release(target);
    if (copied != NULL) Qlx_Release(copied);
    Qlx_Release(pages);
}

/* Reads the title of an XMP packet made into new metadata of document. */
static void ReadMetadata(TQlxPdf_Document* document, const char* path) {
    TQlxSys_StreamDescriptor packet;
    TQlxPdf_Metadata* metadata;
    char title[32] = "";
    if (!QlxSys_PathStreamDescriptor_CreateA(&packet, path, true)) exit(1);
    metadata = QlxPdf_Metadata_Create(document, &packet);
    CHECK(metadata != NULL);
    if (metadata != NULL) {
        CHECK(QlxPdf_Metadata_GetTitleA(metadata, title, sizeof title) > 0);
        CHECK(strcmp(title, "Untitled") == 0);
        Qlx_Release(metadata);
    }
    QlxSys_PathStreamDescriptor_Close(&packet);
}

static void OpenEncrypted(const char* path) {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
    if (!QlxSys_PathStreamDescriptor_CreateA(&stream, path, true)) exit(1);
    document = QlxPdf_Document_OpenA(&stream, "user");
    CHECK(document != NULL);
    if (document != NULL) QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&stream);
}

int main(int argc, char** argv) {
    TQlxSys_StreamDescriptor in, out;
    TQlxPdf_Document *input, *output;
    if (argc != 5) return 2;
    Qlx_Initialize();
    CHECK(IsMapped("/libCalvorin_Gantrel.so"));
    CHECK(!IsMapped("/libheif.so"));
    CHECK(!IsMapped("/libde265.so"));
    CHECK(MapsNoXml());
    CHECK(!IsMapped("/libcrypto.so"));
    CHECK(!IsMapped("/libjbig2dec.so") && !IsMapped("/libopenjp2.so"));
    CHECK(!IsMapped("/libpng16.so") && !IsMapped("/liblcms2.so"));
    CHECK(!IsMapped("/libspdlog.so") && !IsMapped("/libfmt.so"));
#ifdef CVRN_CXX_RUNTIME_BUILT_IN
    CHECK(!IsMapped("/libstdc++.so") && !IsMapped("/libgcc_s.so"));
#endif
    if (!QlxSys_PathStreamDescriptor_CreateA(&in, argv[1], true)) return 1;
    if (!QlxSys_PathStreamDescriptor_CreateA(&out, argv[2], false)) return 1;
    input = QlxPdf_Document_OpenA(&in, NULL);
    output = QlxPdf_Document_Create(&out, NULL, NULL);
    CHECK(input != NULL && output != NULL);
    if (input != NULL && output != NULL) {
        CopyPages(input, output);
        CHECK(MapsNoXml());
        CHECK(!IsMapped("/libcrypto.so"));
        ReadMetadata(output, argv[3]);
        CHECK(IsMapped("/libxml2.so"));
        OpenEncrypted(argv[4]);
        CHECK(IsMapped("/libcrypto.so"));
    }
    if (input != NULL) QlxPdf_Document_Close(input);
    CHECK(output != NULL && QlxPdf_Document_Close(output));
    QlxSys_PathStreamDescriptor_Close(&in);
    QlxSys_PathStreamDescriptor_Close(&out);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
