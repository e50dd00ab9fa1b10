/* C interface of libCalvorin_Gantrel: texts, fonts and the text generator.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_TEXT_H
#define CALVORIN_GANTREL_C_TEXT_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Texts and fonts ----------------------------------------------------------
 * A text is a text object of a document being created: empty when created,
 * filled by text generators and painted (as often as wanted) by content
 * generators. A font is made for a document being created from a font file
 * (TrueType, OpenType, Type 1 or CFF) or from an installed font, embedded as
 * a subset or not; the document owns it, and the handle fails with code 2
 * once the document is closed. Texts and fonts are children of their
 * document. */

typedef struct TQlxPdfContent_Font TQlxPdfContent_Font;

/* Code 3 for a missing document and "The document is not writable.". */
TQlxPdfContent_Text* QlxPdfContent_Text_Create(TQlxPdf_Document* document);

/* A font from the font file in stream, shown through Identity-H when
 * embedded, through WinAnsiEncoding otherwise. Codes: 3 for a missing
 * document or stream and "The document is not writable."; 18 "PDF/A file
 * must not contain non-embedded fonts." for a font not embedded into a
 * document made for PDF/A; 4 for a stream that cannot be read; 15 when the
 * stream holds no font the library reads; 3 for any other failure.
 * A font not embedded makes the document plain PDF: a document made for a
 * conformance keeps its PDF version, one made for none becomes PDF 1.4. This
 * change is made before the font is read and stays when the creation then
 * fails. Equal files give the same font. */
TQlxPdfContent_Font* QlxPdfContent_Font_Create(TQlxPdf_Document* document,
                                               const TQlxSys_StreamDescriptor* stream, bool embedded);
/* An installed font by family and style, looked up case-insensitively with
 * the spaces of both left out ("Regular", "Normal", empty and NULL styles
 * ask for none), else the first installed font that is a synonym of the
 * standard font the name names. As QlxPdfContent_Font_Create, with code 3
 * also for an empty family, 18 "PDF/A files must not contain non-embedded
 * fonts." and 5 when no font is found or its file cannot be opened. The A
 * variant converts both texts in the host's locale (see "Text"). */
TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemW(TQlxPdf_Document* document,
                                                          const unsigned short* family,
                                                          const unsigned short* style, bool embedded);
TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemA(TQlxPdf_Document* document, const char* family,
                                                          const char* style, bool embedded);

/* The font's base name without its subset tag ("ABCDEF+"). A font without
 * name gives 0 with code 16; a W buffer too small gives 0 with code 3. */
size_t QlxPdfContent_Font_GetBaseFontW(TQlxPdfContent_Font* font, unsigned short* buffer, size_t size);
size_t QlxPdfContent_Font_GetBaseFontA(TQlxPdfContent_Font* font, char* buffer, size_t size);
/* A weight of 100, 200 ... 900 into weight; any other gives false with code
 * 0 and leaves weight alone. Code 3 for a NULL weight. */
bool QlxPdfContent_Font_GetWeight(TQlxPdfContent_Font* font, int32_t* weight);
/* Degrees, counter-clockwise from the vertical. */
double QlxPdfContent_Font_GetItalicAngle(TQlxPdfContent_Font* font);
/* In units of the font size (0.9: 0.9 times the size above the baseline);
 * the descent is negative below it. 0 for a font without these metrics. */
double QlxPdfContent_Font_GetAscent(TQlxPdfContent_Font* font);
double QlxPdfContent_Font_GetDescent(TQlxPdfContent_Font* font);
double QlxPdfContent_Font_GetCapHeight(TQlxPdfContent_Font* font);
/* The advance of a UTF-16 code unit in units of the font size; a character
 * the font has no code for is measured as code 0. */
double QlxPdfContent_Font_GetCharacterWidth(TQlxPdfContent_Font* font, int character);
/* The leading in units of the font size; false with code 0 when the font has
 * none above 0. The raw value (0 or negative) is written into leading even
 * then. Code 3 for a NULL leading. */
bool QlxPdfContent_Font_GetLeading(TQlxPdfContent_Font* font, double* leading);
bool QlxPdfContent_Font_IsEmbedded(TQlxPdfContent_Font* font);

