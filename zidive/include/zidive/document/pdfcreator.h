// The document that creates new content: it completes what it held back
// (a collection dictionary, and the fonts whose completion waits for the
// end of the document) before the document is ended and written.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "radeze/bsestream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

class CAnnotation;
class CCalGrayColorSpace;
class COutline;
class COutlineItem;
class CCalRGBColorSpace;
class CColor;
class CColorSpace;
class CFont;
class CFontDescriptor;
class CFontProgram;
class CICCBasedColorSpace;
class CInstalledFont;
class CImage;
class CIndexedColorSpace;
class CLabColorSpace;
class CSeparationColorSpace;

class CCreator : public CDocument {
public:
    // How a viewer first shows a collection's files; other values are the
    // viewer's default details view.
    enum TCollectionView : int {
        eCollectionDetails = 0,
        eCollectionTile = 1,
        eCollectionNavigatorDetails = 2,
        eCollectionNavigatorTile = 3,
    };
    // What a schema field shows; values above 8 are collection-item text.
    enum TCollSchemaType : int {
        eSchemaText = 0,
        eSchemaDate = 1,
        eSchemaNumber = 2,
        eSchemaFileName = 3,
        eSchemaDescription = 4,
        eSchemaModDate = 5,
        eSchemaCreationDate = 6,
        eSchemaSize = 7,
        eSchemaCompressedSize = 8,
    };
    // A field's part in the sort order; values other than 0 and 1 descend.
    enum TCollSchemaSort : int { eSortNone = 0, eSortAscending = 1, eSortDescending = 2 };

    explicit CCreator(ZAZ::IErrorContext* context) : CDocument(context) {}
    // A creator still open runs its own close, so that what it held back is
    // written; what could not be finished is logged and reported to the file.
    ~CCreator() override;

    // Writes what the creator held back; false when something could not be
    // stored.
    bool FinalizeDocument();
    // Each runs FinalizeDocument, then the document's own; both always run,
    // and the result is true only when both succeed.
    bool Flush() override;
    bool Close() override;
    // As the document's, the copy made between an input document and an
    // output creator of the merge's own, both reporting to the file.
    CByteStreamPtr GetMergedPdf(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                                const CTextString& password) override;
    using CDocument::GetMergedPdf;

    // Makes file, added first when it was not, the initial document (D) of
    // the catalog's Collection. False without Collection, and when the
    // collection has one already.
    bool SetInitialDocument(const ZAZ::CObjectPtr<CEmbeddedFile>& file);

    // Makes the document a portable collection shown in view, with
    // PageMode UseAttachments and the conformance set to compliance. A
    // document without pages gets a cover page, empty (a single space as
    // content) without coverText. Empty, with the collection left in the
    // catalog and no cover added, when the cover text cannot be laid out.
    // A document that is a collection already only gets PageMode again and
    // answers its collection; one that has pages logs an error and gets no
    // cover.
    CObjectPtr CreateCollection(TPDFCompliance compliance, TCollectionView view,
                                const unsigned short* coverText);
    // Adds (or replaces) the schema field name, ordered after the fields
    // added before it, and with a sort other than eSortNone appends it to
    // the sort keys. False without collection or name.
    bool AddSchemaField(const unsigned short* name, TCollSchemaType type, TCollSchemaSort sort, bool visible);

    // A new, empty Type 3 font: name (null: the empty name), bounding box and
    // font matrix as given, no glyphs, codes 0 to 255 of width 0. Empty when
    // no object can be made. The caller puts it into resources.
    CObjectPtr CreateType3Font(const unsigned short* name, const CRect& bbox, const CTransformMatrix& matrix);
    // Adds the glyph procedure charProc (a content stream of the caller's)
    // under glyphName, assigns it to code and gives code the width, keeping
    // Differences, Widths, FirstChar and LastChar consistent; the bounding box
    // and matrix are left alone. A code outside 0 to 255 changes nothing, and
    // so does a null font; codes of the font's own entries outside 0 to 255
    // are passed over.
    void AddType3Glyph(const CObjectPtr& font, int code, const unsigned short* glyphName,
                       const CObjectPtr& charProc, double width);

