/* A C host reads the content of pages element by element and copies it.
 *
 *   c_api_extract dump FILE MODES     one line per element of every page,
 *                                     for each ungrouping mode of MODES
 *                                     (digits, as "2" or "012"):
 *                                     "PAGE MODE KIND VISIBLE a,b,c,d,e,f
 *                                     DETAILS |EXPRESSION", where DETAILS is
 *                                     "fill stroke" (0 or 1 each) for a
 *                                     path, "W H BITS COLOURSPACE" for an
 *                                     image (colour-space type, 0 without)
 *                                     and "W H" for an image mask; "-" else
 *   c_api_extract copy FILE PAGE OUT  copies every element of page PAGE
 *                                     (from 1) onto two new pages of OUT
 *                                     of its size, appended through a
 *                                     content generator
 *   c_api_extract checks DIR OUT      the codes and answers of the
 *                                     functions on DIR's fixtures (see
 *                                     make_extract_fixtures.py), writing
 *                                     what it creates into OUT */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Drives the PDF content extraction functions of the C API through three commands that main
   selects: one prints elements, one copies them into a new document, one asserts codes and answers
   on fixtures. Each command opens its documents as a TFile and reaches a page's elements through
   PageExtractor, then an iterator that is stepped with MoveNext and read with GetValue. Handles
   got along the way are given back with Qlx_Release, and documents are closed before their
   streams. The API reports errors through a last-error code, so the code has to be read right
   after the call it belongs to. g_failures is shared by the whole run, and a run passes while it
   is zero. */
int g_failures;

/* Keeps a document together with the stream it lives on, because both have to be closed and in a
   fixed order. A NULL document means that either the stream or the document could not be opened;
   the last-error code tells the reason. */
typedef struct {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
} TFile;

/* Passes true for the stream's last argument, where CreateOutput passes false because its file is
   written. On failure the struct still comes back, with document NULL, so the caller has to test
   that field before relying on the document. */
static TFile OpenInput(const char* path) {
    TFile file = {{0}, NULL};
    if (QlxSys_PathStreamDescriptor_CreateA(&file.stream, path, true))
        file.document = QlxPdf_Document_OpenA(&file.stream, NULL);
    return file;
}

/* A NULL conformance leaves the choice to the library; CheckCopies passes a pointer to a value to
   get a document that holds its content to that level. */
static TFile CreateOutput(const char* path, const TQlxPdf_Conformance* conformance) {
    TFile file = {{0}, NULL};
    if (QlxSys_PathStreamDescriptor_CreateA(&file.stream, path, false))
        file.document = QlxPdf_Document_Create(&file.stream, conformance, NULL);
    return file;
}

/* The document goes first because closing it can still need the stream, above all for an output. A
   file without a document has just its stream closed, so this also serves a TFile whose opening
   failed. */
static void CloseFile(TFile* file) {
    if (file->document != NULL) CHECK(QlxPdf_Document_Close(file->document));
    QlxSys_PathStreamDescriptor_Close(&file->stream);
}

/* Compares the last-error code without changing it, so a MessageIs can follow in the same
   condition. Callers write it after && so that the tested call runs first. Code 0 is a useful
   expectation too: a NULL or false answer with code 0 means "there is none", as opposed to a
   failed call. */
static bool FailedWith(TQlx_ErrorCode code) {
    if (Qlx_GetLastError() == code) return true;
    fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
    return false;
}

/* A new extractor over page index of the document, in the mode. */
static TQlxPdfContent_ContentExtractor* PageExtractor(TQlxPdf_Document* document, int index,
                                                      TQlxPdfContent_Ungrouping mode) {
    /* The index counts from 0, while the command line and the printed lines count pages from 1.
       The caller owns the extractor returned and releases it. */
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    if (extractor != NULL) CHECK(QlxPdfContent_ContentExtractor_SetUngrouping(extractor, mode));
    /* The callers go on reading through the extractor after these three handles are gone, so it
       must not depend on them. They are released on the failing path as well, where extractor is
       NULL. */
    Qlx_Release(content);
    Qlx_Release(page);
    Qlx_Release(pages);
    return extractor;
}

/* ---- dump ------------------------------------------------------------------------- */

static const char* const g_kinds[] = {"none", "text", "group", "path", "image", "mask", "shading"};

/* The type decides which cast is valid, so it has to be the one GetType gave for this same
   element. A path that is filled but not stroked prints "1 0", and a 2 by 2 image mask prints "2
   2". Text, groups and shadings take the last branch. */
