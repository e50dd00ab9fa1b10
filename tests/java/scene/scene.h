/* The scene of the Java content tests drawn through the C interface: the
 * same page that binding/Scene.java draws through the Java natives, so that
 * the two pictures can be compared and the two drawings timed. */
#ifndef CVRN_JAVA_SCENE_H
#define CVRN_JAVA_SCENE_H

#include <stdbool.h>

#include "calvorin_gantrel_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The files the scene is made from. */
typedef struct SceneFiles {
    const char* jpeg;    /* a JPEG photo */
    const char* png;     /* an RGBA PNG picture */
    const char* profile; /* an RGB ICC profile */
    const char* font;    /* a TrueType font file */
} SceneFiles;

/* What every page of the scene shares, made once per document. */
typedef struct SceneResources {
    TQlxPdfContent_Font* sans;
    TQlxPdfContent_Font* serif;
    TQlxPdfContent_Image* photo;
    TQlxPdfContent_Image* picture;
    TQlxPdfContent_Fill* fill;
    TQlxPdfContent_Stroke* stroke;
    /* The files read, which the library may read until the document closes. */
    TQlxSys_StreamDescriptor opened[4];
    int openedCount;
} SceneResources;

/* False when a resource cannot be made; what was made is then released. */
bool Scene_MakeResources(TQlxPdf_Document* document, const SceneFiles* files, SceneResources* resources);
void Scene_ReleaseResources(SceneResources* resources);
/* Closes the files, once their document is closed. */
void Scene_CloseFiles(SceneResources* resources);
/* Appends one A4 page of the scene: a filled and dashed stroked path with
 * half transparent RGB and ICC-based colours, two lines of text and both
 * images. False when a step fails. */
bool Scene_AppendPage(TQlxPdf_Document* document, const SceneResources* resources);

#ifdef __cplusplus
}
#endif

#endif