    // Colour spaces for new content, written into the file at once (colour
    // spaces of a kind the document keeps come from there). The document
    // owns the results; null means failure, reported by the file layer only
    // when an object cannot be made. Base and alternate colour spaces must
    // not be null but where said. Defined with the colour spaces, whose
    // layer sits above the document's.
    //
    // The document's DeviceGray, DeviceRGB or DeviceCMYK for those exact
    // names; any other name is written as a numbered name object and read
    // as a colour space (Pattern, and the abbreviations G, RGB and CMYK),
    // null when it names none.
    CColorSpace* CreateDeviceColorSpace(const char* name);
    // matrix 9 values or null (no Matrix: the identity), whitePoint 3,
    // blackPoint 3 or null, gamma 3; a black point of zeros is not written.
    CCalRGBColorSpace* CreateCalibratedColorSpace(const double* matrix, const double* whitePoint,
                                                  const double* blackPoint, const double* gamma);
    // sRGB primaries under a D65 white point with gamma 2.2.
    CCalRGBColorSpace* CreateCalsRGBSpace();
    // A black point is written only when none of its values is 0.
    CCalGrayColorSpace* CreateCalGrayColorSpace(const double* whitePoint, const double* blackPoint,
                                                double gamma);
    // D65 white with gamma 2.2.
    CCalGrayColorSpace* CreateCalsGraySpace();
    // range 4 values or null; the default range is not written.
    CLabColorSpace* CreateLabColorSpace(const double* whitePoint, const double* blackPoint,
                                        const double* range);
    // count entries of lookup, each as many bytes as base has components.
    CIndexedColorSpace* CreateIndexedColorSpace(int count, const unsigned char* lookup, CColorSpace* base);
    CSeparationColorSpace* CreateSeparationColorSpace(const unsigned short* colorant, CColorSpace* alternate,
                                                      const CObjectPtr& tintTransform);
    // Over DeviceCMYK, tint 1 being fullTint; null unless it has 4
    // components.
    CSeparationColorSpace* CreateSeparationColorSpace(const unsigned short* colorant, CColor& fullTint);
    CColorSpace* CreateDeviceNColorSpace(int count, const unsigned short** colorants, CColorSpace* alternate,
                                         const CObjectPtr& tintTransform);
    // The profile's bytes as they are, described by alternate (its
    // components and family name). Without alternate the profile must be an
    // RGB or CMYK profile and the document's device space of that kind is
    // taken; null otherwise.
    CICCBasedColorSpace* CreateICCColorSpace(IByteStream* profile, CColorSpace* alternate);
    // The colour space device content of kind (gray, RGB or CMYK) uses: the
    // device space, or in a PDF/A document whose output intent does not
    // cover it the calibrated gray, calibrated sRGB or an ICC-based space of
    // the library's CMYK profile. Chosen once per kind until the creator
    // closes; null for other kinds.
    CColorSpace* CreateAptDeviceColorSpace(DOC::IColorSpace::TType kind);
    // What to use in place of definition in a PDF/A document: a device name
    // becomes the apt space's definition; the device spaces under an
    // Indexed, Separation, DeviceN (and its Colorants) or Pattern array are
    // replaced in place and the array returned. A definition that reaches
    // itself, or nests deeper than kMaxConvertedNesting, is left unchanged
    // where it does and reported to the file as an invalid colour space.
    CObjectPtr ConvertColorSpace(const CObjectPtr& definition);
    // Definitions nest this deep at most: real ones need four levels (a
    // Pattern over an Indexed over a Separation over its alternate).
    static constexpr int kMaxConvertedNesting = 8;

    // Functions written into the file at once with their data, read from
    // data during the call (not checked against the other arguments).
    // domain 2 × inputs values, range 2 × outputs, each null for pairs
    // [0 1]; size one value per input.
    CObjectPtr CreateSampledFunction(int inputs, int outputs, double* domain, double* range, int* size,
                                     int bitsPerSample, IByteStream* samples);
    // program: the braced calculator text.
    CObjectPtr CreatePostScriptFunction(int inputs, int outputs, double* domain, double* range,
                                        IByteStream* program);
    // A direct function-based shading dictionary over function, with a
    // Background when background has components. colorSpace must not be
    // null; transform, when given, becomes the shading's Matrix.
    CObjectPtr CreateFunctionBasedShading(const CRect& box, CColorSpace* colorSpace, const CColor& background,
                                          CTransformMatrix* transform, const CObjectPtr& function);

