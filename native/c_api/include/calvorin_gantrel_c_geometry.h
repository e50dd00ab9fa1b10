/* C interface of libCalvorin_Gantrel: affine transforms and quadrilateral lists.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_GEOMETRY_H
#define CALVORIN_GANTREL_C_GEOMETRY_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Affine transforms ----------------------------------------------------
 * Each operation composes in front of the caller's transform: the result
 * applies the operation first, then the old transform. A transform is valid
 * when |a*d - b*c| > 1e-15 and e and f are finite; an invalid one gives code
 * 2 (for the other operand of Concatenate, code 3). On failure nothing is
 * written. Angles are in degrees. */

bool QlxGeomReal_AffineTransform_Translate(TQlxGeomReal_AffineTransform* transform, double tx, double ty);
bool QlxGeomReal_AffineTransform_Scale(TQlxGeomReal_AffineTransform* transform, double sx, double sy);
/* About center when given, else about the origin; counter-clockwise. */
bool QlxGeomReal_AffineTransform_Rotate(TQlxGeomReal_AffineTransform* transform,
                                        const TQlxGeomReal_Point* center, double angle);
/* Skews the x axis by alpha and the y axis by beta; an angle of 90 degrees
 * plus a multiple of 180 (within about 0.057 degrees above it) gives 3. */
bool QlxGeomReal_AffineTransform_Skew(TQlxGeomReal_AffineTransform* transform, double alpha, double beta);
/* The result applies other first, then the old transform. */
bool QlxGeomReal_AffineTransform_Concatenate(TQlxGeomReal_AffineTransform* transform,
                                             const TQlxGeomReal_AffineTransform* other);
bool QlxGeomReal_AffineTransform_Invert(TQlxGeomReal_AffineTransform* transform);
/* in and out may be the same structure. */
bool QlxGeomReal_AffineTransform_TransformPoint(const TQlxGeomReal_AffineTransform* transform,
                                                const TQlxGeomReal_Point* in, TQlxGeomReal_Point* out);
bool QlxGeomReal_AffineTransform_GetIdentity(TQlxGeomReal_AffineTransform* transform);
/* Corners (left, bottom), (right, bottom), (right, top), (left, top), the
 * rectangle taken as given (not normalised). */
bool QlxGeomReal_AffineTransform_TransformRectangle(const TQlxGeomReal_AffineTransform* transform,
                                                    const TQlxGeomReal_Rectangle* in,
                                                    TQlxGeomReal_Quadrilateral* out);
bool QlxGeomReal_AffineTransform_TransformQuadrilateral(const TQlxGeomReal_AffineTransform* transform,
                                                        const TQlxGeomReal_Quadrilateral* in,
                                                        TQlxGeomReal_Quadrilateral* out);

/* ---- Quadrilateral lists ---------------------------------------------------
 * A list without parent, usable with any document. Indexes outside 0 to
 * count - 1 give code 3. */

TQlxGeomReal_QuadrilateralList* QlxGeomReal_QuadrilateralList_New(void);
/* -1 for an invalid list. */
int QlxGeomReal_QuadrilateralList_GetCount(TQlxGeomReal_QuadrilateralList* list);
bool QlxGeomReal_QuadrilateralList_Get(TQlxGeomReal_QuadrilateralList* list, int index,
                                       TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Add(TQlxGeomReal_QuadrilateralList* list,
                                       const TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Set(TQlxGeomReal_QuadrilateralList* list, int index,
                                       const TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Remove(TQlxGeomReal_QuadrilateralList* list, int index);
bool QlxGeomReal_QuadrilateralList_Clear(TQlxGeomReal_QuadrilateralList* list);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_GEOMETRY_H */
