/* C interface of libCalvorin_Gantrel: the text of extracted content, read
 * fragment by fragment and glyph by glyph, and the fonts it is shown in.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_TEXTFRAGMENTS_H
#define CALVORIN_GANTREL_C_TEXTFRAGMENTS_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Fragments of an extracted text -----------------------------------------
 * The text of a text element (QlxPdfContent_TextElement_GetText) is a list
 * of fragments: runs of glyphs shown in one font with one set of text
 * parameters. These four functions work on such texts only: a text made
 * with QlxPdfContent_Text_Create gives code 2, as does an invalid text.
 * Removing works on the element in memory (what a later appending of the
 * element to generated content paints); the document need not be
 * writable. */

typedef struct TQlxPdfContent_TextFragment TQlxPdfContent_TextFragment;
typedef struct TQlxPdfContent_Glyph TQlxPdfContent_Glyph;

/* 0 horizontal, 1 vertical (a font whose CMap writes vertically, or whose
 * CMap name ends in "-V"). */
typedef int32_t TQlxPdfContent_WritingMode;

int QlxPdfContent_Text_GetCount(TQlxPdfContent_Text* text);
/* A new handle over the fragment at index on every call (two handles over
 * one fragment are not equal); a child of the text's document. Code 3
 * "Index out of bounds." outside 0 to count - 1. */
TQlxPdfContent_TextFragment* QlxPdfContent_Text_Get(TQlxPdfContent_Text* text, int index);
bool QlxPdfContent_Text_Clear(TQlxPdfContent_Text* text);
/* Code 3 "Index out of bounds." as QlxPdfContent_Text_Get. A handle still
 * held over the removed fragment stays readable. */
bool QlxPdfContent_Text_Remove(TQlxPdfContent_Text* text, int index);

/* ---- Text fragments -----------------------------------------------------------
 * Geometry is in text space: a glyph's position is the offset of its origin
 * from the fragment's origin along the writing direction (x in horizontal
 * writing, y in vertical writing), advances, spacing and the string's
 * positioning adjustments before it included; its width is its own advance
 * without character or word spacing. The transform maps text space into
 * the coordinates of the extracted content (for a page, its logical
 * coordinates). The glyph functions give code 16 when the fragment's glyphs
 * and Unicode text do not correspond one to one (more codes than texts or
 * the reverse); the other functions still work then. An invalid fragment
 * (closed, or its document closed) gives code 2. */

/* The number of glyphs; 0 with code 16 for inconsistent glyphs. */
int32_t QlxPdfContent_TextFragment_GetCount(TQlxPdfContent_TextFragment* fragment);
/* A new glyph handle, a copy of the glyph at index (code 3 outside 0 to
 * count - 1, tested before code 16). */
TQlxPdfContent_Glyph* QlxPdfContent_TextFragment_Get(TQlxPdfContent_TextFragment* fragment, int32_t index);
/* Takes the glyph at index out of the shown string, putting a positioning
 * adjustment of its advance (width, character spacing, and word spacing for
 * the single-byte code 32) in its place, so that the other glyphs keep
 * their positions; its text leaves the fragment's text. Codes 3 and 16 as
 * QlxPdfContent_TextFragment_Get. When the glyph cannot be taken out (its
 * font gives no decoder to find its code in the string) the function
 * returns false with code 1 and the fragment is unchanged. */
bool QlxPdfContent_TextFragment_Remove(TQlxPdfContent_TextFragment* fragment, int32_t index);
/* In text space: along the writing direction over the glyphs, across it
 * from the font's descent to its ascent, shifted by the rise. Code 3 for a
 * NULL box. */
bool QlxPdfContent_TextFragment_GetBoundingBox(TQlxPdfContent_TextFragment* fragment,
                                               TQlxGeomReal_Rectangle* box);
/* The text matrix followed by every transformation above the fragment;
 * not tested for invertibility. Code 3 for a NULL transform. */
bool QlxPdfContent_TextFragment_GetTransform(TQlxPdfContent_TextFragment* fragment,
                                             TQlxGeomReal_AffineTransform* transform);
/* The Unicode text; 0 with code 16 for a fragment without Unicode text, 0
 * with code 3 for a W buffer too small. */
size_t QlxPdfContent_TextFragment_GetTextW(TQlxPdfContent_TextFragment* fragment, unsigned short* buffer,
                                           size_t size);