static void PrintDetails(TQlxPdfContent_ContentElement* element, TQlxPdfContent_ContentElementType type) {
    TQlxGeomInt_Size size = {0, 0};
    if (type == QLX_CONTENT_ELEMENT_PATH) {
        TQlxPdfContent_Fill* fill = QlxPdfContent_PathElement_GetFill((TQlxPdfContent_PathElement*)element);
        TQlxPdfContent_Stroke* stroke =
            QlxPdfContent_PathElement_GetStroke((TQlxPdfContent_PathElement*)element);
        printf("%d %d", fill != NULL, stroke != NULL);
        Qlx_Release(fill);
        Qlx_Release(stroke);
    } else if (type == QLX_CONTENT_ELEMENT_IMAGE) {
        TQlxPdfContent_Image* image =
            QlxPdfContent_ImageElement_GetImage((TQlxPdfContent_ImageElement*)element);
        TQlxPdfContent_ColorSpace* space = QlxPdfContent_Image_GetColorSpace(image);
        CHECK(QlxPdfContent_Image_GetSize(image, &size));
        /* An image may come without a colour space; its type is then printed as 0 and not asked
           for, which keeps the number of columns the same for each image. */
        printf("%d %d %d %d", size.width, size.height, QlxPdfContent_Image_GetBitsPerComponent(image),
               space != NULL ? QlxPdfContent_ColorSpace_GetType(space) : 0);
        Qlx_Release(space);
        Qlx_Release(image);
    } else if (type == QLX_CONTENT_ELEMENT_IMAGE_MASK) {
        TQlxPdfContent_ImageMask* mask =
            QlxPdfContent_ImageMaskElement_GetImageMask((TQlxPdfContent_ImageMaskElement*)element);
        CHECK(QlxPdfContent_ImageMask_GetSize(mask, &size));
        printf("%d %d", size.width, size.height);
        Qlx_Release(mask);
    } else {
        printf("-");
    }
}

/* Prints one line for an element that the caller keeps owning. The page number arrives already
   counted from 1. An unexpected type or a missing transform is recorded as a failed check, but the
   line is still printed, so the output keeps one line per element. */
static void PrintElement(int page, int mode, TQlxPdfContent_ContentElement* element) {
    TQlxPdfContent_ContentElementType type = QlxPdfContent_ContentElement_GetType(element);
    TQlxPdfContent_OptionalContentMembership* ocm = QlxPdfContent_ContentElement_GetOcm(element);
    /* Starting from zeros gives the line six defined numbers even for an element that yields no
       transform. */
    TQlxGeomReal_AffineTransform t = {0, 0, 0, 0, 0, 0};
    char expression[256] = "";
    CHECK(type >= 1 && type <= 6);
    /* An element may refuse its transform, but code 16 is the one reason accepted here; another
       code counts as a failed check. */
    if (!QlxPdfContent_ContentElement_GetTransform(element, &t)) CHECK(FailedWith(16));
    /* The answer is a length that includes the terminating zero, so an empty expression gives 1,
       as CheckPathsAndText verifies. A 0 therefore means that no expression was delivered, and "?"
       sets this apart from an empty one in the output. */
    if (QlxPdfContent_OptionalContentMembership_GetExpressionA(ocm, expression, sizeof expression) == 0)
        strcpy(expression, "?");
    /* The range test repeats the check above because it protects the array access: type 4 selects
       "image", while a value outside 0 to 6 falls back to "none". %.4g keeps four significant
       digits, so 123.456 is printed as 123.5, which hides small rounding differences between runs
       being compared. */
    printf("%d %d %s %d %.4g,%.4g,%.4g,%.4g,%.4g,%.4g ", page, mode,
           g_kinds[type >= 0 && type <= 6 ? type : 0], QlxPdfContent_OptionalContentMembership_IsVisible(ocm),
           t.a, t.b, t.c, t.d, t.e, t.f);
    PrintDetails(element, type);
    printf(" |%s\n", expression);
    Qlx_Release(ocm);
}

/* Every element of the page in the mode; false when the content could not
 * be read to its end. */
static bool DumpPage(TQlxPdf_Document* document, int index, int mode) {
    TQlxPdfContent_ContentExtractor* extractor = PageExtractor(document, index, mode);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    bool complete;
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        PrintElement(index + 1, mode, element);
        Qlx_Release(element);
    }
    /* MoveNext returns false both at the end of the content and when reading breaks off, and the
       code alone tells the two apart. It is taken before the releases, so that it is still the
       code of the last MoveNext. */
    complete = Qlx_GetLastError() == 0;
    Qlx_Release(iterator);
    Qlx_Release(extractor);
    return complete;
}

/* A file that does not open is an answer to be printed, not a failure, hence the return of 0 after
   "unopened" and the code. The code is printed before the stream is closed, since that is another
   library call. */