    // Direct Group and soft-mask dictionaries for form XObjects;
    // colorSpace must not be null.
    CObjectPtr CreateTransparencyGroup(CColorSpace* colorSpace, bool isolated, bool knockout);
    CObjectPtr CreateSoftMask(bool alpha, const CObjectPtr& group);
    // An image XObject from the first page of an image file, its format
    // told by its content; in a PDF/A document its colour space made
    // device-independent where the output intent asks, and for PDF/A-1 its
    // soft mask turned into a stencil mask. An image over an empty object
    // when the file cannot be read. Defined with the images.
    CImage CreateImage(IByteStream* file);
    // A stencil mask from a one-bit, one-component gray image file without
    // masks of its own; an image over an empty object otherwise.
    CImage CreateImageMask(IByteStream* file);

    // Fonts for new content, made from a font file (TrueType, OpenType,
    // Type 1 or CFF; faceName, null for the first, picks a font of a
    // collection) and owned by the document. encoding is a predefined CMap
    // (a composite font, for a program that can be CID-keyed), else
    // "WinAnsiEncoding" or the name of a code-page file "<encoding>.txt" in
    // the process's working directory (a simple font; a name holding "/",
    // "\" or "..", or beginning with ".", is refused, logged, and the font
    // keeps WinAnsiEncoding). The program is embedded with embed (a
    // symbolic TrueType program always is). With subset (and for the
    // embedded composite fonts the program forces), the font waits, locked,
    // for the end of the document, when FinalizeDocument subsets and
    // completes it to what text marked in it; otherwise it is completed and
    // written now. The same font file, face, encoding and flags give the
    // same font until the document is finalised. Null for an invalid or
    // unreadable stream (a program that cannot be read reports 0x8A1A0001).
    // Defined with the fonts, whose layer sits above the document's.
    CFont* CreateEmbeddedFont(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* faceName,
                              const char* encoding, bool subset, bool embed);
    // The same for an installed font: its file (or data held in memory),
    // its name picking the face. Remembered under the font's name and path
    // (or data), so that a second request neither opens nor reads the file.
    CFont* CreateEmbeddedFont(CInstalledFont* font, const char* encoding, bool subset, bool embed);
    // A new ToUnicode CMap stream, written at once, for count codes (at
    // most 65,536) mapped to one Unicode unit each (0: none); with onlyUsed
    // and used, only the codes whose flag is set. twoByteCodes writes codes
    // of four hexadecimal digits, else of two. registry (not null) names
    // the map: in PDFDocEncoding, "?" for a character it lacks, cut to 127
    // bytes. In a PDF/A document of level U, U+FEFF and U+FFFE become
    // private-use values (U+E000 + code mod 6399). Empty when unicodes is
    // null, count is below 1 or no code has a value.
    CObjectPtr CreateToUnicode(const bool* used, int count, const unsigned short* unicodes, bool twoByteCodes,
                               bool onlyUsed, const unsigned short* registry);

    // Complete a font that waited for the end of the document to what text
    // marked in it (the codes of a simple font's used set, the glyphs of a
    // CID font's program; with the keep-space flag the space too): the
    // program subset to those glyphs under a subset tag no other subset of
    // the same font name in this document has, and written compressed;
    // FirstChar, LastChar and Widths, or W, of the used codes; Differences
    // cut to them; a ToUnicode map; for PDF/A-1 the CharSet (simple fonts
    // of Type 1 or CFF outlines) or the CIDSet. A font that text never used
    // is completed as a font of glyph 0 (and the space when kept), with
    // FirstChar and LastChar 32 or an empty W, so that no font is left
    // without program. True when text used the font; false, and nothing
    // changed, for a null font. The caller stores the font. Defined with
    // the fonts.
    bool FinalizeSimpleFont(CFont* font);
    bool FinalizeCIDFont(CFont* font);