size_t QlxPdfContent_TextFragment_GetTextA(TQlxPdfContent_TextFragment* fragment, char* buffer, size_t size);
/* The bytes the content shows for the fragment now (a removed glyph's
 * bytes are gone), undecoded and without terminator: the byte count, which
 * a NULL buffer asks for; 0 with code 3 for a buffer too small, 0 with code
 * 16 for no bytes. */
size_t QlxPdfContent_TextFragment_GetRawString(TQlxPdfContent_TextFragment* fragment, unsigned char* buffer,
                                               size_t size);
/* A copy of the stroke (or fill) parameters with their paint, a child of
 * the fragment's document; NULL with code 0 when the text is not stroked
 * (or not filled). */
TQlxPdfContent_Stroke* QlxPdfContent_TextFragment_GetStroke(TQlxPdfContent_TextFragment* fragment);
TQlxPdfContent_Fill* QlxPdfContent_TextFragment_GetFill(TQlxPdfContent_TextFragment* fragment);
/* A new font handle on every call (see "Extracted fonts"). */
TQlxPdfContent_Font* QlxPdfContent_TextFragment_GetFont(TQlxPdfContent_TextFragment* fragment);
/* The text parameters as the content set them, in unscaled text space
 * units; the horizontal scaling as a factor (1 is normal width). An invalid
 * fragment gives code 2 with 0 for the size and the scaling, -1 for the
 * spacings and the rise, 0 (horizontal) for the writing mode. */
double QlxPdfContent_TextFragment_GetFontSize(TQlxPdfContent_TextFragment* fragment);
double QlxPdfContent_TextFragment_GetCharacterSpacing(TQlxPdfContent_TextFragment* fragment);
/* Applied to the single-byte code 32. */
double QlxPdfContent_TextFragment_GetWordSpacing(TQlxPdfContent_TextFragment* fragment);
double QlxPdfContent_TextFragment_GetHorizontalScaling(TQlxPdfContent_TextFragment* fragment);
double QlxPdfContent_TextFragment_GetRise(TQlxPdfContent_TextFragment* fragment);
TQlxPdfContent_WritingMode QlxPdfContent_TextFragment_GetWritingMode(TQlxPdfContent_TextFragment* fragment);

/* ---- Glyphs -------------------------------------------------------------------
 * A glyph handle is a copy taken when it was made: later removals from its
 * fragment do not change it, and it stays usable after its document is
 * closed. Two glyph handles are equal (and hash alike) when their positions,
 * widths and texts are. A glyph's text may hold several UTF-16 units (a
 * ligature) or none. */

/* 0 with code 3 for a W buffer too small. */
size_t QlxPdfContent_Glyph_GetTextW(TQlxPdfContent_Glyph* glyph, unsigned short* buffer, size_t size);
size_t QlxPdfContent_Glyph_GetTextA(TQlxPdfContent_Glyph* glyph, char* buffer, size_t size);
/* (position, 0) in horizontal writing, (0, position) in vertical writing.
 * Code 3 for a NULL point. */
bool QlxPdfContent_Glyph_GetPosition(TQlxPdfContent_Glyph* glyph, TQlxGeomReal_Point* position);
/* -1 with code 2 for an invalid glyph. */
double QlxPdfContent_Glyph_GetWidth(TQlxPdfContent_Glyph* glyph);

/* ---- Extracted fonts ------------------------------------------------------------
 * QlxPdfContent_TextFragment_GetFont gives a font read through the font
 * functions of calvorin_gantrel_c_text.h; text cannot be generated in it.
 * Its name, metrics and widths are read when the handle is made; it keeps
 * the font alive until it is closed or its document is. Two such handles
 * are equal when they hold the same font (fragments sharing a font give
 * equal fonts). Metrics are fractions of the font size: the font's
 * thousandths, or for a Type 3 font its glyph units scaled by the first
 * number of its font matrix; the italic angle is in degrees and the weight
 * as the font gives it. QlxPdfContent_Font_GetCharacterWidth takes a
 * character code of the font (not a UTF-16 unit). The leading is absent
 * (false, code 0) when the font's is 0. A fragment without font gives a
 * handle that fails with code 2. */

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_TEXTFRAGMENTS_H */