static int Dump(const char* path, const char* modes) {
    TFile input = OpenInput(path);
    TQlxPdf_PageList* pages;
    int count;
    if (input.document == NULL) {
        printf("unopened %d\n", Qlx_GetLastError());
        QlxSys_PathStreamDescriptor_Close(&input.stream);
        return 0;
    }
    pages = QlxPdf_Document_GetPages(input.document);
    count = QlxPdf_PageList_GetCount(pages);
    Qlx_Release(pages);
    /* Pages form the outer loop: with MODES "02" a document of two pages gives page 1 in mode 0,
       page 1 in mode 2, then page 2 in both. Subtracting '0' turns the digit into the mode, so
       MODES must hold digits. Each combination gets an extractor of its own, and content that
       breaks off adds an "unread" line after the elements read so far. */
    for (int index = 0; index < count; ++index)
        for (const char* mode = modes; *mode != 0; ++mode)
            if (!DumpPage(input.document, index, *mode - '0'))
                printf("%d %d unread %d\n", index + 1, *mode - '0', Qlx_GetLastError());
    CloseFile(&input);
    return CHECK_RESULT();
}

/* ---- copy ------------------------------------------------------------------------- */

/* A new page of output of the size, with every element of the extractor
 * copied and appended. */
static void CopyOnto(TQlxPdf_Document* output, TQlxPdfContent_ContentExtractor* extractor,
                     const TQlxGeomReal_Size* size) {
    /* Creating the page does not yet make it part of the page list; that happens at the end, once
       its content is finished. */
    TQlxPdf_Page* page = QlxPdf_Page_Create(output, size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    /* A new iterator puts the extractor back to its first element. This is what lets Copy pass the
       same extractor twice and get the full content on both pages. */
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(output);
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        /* The extracted element belongs to the input document, and a generator accepts elements of
           its own document, so each one is first copied into output. The copy and the original are
           separate handles and are both released in every round. */
        TQlxPdfContent_ContentElement* copy = QlxPdfContent_ContentElement_Copy(output, element);
        CHECK(copy != NULL);
        CHECK(QlxPdfContent_ContentGenerator_AppendContentElement(generator, copy));
        Qlx_Release(copy);
        Qlx_Release(element);
    }
    /* Confirms that the loop stopped at the end of the content and not at an unreadable spot,
       which would leave the page with part of its elements. It has to come before Close, whose own
       outcome would replace the code. */
    CHECK(FailedWith(0));
    /* Close finishes the content and ends the generator, which is why no release of it follows.
       The page is added to the list after this step. */
    CHECK(QlxPdfContent_ContentGenerator_Close(generator));
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(pages);
    Qlx_Release(iterator);
    Qlx_Release(content);
    Qlx_Release(page);
}

/* Page numbers count from 1 here, so number 1 reads index 0. Mode 0 keeps groups whole, and each
   group is therefore copied as a single element. */
static int Copy(const char* path, int number, const char* out) {
    TFile input = OpenInput(path);
    TFile output = CreateOutput(out, NULL);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input.document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, number - 1);
    TQlxPdfContent_ContentExtractor* extractor = PageExtractor(input.document, number - 1, 0);
    TQlxGeomReal_Size size = {0, 0};
    CHECK(extractor != NULL && output.document != NULL);
    CHECK(QlxPdf_Page_GetSize(page, &size));
    CopyOnto(output.document, extractor, &size);
    /* The second pass shows that reading the content once does not use up the extractor, and that
       the same elements can be copied into one document again. */
    CopyOnto(output.document, extractor, &size);
    Qlx_Release(extractor);
    Qlx_Release(page);
    Qlx_Release(pages);
    CloseFile(&output);
    CloseFile(&input);
    return CHECK_RESULT();
}

/* ---- checks ----------------------------------------------------------------------- */

static const char* g_out;

/* Joins folder and name, so "out" and "image.tif" give "out/image.tif". The result lies in one
   static buffer that the next call overwrites: use it before calling again, and do not put two
   calls into one argument list. A path longer than 1023 characters is cut. */
static const char* PathIn(const char* folder, const char* name) {
    static char buffer[1024];
    snprintf(buffer, sizeof buffer, "%s/%s", folder, name);
    return buffer;
}

/* Compares the whole message text, so a change of wording in the library fails the check. Like
   FailedWith, it has to follow the failing call with no other library call that could fail or
   succeed in between. */
static bool MessageIs(const char* text) {
    char buffer[160] = "";
    Qlx_GetLastErrorMessageA(buffer, sizeof buffer);
    if (strcmp(buffer, text) == 0) return true;
    fprintf(stderr, "message \"%s\", expected \"%s\"\n", buffer, text);
    return false;
}

/* Allows each of the six values an absolute difference below 1e-9, since coordinates that went
   through matrix arithmetic may miss the exact number slightly. A NaN fails, because comparisons
   with it are false. */
