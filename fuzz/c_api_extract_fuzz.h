// The extraction path through the C interface that c_api_extract_fuzzer
// feeds: the input opened from a memory descriptor, every page (up to a
// bound) read element by element in each ungrouping mode, and every element
// read whole: its type, box, transform and optional-content membership, and
// what its kind holds (a path's subpaths, stroke, fill and alignment box, an
// image's size, depth and colour space, a mask's size and paint, a group's
// size, a text's fragments with their fonts and glyphs, and the removal of
// a glyph and of a fragment). Reading may give only codes 0 and 10 (content
// that cannot be read), the element functions only 0 (16 for a transform
// that is not valid, a fragment without text or bytes, glyphs that do not
// match their text; 1 for a glyph the text model cannot remove); anything
// else aborts, and so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Pages and elements read per input: a small input may claim many pages
// and repeat a form without end; the bounds keep one input to milliseconds.
constexpr int kExtractedPages = 64;
constexpr int kExtractedElements = 4096;

inline void ExpectCode(TQlx_ErrorCode code) {
    if (Qlx_GetLastError() != code) std::abort();
}

inline void ReadPath(TQlxPdfContent_PathElement* element) {
    TQlxGeomReal_Rectangle box;
    if (!QlxPdfContent_PathElement_GetAlignmentBox(element, &box)) std::abort();
    TQlxPdfContent_Path* path = QlxPdfContent_PathElement_GetPath(element);
    TQlxPdfContent_PathIterator* subpaths = QlxPdfContent_Path_GetIterator(path);
    ExpectCode(QLX_ERROR_SUCCESS);
    while (QlxPdfContent_PathIterator_MoveNext(subpaths)) {
        TQlxPdfContent_Subpath* subpath = QlxPdfContent_PathIterator_GetValue(subpaths);
        TQlxPdfContent_PathSegment segment;
        for (int i = 0; i < QlxPdfContent_Subpath_GetCount(subpath); ++i)
            QlxPdfContent_Subpath_Get(subpath, i, &segment);
        Qlx_Release(subpath);
    }
    Qlx_Release(subpaths);
    Qlx_Release(path);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_PathElement_GetStroke(element);
    if (stroke != nullptr) QlxPdfContent_Stroke_GetLineWidth(stroke);
    TQlxPdfContent_Fill* fill = QlxPdfContent_PathElement_GetFill(element);
    if (fill != nullptr) QlxPdfContent_Fill_GetInsideRule(fill);
    ExpectCode(QLX_ERROR_SUCCESS);
    Qlx_Release(fill);
    Qlx_Release(stroke);
}

inline void ReadImage(TQlxPdfContent_ImageElement* element) {
    TQlxPdfContent_Image* image = QlxPdfContent_ImageElement_GetImage(element);
    TQlxGeomInt_Size size;
    QlxPdfContent_Image_GetSize(image, &size);
    QlxPdfContent_Image_GetBitsPerComponent(image);
    TQlxPdfContent_ColorSpace* space = QlxPdfContent_Image_GetColorSpace(image);
    if (space != nullptr) QlxPdfContent_ColorSpace_GetType(space);
    Qlx_Release(space);
    Qlx_Release(image);
}

inline void ReadImageMask(TQlxPdfContent_ImageMaskElement* element) {
    TQlxPdfContent_ImageMask* mask = QlxPdfContent_ImageMaskElement_GetImageMask(element);
    TQlxGeomInt_Size size;
    QlxPdfContent_ImageMask_GetSize(mask, &size);
    TQlxPdfContent_Paint* paint = QlxPdfContent_ImageMaskElement_GetPaint(element);
    double color[32];
    QlxPdfContent_Paint_GetColor(paint, color, 32);
    Qlx_Release(paint);
    Qlx_Release(mask);
}

inline void ReadGroup(TQlxPdfContent_GroupElement* element) {
    TQlxPdfContent_Group* group = QlxPdfContent_GroupElement_GetGroup(element);
    TQlxGeomReal_Size size;
    QlxPdfContent_Group_GetSize(group, &size);
    Qlx_Release(group);
}