/* ---- Text generator -------------------------------------------------------------
 * A text generator lays text out into a text in runs of one text state:
 * font, size, character spacing, word spacing (added after each U+0020),
 * horizontal scaling (1 is normal width), leading, rise, fill and stroke,
 * and the position a run starts at (in the coordinates of the content the
 * text is painted into). A state change applies to the text shown after it;
 * text shown without a new position continues where the text before ends.
 * Several generators may write into one text in turn; closing one
 * (QlxPdfContent_TextGenerator_Close) keeps what it showed. Every value must
 * be finite: NaN and infinities give code 3 and change nothing. An invalid
 * generator gives code 2. The A variants convert their text in the host's
 * locale (see "Text"). */

/* A generator on a text (code 3 when missing) in a created font of the
 * same document (3; "The text object and the font object belong to
 * different documents."; "The font object has been obtained from a text
 * fragment."), with fontSize, a leading of 1.2 times it, and the text
 * starting at location (NULL: at 0, 0). */
TQlxPdfContent_TextGenerator* QlxPdfContent_TextGenerator_New(TQlxPdfContent_Text* text,
                                                              TQlxPdfContent_Font* font, double fontSize,
                                                              const TQlxGeomReal_Point* location);
/* Shows text: U+000A and U+000D break the line (CR LF counts as one break),
 * starting the next line one leading lower at the x of the last position
 * set. Code 3 for a NULL text. */
bool QlxPdfContent_TextGenerator_ShowW(TQlxPdfContent_TextGenerator* generator, const unsigned short* text);
bool QlxPdfContent_TextGenerator_ShowA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* Shows text and breaks the line after it. */
bool QlxPdfContent_TextGenerator_ShowLineW(TQlxPdfContent_TextGenerator* generator,
                                           const unsigned short* text);
bool QlxPdfContent_TextGenerator_ShowLineA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* The advance text would take if shown now: for each character its width
 * times the size, plus the character spacing and, after U+0020, the word
 * spacing, times the horizontal scaling; the rise does not count. 0 for an
 * empty text, -1 for a NULL text (code 3) and an invalid generator (2). */
double QlxPdfContent_TextGenerator_GetWidthW(TQlxPdfContent_TextGenerator* generator,
                                             const unsigned short* text);
double QlxPdfContent_TextGenerator_GetWidthA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* The next text starts at point (code 3 when NULL). */
bool QlxPdfContent_TextGenerator_MoveTo(TQlxPdfContent_TextGenerator* generator,
                                        const TQlxGeomReal_Point* point);
/* A created font of the generator's document (3; "The font object belongs
 * to a different document."; "The font object has been obtained from a text
 * fragment."). */
bool QlxPdfContent_TextGenerator_SetFont(TQlxPdfContent_TextGenerator* generator, TQlxPdfContent_Font* font);
/* Not negative (code 3); 0 is accepted. */
bool QlxPdfContent_TextGenerator_SetFontSize(TQlxPdfContent_TextGenerator* generator, double size);
bool QlxPdfContent_TextGenerator_SetCharacterSpacing(TQlxPdfContent_TextGenerator* generator, double spacing);
bool QlxPdfContent_TextGenerator_SetWordSpacing(TQlxPdfContent_TextGenerator* generator, double spacing);
bool QlxPdfContent_TextGenerator_SetHorizontalScaling(TQlxPdfContent_TextGenerator* generator,
                                                      double scaling);
bool QlxPdfContent_TextGenerator_SetLeading(TQlxPdfContent_TextGenerator* generator, double leading);
bool QlxPdfContent_TextGenerator_SetRise(TQlxPdfContent_TextGenerator* generator, double rise);
/* A copy of the paint, or none for NULL, which leaves the text invisible
 * unless it is stroked; a text whose fill was never set is filled black.
 * Code 3 for a paint that is invalid or "The fill object belongs to a
 * different document.". */
bool QlxPdfContent_TextGenerator_SetFill(TQlxPdfContent_TextGenerator* generator,
                                         TQlxPdfContent_Paint* paint);
/* A copy of the stroke, or none for NULL. Code 3 for a stroke that is
 * invalid or "The stroke object belongs to a different document.". */
bool QlxPdfContent_TextGenerator_SetStroke(TQlxPdfContent_TextGenerator* generator,
                                           TQlxPdfContent_Stroke* stroke);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_TEXT_H */