static bool IsTransform(const TQlxGeomReal_AffineTransform* t, double a, double b, double c, double d,
                        double e, double f) {
    return fabs(t->a - a) < 1e-9 && fabs(t->b - b) < 1e-9 && fabs(t->c - c) < 1e-9 && fabs(t->d - d) < 1e-9 &&
           fabs(t->e - e) < 1e-9 && fabs(t->f - f) < 1e-9;
}

/* The element after the iterator's next step; NULL at the end. */
static TQlxPdfContent_ContentElement* Next(TQlxPdfContent_ContentExtractorIterator* iterator) {
    /* NULL stands for the end as well as for a failed step, so a caller that needs the difference
       looks at the code afterwards. An element returned is owned by the caller. */
    if (!QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) return NULL;
    return QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
}

/* A page whose content clips and paints one image, once as it is and once
 * with a crop box at (10, 10): one element each time, placed in the page's
 * logical coordinates. */
static void CheckClipAndImage(TQlxPdf_Document* document) {
    /* Index 0 is the page without a crop box and index 1 the one with it; both must give the same
       image and differ in its placement. */
    for (int index = 0; index < 2; ++index) {
        TQlxPdfContent_ContentExtractor* extractor = PageExtractor(document, index, 0);
        TQlxPdfContent_ContentExtractorIterator* iterator =
            QlxPdfContent_ContentExtractor_GetIterator(extractor);
        TQlxPdfContent_ContentElement* element;
        TQlxPdfContent_ContentElement* again;
        TQlxGeomReal_AffineTransform t;
        TQlxGeomReal_Rectangle box;
        TQlxGeomInt_Size size;
        TQlxPdfContent_Image* image;
        /* Before the first MoveNext there is no current element, which is an empty answer and not
           an error, hence code 0. */
        CHECK(QlxPdfContent_ContentExtractorIterator_GetValue(iterator) == NULL && FailedWith(0));
        element = Next(iterator);
        CHECK(QlxPdfContent_ContentElement_GetType(element) == QLX_CONTENT_ELEMENT_IMAGE);
        CHECK(QlxPdfContent_ContentElement_GetTransform(element, &t));
        /* The image is 100 wide and 80 high with its corner at (20, 30). With the crop box, the
           logical origin moves to (10, 10), so the corner becomes (20 - 10, 30 - 10) = (10, 20),
           while the scale stays. */
        CHECK(IsTransform(&t, 100, 0, 0, 80, index == 0 ? 20 : 10, index == 0 ? 30 : 20));
        CHECK(QlxPdfContent_ContentElement_GetBoundingBox(element, &box));
        /* The bounding box is given in the element's own space, where an image fills the unit
           square. The transform is what places it: on the first page, (0, 0) to (1, 1) becomes
           (20, 30) to (120, 110). */
        CHECK(box.left == 0 && box.bottom == 0 && box.right == 1 && box.top == 1);
        CHECK(!QlxPdfContent_ContentElement_GetBoundingBox(element, NULL) && FailedWith(3));
        CHECK(!QlxPdfContent_ContentElement_GetTransform(element, NULL) && FailedWith(3));
        image = QlxPdfContent_ImageElement_GetImage((TQlxPdfContent_ImageElement*)element);
        CHECK(QlxPdfContent_Image_GetSize(image, &size) && size.width == 2 && size.height == 2);
        /* The image is written as a TIFF file, its default type. */
        if (index == 0) {
            TQlxSys_StreamDescriptor file;
            TQlxGeomReal_AffineTransform placement = {100, 0, 0, 80, 0, 0};
            CHECK(QlxPdfContent_Image_GetDefaultImageType(image) == 6);
            /* Two pixels over 100 points give 2 * 72 / 100 = 1.44 pixels per inch. The height
               would give 2 * 72 / 80 = 1.8, so the check also fixes which of the two is reported. */
            CHECK(fabs(QlxPdfContent_Image_GetResolution(image, &placement) - 1.44) < 1e-9);
            CHECK(!QlxPdfContent_Image_Extract(image, NULL, NULL) && FailedWith(3));
            CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, PathIn(g_out, "image.tif"), false));
            CHECK(QlxPdfContent_Image_Extract(image, &file, NULL));
            QlxSys_PathStreamDescriptor_Close(&file);
        }
        /* Two handles of one element are equal and hash alike. */
        again = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        CHECK(again != element && Qlx_Equals(again, element) &&
              Qlx_GetHashCode(again) == Qlx_GetHashCode(element));
        /* Functions of another kind refuse the image. */
        CHECK(QlxPdfContent_PathElement_GetPath((TQlxPdfContent_PathElement*)element) == NULL &&
              FailedWith(2));
        CHECK(QlxPdfContent_TextElement_GetText((TQlxPdfContent_TextElement*)element) == NULL &&
              FailedWith(2));
        /* This getter differs from the two above: for an element that is not a path it answers
           false with code 0, meaning no box, and not with code 2. */
        CHECK(!QlxPdfContent_PathElement_GetAlignmentBox((TQlxPdfContent_PathElement*)element, &box) &&
              FailedWith(0));
        /* Past the end the iterator is back in the state it had before the first step: no current
           element and no error. */
        CHECK(!QlxPdfContent_ContentExtractorIterator_MoveNext(iterator) && FailedWith(0));
        CHECK(QlxPdfContent_ContentExtractorIterator_GetValue(iterator) == NULL && FailedWith(0));
        /* The element stays valid after the iterator closed. */
        Qlx_Release(iterator);
        CHECK(QlxPdfContent_ContentElement_GetType(element) == QLX_CONTENT_ELEMENT_IMAGE);
        Qlx_Release(image);
        Qlx_Release(again);
        Qlx_Release(element);
        Qlx_Release(extractor);
    }
}