// A fragment read whole: its text and bytes (code 16 when it has none),
// box, transform, text parameters, paints and font, and each glyph (code 16
// for glyphs that do not match the text one to one); then its last glyph
// removed, which the text model either makes or refuses with code 1.
inline void ReadFragment(TQlxPdfContent_TextFragment* fragment) {
    unsigned short units[256];
    unsigned char bytes[256];
    if (QlxPdfContent_TextFragment_GetTextW(fragment, nullptr, 0) == 0) ExpectCode(QLX_ERROR_CORRUPT);
    QlxPdfContent_TextFragment_GetTextA(fragment, reinterpret_cast<char*>(bytes), sizeof bytes);
    if (QlxPdfContent_TextFragment_GetRawString(fragment, nullptr, 0) == 0) ExpectCode(QLX_ERROR_CORRUPT);
    QlxPdfContent_TextFragment_GetRawString(fragment, bytes, sizeof bytes);
    TQlxGeomReal_Rectangle box;
    TQlxGeomReal_AffineTransform transform;
    if (!QlxPdfContent_TextFragment_GetBoundingBox(fragment, &box)) std::abort();
    if (!QlxPdfContent_TextFragment_GetTransform(fragment, &transform)) std::abort();
    QlxPdfContent_TextFragment_GetFontSize(fragment);
    QlxPdfContent_TextFragment_GetCharacterSpacing(fragment);
    QlxPdfContent_TextFragment_GetWordSpacing(fragment);
    QlxPdfContent_TextFragment_GetHorizontalScaling(fragment);
    QlxPdfContent_TextFragment_GetRise(fragment);
    QlxPdfContent_TextFragment_GetWritingMode(fragment);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_TextFragment_GetStroke(fragment);
    TQlxPdfContent_Fill* fill = QlxPdfContent_TextFragment_GetFill(fragment);
    TQlxPdfContent_Font* font = QlxPdfContent_TextFragment_GetFont(fragment);
    ExpectCode(QLX_ERROR_SUCCESS);
    // A font without name gives 16, a fragment without font an invalid font.
    if (QlxPdfContent_Font_GetBaseFontW(font, nullptr, 0) == 0 && Qlx_GetLastError() != QLX_ERROR_CORRUPT)
        ExpectCode(QLX_ERROR_ILLEGAL_STATE);
    double leading = 0;
    QlxPdfContent_Font_GetLeading(font, &leading);
    QlxPdfContent_Font_GetAscent(font);
    QlxPdfContent_Font_GetCharacterWidth(font, 'A');
    for (void* handle : {static_cast<void*>(stroke), static_cast<void*>(fill), static_cast<void*>(font)})
        Qlx_Release(handle);
    const int32_t count = QlxPdfContent_TextFragment_GetCount(fragment);
    if (count == 0 && Qlx_GetLastError() == QLX_ERROR_CORRUPT) return;
    for (int32_t i = 0; i < count; ++i) {
        TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, i);
        TQlxGeomReal_Point position;
        if (glyph == nullptr || !QlxPdfContent_Glyph_GetPosition(glyph, &position)) std::abort();
        if (QlxPdfContent_Glyph_GetTextW(glyph, units, sizeof units / sizeof *units) == 0)
            ExpectCode(QLX_ERROR_ILLEGAL_ARGUMENT);
        QlxPdfContent_Glyph_GetWidth(glyph);
        Qlx_Release(glyph);
    }
    if (count > 0 && !QlxPdfContent_TextFragment_Remove(fragment, count - 1))
        ExpectCode(QLX_ERROR_NOT_SUPPORTED);
}

inline void ReadText(TQlxPdfContent_TextElement* element) {
    TQlxPdfContent_Text* text = QlxPdfContent_TextElement_GetText(element);
    ExpectCode(QLX_ERROR_SUCCESS);
    const int fragments = QlxPdfContent_Text_GetCount(text);
    for (int i = 0; i < fragments; ++i) {
        TQlxPdfContent_TextFragment* fragment = QlxPdfContent_Text_Get(text, i);
        if (fragment == nullptr) std::abort();
        ReadFragment(fragment);
        Qlx_Release(fragment);
    }
    if (fragments > 0 && !QlxPdfContent_Text_Remove(text, 0)) std::abort();
    Qlx_Release(text);
}

inline void ReadElement(TQlxPdfContent_ContentElement* element) {
    TQlxGeomReal_Rectangle box;
    TQlxGeomReal_AffineTransform transform;
    if (!QlxPdfContent_ContentElement_GetBoundingBox(element, &box)) std::abort();
    if (!QlxPdfContent_ContentElement_GetTransform(element, &transform)) ExpectCode(QLX_ERROR_CORRUPT);
    TQlxPdfContent_OptionalContentMembership* membership = QlxPdfContent_ContentElement_GetOcm(element);
    QlxPdfContent_OptionalContentMembership_IsVisible(membership);
    char expression[64];
    QlxPdfContent_OptionalContentMembership_GetExpressionA(membership, expression, sizeof expression);
    ExpectCode(QLX_ERROR_SUCCESS);
    Qlx_Release(membership);
    switch (QlxPdfContent_ContentElement_GetType(element)) {
        case QLX_CONTENT_ELEMENT_PATH:
            ReadPath(reinterpret_cast<TQlxPdfContent_PathElement*>(element));
            break;
        case QLX_CONTENT_ELEMENT_IMAGE:
            ReadImage(reinterpret_cast<TQlxPdfContent_ImageElement*>(element));
            break;
        case QLX_CONTENT_ELEMENT_IMAGE_MASK:
            ReadImageMask(reinterpret_cast<TQlxPdfContent_ImageMaskElement*>(element));
            break;
        case QLX_CONTENT_ELEMENT_GROUP:
            ReadGroup(reinterpret_cast<TQlxPdfContent_GroupElement*>(element));
            break;
        case QLX_CONTENT_ELEMENT_TEXT:
            ReadText(reinterpret_cast<TQlxPdfContent_TextElement*>(element));
            break;
        case QLX_CONTENT_ELEMENT_SHADING:
            break;
        default:
            std::abort();
    }
}

inline void ReadPage(TQlxPdf_Page* page, TQlxPdfContent_Ungrouping mode) {
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    Qlx_Release(content);
    if (extractor == nullptr) return;
    QlxPdfContent_ContentExtractor_SetUngrouping(extractor, mode);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    for (int read = 0; read < kExtractedElements && QlxPdfContent_ContentExtractorIterator_MoveNext(iterator);
         ++read) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        if (element == nullptr) std::abort();
        ReadElement(element);
        Qlx_Release(element);
    }
    const TQlx_ErrorCode code = Qlx_GetLastError();
    if (code != QLX_ERROR_SUCCESS && code != QLX_ERROR_GENERIC) std::abort();
    Qlx_Release(iterator);
    Qlx_Release(extractor);
}

inline int FuzzExtract(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
            const int count = QlxPdf_PageList_GetCount(pages);
            for (int index = 0; index < count && index < kExtractedPages; ++index) {
                TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
                if (page == nullptr) continue;
                for (const TQlxPdfContent_Ungrouping mode :
                     {QLX_UNGROUPING_NONE, QLX_UNGROUPING_SAFELY_UNGROUPABLE, QLX_UNGROUPING_ALL})
                    ReadPage(page, mode);
                Qlx_Release(page);
            }
            Qlx_Release(pages);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
