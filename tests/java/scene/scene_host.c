/* Writes the scene of the Java content tests through the C interface, the
 * picture the Java drawing is compared with.
 *
 * usage: scene_host OUT JPEG PNG PROFILE FONT
 *   OUT receives one page of the scene (scene.h). The exit status is 0 when
 *   every step succeeded. */
#include <stdio.h>

#include "scene.h"

int main(int argc, char** argv) {
    TQlxSys_StreamDescriptor out;
    TQlxPdf_Document* document;
    SceneResources resources;
    bool written;
    const SceneFiles files = {argc == 6 ? argv[2] : NULL, argc == 6 ? argv[3] : NULL,
                              argc == 6 ? argv[4] : NULL, argc == 6 ? argv[5] : NULL};
    if (argc != 6) {
        fprintf(stderr, "usage: scene_host OUT JPEG PNG PROFILE FONT\n");
        return 2;
    }
    if (!QlxSys_PathStreamDescriptor_CreateA(&out, argv[1], false)) return 1;
    document = QlxPdf_Document_Create(&out, NULL, NULL);
    written = document != NULL && Scene_MakeResources(document, &files, &resources);
    if (written) {
        written = Scene_AppendPage(document, &resources);
        Scene_ReleaseResources(&resources);
    }
    written = document != NULL && QlxPdf_Document_Close(document) && written;
    if (document != NULL) Scene_CloseFiles(&resources);
    QlxSys_PathStreamDescriptor_Close(&out);
    if (!written) fprintf(stderr, "scene_host: code %d\n", Qlx_GetLastError());
    return written ? 0 : 1;
}