/* A stroked path 2 wide, a text and a filled path. */
static void CheckPathsAndText(TQlxPdf_Document* document) {
    TQlxPdfContent_ContentExtractor* extractor = PageExtractor(document, 0, 0);
    TQlxPdfContent_ContentExtractorIterator* first = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TQlxPdfContent_ContentExtractorIterator* second;
    /* The order of these declarations matters, since each Next moves the position: the first
       element is the stroked path, the second the text. */
    TQlxPdfContent_ContentElement* path = Next(first);
    TQlxPdfContent_ContentElement* text = Next(first);
    TQlxPdfContent_OptionalContentMembership* ocm = QlxPdfContent_ContentElement_GetOcm(path);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_PathElement_GetStroke((TQlxPdfContent_PathElement*)path);
    TQlxPdfContent_Text* extracted = QlxPdfContent_TextElement_GetText((TQlxPdfContent_TextElement*)text);
    TQlxGeomReal_Rectangle box, alignment;
    TQlxPdfContent_Path* walked = QlxPdfContent_PathElement_GetPath((TQlxPdfContent_PathElement*)path);
    TQlxPdfContent_PathIterator* subpaths = QlxPdfContent_Path_GetIterator(walked);
    char expression[1];
    CHECK(QlxPdfContent_ContentElement_GetType(path) == QLX_CONTENT_ELEMENT_PATH);
    CHECK(QlxPdfContent_ContentElement_GetType(text) == QLX_CONTENT_ELEMENT_TEXT);
    CHECK(QlxPdfContent_ContentElement_GetBoundingBox(path, &box));
    CHECK(QlxPdfContent_PathElement_GetAlignmentBox((TQlxPdfContent_PathElement*)path, &alignment));
    /* The alignment box follows the bare geometry, 10 to 30 across and 10 to 40 up. The bounding
       box checked next includes the stroke, whose width of 2 adds 1 on each side: 9 to 31 and 9 to
       41. */
    CHECK(alignment.left == 10 && alignment.bottom == 10 && alignment.right == 30 && alignment.top == 40);
    CHECK(box.left == 9 && box.bottom == 9 && box.right == 31 && box.top == 41);
    CHECK(!QlxPdfContent_PathElement_GetAlignmentBox((TQlxPdfContent_PathElement*)text, &alignment) &&
          FailedWith(0));
    CHECK(stroke != NULL && QlxPdfContent_Stroke_GetLineWidth(stroke) == 2);
    /* A path that is stroked but not filled has no fill to give, so NULL comes with code 0. */
    CHECK(QlxPdfContent_PathElement_GetFill((TQlxPdfContent_PathElement*)path) == NULL && FailedWith(0));
    CHECK(extracted != NULL);
    /* The extracted path is walked: one subpath of one line. */
    CHECK(QlxPdfContent_PathIterator_MoveNext(subpaths) && !QlxPdfContent_PathIterator_MoveNext(subpaths));
    /* Outside optional content: visible, empty, depending on nothing. */
    CHECK(QlxPdfContent_OptionalContentMembership_IsVisible(ocm));
    /* Called with no buffer, the functions return the size needed, counted in characters with the
       terminating zero. An empty expression needs 1, and the one-character buffer below is just
       large enough for it. */
    CHECK(QlxPdfContent_OptionalContentMembership_GetExpressionA(ocm, NULL, 0) == 1);
    CHECK(QlxPdfContent_OptionalContentMembership_GetExpressionW(ocm, NULL, 0) == 1);
    CHECK(QlxPdfContent_OptionalContentMembership_GetExpressionA(ocm, expression, 1) == 1 &&
          expression[0] == 0);
    CHECK(!QlxPdfContent_OptionalContentMembership_DependsOn(ocm, NULL) && FailedWith(2));
    /* A second iterator starts the shared position over. */
    second = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    /* The first iterator had already read two elements, so without the restart this step would
       reach the filled path. The type check below shows that it is at the stroked path again. */
    CHECK(QlxPdfContent_ContentExtractorIterator_MoveNext(first) && FailedWith(0));
    {
        TQlxPdfContent_ContentElement* restarted = QlxPdfContent_ContentExtractorIterator_GetValue(first);
        CHECK(QlxPdfContent_ContentElement_GetType(restarted) == QLX_CONTENT_ELEMENT_PATH);
        Qlx_Release(restarted);
    }
    /* Either iterator moves both: the second reads the text, the first then
     * the filled path. */
    CHECK(QlxPdfContent_ContentExtractorIterator_MoveNext(second));
    {
        TQlxPdfContent_ContentElement* moved = QlxPdfContent_ContentExtractorIterator_GetValue(second);
        TQlxPdfContent_ContentElement* filled = Next(first);
        TQlxPdfContent_Fill* fill = QlxPdfContent_PathElement_GetFill((TQlxPdfContent_PathElement*)filled);
        CHECK(QlxPdfContent_ContentElement_GetType(moved) == QLX_CONTENT_ELEMENT_TEXT);
        CHECK(fill != NULL);
        Qlx_Release(fill);
        Qlx_Release(filled);
        Qlx_Release(moved);
    }
    /* An element of an opened document takes no transform. */
    {
        TQlxGeomReal_AffineTransform t = {1, 0, 0, 1, 5, 5};
        CHECK(!QlxPdfContent_ContentElement_SetTransform(path, &t) && FailedWith(1) &&
              MessageIs("The document is not writable."));
    }
    CHECK(QlxPdfContent_ContentExtractor_GetUngrouping(extractor) == 0);
    /* The mode is stored and returned as given, even for 7. */
    CHECK(QlxPdfContent_ContentExtractor_SetUngrouping(extractor, 7) &&
          QlxPdfContent_ContentExtractor_GetUngrouping(extractor) == 7);
    Qlx_Release(subpaths);
    Qlx_Release(walked);
    Qlx_Release(extracted);
    Qlx_Release(stroke);
    Qlx_Release(second);
    Qlx_Release(first);
    Qlx_Release(text);
    Qlx_Release(path);
    /* The membership outlives its document's close. */
    CHECK(QlxPdfContent_OptionalContentMembership_IsVisible(ocm));
    Qlx_Release(extractor);
    Qlx_Release(ocm);
}