    // Objects whose content lives elsewhere (pdfcreatorforms.cpp). PDF/A
    // forbids them all: in a PDF/A document each is refused with a report
    // and answers empty.
    // A reference XObject naming page `page` of the file fileSpec names.
    CObjectPtr CreateReferenceForm(CRect& bbox, const CObjectPtr& fileSpec, int page);
    // PostScript code, stored compressed: a form marked Subtype2 /PS when
    // asForm, else a PostScript XObject; level1 (may be empty) its Level 1
    // variant.
    CObjectPtr CreatePostScriptForm(CRect& bbox, ZAZ::IBasicStream<unsigned char>* code,
                                    const CObjectPtr& level1, bool asForm);
    // A form whose data is the external file fileSpec names, with its filter
    // (may be null) and decode parameters (may be empty).
    CObjectPtr CreateFormFromFile(CRect& bbox, const CObjectPtr& fileSpec, const char* filter,
                                  const CObjectPtr& decodeParms);
    // An OPI 1.3 dictionary: the high-resolution image's file, its size in
    // pixels and the page coordinates of its four corners.
    CObjectPtr CreateOPI(const char* fileName, int width, int height, double x1, double y1, double x2,
                         double y2, double x3, double y3, double x4, double y4);
    // An alternate-image dictionary for image, with its optional content
    // (may be empty).
    CObjectPtr CreateAlternate(bool defaultForPrinting, const CObjectPtr& image,
                               const CObjectPtr& optionalContent);
    // A new annotation of the subtype (a generic one for names without a
    // class of their own) with rect and, when given, the normal appearance;
    // not on any page. The caller takes the first reference. Defined with
    // the annotations.
    CAnnotation* CreateAnnotation(const char* subtype, CRect& rect, const CObjectPtr& appearance);

    // The document's outline: the one GetOutlines loaded, else a new empty
    // one, kept by the document. Putting it into the catalog is the
    // caller's business.
    COutline* CreateOutlines();
    // A new item with title and, when not empty, destination; the caller
    // owns its one reference.
    COutlineItem* CreateOutlineItem(const CString& title, const CObjectPtr& destination);
    // Such an item appended to parent, which holds it.
    COutlineItem* AddOutlineItem(COutline* parent, const CString& title, const CObjectPtr& destination);

protected:
    // Whether FinalizeDocument completes and writes the fonts made for new
    // text; the input document of the split/merge layer makes none of its
    // own to write, and keeps its fonts as they were read.
    virtual bool FinalizesFonts() const { return true; }

    // Whether fonts keep the space glyph when they are subset, text having
    // shown it or not.
    bool m_bKeepSpaceGlyph = false;

private:
    // False, with the report, in a PDF/A document, which may hold no `what`.
    bool AllowsOutsideContent(const char* what);
    // Writes a new numbered array holding family and, when given,
    // parameters, for the colour-space creators.
    CObjectPtr NewColorSpaceArray(const char* family, const CObjectPtr& parameters);
    // The definition a content stream or an array names space by.
    static CObjectPtr Definition(CColorSpace* space);
    // ConvertColorSpace within one walk over a definition graph, which
    // visits each array once.
    struct CConversionWalk;
    CObjectPtr ConvertColorSpace(const CObjectPtr& definition, CConversionWalk& walk, int depth);
    void ConvertElement(const CObjectPtr& array, int index, CConversionWalk& walk, int depth);

    // Appends an empty cover page; false when the cover text cannot be laid
    // out.
    bool AddCollectionCover(const unsigned short* coverText);

    // The steps of CreateEmbeddedFont (pdfcreatorfonts.cpp).
    friend class CEmbeddedFontBuilder;
    // Completes and stores the fonts that wait for the end of the document,
    // in the order they were made; false when a font cannot be stored (the
    // fonts after it then stay unwritten). Defined with the fonts.
    bool FinalizeFonts();
    // Completes program's glyph set with the glyphs its kept glyphs need and
    // gives the subset tag of the set, a subset of the font named fontName:
    // the set's own tag unless another subset of that name in this document
    // took it, then the next free one. Null without glyph set.
    const char* SubsetTag(CFontProgram& program, const std::string& fontName);

    // The order ("O") the next schema field takes.
    int m_nSchemaFieldCount = 0;
    // CreateAptDeviceColorSpace's choices, owned by the document.
    CColorSpace* m_pDeviceGray = nullptr;
    CColorSpace* m_pDeviceRGB = nullptr;
    CColorSpace* m_pDeviceCMYK = nullptr;
    // CreateEmbeddedFont's fonts by request, and the descriptors of fonts
    // not embedded by program and name; owned by the document.
    std::unordered_map<std::string, CFont*> m_mapFonts;
    std::unordered_map<std::string, CFontDescriptor*> m_mapSharedDescriptors;
    // The fonts that wait for the end of the document, in the order made.
    std::vector<CFont*> m_aFontsToFinalize;
    // The subset tags given in this document, by font name.
    std::unordered_map<std::string, std::unordered_set<std::string>> m_mapSubsetTags;
};

}  // namespace PDF
