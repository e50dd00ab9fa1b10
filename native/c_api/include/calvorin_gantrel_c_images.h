/* C interface of libCalvorin_Gantrel: images and image masks.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_IMAGES_H
#define CALVORIN_GANTREL_C_IMAGES_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Images and image masks -------------------------------------------------
 * Created from the first image of an image file (TIFF, JPEG, JPEG 2000, JBIG2,
 * PNG, GIF, BMP, HEIF, the portable bitmap formats) as an image XObject of a
 * document being created: JPEG and JPEG 2000 data are kept as they are and
 * interpolated, other samples compressed losslessly. A mask is a stencil mask
 * from a one-bit gray image. Creation gives code 3 for an invalid document or
 * a missing stream, 3 "The document is not writable.", 4 for a stream that
 * cannot be read and 15 for a file that gives no image (or mask).
 *
 * Samples are exchanged in the PDF layout: rows from the top, pixels left to
 * right, the components of each in colour-space order at the image's bits,
 * packed from the most significant bit, every row padded to a whole byte;
 * height x ceil(width x components x bits / 8) bytes (one component for an
 * Indexed space). An image that knows no colour space of its own, or whose
 * samples would pass 1 GiB, has no buffer: code 3 (10 in redaction).
 *
 * Extraction, the resolution and the default image type need an image taken
 * from extracted content; a created image gives code 2 (after the argument
 * checks). Extraction writes an image file of the type into the stream: by
 * default (and the default type says so) JPEG for JPEG and JPEG 2000 data,
 * else TIFF with Flate compression; code 10 "Failed to extract image." when
 * it cannot. */

typedef int32_t TQlxPdfContent_ImageType; /* 0 BMP, 1 JPEG, 2 JPEG 2000, 3 JBIG2, 4 PNG, 5 GIF, 6 TIFF */

TQlxPdfContent_Image* QlxPdfContent_Image_Create(TQlxPdf_Document* document,
                                                 const TQlxSys_StreamDescriptor* file);
TQlxPdfContent_ImageMask* QlxPdfContent_ImageMask_Create(TQlxPdf_Document* document,
                                                         const TQlxSys_StreamDescriptor* file);
/* Code 3 for a missing stream, tested first. A null type asks for the
 * default. */
bool QlxPdfContent_Image_Extract(TQlxPdfContent_Image* image, const TQlxSys_StreamDescriptor* stream,
                                 const TQlxPdfContent_ImageType* type);
bool QlxPdfContent_ImageMask_Extract(TQlxPdfContent_ImageMask* mask, const TQlxSys_StreamDescriptor* stream,
                                     const TQlxPdfContent_ImageType* type);
TQlxPdfContent_ImageType QlxPdfContent_Image_GetDefaultImageType(TQlxPdfContent_Image* image);
/* Samples per inch painted with the transform, the smaller direction. Code 3
 * (not 2) for an invalid handle, and for a missing transform or one that is
 * not finite and invertible; 0.0 then. */
double QlxPdfContent_Image_GetResolution(TQlxPdfContent_Image* image,
                                         const TQlxGeomReal_AffineTransform* transform);
double QlxPdfContent_ImageMask_GetResolution(TQlxPdfContent_ImageMask* mask,
                                             const TQlxGeomReal_AffineTransform* transform);
/* Width and height in samples; code 3 for a null size. */
bool QlxPdfContent_Image_GetSize(TQlxPdfContent_Image* image, TQlxGeomInt_Size* size);
bool QlxPdfContent_ImageMask_GetSize(TQlxPdfContent_ImageMask* mask, TQlxGeomInt_Size* size);
/* 0 for an invalid handle. */
int32_t QlxPdfContent_Image_GetBitsPerComponent(TQlxPdfContent_Image* image);
/* A new handle of the image's colour space; null with code 0 when the image
 * has none of its own. */
TQlxPdfContent_ColorSpace* QlxPdfContent_Image_GetColorSpace(TQlxPdfContent_Image* image);
/* With a null buffer the byte count of the samples; else reads them into a
 * buffer of at least that size (smaller: 0 and code 3) and gives the byte
 * count. When the data end early, the bytes read are given with code 16. An
 * image without samples gives 0 with code 0. */
int64_t QlxPdfContent_Image_GetSamples(TQlxPdfContent_Image* image, unsigned char* buffer, size_t size);
/* Replaces the samples by exactly the buffer size of bytes (else code 3,
 * image unchanged). They are compressed again with the image's filter and
 * its decode parameters are dropped; size, depth and colour space stay.
 * The image is written to its file again at once. An image compressed with
 * CCITT (as one-bit images are created), whose encoder needs the dropped
 * parameters, takes no new samples (code 3). */
bool QlxPdfContent_Image_SetSamples(TQlxPdfContent_Image* image, const unsigned char* samples, size_t count);
/* Blackens the samples of the rectangle (left up to right, bottom up to top,
 * rows counted from the bottom), the parts outside the image ignored: zero
 * samples, CMYK black at its maximum. For a created image the rectangle is in
 * samples. Code 3 (not 2) for an invalid handle, for a missing rectangle and
 * one with left >= right or bottom >= top; 10 "Failed to allocate samples
 * buffer.", 16 "Failed to read samples.", 10 "Failed to redact image." (a
 * Separation image) and 10 "Failed to write samples." (also, untouched, for
 * an image compressed with CCITT). */
bool QlxPdfContent_Image_Redact(TQlxPdfContent_Image* image, const TQlxGeomReal_Rectangle* rectangle);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_IMAGES_H */