/* Copies into a document being created: the copy takes a transform; PDF/A-2a
 * takes no element of a PDF/A-2a document, but a group without content. */
static void CheckCopies(TQlxPdf_Document* elements, TQlxPdf_Document* groups, const char* out) {
    const TQlxPdf_Conformance pdfa2a = 0x1703;
    TFile output = CreateOutput(PathIn(out, "copies.pdf"), NULL);
    TFile levelA = CreateOutput(PathIn(out, "copies-pdfa2a.pdf"), &pdfa2a);
    TQlxPdfContent_ContentExtractor* extractor = PageExtractor(elements, 0, 0);
    TQlxPdfContent_ContentExtractor* groupExtractor = PageExtractor(groups, 0, 0);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TQlxPdfContent_ContentExtractorIterator* groupIterator =
        QlxPdfContent_ContentExtractor_GetIterator(groupExtractor);
    TQlxPdfContent_ContentElement* path = Next(iterator);
    TQlxPdfContent_ContentElement* group = Next(groupIterator);
    TQlxPdfContent_ContentElement* copy = QlxPdfContent_ContentElement_Copy(output.document, path);
    TQlxPdfContent_GroupElement* empty;
    TQlxGeomReal_AffineTransform t = {2, 0, 0, 2, 7, 9}, read;
    /* A copy is an element of its own: it does not equal its source, although two handles of one
       element do. */
    CHECK(copy != NULL && !Qlx_Equals(copy, path));
    CHECK(QlxPdfContent_ContentElement_SetTransform(copy, &t));
    CHECK(QlxPdfContent_ContentElement_GetTransform(copy, &read) && IsTransform(&read, 2, 0, 0, 2, 7, 9));
    /* With a and d at 0, and b and c already 0, the determinant falls from 2 * 2 = 4 to 0. Such a
       matrix would flatten the element to a point and is refused as an invalid argument. */
    t.a = 0;
    t.d = 0;
    CHECK(!QlxPdfContent_ContentElement_SetTransform(copy, &t) && FailedWith(3));
    CHECK(!QlxPdfContent_ContentElement_SetTransform(copy, NULL) && FailedWith(3));
    /* The refusals with code 3 cover, in turn, a missing target, a missing element, a target that
       was opened for reading and a source element that belongs to a document still being created. */
    CHECK(QlxPdfContent_ContentElement_Copy(NULL, path) == NULL && FailedWith(3));
    CHECK(QlxPdfContent_ContentElement_Copy(output.document, NULL) == NULL && FailedWith(3));
    CHECK(QlxPdfContent_ContentElement_Copy(elements, path) == NULL && FailedWith(3) &&
          MessageIs("The document is not writable."));
    CHECK(QlxPdfContent_ContentElement_Copy(output.document, copy) == NULL && FailedWith(3));
    CHECK(QlxPdfContent_ContentElement_Copy(levelA.document, path) == NULL && FailedWith(18));
    CHECK(QlxPdfContent_ContentElement_Copy(levelA.document, group) == NULL && FailedWith(18));
    /* A path passed as a group is refused with code 3 here, whereas the getters of
       CheckClipAndImage answer code 2 to an element of the wrong kind. */
    CHECK(QlxPdfContent_GroupElement_CopyWithoutContent(levelA.document,
                                                        (TQlxPdfContent_GroupElement*)path) == NULL &&
          FailedWith(3));
    empty =
        QlxPdfContent_GroupElement_CopyWithoutContent(levelA.document, (TQlxPdfContent_GroupElement*)group);
    /* The call before this one failed with code 3, so code 0 also shows that a success resets the
       last error. */
    CHECK(empty != NULL && FailedWith(0));
    /* The empty group takes content once, then a page paints it. */
    {
        TQlxPdfContent_Group* filled = QlxPdfContent_GroupElement_GetGroup(empty);
        TQlxPdfContent_Content* content = QlxPdfContent_Group_GetContent(filled);
        TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
        TQlxPdfContent_Group* extracted =
            QlxPdfContent_GroupElement_GetGroup((TQlxPdfContent_GroupElement*)group);
        TQlxPdfContent_Content* closed = QlxPdfContent_Group_GetContent(extracted);
        /* Opening and closing the generator without appending anything is enough to give the group
           its content, which is empty. */
        CHECK(generator != NULL && QlxPdfContent_ContentGenerator_Close(generator));
        /* An extracted group takes no content. */
        CHECK(QlxPdfContent_ContentGenerator_New(closed, false) == NULL && FailedWith(3));
        Qlx_Release(closed);
        Qlx_Release(extracted);
        Qlx_Release(content);
        Qlx_Release(filled);
    }
    /* The generator of another document refuses the copy. */
    {
        TQlxGeomReal_Size size = {100, 100};
        TQlxPdf_Page* page = QlxPdf_Page_Create(levelA.document, &size);
        TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
        TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
        /* The copy was made for output, while this generator writes to levelA. Neither refusal
           spoils the generator: it still accepts the empty group afterwards. */
        CHECK(!QlxPdfContent_ContentGenerator_AppendContentElement(generator, copy) && FailedWith(3) &&
              MessageIs("The content element object belongs to a different document."));
        CHECK(!QlxPdfContent_ContentGenerator_AppendContentElement(generator, NULL) && FailedWith(3));
        CHECK(QlxPdfContent_ContentGenerator_AppendContentElement(generator,
                                                                  (TQlxPdfContent_ContentElement*)empty));
        CHECK(QlxPdfContent_ContentGenerator_Close(generator));
        Qlx_Release(content);
        Qlx_Release(page);
    }
    Qlx_Release(empty);
    Qlx_Release(copy);
    Qlx_Release(group);
    Qlx_Release(path);
    Qlx_Release(groupIterator);
    Qlx_Release(iterator);
    Qlx_Release(groupExtractor);
    Qlx_Release(extractor);
    CloseFile(&levelA);
    CloseFile(&output);
}

/* The content of a group element is read in the group's own space: the
 * plain form of groups.pdf paints a path, a form and a path. */
static void CheckGroupContent(TQlxPdfContent_GroupElement* element) {
    /* Borrows the element, which the caller releases. The extractor is made from the group's
       content instead of a page's and keeps its initial mode, so the nested form shows up as one
       group between the two paths. */
    TQlxPdfContent_Group* group = QlxPdfContent_GroupElement_GetGroup(element);
    TQlxPdfContent_Content* content = QlxPdfContent_Group_GetContent(group);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    const TQlxPdfContent_ContentElementType expected[] = {QLX_CONTENT_ELEMENT_PATH, QLX_CONTENT_ELEMENT_GROUP,
                                                          QLX_CONTENT_ELEMENT_PATH};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        TQlxPdfContent_ContentElement* inner = Next(iterator);
        TQlxGeomReal_AffineTransform t;
        CHECK(QlxPdfContent_ContentElement_GetType(inner) == expected[i]);
        /* Each inner element has the identity transform, so the placement of the surrounding group
           does not enter into it. */
        CHECK(QlxPdfContent_ContentElement_GetTransform(inner, &t) && IsTransform(&t, 1, 0, 0, 1, 0, 0));
        Qlx_Release(inner);
    }
    CHECK(!QlxPdfContent_ContentExtractorIterator_MoveNext(iterator) && FailedWith(0));
    Qlx_Release(iterator);
    Qlx_Release(extractor);
    Qlx_Release(content);
    Qlx_Release(group);
}

/* Changing the mode while reading takes apart only the groups reached
 * afterwards. */
static void CheckModeSwitch(TQlxPdf_Document* groups) {
    TQlxPdfContent_ContentExtractor* extractor = PageExtractor(groups, 0, 0);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TQlxPdfContent_ContentElement* element = Next(iterator);
    int paths = 0, count = 0;
    CHECK(QlxPdfContent_ContentElement_GetType(element) == QLX_CONTENT_ELEMENT_GROUP);
    /* Reading the group's content uses a separate extractor, so the position of the page's
       iterator does not move and the loop below continues with the element after the group. */
    CheckGroupContent((TQlxPdfContent_GroupElement*)element);
    Qlx_Release(element);
    CHECK(QlxPdfContent_ContentExtractor_SetUngrouping(extractor, QLX_UNGROUPING_ALL));
    while ((element = Next(iterator)) != NULL) {
        paths += QlxPdfContent_ContentElement_GetType(element) == QLX_CONTENT_ELEMENT_PATH;
        ++count;
        Qlx_Release(element);
    }
    /* The first group was delivered whole before the switch and its content does not come again.
       Everything after it arrives as paths; equal counts prove that no group was left among the
       five. */
    CHECK(paths == 5 && count == 5);
    Qlx_Release(iterator);
    Qlx_Release(extractor);
}

static int Checks(const char* folder, const char* out) {
    /* Has to be set before CheckClipAndImage runs, which builds the path of its TIFF file from it. */
    g_out = out;
    TFile clipImage = OpenInput(PathIn(folder, "clip_image.pdf"));
    TFile elements = OpenInput(PathIn(folder, "elements.pdf"));
    TFile groups = OpenInput(PathIn(folder, "groups.pdf"));
    TFile levelA = OpenInput(PathIn(folder, "groups-pdfa2a.pdf"));
    TFile created = CreateOutput(PathIn(out, "created.pdf"), NULL);
    TQlxGeomReal_Size size = {100, 100};
    TQlxPdf_Page* page = QlxPdf_Page_Create(created.document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    /* Taken now and used after clipImage is closed, to test what becomes of an extractor whose
       document is gone. */
    TQlxPdfContent_ContentExtractor* closing = PageExtractor(clipImage.document, 0, 0);
    CHECK(clipImage.document != NULL && elements.document != NULL && groups.document != NULL &&
          levelA.document != NULL);
    /* Content of a document being created is not extracted. */
    CHECK(QlxPdfContent_ContentExtractor_New(content) == NULL && FailedWith(3));
    /* A missing handle gives code 2 and the empty answer of the function's type: NULL, false or 0.
       The check above differs in that its content handle is valid but may not be extracted, which
       gives code 3. */
    CHECK(QlxPdfContent_ContentExtractor_New(NULL) == NULL && FailedWith(2));
    CHECK(QlxPdfContent_ContentExtractor_GetIterator(NULL) == NULL && FailedWith(2));
    CHECK(!QlxPdfContent_ContentExtractorIterator_MoveNext(NULL) && FailedWith(2));
    CHECK(QlxPdfContent_ContentElement_GetType(NULL) == 0 && FailedWith(2));
    CHECK(QlxPdfContent_ContentElement_GetOcm(NULL) == NULL && FailedWith(2));
    CHECK(!QlxPdfContent_OptionalContentMembership_IsVisible(NULL) && FailedWith(2));
    CheckClipAndImage(clipImage.document);
    CheckPathsAndText(elements.document);
    CheckCopies(elements.document, levelA.document, out);
    CheckModeSwitch(groups.document);
    Qlx_Release(content);
    Qlx_Release(page);
    CloseFile(&created);
    CloseFile(&levelA);
    CloseFile(&groups);
    CloseFile(&elements);
    CloseFile(&clipImage);
    /* Closing the document closes its extractor. */
    CHECK(QlxPdfContent_ContentExtractor_GetIterator(closing) == NULL && FailedWith(2));
    Qlx_Release(closing);
    if (g_failures == 0) printf("checks passed\n");
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    /* Each command requires its exact number of arguments. Anything else prints the usage and
       returns 2, while the commands return their own result. */
    if (argc == 4 && strcmp(argv[1], "dump") == 0) return Dump(argv[2], argv[3]);
    if (argc == 5 && strcmp(argv[1], "copy") == 0) return Copy(argv[2], atoi(argv[3]), argv[4]);
    if (argc == 4 && strcmp(argv[1], "checks") == 0) return Checks(argv[2], argv[3]);
    fprintf(stderr, "usage: c_api_extract dump FILE MODES | copy FILE PAGE OUT | checks DIR OUT\n");
    return 2;
}
