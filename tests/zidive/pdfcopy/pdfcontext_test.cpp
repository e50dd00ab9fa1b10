/*
 * Checks the schema that types the objects of a PDF: a context is asked with a key or index and
 * the value found there, and answers the context of that value or none. Tables first ask single
 * contexts through Ask and compare class names, weak marks and volatile marks. DumpSchema then
 * follows the answers from a set of roots until no new context turns up; its text is held against
 * a stored copy and, key by key, against a published model whose differences need a listed reason.
 * The last tests type whole files with WalkSchema.
 */
#include "zidive/pdfcopy/pdfcontext.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "schema_walk_fuzz.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfwidgetannotation.h"

namespace CTX {
namespace {

namespace fs = std::filesystem;
using PDF::CFile;
using PDF::CObjectPtr;
namespace Testing = PDF::Testing;
namespace Fuzzing = PDF::Fuzzing;

// The name a context's class has in the schema, such as CTX::CWeakRef<CTX::CPages>.
std::string NameOf(const IContext* context) {
    // Null is spelled out because it is an ordinary answer of a lookup: the tables below expect
    // "null" where a value gets no context.
    if (context == nullptr) return "null";
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence free as the deleter and not delete.
    // typeid(*context) names the class of the object itself because IContext is polymorphic;
    // typeid(context) would name the pointer type for each context alike.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*context).name(), nullptr, nullptr, &status), &std::free);
    // A status other than 0 means there is no demangled text and the pointer is null. The raw type
    // name is returned then, so that no string is built from null and a comparison that fails
    // still shows which class it met.
    return status == 0 ? name.get() : typeid(*context).name();
}

// The contexts that have no instance of their own in the library, made here
// to ask their lookups.
const CAnnot kAnnot;
const CInfo kInfo;
const CArray kArray;
// The object is declared const, so the pointer handed out here may be used for lookups alone:
// writing through it would be undefined behaviour. The cast is needed because TCase and the
// lookups carry contexts as plain IContext pointers. The same holds for the two functions below.
IContext* Array() {
    return const_cast<CArray*>(&kArray);
}
IContext* Annot() {
    return const_cast<CAnnot*>(&kAnnot);
}
IContext* Info() {
    return const_cast<CInfo*>(&kInfo);
}

// A file holding the streams and references the cases name: 4 is a
// calculator function, 5 a plain stream, 6 an exponential function, 7 a
// stencil mask.
class CSchemaFixture : public ::testing::Test {
protected:
    // Objects 1 to 3 are the least that makes a one-page document, and cases name them where a
    // real catalog, page-tree node or page is wanted. Of the others 4, 5 and 7 are streams and 6
    // is a dictionary, which matters for lookups that accept only one of the two: a type 3 font's
    // glyph procedure is a stream, a type 2 function is not.
    CSchemaFixture() {
        Testing::CPdfBuilder pdf;
        pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        pdf.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        pdf.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
        pdf.Stream(4, "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ }");
        pdf.Stream(5, "", "data");
        pdf.Object(6, "<</FunctionType 2 /N 1>>");
        // There is no /Subtype here. The entry /ImageMask true is what makes a movie's /Poster
        // answer CMaskImage for "7 0 R", while it answers CImage for the plain stream "5 0 R".
        pdf.Stream(7, "/ImageMask true /Width 1 /Height 1", "\xFF");
        pdf.XRefTable("/Size 8 /Root 1 0 R");
        m_text = pdf.Text();
        // The ASSERT macros return from the function they stand in and cannot be used in a
        // constructor. A file that fails to open is recorded as a failure here, and the test body
        // still runs.
        EXPECT_TRUE(m_file.Open(Testing::Memory(m_text), false));
    }
    // Values parsed in a test body are locals of that body, so they are released before the file
    // they were resolved in is closed here.
    ~CSchemaFixture() override { m_file.Close(); }

    // The value written in text ("null" for none), references resolved.
    CObjectPtr Value(const std::string& text) { return Testing::ParseText(text, &m_file); }
    // The values of kShapes.
    std::vector<CObjectPtr> Shapes();

    // Declared before m_file, so it is destroyed after the file that was opened from it.
    std::string m_text;
    CFile m_file{nullptr};
};

// What a walker asks: the context of key or index under context, or the
// marker "no lookup" when the context is of neither shape.
using TWhere = std::variant<const char*, int>;
// Two outcomes must stay apart: "null" says the context was asked and typed nothing, "no lookup"
// says it cannot be asked with this kind of position. CPageCount under /Any and CProcSet at index
// 0 give the second, while CProcSet under /PDF answers CProcSetName.
std::string Ask(IContext* context, const TWhere& where, PDF::CObject* value) {
    if (const auto* key = std::get_if<const char*>(&where)) {
        // The cast decides at run time whether the context is of the dictionary shape. A null
        // context casts to null as well and would also end in "no lookup".
        const auto* dictionary = dynamic_cast<const CDict*>(context);
        return dictionary != nullptr ? NameOf(dictionary->Get(*key, value)) : "no lookup";
    }
    const auto* array = dynamic_cast<const CArray*>(context);
    return array != nullptr ? NameOf(array->Get(std::get<int>(where), value)) : "no lookup";
}

// One question to the schema with the name of the context that must come back. A value of "null"
// is a case of its own: a plain field answers CNull for it, some keys answer their usual context,
// and others answer nothing.
struct TCase {
    IContext* context;
    // A bare 0 in a row is an index: the variant's converting constructor receives an int, which
    // does not convert to const char*, so it cannot be mistaken for a null key.
    TWhere where;
    const char* value;
    // Compared as text with what NameOf gives, so a wrong answer shows up in the failure message
    // as a class name and not as an address.
    std::string expected;
};

// Only for failure messages: "/Kids" for a key, "[-1]" for an index.
std::string Where(const TWhere& where) {
    if (const auto* key = std::get_if<const char*>(&where)) return std::string("/") + *key;
    return "[" + std::to_string(std::get<int>(where)) + "]";
}

// Gives the one instance of a schema class as the IContext pointer that TCase stores. Two calls
// for one class return the same address, which the comparisons by pointer further down rely on.
template <class T>
IContext* I() {
    return Instance<T>();
}

using CFontArray = CArrayImp<CFont, CReal>;

// Many rows come in sets that fix the borders of one rule. CArrayImpRep<CString, CPage> answers
// CString at 4 and CPage at 5, as 4 % 2 is 0 and 5 % 2 is 1. At -1 it answers null, since the
// remainder is -1 in C++, and at -2 CString again, since the remainder is 0. CArrayImp does not
// repeat and types nothing at 2 when it has two positions.
TEST_F(CSchemaFixture, LookupsAnswerTheContextOfEachShapeOfValue) {
    // Expected names are written as the demangler prints them, with unused template parameters as
    // void: CArrayImpRep has six parameters, so one element type is followed by five voids. Adding
    // a parameter to such a class changes these texts and the stored dump, even if no lookup
    // behaves differently.
    const std::string fieldValueArray = "CTX::CArrayImpRep<CTX::CTextString, void, void, void, void, void>";
    // One text serves /Encode, /Decode and /Range, which the function contexts type alike.
    const std::string numberArray = "CTX::CArrayImpRep<CTX::CReal, void, void, void, void, void>";
    const TCase cases[] = {
        // The bases type nothing.
        {I<CDict>(), "Type", "/Page", "null"},
        {Array(), 3, "/A", "null"},
        {I<CArrayImpRep<CName>>(), -7, "/A", "CTX::CName"},
        // A plain field answers CNull for a null value, alternatives null.
        {I<CPages>(), "Count", "null", "CTX::CNull"},
        {I<CExtGState>(), "TR", "null", "null"},
        // Positions: a fixed array answers its positions only; a repeated
        // one by the remainder with its sign.
        {I<CArrayImp<CInteger, CInteger>>(), 1, "3", "CTX::CInteger"},
        {I<CArrayImp<CInteger, CInteger>>(), 2, "3", "null"},
        {I<CArrayImp<CInteger, CInteger>>(), -1, "3", "null"},
        {I<CArrayImpRep<CString, CPage>>(), 4, "(a)", "CTX::CString"},
        {I<CArrayImpRep<CString, CPage>>(), 5, "<<>>", "CTX::CPage"},
        {I<CArrayImpRep<CString, CPage>>(), -1, "<<>>", "null"},
        {I<CArrayImpRep<CString, CPage>>(), -2, "(a)", "CTX::CString"},
        // Alternatives by kind: an integer is no real; a stream is a function.
        {I<CArrayImp<CAltType<CReal, CRectangle>>>(), 0, "3", "null"},
        {I<CArrayImp<CAltType<CReal, CRectangle>>>(), 0, "3.5", "CTX::CReal"},
        {I<CArrayImp<CAltType<CReal, CRectangle>>>(), 0, "[1 2 3 4]", "CTX::CRectangle"},
        {I<CSMaskDict>(), "TR", "4 0 R", "CTX::CType4Function"},
        // Keys compare exactly.
        {I<CPages>(), "type", "/Pages", "null"},
        {I<CPages>(), "Type ", "/Pages", "null"},
        {I<CNameTree<CPage>>(), "Kids", "[]",
         "CTX::CArrayImpRep<CTX::CNameTree<CTX::CPage>, void, void, void, void, void>"},
        {I<CArrayImpRep<CString, CPage>>(), 1, "null", "CTX::CNull"},

        // Page-tree kids, functions, colour spaces, shadings, patterns.
        {I<CPagesKids>(), 0, "<</Kids <<>>>>", "CTX::CPage"},
        {I<CPagesKids>(), 1000, "<</Kids []>>", "CTX::CPages"},
        {I<CPagesKids>(), -1, "7", "CTX::CPage"},
        {I<CPagesKids>(), 0, "null", "CTX::CNull"},
        {I<CSMaskDict>(), "TR", "<<>>", "CTX::CType0Function"},
        {I<CSMaskDict>(), "TR", "<</FunctionType 1>>", "null"},
        {I<CSMaskDict>(), "TR", "<</FunctionType /Two>>", "null"},
        {I<CSMaskDict>(), "TR", "6 0 R", "CTX::CType2Function"},
        {I<CColorSpaceResources>(), "A", "[/Pattern /DeviceRGB]", "CTX::CUncoloredPatternColorSpace"},
        {I<CColorSpaceResources>(), "A", "[/Pattern]", "CTX::CColoredPatternColorSpace"},
        {I<CColorSpaceResources>(), "A", "[/DeviceRGB]", "CTX::CDeviceColorSpace"},
        {I<CColorSpaceResources>(), "A", "/G", "CTX::CDeviceColorSpace"},
        {I<CColorSpaceResources>(), "A", "[/I /DeviceRGB 1 (ab)]", "CTX::CIndexedColorSpace"},
        {I<CColorSpaceResources>(), "A", "[/Lab <<>>]", "CTX::CABCBasedColorSpace"},
        {I<CColorSpaceResources>(), "A", "[/Foo]", "null"},
        {I<CColorSpaceResources>(), "A", "[/DeviceRGB /DeviceGray]", "null"},
        {I<CColorSpaceResources>(), "A", "<</N 3>>", "null"},
        {I<CColorSpaceResources>(), "A", "null", "null"},
        {I<CShadingResources>(), "S", "<</ShadingType 7>>", "CTX::CType7Shading"},
        {I<CShadingResources>(), "S", "<</ShadingType 8>>", "null"},
        {I<CShadingResources>(), "S", "<<>>", "null"},
        {I<CPatternResources>(), "P", "<</PatternType 1>>", "CTX::CTilingPattern"},
        {I<CPatternResources>(), "P", "<</PatternType 2>>", "CTX::CShadingPattern"},
        {I<CPatternResources>(), "P", "<<>>", "null"},
        {I<CPropertiesResources>(), "P", "<</Anything 1>>", "CTX::CProperties"},
        {I<CPropertiesResources>(), "P", "null", "CTX::CProperties"},

        // The catalog.
        {I<CCatalog>(), "Pages", "2 0 R", "CTX::CPages"},
        {I<CCatalog>(), "Type", "/Catalog", "null"},
        {I<CCatalog>(), "Threads", "[]", "CTX::CArrayImpRep<CTX::CThread, void, void, void, void, void>"},
        // The page: its own keys, then those of the page tree.
        {I<CPage>(), "Contents", "null", "null"},
        {I<CPage>(), "Contents", "/Name", "null"},
        {I<CPage>(), "Thumb", "null", "CTX::CNull"},
        {I<CPage>(), "Rotate", "90", "null"},
        {I<CPage>(), "Parent", "2 0 R", "CTX::CWeakRef<CTX::CPages>"},
        {I<CPage>(), "MediaBox", "/Letter", "CTX::CRectangle"},
        {I<CPage>(), "TrimBox", "[0 0 1 1]", "CTX::CRectangle"},
        {I<CPage>(), "Resources", "[]", "CTX::CResources"},
        {I<CPage>(), "SeparationInfo", "<<>>", "CTX::CSeparation"},
        // Annotations: /P for any value; generated names.
        {Annot(), "P", "null", "CTX::CWeakRef<CTX::CPage>"},
        {Annot(), "Rect", "null", "CTX::CNull"},
        {Annot(), "Contents", "(x)", "CTX::CTextString"},
        // Form fields.
        {I<CFormField>(), "V", "/Off", "CTX::CName"},
        {I<CFormField>(), "V", "3", "null"},
        {I<CFormField>(), "V", "null", "null"},
        {I<CFormField>(), "DV", "5 0 R", "CTX::CStream"},
        {I<CFormField>(), "V", "[(a) (b)]", fieldValueArray},
        {I<CFormField>(), "Parent", "null", "CTX::CWeakRef<CTX::CFormField>"},
        {I<CFormField>(), "DA", "(/Helv 0 Tf)", "CTX::CString"},
        // Document information: any string is a text string.
        {Info(), "Title", "(A title)", "CTX::CTextString"},
        {Info(), "Title", "3", "null"},
        {Info(), "Custom", "(x)", "CTX::CTextString"},
        {Info(), "Trapped", "/False", "CTX::CName"},
        // Optional-content order.
        {I<COCGOrder>(), 0, "(Label)", "CTX::CTextString"},
        {I<COCGOrder>(), 2, "[]", "CTX::COCGOrder"},
        {I<COCGOrder>(), 1, "(Label)", "null"},
        {I<COCGOrder>(), 0, "null", "null"},

        // Page tree and resources.
        {I<CPages>(), "Parent", "<<>>", "CTX::CWeakRef<CTX::CPages>"},
        {I<CWeakRef<CPages>>(), "Kids", "[]", "CTX::CPagesKids"},
        {I<CPages>(), "Parent", "null", "CTX::CNull"},
        {I<CPages>(), "Rotate", "0", "null"},
        {I<CPages>(), "Count", "3", "CTX::CPageCount"},
        {I<CPageCount>(), "Any", "1", "no lookup"},
        {I<CExtGStateResources>(), "GS1", "7", "CTX::CExtGState"},
        {I<CExtGStateResources>(), "GS1", "null", "CTX::CNull"},
        {I<CResources>(), "ProcSet", "[/PDF]", "CTX::CProcSet"},
        {I<CProcSet>(), 0, "/PDF", "no lookup"},
        {I<CProcSet>(), "PDF", "/PDF", "CTX::CProcSetName"},
        {I<CExtGState>(), "TR", "[/Identity /Identity /Identity /Identity]",
         "CTX::CArrayImp<CTX::CAltType<CTX::CName, CTX::CFunction, void, void>, CTX::CAltType<CTX::CName, "
         "CTX::CFunction, void, void>, CTX::CAltType<CTX::CName, CTX::CFunction, void, void>, "
         "CTX::CAltType<CTX::CName, CTX::CFunction, void, void>, void, void>"},
        {I<CExtGState>(), "TR", "/Identity", "CTX::CName"},
        {I<CExtGState>(), "TR2", "6 0 R", "CTX::CType2Function"},
        {I<CExtGState>(), "TR", "1", "null"},
        {I<CTransferArray>(), 3, "<<>>", "CTX::CType0Function"},
        {I<CTransferArray>(), 4, "/Identity", "null"},
        {I<CExtGState>(), "BG", "/Default", "CTX::CName"},
        {I<CExtGState>(), "UCR2", "4 0 R", "CTX::CType4Function"},
        {I<CExtGState>(), "Font", "3", "CTX::CArrayImp<CTX::CFont, CTX::CReal, void, void, void, void>"},
        {I<CExtGState>(), "Font", "null", "CTX::CNull"},
        {I<CFontArray>(), 1, "12", "CTX::CReal"},
        {I<CFontArray>(), 1, "null", "CTX::CNull"},
        {I<CFontArray>(), 2, "12", "null"},
        {I<CExtGState>(), "SMask", "/None", "CTX::CName"},
        {I<CExtGState>(), "SMask", "<</S /Luminosity>>", "CTX::CSMaskDict"},
        {I<CExtGState>(), "LW", "1", "null"},
        {I<CSMaskDict>(), "TR", "/Identity", "CTX::CName"},
        {I<CSMaskDict>(), "BC", "[0]", "null"},
        {I<CSeparation>(), "Pages", "[]", "CTX::CArrayImpRep<CTX::CPage, void, void, void, void, void>"},
        {I<CArrayImpRep<CPage>>(), 3, "3 0 R", "CTX::CPage"},
        {I<CSeparation>(), "ColorSpace", "[/Separation /Spot /DeviceCMYK 6 0 R]",
         "CTX::CSeparationColorSpace"},
        {I<CSeparation>(), "DeviceColorant", "/Spot", "null"},
        {I<CBoxColorInfo>(), "CropBox", "<<>>", "null"},
        {I<CTransition>(), "S", "/Wipe", "null"},
        {I<CPagePiece>(), "App", "<<>>", "null"},

        // Colour-space arrays by position.
        {I<CICCBasedColorSpace>(), 0, "/ICCBased", "CTX::CName"},
        {I<CICCBasedColorSpace>(), 1, "5 0 R", "CTX::CICCProfile"},
        {I<CICCBasedColorSpace>(), 2, "5 0 R", "null"},
        {I<CICCProfile>(), "Alternate", "/DeviceRGB", "CTX::CDeviceColorSpace"},
        {I<CICCProfile>(), "N", "3", "null"},
        {I<CIndexedColorSpace>(), 1, "/DeviceRGB", "CTX::CDeviceColorSpace"},
        {I<CIndexedColorSpace>(), 1, "null", "null"},
        {I<CIndexedColorSpace>(), 2, "255", "CTX::CInteger"},
        {I<CIndexedColorSpace>(), 3, "(abc)", "CTX::CString"},
        {I<CIndexedColorSpace>(), 3, "5 0 R", "CTX::CLookupStream"},
        {I<CIndexedColorSpace>(), 3, "/Lookup", "null"},
        {I<CSeparationColorSpace>(), 1, "/Spot", "CTX::CName"},
        {I<CSeparationColorSpace>(), 2, "/DeviceCMYK", "CTX::CDeviceColorSpace"},
        {I<CSeparationColorSpace>(), 3, "6 0 R", "CTX::CType2Function"},
        {I<CSeparationColorSpace>(), 4, "null", "null"},
        {I<CDeviceNColorSpace>(), 1, "[/Cyan /Spot]",
         "CTX::CArrayImpRep<CTX::CName, void, void, void, void, void>"},
        {I<CArrayImpRep<CName>>(), 1, "/Spot", "CTX::CName"},
        {I<CDeviceNColorSpace>(), 4, "<<>>", "CTX::CDeviceNAttrs"},
        {I<CDeviceNAttrs>(), "Colorants", "<<>>",
         "CTX::CDictImp<CTX::CDict, CTX::CFieldAnyName<CTX::CSeparationColorSpace> >"},
        {I<CColorantsMap>(), "Spot", "[/Separation /Spot /DeviceGray 6 0 R]", "CTX::CSeparationColorSpace"},
        {I<CColorantsMap>(), "Spot", "/DeviceGray", "CTX::CSeparationColorSpace"},
        {I<CColorantsMap>(), "Spot", "null", "CTX::CNull"},
        {I<CDeviceNAttrs>(), "Process", "<<>>", "null"},
        {I<CABCBasedColorSpace>(), 1, "<<>>", "CTX::CDict"},
        {I<CDict>(), "WhitePoint", "[1 1 1]", "null"},
        {I<CDeviceColorSpace>(), "Any", "1", "no lookup"},
        {I<CDeviceColorSpace>(), 0, "1", "no lookup"},
        {I<CUncoloredPatternColorSpace>(), 1, "/DeviceRGB", "CTX::CDeviceColorSpace"},
        // Functions.
        {I<CType0Function>(), "Encode", "[0 1]", numberArray},
        {I<CType0Function>(), "Decode", "[0 1]", numberArray},
        {I<CType0Function>(), "Range", "[0 1]", numberArray},
        {I<CType0Function>(), "Size", "[2]", "null"},
        {I<CType3Function>(), "Range", "[0 1]", numberArray},
        {I<CType3Function>(), "Functions", "[]", "null"},
        {I<CType3Function>(), "Bounds", "[]", "null"},
        {I<CType4Function>(), "Range", "[0 1]", numberArray},
        {I<CType2Function>(), "C0", "[0]", "null"},
        {I<CNumberArray>(), -3, "1", "CTX::CReal"},
        {I<CNumberArray>(), 0, "null", "CTX::CNull"},
        // Shadings and patterns.
        {I<CType2Shading>(), "Function", "[6 0 R 6 0 R]", "CTX::CType0Function"},
        {I<CType2Shading>(), "ColorSpace", "/DeviceRGB", "CTX::CDeviceColorSpace"},
        {I<CType4Shading>(), "Function", "6 0 R", "CTX::CType2Function"},
        {I<CType4Shading>(), "Filter", "/FlateDecode", "null"},
        {I<CType2Shading>(), "Coords", "[0 0 1 1]", "null"},
        {I<CTilingPattern>(), "Resources", "<<>>", "CTX::CResources"},
        {I<CTilingPattern>(), "Matrix", "[1 0 0 1 0 0]", "CTX::CMatrix"},
        {I<CTilingPattern>(), "BBox", "[0 0 1 1]", "CTX::CRectangle"},
        {I<CTilingPattern>(), "Filter", "/FlateDecode", "null"},
        {I<CMatrix>(), 5, "0", "CTX::CReal"},
        {I<CMatrix>(), 6, "0", "null"},
        {I<CShadingPattern>(), "Shading", "<</ShadingType 2>>", "CTX::CType2Shading"},
        {I<CShadingPattern>(), "ExtGState", "<<>>", "CTX::CExtGState"},
        {I<CShadingPattern>(), "Matrix", "[1 0 0 1 0 0]", "null"},

        // Streams: filters, decode parameters; /Length and /DL untyped.
        {I<CStream>(), "Length", "5", "null"},
        {I<CContent>(), "DL", "5", "null"},
        {I<CICCProfile>(), "Length", "5", "null"},
        {I<CStream>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CStream>(), "FFilter", "[/A85 /Fl]", "CTX::CFilterArray"},
        {I<CFilterArray>(), 1, "null", "CTX::CNull"},
        {I<CFilterArray>(), 0, "/Fl", "CTX::CFilter"},
        {I<CStream>(), "Filter", "null", "null"},
        {I<CStream>(), "Filter", "<<>>", "null"},
        {I<CStream>(), "Filter", "3", "null"},
        {I<CStream>(), "DecodeParms", "<</JBIG2Globals 5 0 R>>", "CTX::CJBIG2DecodeParms"},
        {I<CStream>(), "DecodeParms", "<</JBIG2Globals <<>>>>", "CTX::CDecodeParms"},
        {I<CJBIG2DecodeParms>(), "JBIG2Globals", "5 0 R", "CTX::CJBIG2Globals"},
        {I<CJBIG2DecodeParms>(), "Predictor", "12", "null"},
        {I<CJBIG2Globals>(), "Filter", "/Fl", "CTX::CFilter"},
        {I<CStream>(), "FDecodeParms", "[<<>> null]", "CTX::CDecodeParmsArray"},
        {I<CDecodeParmsArray>(), 1, "null", "CTX::CDecodeParms"},
        {I<CDecodeParms>(), "Columns", "3", "null"},
        {I<CStream>(), "DecodeParms", "null", "null"},
        {I<CType0Function>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CType4Function>(), "DecodeParms", "<<>>", "CTX::CDecodeParms"},
        // Metadata, XObjects, images, masks.
        {I<CCatalog>(), "Metadata", "5 0 R", "CTX::CDocumentMetadata"},
        {I<CImage>(), "Metadata", "null", "CTX::CNull"},
        {I<CImage>(), "Metadata", "5 0 R", "CTX::CMetadata"},
        {I<CMetadata>(), "Subtype", "/XML", "CTX::CName"},
        {I<CImage>(), "Subtype", "/Image", "null"},
        {I<CForm>(), "Type", "/XObject", "null"},
        {I<CImage>(), "Width", "1", "null"},
        {I<CImage>(), "Mask", "5 0 R", "CTX::CMaskImage"},
        {I<CImage>(), "Mask", "[1 2]", "CTX::CColorKeyMask"},
        {I<CColorKeyMask>(), 1, "2", "CTX::CInteger"},
        {I<CImage>(), "Mask", "/None", "null"},
        {I<CImage>(), "Mask", "null", "null"},
        {I<CImage>(), "SMask", "6 0 R", "CTX::CSMaskImage"},
        {I<CImage>(), "SMask", "null", "CTX::CNull"},
        {I<CSMaskImage>(), "ColorSpace", "/DeviceGray", "CTX::CDeviceColorSpace"},
        {I<CMaskImage>(), "ImageMask", "true", "CTX::CBoolean"},
        {I<CMaskImage>(), "OPI", "<<>>", "CTX::COPI"},
        {I<COPI>(), "Version", "1.3", "null"},
        {I<CImage>(), "Resources", "<<>>", "null"},
        {I<CImage>(), "Alternates", "7", "CTX::CArrayImpRep<CTX::CAlternate, void, void, void, void, void>"},
        {I<CImage>(), "Alternates", "null", "CTX::CNull"},
        {I<CArrayImpRep<CAlternate>>(), 2, "<<>>", "CTX::CAlternate"},
        {I<CAlternate>(), "Image", "7 0 R", "CTX::CMaskImage"},
        {I<CAlternate>(), "Image", "null", "CTX::CImage"},
        {I<CAlternate>(), "DefaultForPrinting", "true", "CTX::CBoolean"},
        {I<CThumbnail>(), "ColorSpace", "/DeviceRGB", "CTX::CDeviceColorSpace"},
        // Forms and groups.
        {I<CForm>(), "Resources", "<<>>", "CTX::CResources"},
        {I<CForm>(), "BBox", "[0 0 1 1]", "CTX::CRectangle"},
        {I<CForm>(), "Matrix", "[1 0 0 1 0 0]", "CTX::CMatrix"},
        {I<CForm>(), "PieceInfo", "<<>>", "CTX::CPagePiece"},
        {I<CForm>(), "Ref", "<<>>", "CTX::CReference"},
        {I<CReference>(), "F", "(file.pdf)", "null"},
        {I<CForm>(), "Group", "<</S /Transparency>>", "null"},
        {I<CForm>(), "FormType", "1", "null"},
        {I<CGroup>(), "Group", "<</S /Transparency>>", "CTX::CTransparencyGroupAttrs"},
        {I<CGroup>(), "Group", "<</S /Other>>", "CTX::CGroupAttrs"},
        {I<CGroup>(), "Group", "null", "CTX::CGroupAttrs"},
        {I<CTransparencyGroup>(), "Group", "<</S /Other>>", "CTX::CTransparencyGroupAttrs"},
        {I<CTransparencyGroup>(), "Resources", "<<>>", "CTX::CResources"},
        {I<CTransparencyGroupAttrs>(), "CS", "/DeviceRGB", "CTX::CDeviceColorSpace"},
        {I<CTransparencyGroupAttrs>(), "S", "/Transparency", "CTX::CName"},
        {I<CTransparencyGroupAttrs>(), "I", "true", "null"},
        {I<CContents>(), 1000, "5 0 R", "CTX::CContent"},
        {I<CContents>(), 0, "null", "CTX::CNull"},
        // The XObject, form and group specializers.
        {I<CXObjectResources>(), "X", "<</Subtype /PS /BBox [0 0 1 1]>>", "null"},
        {I<CXObjectResources>(), "X", "<</BBox [0 0 1 1]>>", "CTX::CForm"},
        {I<CXObjectResources>(), "X", "<</Width 3>>", "CTX::CImage"},
        {I<CXObjectResources>(), "X", "<</Width 3.5>>", "null"},
        {I<CXObjectResources>(), "X", "7 0 R", "CTX::CMaskImage"},
        {I<CXObjectResources>(), "X", "<</Subtype /Form /Group <</S /Transparency>>>>",
         "CTX::CTransparencyGroup"},
        {I<CXObjectResources>(), "X", "<</Subtype /Form /Group <<>>>>", "CTX::CGroup"},
        {I<CXObjectResources>(), "X", "<</Subtype /Form /Group /None>>", "CTX::CForm"},
        {I<CXObjectResources>(), "X", "<</Subtype (Form) /Width 3>>", "CTX::CImage"},
        {I<CXObjectResources>(), "X", "null", "null"},
        {I<CSMaskDict>(), "G", "<</Subtype /Form /BBox [0 0 1 1]>>", "CTX::CForm"},
        {I<CPage>(), "Contents", "5 0 R", "CTX::CContent"},
        {I<CPage>(), "Contents", "[5 0 R]", "CTX::CContents"},
        {I<CPage>(), "Group", "<</S /Transparency>>", "CTX::CTransparencyGroupAttrs"},
        {I<CPage>(), "Group", "null", "CTX::CGroupAttrs"},
        {I<CPropertiesResources>(), "P", "<</Subtype /XML>>", "CTX::CMetadata"},
        {I<CICCProfile>(), "Metadata", "5 0 R", "CTX::CMetadata"},

        // Encryption: only the standard handler's dictionary types passwords.
        {I<CEncryptStandard>(), "P", "-4", "CTX::CEncryptionP"},
        {I<CEncryptStandard>(), "O", "null", "CTX::CNull"},
        {I<CEncryptStandard>(), "V", "5", "CTX::CEncryptionV"},
        {I<CEncryptStandard>(), "Filter", "/Standard", "null"},
        {I<CEncrypt>(), "O", "(x)", "null"},
        {I<CEncrypt>(), "Perms", "(x)", "null"},
        {I<CEncrypt>(), "StmF", "/StdCF", "CTX::CEncryptionF"},
        {I<CEncrypt>(), "CF", "<<>>", "CTX::CDictImp<CTX::CDict, CTX::CFieldAnyName<CTX::CEncryptionCF> >"},
        {I<CCryptFilters>(), "StdCF", "<<>>", "CTX::CEncryptionCF"},
        {I<CCryptFilters>(), "Identity", "<<>>", "CTX::CEncryptionCF"},
        {I<CEncryptionCF>(), "CFM", "/AESV2", "null"},
        {I<CEncrypt>(), "EncryptMetadata", "false", "null"},
        // Portable collections.
        {I<CCatalog>(), "Collection", "<<>>", "CTX::CCollection"},
        {I<CCollection>(), "Folders", "<<>>", "CTX::CCollectionFolder"},
        {I<CCollection>(), "Schema", "<<>>", "CTX::CCollectionSchema"},
        {I<CCollection>(), "Sort", "<<>>", "CTX::CCollectionSort"},
        {I<CCollection>(), "View", "/D", "null"},
        {I<CCollectionSchema>(), "Any name", "<<>>", "CTX::CCollectionField"},
        {I<CCollectionSchema>(), "Any name", "null", "CTX::CNull"},
        {I<CCollectionField>(), "Subtype", "/S", "null"},
        {I<CCollectionFolder>(), "Parent", "<<>>", "CTX::CWeakRef<CTX::CCollectionFolder>"},
        {I<CWeakRef<CCollectionFolder>>(), "Child", "<<>>", "CTX::CCollectionFolder"},
        {I<CCollectionFolder>(), "Next", "<<>>", "CTX::CCollectionFolder"},
        {I<CCollectionFolder>(), "Thumb", "5 0 R", "CTX::CThumbnail"},
        {I<CCollectionFolder>(), "Name", "(Folder)", "null"},
        // Output intents, viewer preferences, web capture, the library's
        // page-piece data.
        {I<CCatalog>(), "OutputIntents", "[]",
         "CTX::CArrayImpRep<CTX::COutputIntent, void, void, void, void, void>"},
        {I<CArrayImpRep<COutputIntent>>(), 3, "<<>>", "CTX::COutputIntent"},
        {I<COutputIntent>(), "DestOutputProfile", "5 0 R", "CTX::CICCProfile"},
        {I<COutputIntent>(), "DestOutputProfile", "null", "CTX::CNull"},
        {I<COutputIntent>(), "OutputConditionIdentifier", "(sRGB)", "null"},
        {I<CCatalog>(), "ViewerPreferences", "<<>>", "CTX::CViewerPreferences"},
        {I<CViewerPreferences>(), "HideToolbar", "true", "null"},
        {I<CCatalog>(), "SpiderInfo", "<<>>", "CTX::CWebCaptureInfo"},
        {I<CWebCaptureInfo>(), "V", "1.0", "null"},
        {I<CCatalog>(), "PieceInfo", "<<>>", "CTX::CCatalogPiece"},
        {I<CCatalogPiece>(), "Calvorin AG", "<<>>", "CTX::CCVAPieceInfo"},
        {I<CCatalogPiece>(), "Calvorin_AG", "<<>>", "null"},
        {I<CCatalogPiece>(), "Other", "<<>>", "null"},
        {I<CCVAPieceInfo>(), "Private", "<<>>", "CTX::CCVAPrivate"},
        {I<CCVAPrivate>(), "Stamps", "<<>>",
         "CTX::CDictImp<CTX::CDict, CTX::CFieldAnyName<CTX::CCVAStamp> >"},
        {I<CDictImp<CDict, CFieldAnyName<CCVAStamp>>>(), "anything", "<<>>", "CTX::CCVAStamp"},
        {I<CCVAPrivate>(), "Fonts", "<<>>", "CTX::CDictImp<CTX::CDict, CTX::CFieldAnyName<CTX::CFont> >"},
        {I<CCVAStamp>(), "X", "<</BBox [0 0 1 1]>>", "CTX::CForm"},
        {I<CCVAStamp>(), "XObject", "<</Group <</S /Transparency>>>>", "CTX::CTransparencyGroup"},
        {I<CCVAStamp>(), "X", "null", "CTX::CForm"},
        {I<CCVAStamp>(), "Private", "<<>>", "null"},
        {I<CPagePiece>(), "Calvorin AG", "<<>>", "null"},

        // Fonts by subtype, their encodings, descendants, widths and files.
        {I<CFontResources>(), "F1", "<</Subtype /Type1>>", "CTX::CType1Font"},
        {I<CFontResources>(), "F1", "<</Subtype /MMType1>>", "CTX::CType1Font"},
        {I<CFontResources>(), "F1", "<</Subtype /TrueType>>", "CTX::CTrueTypeFont"},
        {I<CFontResources>(), "F1", "<</Subtype /Type3>>", "CTX::CType3Font"},
        {I<CFontResources>(), "F1", "<</Subtype /Type0>>", "CTX::CType0Font"},
        {I<CFontResources>(), "F1", "<</Subtype /CIDFontType2>>", "CTX::CCIDFontType2"},
        {I<CFontResources>(), "F1", "<</Subtype /OpenType>>", "null"},
        {I<CFontResources>(), "F1", "<</BaseFont /Helvetica>>", "null"},
        {I<CFontResources>(), "F1", "null", "null"},
        {I<CFontArray>(), 0, "<</Subtype /TrueType>>", "CTX::CTrueTypeFont"},
        {I<CDictImp<CDict, CFieldAnyName<CFont>>>(), "F", "<</Subtype /Type0>>", "CTX::CType0Font"},
        {I<CType1Font>(), "Encoding", "<</Differences [1 /a]>>", "CTX::CDifferenceEncoding"},
        {I<CType1Font>(), "Encoding", "/WinAnsiEncoding", "CTX::CPredefinedEncoding"},
        {I<CTrueTypeFont>(), "Encoding", "5 0 R", "CTX::CDifferenceEncoding"},
        {I<CType1Font>(), "Encoding", "null", "null"},
        {I<CType1Font>(), "Encoding", "1", "null"},
        {I<CType1Font>(), "Widths", "[500 600]", "CTX::CWidths"},
        {I<CWidths>(), 0, "500", "null"},
        {I<CType1Font>(), "FirstChar", "32", "null"},
        {I<CType1Font>(), "BaseFont", "/Helvetica", "CTX::CFontName"},
        {I<CType1Font>(), "ToUnicode", "5 0 R", "CTX::CUCSCMap"},
        {I<CUCSCMap>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CType3Font>(), "CharProcs", "<<>>", "CTX::CCharProcs"},
        {I<CCharProcs>(), "a", "5 0 R", "CTX::CCharProc"},
        {I<CCharProc>(), "Filter", "/FlateDecode", "null"},
        {I<CType3Font>(), "Resources", "<<>>", "CTX::CResources"},
        {I<CType3Font>(), "FontMatrix", "[0.001 0 0 0.001 0 0]", "CTX::CMatrix"},
        {I<CType3Font>(), "FontBBox", "[0 0 1 1]", "CTX::CFontBBox"},
        {I<CType3Font>(), "Encoding", "<<>>", "CTX::CDifferenceEncoding"},
        {I<CType0Font>(), "Encoding", "5 0 R", "CTX::CEmbeddedCMap"},
        {I<CType0Font>(), "Encoding", "/Identity-H", "CTX::CPredefinedCMap"},
        {I<CType0Font>(), "Encoding", "<<>>", "null"},
        {I<CType0Font>(), "DescendantFonts", "[]", "CTX::CDescendantFonts"},
        {I<CType0Font>(), "Widths", "[]", "null"},
        {I<CDescendantFonts>(), 3, "<</Subtype /CIDFontType0>>", "CTX::CCIDFontType0"},
        {I<CDescendantFonts>(), 0, "<</Subtype /Type1>>", "CTX::CDict"},
        {I<CDescendantFonts>(), 0, "null", "CTX::CNull"},
        {I<CCIDFontType2>(), "W", "[1 [500 600] 10 20 300]", "CTX::CCIDWidths"},
        {I<CCIDFontType2>(), "W2", "[]", "CTX::CCIDWidths"},
        {I<CCIDWidths>(), 0, "1", "null"},
        {I<CCIDWidths>(), 1, "[500 600]", "CTX::CCIDWidthsSlice"},
        {I<CCIDWidths>(), 3, "20", "null"},
        {I<CCIDWidths>(), 4, "300.5", "CTX::CReal"},
        {I<CCIDWidthsSlice>(), 0, "500", "null"},
        {I<CCIDFontType2>(), "CIDToGIDMap", "5 0 R", "CTX::CCIDToGIDMap"},
        {I<CCIDFontType0>(), "CIDSystemInfo", "<<>>", "CTX::CCIDSystemInfo"},
        {I<CCIDFontType0>(), "ToUnicode", "5 0 R", "null"},
        {I<CCIDFontType0>(), "DW", "1000", "null"},
        {I<CFontDescriptor>(), "FontFile2", "5 0 R", "CTX::CFontFile"},
        {I<CFontDescriptor>(), "FontFile3", "5 0 R", "CTX::CFontFile"},
        {I<CFontDescriptor>(), "Flags", "32", "CTX::CFontDescFlags"},
        {I<CFontDescriptor>(), "FontName", "/ABCDEF+Font", "CTX::CFontName"},
        {I<CFontDescriptor>(), "CharSet", "(/a/b)", "CTX::CCharSet"},
        {I<CFontDescriptor>(), "CIDSet", "5 0 R", "CTX::CCIDSet"},
        {I<CFontDescriptor>(), "FD", "<<>>", "CTX::CFontDictionary"},
        {I<CFontDescriptor>(), "Style", "<<>>", "CTX::CStyle"},
        {I<CFontDescriptor>(), "Lang", "/en", "CTX::CName"},
        {I<CFontDescriptor>(), "Ascent", "700", "null"},
        {I<CFontFile>(), "Metadata", "5 0 R", "CTX::CMetadata"},
        {I<CFontFile>(), "Length3", "0", "null"},
        {I<CFontFile>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CDifferenceEncoding>(), "BaseEncoding", "/MacRomanEncoding", "CTX::CPredefinedEncoding"},
        {I<CDifferenceEncoding>(), "Differences", "[32 /space]", "CTX::CDifferences"},
        {I<CDifferences>(), 1, "/space", "null"},
        {I<CEmbeddedCMap>(), "CIDSystemInfo", "<<>>", "CTX::CCIDSystemInfo"},
        {I<CEmbeddedCMap>(), "UseCMap", "/Identity-H", "null"},
        // Outlines: items owned through /First and /Next.
        {I<CCatalog>(), "Outlines", "<<>>", "CTX::COutline"},
        {I<COutline>(), "Last", "<<>>", "CTX::CWeakRef<CTX::COutlineItem>"},
        {I<CWeakRef<COutlineItem>>(), "Next", "<<>>", "CTX::COutlineItem"},
        {I<COutline>(), "First", "null", "CTX::CNull"},
        {I<COutline>(), "Count", "3", "CTX::CInteger"},
        {I<COutlineItem>(), "Count", "3", "null"},
        {I<COutlineItem>(), "Parent", "<<>>", "null"},
        {I<COutlineItem>(), "Title", "(Chapter)", "null"},
        {I<COutlineItem>(), "Prev", "<<>>", "CTX::CWeakRef<CTX::COutlineItem>"},
        {I<COutlineItem>(), "First", "<<>>", "CTX::COutlineItem"},
        {I<COutlineItem>(), "Dest", "null", "null"},
        // Name trees, page labels, threads and beads.
        {I<CCatalog>(), "Names", "<<>>", "CTX::CNames"},
        {I<CNames>(), "Pages", "<<>>", "CTX::CNameTree<CTX::CPage>"},
        {I<CNames>(), "Templates", "<<>>", "CTX::CNameTree<CTX::CPage>"},
        {I<CNameTree<CPage>>(), "Names", "[]",
         "CTX::CArrayImpRep<CTX::CString, CTX::CPage, void, void, void, void>"},
        {I<CNames>(), "JavaScript", "<<>>", "null"},
        {I<CCatalog>(), "Dests", "<<>>", "CTX::CDests"},
        {I<CDests>(), "Chapter1", "[3 0 R /Fit]", "null"},
        {I<CCatalog>(), "PageLabels", "<<>>", "CTX::CPageLabels"},
        {I<CPageLabels>(), "Nums", "[]",
         "CTX::CArrayImpRep<CTX::CInteger, CTX::CPageLabel, void, void, void, void>"},
        {I<CArrayImpRep<CInteger, CPageLabel>>(), 1, "<</S /r>>", "CTX::CPageLabel"},
        {I<CArrayImpRep<CInteger, CPageLabel>>(), 2, "10", "CTX::CInteger"},
        {I<CPageLabels>(), "Kids", "[]",
         "CTX::CArrayImpRep<CTX::CNumberTree<CTX::CPageLabel>, void, void, void, void, void>"},
        {I<CArrayImp<CInteger, CInteger>>(), 2, "3", "null"},
        {I<CPageLabel>(), "S", "/D", "null"},
        {I<CArrayImpRep<CThread>>(), 0, "<<>>", "CTX::CThread"},
        {I<CThread>(), "F", "<<>>", "CTX::CBead"},
        {I<CThread>(), "I", "<<>>", "null"},
        {I<CBead>(), "T", "<<>>", "CTX::CWeakRef<CTX::CThread>"},
        {I<CWeakRef<CThread>>(), "F", "<<>>", "CTX::CBead"},
        {I<CBead>(), "N", "<<>>", "CTX::CBead"},
        {I<CBead>(), "V", "<<>>", "CTX::CWeakRef<CTX::CBead>"},
        {I<CBead>(), "P", "3 0 R", "CTX::CWeakRef<CTX::CPage>"},
        {I<CBead>(), "R", "[0 0 1 1]", "null"},
        {I<CArrayImpRep<CBead>>(), 5, "<<>>", "CTX::CBead"},
        {I<CArrayImpRep<CBead>>(), 5, "null", "CTX::CNull"},
        // Actions: the chain of /Next by /S, the hide action's /T over the
        // action's, the fields of form actions; none of them weak.
        {I<CCatalog>(), "OpenAction", "<</S /URI /URI (http://a)>>", "CTX::CURIAction"},
        {I<CCatalog>(), "OpenAction", "[3 0 R /Fit]", "CTX::CDestinationArray"},
        {I<CCatalog>(), "OpenAction", "/Chapter", "CTX::CNamedDestinationName"},
        {I<CCatalog>(), "OpenAction", "(Chapter)", "CTX::CNamedDestinationString"},
        {I<CCatalog>(), "OpenAction", "null", "null"},
        {I<CCatalog>(), "AA", "<<>>", "CTX::CAdditionalActions"},
        {I<CAdditionalActions>(), "WC", "<</S /JavaScript>>", "CTX::CJavaScriptAction"},
        {I<CAdditionalActions>(), "Anything", "<</S /Launch>>", "CTX::CAction"},
        {I<CAdditionalActions>(), "O", "null", "CTX::CAction"},
        {I<CAction>(), "Next", "<</S /GoToE>>", "CTX::CGoToEAction"},
        {I<CAction>(), "Next", "<<>>", "CTX::CAction"},
        {I<CAction>(), "Next", "<</S (URI)>>", "CTX::CAction"},
        {I<CAction>(), "Next", "[]", "CTX::CArrayImpRep<CTX::CAction, void, void, void, void, void>"},
        {I<CAction>(), "Next", "null", "null"},
        {I<CAction>(), "Next", "/Next", "null"},
        {I<CArrayImpRep<CAction>>(), 7, "<</S /ResetForm>>", "CTX::CResetFormAction"},
        {I<CURIAction>(), "URI", "(http://a)", "null"},
        {I<CJavaScriptAction>(), "JS", "5 0 R", "null"},
        {I<CGoToEAction>(), "T", "<</R /C /N (a)>>", "CTX::CTarget"},
        {I<CGoToEAction>(), "T", "null", "CTX::CNull"},
        {I<CTarget>(), "T", "<<>>", "null"},
        {I<CAction>(), "F", "(a.pdf)", "CTX::CFileSpecString"},
        {I<CAction>(), "F", "<</F (a.pdf)>>", "CTX::CFileSpecDict"},
        {I<CAction>(), "F", "/a.pdf", "null"},
        {I<CSubmitFormAction>(), "F", "<</EF <</F 5 0 R>>>>", "CTX::CEmbeddedFileSpec"},
        {I<CAction>(), "D", "[3 0 R /XYZ 0 0 0]", "CTX::CDestinationArray"},
        {I<CAction>(), "D", "<</D [3 0 R /Fit]>>", "null"},
        {I<CHideAction>(), "T", "(field.name)", "CTX::CTextString"},
        {I<CHideAction>(), "T", "[]",
         "CTX::CArrayImpRep<CTX::CAltType<CTX::CAnnot, CTX::CTextString, void, void>, void, void, void, "
         "void, "
         "void>"},
        {I<CHideAction>(), "T", "3", "CTX::CTarget"},
        {I<CHideAction>(), "T", "null", "CTX::CNull"},
        {I<CArrayImpRep<CAltType<CAnnot, CTextString>>>(), 1, "(a)", "CTX::CTextString"},
        {I<CArrayImpRep<CAltType<CAnnot, CTextString>>>(), 1, "3", "null"},
        {I<CArrayImpRep<CAltType<CAnnot, CTextString>>>(), 1, "null", "null"},
        {I<CSubmitFormAction>(), "Fields", "null", "CTX::CNull"},
        {I<CResetFormAction>(), "Fields", "[]",
         "CTX::CArrayImpRep<CTX::CAltType<CTX::CFormField, CTX::CTextString, void, void>, void, void, void, "
         "void, void>"},
        {I<CArrayImpRep<CAltType<CFormField, CTextString>>>(), 0, "(a.b)", "CTX::CTextString"},
        {I<CArrayImpRep<CAltType<CFormField, CTextString>>>(), 0, "null", "null"},
        {I<CAction>(), "Fields", "[]", "null"},
        // Destinations have exactly six positions.
        {I<CDestinationArray>(), 0, "3 0 R", "CTX::CPage"},
        {I<CDestinationArray>(), 0, "4", "CTX::CPage"},
        {I<CDestinationArray>(), 1, "/XYZ", "CTX::CName"},
        {I<CDestinationArray>(), 2, "10", "CTX::CReal"},
        {I<CDestinationArray>(), 4, "null", "CTX::CNull"},
        {I<CDestinationArray>(), 5, "1", "CTX::CReal"},
        {I<CDestinationArray>(), 6, "1", "null"},
        {I<CDestinationArray>(), -1, "1", "null"},
        {I<COutlineItem>(), "Dest", "/Chapter", "CTX::CNamedDestinationName"},
        {I<COutlineItem>(), "Dest", "[3 0 R /Fit]", "CTX::CDestinationArray"},
        {I<COutlineItem>(), "Dest", "<<>>", "null"},
        {I<CNames>(), "Dests", "<<>>",
         "CTX::CNameTree<CTX::CAltType<CTX::CDestinationArray, CTX::CDestinationDict, void, void> >"},
        {I<CArrayImpRep<CString, CAltType<CDestinationArray, CDestinationDict>>>(), 1, "[3 0 R /Fit]",
         "CTX::CDestinationArray"},
        {I<CArrayImpRep<CString, CAltType<CDestinationArray, CDestinationDict>>>(), 1, "<<>>",
         "CTX::CDestinationDict"},
        {I<CArrayImpRep<CString, CAltType<CDestinationArray, CDestinationDict>>>(), 1, "/Name", "null"},
        {I<CArrayImpRep<CString, CAltType<CDestinationArray, CDestinationDict>>>(), -1, "[]", "null"},
        {I<CDestinationDict>(), "D", "[]", "CTX::CDestinationArray"},
        // File specifications, embedded and associated files.
        {I<CStream>(), "F", "(data.bin)", "CTX::CFileSpecString"},
        {I<CStream>(), "F", "/data", "null"},
        {I<CStream>(), "F", "null", "null"},
        {I<CFileSpecDict>(), "F", "(a.txt)", "CTX::CFileSpecString"},
        {I<CFileSpecDict>(), "UF", "(a.txt)", "CTX::CTextString"},
        {I<CFileSpecDict>(), "EF", "<<>>", "CTX::CEF"},
        {I<CFileSpecDict>(), "RF", "<<>>", "CTX::CRF"},
        {I<CFileSpecDict>(), "Desc", "(a)", "null"},
        {I<CFileSpecDict>(), "DOS", "(a)", "null"},
        {I<CFileSpecDict>(), "Type", "/Filespec", "null"},
        {I<CEF>(), "Unix", "5 0 R", "CTX::CEmbeddedFile"},
        {I<CEF>(), "Zz", "5 0 R", "null"},
        {I<CEmbeddedFile>(), "Params", "<<>>", "CTX::CEmbeddedFileParams"},
        {I<CEmbeddedFile>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CEmbeddedFileParams>(), "Mac", "<<>>", "null"},
        {I<CRF>(), "F", "[]", "CTX::CArrayImpRep<CTX::CString, CTX::CEmbeddedFile, void, void, void, void>"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), 0, "(a.txt)", "CTX::CString"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), 1, "5 0 R", "CTX::CEmbeddedFile"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), 2, "(b.txt)", "CTX::CString"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), 3, "5 0 R", "CTX::CEmbeddedFile"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), -2, "(a.txt)", "CTX::CString"},
        {I<CArrayImpRep<CString, CEmbeddedFile>>(), -1, "5 0 R", "null"},
        {I<CNames>(), "EmbeddedFiles", "<<>>", "CTX::CNameTree<CTX::CEmbeddedFileSpec>"},
        {I<CArrayImpRep<CString, CEmbeddedFileSpec>>(), 1, "<</AFRelationship /Data>>",
         "CTX::CAssociatedFileSpec"},
        {I<CArrayImpRep<CString, CEmbeddedFileSpec>>(), 1, "<</AFRelationship (Data)>>",
         "CTX::CEmbeddedFileSpec"},
        {I<CArrayImpRep<CString, CEmbeddedFileSpec>>(), 1, "null", "CTX::CEmbeddedFileSpec"},
        {I<CCatalog>(), "AF", "[]", "CTX::CAssociatedFilesArray"},
        {I<CAssociatedFilesArray>(), 0, "<<>>", "CTX::CAssociatedFileSpec"},
        {I<CAssociatedFilesArray>(), 3, "<</Type /Foo /EF <<>>>>", "CTX::CAssociatedFileSpec"},
        {I<CAssociatedFilesArray>(), 1, "null", "CTX::CNull"},
        {I<CAssociatedFileSpec>(), "AFRelationship", "/Source", "CTX::CName"},
        {I<CAssociatedFileSpec>(), "EF", "<<>>", "CTX::CEF"},
        {Annot(), "AF", "null", "CTX::CAssociatedFilesArray"},
        {I<CImage>(), "AF", "[]", "CTX::CAssociatedFilesArray"},
        // Sounds and movies.
        {I<CSound>(), "Filter", "/FlateDecode", "CTX::CFilter"},
        {I<CMovie>(), "F", "(film.mov)", "CTX::CFileSpecString"},
        {I<CMovie>(), "Poster", "true", "CTX::CBoolean"},
        {I<CMovie>(), "Poster", "7 0 R", "CTX::CMaskImage"},
        {I<CMovie>(), "Poster", "5 0 R", "CTX::CImage"},
        {I<CMovie>(), "Poster", "1", "null"},
        {I<CMovieActivation>(), "Mode", "/Once", "null"},
        // Annotations by subtype, their appearances and entries.
        {I<CPage>(), "Annots", "[]", "CTX::CAnnotArray"},
        {I<CAnnotArray>(), 0, "<</Subtype /Link>>", "CTX::CLinkAnnot"},
        {I<CAnnotArray>(), 1000, "<</Subtype /Link>>", "CTX::CLinkAnnot"},
        {I<CAnnotArray>(), -3, "<</Subtype /Caret>>", "CTX::CCaretAnnot"},
        {I<CAnnotArray>(), 0, "<</Subtype /Redact>>", "CTX::CUnknownAnnot"},
        {I<CAnnotArray>(), 0, "<</Subtype (Text)>>", "CTX::CUnknownAnnot"},
        {I<CAnnotArray>(), 0, "<<>>", "CTX::CUnknownAnnot"},
        {I<CAnnotArray>(), 0, "null", "CTX::CNull"},
        {I<CAnnotArray>(), 0, "<</Subtype /3D>>", "CTX::C3DAnnot"},
        {I<CTextAnnot>(), "Popup", "null", "CTX::CNull"},
        {I<CTextAnnot>(), "Popup", "<<>>", "CTX::CPopupAnnot"},
        {I<CTextAnnot>(), "RC", "(<body/>)", "CTX::CRichTextString"},
        {I<CTextAnnot>(), "RC", "5 0 R", "CTX::CRichTextStream"},
        {I<CTextAnnot>(), "RC", "null", "null"},
        {I<CTextAnnot>(), "RC", "3", "null"},
        {I<CTextAnnot>(), "RC", "<<>>", "null"},
        {I<CHighlightAnnot>(), "IRT", "<</Subtype /Text>>", "CTX::CTextAnnot"},
        {I<CHighlightAnnot>(), "IRT", "null", "CTX::CNull"},
        {I<CStampAnnot>(), "CreationDate", "(D:2026)", "CTX::CVolatile<(CTX::TVolatile)4, CTX::CDate>"},
        {I<CLinkAnnot>(), "CreationDate", "(D:2026)", "null"},
        {I<CPopupAnnot>(), "CreationDate", "(D:2026)", "null"},
        {I<CUnknownAnnot>(), "CreationDate", "(D:2026)", "null"},
        {I<CPopupAnnot>(), "Parent", "<</Subtype /Link>>", "CTX::CWeakRef<CTX::CMarkupAnnot>"},
        {I<CPopupAnnot>(), "Parent", "null", "CTX::CNull"},
        {I<CWeakRef<CMarkupAnnot>>(), "Popup", "<<>>", "CTX::CPopupAnnot"},
        {I<CWeakRef<CMarkupAnnot>>(), "BS", "<<>>", "null"},
        {I<CWeakRef<CMarkupAnnot>>(), "Rect", "[0 0 1 1]", "CTX::CRectangle"},
        {I<CSquareAnnot>(), "BS", "<<>>", "CTX::CBorderStyle"},
        {I<CCircleAnnot>(), "BE", "<<>>", "CTX::CBorderEffect"},
        {I<CPolygonAnnot>(), "BE", "<<>>", "CTX::CBorderEffect"},
        {I<CPolygonAnnot>(), "BS", "<<>>", "CTX::CBorderStyle"},
        {I<CPolyLineAnnot>(), "BE", "<<>>", "null"},
        {I<CLineAnnot>(), "BE", "<<>>", "null"},
        {I<CInkAnnot>(), "BE", "<<>>", "null"},
        {I<CInkAnnot>(), "BS", "<<>>", "CTX::CBorderStyle"},
        {I<CFreeTextAnnot>(), "BE", "<<>>", "CTX::CBorderEffect"},
        {I<CLinkAnnot>(), "A", "<</S /URI>>", "CTX::CURIAction"},
        {I<CLinkAnnot>(), "PA", "<</S /GoTo>>", "CTX::CURIAction"},
        {I<CLinkAnnot>(), "Dest", "(Chapter)", "CTX::CNamedDestinationString"},
        {I<CLinkAnnot>(), "Dest", "null", "null"},
        {I<CFileAttachmentAnnot>(), "FS", "(a.txt)", "CTX::CFileSpecString"},
        {I<CFileAttachmentAnnot>(), "FS", "<</EF <<>>>>", "CTX::CEmbeddedFileSpec"},
        {I<CSoundAnnot>(), "Sound", "5 0 R", "CTX::CSound"},
        {I<CMovieAnnot>(), "Movie", "<<>>", "CTX::CMovie"},
        {I<CMovieAnnot>(), "A", "true", "CTX::CMovieActivation"},
        {I<CMovieAnnot>(), "A", "<</Mode /Once>>", "CTX::CMovieActivation"},
        {I<CMovieAnnot>(), "A", "null", "CTX::CNull"},
        {I<CScreenAnnot>(), "MK", "<<>>", "CTX::CAppearanceCharacteristics"},
        {I<CScreenAnnot>(), "A", "<</S /JavaScript>>", "CTX::CJavaScriptAction"},
        {I<CScreenAnnot>(), "AA", "<<>>", "CTX::CAdditionalActions"},
        {I<CWatermarkAnnot>(), "FixedPrint", "<<>>", "CTX::CFixedPrint"},
        {I<CFixedPrint>(), "Matrix", "[1 0 0 1 0 0]", "null"},
        {I<CBorderStyle>(), "W", "1", "null"},
        {I<CBorderEffect>(), "S", "/C", "null"},
        {I<CRichMediaAnnot>(), "RichMediaContent", "<<>>", "CTX::CRichMediaContent"},
        {I<CRichMediaContent>(), "Assets", "<<>>", "CTX::CNameTree<CTX::CEmbeddedFileSpec>"},
        {I<CRichMediaContent>(), "Views", "[]", "null"},
        {Annot(), "F", "4", "CTX::CAnnotFlags"},
        {Annot(), "AP", "<<>>", "CTX::CAppearance"},
        {I<CAppearance>(), "N", "5 0 R", "CTX::CAppearanceStream"},
        {I<CAppearance>(), "D", "<<>>", "CTX::CAppearanceSubdictionary"},
        {I<CAppearance>(), "N", "null", "null"},
        {I<CAppearance>(), "N", "/Off", "null"},
        {I<CAppearanceSubdictionary>(), "On", "5 0 R", "CTX::CAppearanceStream"},
        {I<CAppearanceSubdictionary>(), "Off", "null", "CTX::CNull"},
        {I<CAppearanceStream>(), "Resources", "<<>>", "CTX::CResources"},
        {I<CAppearanceCharacteristics>(), "I", "<</Subtype /Form /BBox [0 0 1 1]>>", "CTX::CForm"},
        {I<CAppearanceCharacteristics>(), "IX", "5 0 R", "CTX::CForm"},
        {I<CAppearanceCharacteristics>(), "BG", "[1]", "null"},
        {I<CNames>(), "AP", "<<>>", "CTX::CNameTree<CTX::CAppearanceStream>"},
        {I<CArrayImpRep<CString, CAppearanceStream>>(), 1, "5 0 R", "CTX::CAppearanceStream"},
        // The interactive form: fields, widgets and signatures.
        {I<CCatalog>(), "AcroForm", "<<>>", "CTX::CAcroForm"},
        {I<CAcroForm>(), "Fields", "[]", "CTX::CFormFields"},
        {I<CAcroForm>(), "CO", "[]", "CTX::CFormFields"},
        {I<CAcroForm>(), "DR", "<<>>", "CTX::CResources"},
        {I<CAcroForm>(), "XFA", "5 0 R", "CTX::CXFA"},
        {I<CAcroForm>(), "XFA", "[]", "CTX::CArrayImpRep<CTX::CXFA, void, void, void, void, void>"},
        {I<CAcroForm>(), "XFA", "/XFA", "null"},
        {I<CAcroForm>(), "XFA", "null", "null"},
        {I<CAcroForm>(), "NeedAppearances", "true", "null"},
        {I<CArrayImpRep<CXFA>>(), 0, "(template)", "CTX::CXFA"},
        {I<CArrayImpRep<CXFA>>(), 1, "5 0 R", "CTX::CXFA"},
        {I<CFormFields>(), 0, "<</T (a) /Kids [<</T (b)>>]>>", "CTX::CFormField"},
        {I<CFormFields>(), 0, "<</T (a) /Kids [<</Subtype /Widget>>]>>", "CTX::CTerminalFormField"},
        {I<CFormFields>(), 0, "<</T (a) /Kids [<</T /b>> <</T (c)>>]>>", "CTX::CFormField"},
        {I<CFormFields>(), 0, "<</T (a) /Kids <<>>>>", "CTX::CTerminalFormField"},
        {I<CFormFields>(), 0, "<</T (a) /FT /Sig>>", "CTX::CSignatureFormField"},
        {I<CFormFields>(), 0, "<</T (a) /FT /Tx /Subtype /Widget>>", "CTX::CFormFieldWidgetAnnot"},
        {I<CFormFields>(), 0, "<</T (a) /FT /Sig /Subtype /Widget>>", "CTX::CSigFieldWidgetAnnot"},
        {I<CFormFields>(), 0, "<</Subtype /Widget>>", "CTX::CWidgetAnnot"},
        {I<CFormFields>(), 0, "null", "CTX::CTerminalFormField"},
        {I<CFormField>(), "Kids", "[]", "CTX::CFormFields"},
        {I<CFormField>(), "Ff", "3", "CTX::CFieldFlags"},
        {I<CTerminalFormField>(), "Kids", "[]", "CTX::CWidgets"},
        {I<CTerminalFormField>(), "Parent", "<<>>", "CTX::CWeakRef<CTX::CFormField>"},
        {I<CWidgets>(), 0, "<<>>", "CTX::CWidgetAnnot"},
        {I<CWidgets>(), 0, "<</Parent <<>>>>", "CTX::CFormFieldWidgetAnnot"},
        {I<CWidgets>(), 0, "<</Parent <</FT /Sig>>>>", "CTX::CSigFieldWidgetAnnot"},
        {I<CWidgets>(), 0, "<</FT /Btn>>", "CTX::CFormFieldWidgetAnnot"},
        {I<CWidgets>(), 0, "<</T (a)>>", "CTX::CFormFieldWidgetAnnot"},
        {I<CWidgets>(), 0, "<</T /a /FT (Tx) /Parent []>>", "CTX::CWidgetAnnot"},
        {I<CWidgets>(), 0, "null", "CTX::CWidgetAnnot"},
        {I<CAnnotArray>(), 0, "<</Subtype /Widget /Parent <<>>>>", "CTX::CFormFieldWidgetAnnot"},
        {I<CAnnotArray>(), 0, "<</Subtype /Midget>>", "CTX::CWidgetAnnot"},
        {I<CWidgetAnnot>(), "Parent", "<<>>", "null"},
        {I<CWidgetAnnot>(), "MK", "<<>>", "CTX::CAppearanceCharacteristics"},
        {I<CWidgetAnnot>(), "A", "<</S /SubmitForm>>", "CTX::CSubmitFormAction"},
        {I<CWidgetAnnot>(), "Dest", "[3 0 R /Fit]", "CTX::CDestinationArray"},
        {I<CWidgetAnnot>(), "I", "5 0 R", "CTX::CForm"},
        {I<CWidgetAnnot>(), "I", "[0 1]", "CTX::CArrayImpRep<CTX::CInteger, void, void, void, void, void>"},
        {I<CWidgetAnnot>(), "I", "3", "null"},
        {I<CWidgetAnnot>(), "RI", "5 0 R", "CTX::CForm"},
        {I<CWidgetAnnot>(), "P", "3 0 R", "CTX::CWeakRef<CTX::CPage>"},
        {I<CFormFieldWidgetAnnot>(), "Kids", "[]", "CTX::CWidgets"},
        {I<CFormFieldWidgetAnnot>(), "Parent", "<<>>", "CTX::CWeakRef<CTX::CFormField>"},
        {I<CFormFieldWidgetAnnot>(), "P", "3 0 R", "CTX::CWeakRef<CTX::CPage>"},
        {I<CFormFieldWidgetAnnot>(), "MK", "<<>>", "CTX::CAppearanceCharacteristics"},
        {I<CFormFieldWidgetAnnot>(), "Rect", "[0 0 1 1]", "CTX::CRectangle"},
        {I<CFormFieldWidgetAnnot>(), "AA", "null", "CTX::CNull"},
        {I<CFormFieldWidgetAnnot>(), "V", "(text)", "CTX::CTextString"},
        {I<CSigFieldWidgetAnnot>(), "V", "<</Reference [<</TransformMethod /DocMDP>>]>>", "CTX::CDocMDP"},
        {I<CSigFieldWidgetAnnot>(), "V", "<<>>", "CTX::CDocumentSig"},
        {I<CSigFieldWidgetAnnot>(), "V", "(text)", "CTX::CDocumentSig"},
        {I<CSigFieldWidgetAnnot>(), "V", "null", "CTX::CNull"},
        {I<CSigFieldWidgetAnnot>(), "MK", "<<>>", "CTX::CAppearanceCharacteristics"},
        {I<CSignatureFormField>(), "V",
         "<</Reference [<</TransformMethod /FieldMDP>> <</TransformMethod /UR>> "
         "<</TransformMethod /DocMDP>>]>>",
         "CTX::CUR"},
        {I<CSignatureFormField>(), "V", "<</Reference <</TransformMethod /UR>>>>", "CTX::CDocumentSig"},
        {I<CSignatureFormField>(), "MK", "<<>>", "null"},
        {I<CDocumentSig>(), "Reference", "[]",
         "CTX::CArrayImpRep<CTX::CSigRef, void, void, void, void, void>"},
        {I<CDocMDP>(), "Contents", "<00>", "CTX::CSigContents"},
        {I<CUR>(), "Contents", "null", "CTX::CNull"},
        {I<CDocumentSig>(), "M", "(D:2026)", "CTX::CSigM"},
        {I<CDocumentSig>(), "ByteRange", "[0 1 2 3]", "CTX::CSigByteRange"},
        {I<CSigByteRange>(), 3, "3", "CTX::CVolatile<(CTX::TVolatile)2, CTX::CInteger>"},
        {I<CSigByteRange>(), 3, "null", "CTX::CNull"},
        {I<CDocumentSig>(), "Prop_Build", "<<>>", "CTX::CSigPropBuild"},
        {I<CSigPropBuild>(), "App", "<<>>", "CTX::CSigPropBuildApp"},
        {I<CSigPropBuild>(), "Filter", "<<>>", "null"},
        {I<CSigPropBuildApp>(), "REx", "(1.0)", "CTX::CVolatile<(CTX::TVolatile)2, CTX::CTextString>"},
        {I<CDocumentSig>(), "Cert", "(x)", "null"},
        {I<CDocumentSig>(), "SubFilter", "/adbe.pkcs7.detached", "null"},
        {I<CSigRef>(), "Data", "1 0 R", "CTX::CCatalog"},
        {I<CSigRef>(), "Data", "<<>>", "null"},
        {I<CSigRef>(), "TransformParams", "<<>>", "null"},
        {I<CCatalog>(), "Perms", "<<>>", "CTX::CPerms"},
        {I<CPerms>(), "DocMDP", "<<>>", "CTX::CDocMDP"},
        {I<CPerms>(), "UR", "<<>>", "CTX::CUR"},
        {I<CPerms>(), "UR3", "<</Reference [<</TransformMethod /DocMDP>>]>>", "CTX::CUR"},
        {I<CCatalog>(), "DSS", "<<>>", "CTX::CDSS"},
        {I<CDSS>(), "Certs", "[]", "CTX::CArrayImpRep<CTX::CCert, void, void, void, void, void>"},
        {I<CDSS>(), "CRLs", "[]", "CTX::CArrayImpRep<CTX::CCRL, void, void, void, void, void>"},
        {I<CDSS>(), "OCSPs", "[]", "CTX::CArrayImpRep<CTX::COCSP, void, void, void, void, void>"},
        {I<CDSS>(), "VRI", "<<>>", "null"},
        {I<CArrayImpRep<CCert>>(), 0, "null", "CTX::CNull"},
        {I<CSubmitFormAction>(), "Fields", "[]",
         "CTX::CArrayImpRep<CTX::CAltType<CTX::CFormField, CTX::CTextString, void, void>, void, void, void, "
         "void, void>"},
        {I<CArrayImpRep<CAltType<CFormField, CTextString>>>(), 0, "<</T (a)>>", "CTX::CTerminalFormField"},
        {I<CHideAction>(), "T", "<</Subtype /Widget /T (a)>>", "CTX::CFormFieldWidgetAnnot"},
        // The logical structure.
        {I<CCatalog>(), "StructTreeRoot", "<<>>", "CTX::CStructTreeRoot"},
        {I<CCatalog>(), "MarkInfo", "<<>>", "CTX::CMarkInfo"},
        {I<CMarkInfo>(), "Marked", "true", "null"},
        {I<CStructTreeRoot>(), "K", "<</Type /MCR>>", "CTX::CStructElem"},
        {I<CStructTreeRoot>(), "K", "[]",
         "CTX::CArrayImpRep<CTX::CStructElem, void, void, void, void, void>"},
        {I<CStructTreeRoot>(), "K", "3", "null"},
        {I<CStructTreeRoot>(), "IDTree", "<<>>", "CTX::CNameTree<CTX::CStructElem>"},
        {I<CStructTreeRoot>(), "ParentTree", "<<>>",
         "CTX::CNumberTree<CTX::CAltType<CTX::CStructElem, CTX::CStructElemParents, void, void> >"},
        {I<CArrayImpRep<CInteger, CAltType<CStructElem, CStructElemParents>>>(), 1, "<<>>",
         "CTX::CStructElem"},
        {I<CArrayImpRep<CInteger, CAltType<CStructElem, CStructElemParents>>>(), 1, "[]",
         "CTX::CStructElemParents"},
        {I<CArrayImpRep<CInteger, CAltType<CStructElem, CStructElemParents>>>(), 1, "3", "null"},
        {I<CStructElemParents>(), 2, "<<>>", "CTX::CStructElem"},
        {I<CStructElemParents>(), 2, "null", "CTX::CNull"},
        {I<CStructTreeRoot>(), "ParentTreeNextKey", "4", "CTX::CParentTreeNextKey"},
        {I<CStructTreeRoot>(), "RoleMap", "<<>>", "CTX::CRoleMap"},
        {I<CStructTreeRoot>(), "ClassMap", "<<>>", "null"},
        {I<CRoleMap>(), "Heading", "/H1", "null"},
        {I<CStructElem>(), "P", "<<>>", "CTX::CWeakRef<CTX::CStructElem>"},
        {I<CStructElem>(), "P", "<</Type /StructElem>>", "CTX::CWeakRef<CTX::CStructElem>"},
        {I<CStructElem>(), "P", "<</Type /StructTreeRoot>>", "CTX::CWeakRef<CTX::CStructTreeRoot>"},
        {I<CStructElem>(), "P", "<</Type /Pages>>", "null"},
        {I<CStructElem>(), "P", "<</Type (StructElem)>>", "null"},
        {I<CStructElem>(), "P", "null", "null"},
        {I<CStructElem>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<CStructElem>(), "Ref", "[]", "CTX::CArrayImpRep<CTX::CStructElem, void, void, void, void, void>"},
        {I<CStructElem>(), "K", "3", "CTX::CMCID"},
        {I<CStructElem>(), "K", "<</Type /MCR>>", "CTX::CMCR"},
        {I<CStructElem>(), "K", "<</Type /OBJR>>", "CTX::COBJR"},
        {I<CStructElem>(), "K", "<</Type 1>>", "CTX::CStructElem"},
        {I<CStructElem>(), "K", "<</Type /Foo>>", "null"},
        {I<CStructElem>(), "K", "[]", "CTX::CStructElemKids"},
        {I<CStructElem>(), "K", "null", "null"},
        {I<CStructElem>(), "K", "(a)", "null"},
        {I<CStructElemKids>(), 1, "(a)", "null"},
        {I<CStructElemKids>(), 1, "<<>>", "CTX::CStructElem"},
        {I<CStructElemKids>(), 1, "7", "CTX::CMCID"},
        {I<CStructElem>(), "AF", "[]", "CTX::CAssociatedFilesArray"},
        {I<CStructElem>(), "Metadata", "5 0 R", "CTX::CMetadata"},
        {I<CStructElem>(), "S", "/P", "null"},
        {I<CStructElem>(), "ActualText", "(a)", "null"},
        {I<CWeakRef<CStructElem>>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<CWeakRef<CStructTreeRoot>>(), "RoleMap", "<<>>", "CTX::CRoleMap"},
        {I<CMCR>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<CMCR>(), "Stm", "5 0 R", "CTX::CForm"},
        {I<CMCR>(), "StmOwn", "<</Type /Annot /Subtype /Text>>", "CTX::CTextAnnot"},
        {I<CMCR>(), "MCID", "0", "null"},
        {I<COBJR>(), "Obj", "<</Subtype /Link>>", "CTX::CLinkAnnot"},
        {I<COBJR>(), "Obj", "<<>>", "null"},
        {I<COBJR>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<CPage>(), "StructParents", "3", "CTX::CStructParents"},
        {I<CPage>(), "StructParents", "null", "CTX::CNull"},
        {Annot(), "StructParent", "3", "CTX::CStructParent"},
        {I<CForm>(), "StructParents", "3", "CTX::CStructParents"},
        {I<COutlineItem>(), "SE", "<<>>", "CTX::CStructElem"},
        // Optional content.
        {I<CCatalog>(), "OCProperties", "<<>>", "CTX::COCProperties"},
        {I<COCProperties>(), "OCGs", "<<>>", "CTX::COCGroup"},
        {I<COCProperties>(), "OCGs", "[]", "CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>"},
        {I<COCProperties>(), "OCGs", "/OCG", "null"},
        {I<COCProperties>(), "OCGs", "null", "null"},
        {I<COCProperties>(), "D", "<<>>", "CTX::CDefaultOCConf"},
        {I<COCProperties>(), "Configs", "[]",
         "CTX::CArrayImpRep<CTX::COCConf, void, void, void, void, void>"},
        {I<CDefaultOCConf>(), "ON", "[]", "CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>"},
        {I<CDefaultOCConf>(), "Order", "[]", "CTX::COCGOrder"},
        {I<COCConf>(), "RBGroups", "[]",
         "CTX::CArrayImpRep<CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>, void, void, "
         "void, "
         "void, void>"},
        {I<CArrayImpRep<CArrayImpRep<COCGroup>>>(), 0, "[]",
         "CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>"},
        {I<COCConf>(), "Locked", "[]", "CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>"},
        {I<COCConf>(), "BaseState", "/ON", "null"},
        {I<CArrayImpRep<COCGroup>>(), 0, "<</Type /OCMD>>", "CTX::COCGroup"},
        {I<COCGroup>(), "Name", "(Layer)", "null"},
        {I<COCMD>(), "OCGs", "[]", "CTX::CArrayImpRep<CTX::COCGroup, void, void, void, void, void>"},
        {I<COCMD>(), "VE", "[]", "null"},
        {Annot(), "OC", "<</Type /OCG>>", "CTX::COCGroup"},
        {Annot(), "OC", "<</Type /OCMD>>", "CTX::COCMD"},
        {Annot(), "OC", "<<>>", "CTX::COC"},
        {Annot(), "OC", "null", "CTX::COC"},
        {I<COC>(), "OCGs", "[]", "null"},
        {I<CPropertiesResources>(), "P", "<</Type /OCG>>", "CTX::COCGroup"},
        {I<CPropertiesResources>(), "P", "<</Type /OCMD>>", "CTX::COCMD"},
        {I<COCGOrder>(), 1, "<</Type /OCG>>", "CTX::COCGroup"},
    };
    // A row that disagrees is reported and the loop goes on, so one run shows all rows that a
    // change of the schema has touched.
    for (const TCase& c : cases) {
        // The lookup takes a raw pointer, so the parsed value is held here until the answer has
        // been compared.
        const CObjectPtr value = Value(c.value);
        EXPECT_EQ(Ask(c.context, c.where, value.Get()), c.expected)
            << NameOf(c.context) << " " << Where(c.where) << " " << c.value;
    }
}

// With no parent context to go by, the object has to say itself what it is. A known name in /Type
// decides, with /Subtype, /S or other entries choosing among variants. Otherwise some names in
// /Subtype are enough: /Type /Foo with /Subtype /Form is a CForm. /Subtype /Type1 alone will do,
// /Subtype /TrueType alone will not. A /Type that is a string, as in (Page), decides nothing.
TEST_F(CSchemaFixture, TypedObjectsArePlacedByTheirType) {
    // The rows also show where this differs from asking an array of annotations: /Subtype /Midget
    // alone is placed nowhere here, while CAnnotArray, which knows that it holds annotations,
    // answers CWidgetAnnot for it.
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"<</Type /Pages /Kids []>>", "CTX::CPages"},
        {"3 0 R", "CTX::CPage"},
        {"1 0 R", "CTX::CCatalog"},
        {"<</Type /ExtGState>>", "CTX::CExtGState"},
        {"<</Type /Mask /S /Alpha>>", "CTX::CSMaskDict"},
        {"<</Type /Pattern /PatternType 2>>", "CTX::CShadingPattern"},
        {"<</Type /Pattern>>", "null"},
        {"<</Type /Pages>>", "CTX::CPages"},
        {"<</Type (Page)>>", "null"},
        {"/Page", "null"},
        {"<</Type /XObject /Subtype /Form /Group <</S /Transparency>>>>", "CTX::CTransparencyGroup"},
        {"<</Type /Group /S /Transparency>>", "CTX::CTransparencyGroupAttrs"},
        {"<</Type /Metadata /Subtype /XML>>", "CTX::CMetadata"},
        {"<</Type /OPI>>", "CTX::COPI"},
        {"<</Type /OutputIntent>>", "CTX::COutputIntent"},
        {"<</Type /Font /Subtype /TrueType>>", "CTX::CTrueTypeFont"},
        {"<</Subtype /TrueType>>", "null"},
        {"<</Subtype /Type1>>", "CTX::CType1Font"},
        {"<</Subtype /CIDFontType2>>", "CTX::CCIDFontType2"},
        {"<</Type /FontDescriptor>>", "CTX::CFontDescriptor"},
        {"<</Type /Encoding>>", "CTX::CDifferenceEncoding"},
        {"<</Type /CMap>>", "CTX::CEmbeddedCMap"},
        {"<</Type /Outlines>>", "CTX::COutline"},
        {"<</Subtype /Image>>", "CTX::CImage"},
        {"<</Type /Foo /Subtype /Form>>", "CTX::CForm"},
        {"<</Subtype /XML>>", "CTX::CMetadata"},
        {"<</Subtype /Other>>", "null"},
        {"<</Type /Filespec /F (a)>>", "CTX::CFileSpecDict"},
        {"<</Type /Filespec /EF <<>> /AFRelationship /Alternative>>", "CTX::CAssociatedFileSpec"},
        {"<</Type /EmbeddedFile>>", "CTX::CEmbeddedFile"},
        {"<</Type /Action /S /Hide>>", "CTX::CHideAction"},
        {"<</Type /Action>>", "CTX::CAction"},
        {"<</Type /Annot /Subtype /Square>>", "CTX::CSquareAnnot"},
        {"<</Type /Annot>>", "CTX::CUnknownAnnot"},
        {"<</Type /Foo /Subtype /Link>>", "CTX::CLinkAnnot"},
        {"<</Subtype /Projection>>", "CTX::CUnknownAnnot"},
        {"<</Subtype /Midget>>", "null"},
        {"<</Type /Border /W 1>>", "CTX::CBorderStyle"},
        {"<</Type /Sig>>", "CTX::CDocumentSig"},
        {"<</Type /DocTimeStamp>>", "CTX::CDocumentSig"},
        {"<</Type /Sig /Reference [<</TransformMethod /UR>>]>>", "CTX::CUR"},
        {"<</Type /SigRef>>", "CTX::CSigRef"},
        {"<</Type /DSS>>", "CTX::CDSS"},
        {"<</Type /Annot /Subtype /Widget /FT /Sig>>", "CTX::CSigFieldWidgetAnnot"},
        {"<</Type /StructTreeRoot>>", "CTX::CStructTreeRoot"},
        {"<</Type /StructElem>>", "CTX::CStructElem"},
        {"<</Type /MCR>>", "CTX::CMCR"},
        {"<</Type /OBJR>>", "CTX::COBJR"},
        {"<</Type /OCG>>", "CTX::COCGroup"},
        {"<</Type /OCMD>>", "CTX::COCMD"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        const CObjectPtr value = Value(c.value);
        // The specializer is asked directly, without a key or index. It returns null for what it
        // cannot place and for a null value, and NameOf turns that into the "null" of the table.
        EXPECT_EQ(NameOf(CSpecializer<CTypedObject>::Specialize(value.Get())), c.expected) << c.value;
    }
}

// Every encrypted file of the tests that qpdf reads with the standard
// security handler gets the standard context for its encryption
// dictionary, whose password entries and encrypted keys change with every
// writing.
TEST(SchemaEncryption, EncryptedFilesGetTheStandardContext) {
    // The files are taken from the folder and not from a list, so a file added there is tested as
    // well. It must be one that qpdf opens with the password "user".
    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    // Counts the files that went through the whole body. A failed ASSERT leaves the test before
    // the count is raised.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf") continue;
        // The checks below name only a key and a bit, so the trace adds the file's name to each
        // failure inside this round of the loop.
        SCOPED_TRACE(entry.path().filename().string());
        // qpdf serves as an independent reader: it prints the handler's revision as "R = " when it
        // has read the file's encryption. Its error output is thrown away, so a file it cannot
        // read leaves no "R = " and ends the test with whatever it did print. The quotes keep a
        // path with blanks in one piece.
        const std::string shown = PDF::Testing::Output("qpdf --show-encryption --password=user '" +
                                                       entry.path().string() + "' 2>/dev/null");
        ASSERT_NE(shown.find("R = "), std::string::npos) << shown;
        std::ifstream input(entry.path(), std::ios::binary);
        // The brackets round the first iterator are needed: without them the line would declare a
        // function named text. Binary mode above and iterators over the buffer keep each byte as
        // it is, which the offsets in a PDF depend on.
        const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        CFile file(nullptr);
        ASSERT_TRUE(file.Open(Testing::Memory(text), false));
        // Open was given no password, yet the trailer and the encryption dictionary can be read,
        // and that is all this test needs.
        const CObjectPtr encrypt = file.GetTrailer()->GetEntry("Encrypt");
        IContext* context = CSpecializer<CEncrypt>::Specialize(encrypt.Get());
        // Compared by address, as a context class has one instance. ASSERT is used because the
        // loop below would otherwise ask another context's tables and report a failure for each
        // key.
        ASSERT_EQ(context, I<CEncryptStandard>());
        // The loop runs over the entries the file has, not over a list of known keys, so keys the
        // schema does not type are tested too and must come out as not volatile.
        for (int p = encrypt->GetBegin(); p != encrypt->GetEnd(); p = encrypt->GetNext(p)) {
            // A copy of the key, kept as a string so that it can be compared below and that
            // c_str() stays valid during the lookup.
            const std::string key = encrypt->GetKey(p);
            const CObjectPtr value = encrypt->GetValue(p);
            // A key without a context, such as /Filter, gives null, and a dynamic_cast of a null
            // pointer is null again. The check below counts that as not volatile, so untyped and
            // unmarked keys are treated alike.
            const auto* found = dynamic_cast<CTX::CObject*>(
                dynamic_cast<const CDict*>(context)->Get(key.c_str(), value.Get()));
            // The mask that the key's context must answer to: 1 for the four password entries, 2
            // for /Perms and 0 for the rest. For /OE only the first of the three bits tested may
            // say yes; for /V none may.
            const unsigned int expected = key == "O" || key == "U" || key == "OE" || key == "UE" ? 1
                                          : key == "Perms"                                       ? 2
                                                                                                 : 0;
            // Each bit is asked alone, so a mark that covers more than it should is found as well
            // as one that is missing.
            for (unsigned int bit : {1u, 2u, 4u})
                EXPECT_EQ(found != nullptr && found->IsVolatile(bit), (expected & bit) != 0)
                    << key << " " << bit;
        }
        file.Close();
        ++files;
    }
    // Without a lower bound the test would pass on a folder without PDF files, as the loop would
    // have nothing to check.
    EXPECT_GE(files, 7);
    // The standard context needs evidence. With no dictionary at all, or with the name of another
    // handler in /Filter, the general CEncrypt is answered, and that one types neither /O nor
    // /Perms.
    EXPECT_EQ(CSpecializer<CEncrypt>::Specialize(nullptr), I<CEncrypt>());
    EXPECT_EQ(
        CSpecializer<CEncrypt>::Specialize(Testing::ParseText("<</Filter /Adobe.PubSec>>", nullptr).Get()),
        I<CEncrypt>());
}

// Annotations name themselves with a UUID or "stamp-" and upper-case
// letters and digits when an application makes the name up.
TEST_F(CSchemaFixture, GeneratedAnnotationNamesAreVolatile) {
    // The rows fix the pattern from both sides. A UUID needs hexadecimal digits of either case
    // with hyphens in their places: '!' as the last digit or '.' for a hyphen spoils it. After
    // "stamp-" the tail may be empty, 4 or 30 characters long, but one small letter is enough to
    // refuse it, and "Stamp-" with a capital is no prefix.
    const struct {
        const char* name;
        bool generated;
    } cases[] = {
        {"(1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB)", true},
        {"(1b4e28ba-2fa1-11d2-883f-b9a761bde3fb)", true},
        {"(1B4E28BA-2FA1-11D2-883F-B9A761BDE3F!)", false},
        {"(1B4E28BA.2FA1-11D2-883F-B9A761BDE3FB)", false},
        {"(stamp-AB12CD34EF56GH78IJ90KL12MN34OP)", true},
        {"(stamp-AB12)", true},
        {"(stamp-)", true},
        {"(stamp-a)", false},
        {"(Stamp-AB12)", false},
        {"(stamp)", false},
        {"(My note)", false},
        {"()", false},
        {"/stamp-AB12", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        const CObjectPtr value = Value(c.name);
        // One key answers one of two contexts, chosen by the value: (stamp-AB12) gets the volatile
        // one, (My note) the plain one. A name object and null get the plain one too, where other
        // annotation keys such as /Rect answer CNull for null.
        IContext* context = dynamic_cast<const CDict*>(Annot())->Get("NM", value.Get());
        // The demangler prints an enumerator as a number with a cast. 4 is the mark that /M of an
        // annotation and /CreationDate of a stamp annotation carry as well.
        const std::string expected =
            c.generated ? "CTX::CVolatile<(CTX::TVolatile)4, CTX::CTextString>" : "CTX::CTextString";
        EXPECT_EQ(NameOf(context), expected) << c.name;
    }
}

// Back references and values that change whenever a document is written.
TEST_F(CSchemaFixture, WeakAndVolatileMarks) {
    // A weak context tells a walker that the value leads back to an owner, a volatile one that two
    // writings of a document may differ in it. No row expects both. The rows with neither, such as
    // /Kids or /Title, make sure that a mark does not spread to a neighbouring key.
    const struct {
        IContext* context;
        const char* key;
        bool weak;
        // IsVolatile for the masks 1, 2 and 4 as bits 0, 1 and 2.
        unsigned int volatileFor;
        // The value asked with, where a string is none the key accepts.
        const char* value = "(x)";
    } cases[] = {
        {I<CPages>(), "Parent", true, 0},
        {I<CPage>(), "Parent", true, 0},
        {Annot(), "P", true, 0},
        {I<CFormField>(), "Parent", true, 0},
        {I<CPage>(), "LastModified", false, 1},
        {Annot(), "M", false, 4},
        {Info(), "Producer", false, 1},
        {Info(), "ModDate", false, 1},
        {Info(), "Creator", false, 2},
        {Info(), "CreationDate", false, 2},
        {I<CPages>(), "Kids", false, 0},
        {Info(), "Title", false, 0},
        {I<CImage>(), "Name", false, 1},
        {I<CForm>(), "Name", false, 1},
        {I<CThumbnail>(), "Name", false, 1},
        {I<CForm>(), "BBox", false, 0},
        {I<CEncryptStandard>(), "O", false, 1},
        {I<CEncryptStandard>(), "U", false, 1},
        {I<CEncryptStandard>(), "OE", false, 1},
        {I<CEncryptStandard>(), "UE", false, 1},
        {I<CEncryptStandard>(), "Perms", false, 2},
        {I<CEncryptStandard>(), "P", false, 0},
        {I<CCollectionFolder>(), "Parent", true, 0},
        {I<CCollectionFolder>(), "ModDate", false, 1},
        {I<CCollectionFolder>(), "CreationDate", false, 2},
        {I<CCVAPieceInfo>(), "LastModified", false, 1},
        {I<CCVAStamp>(), "M", false, 4},
        {I<CType1Font>(), "Name", false, 1},
        {I<CType0Font>(), "Name", false, 1},
        {I<CFontFile>(), "Length1", false, 1},
        {I<CFontFile>(), "Length2", false, 1},
        {I<COutline>(), "Last", true, 0},
        {I<COutlineItem>(), "Prev", true, 0},
        {I<COutlineItem>(), "Last", true, 0},
        {I<COutlineItem>(), "Next", false, 0},
        {I<CBead>(), "T", true, 0},
        {I<CBead>(), "V", true, 0},
        {I<CBead>(), "P", true, 0},
        {I<CBead>(), "N", false, 0},
        {I<CThread>(), "F", false, 0},
        {I<CEmbeddedFileParams>(), "ModDate", false, 1},
        {I<CEmbeddedFileParams>(), "CheckSum", false, 1},
        {I<CEmbeddedFileParams>(), "Size", false, 1},
        {I<CEmbeddedFileParams>(), "CreationDate", false, 2},
        {I<CPopupAnnot>(), "Parent", true, 0},
        {I<CTextAnnot>(), "CreationDate", false, 4},
        {I<CSquigglyAnnot>(), "M", false, 4},
        {I<CTextAnnot>(), "Popup", false, 0},
        {I<CDocumentSig>(), "Contents", false, 2},
        {I<CDocMDP>(), "M", false, 2},
        {I<CUR>(), "Contents", false, 2},
        {I<CSigPropBuildApp>(), "REx", false, 2},
        {I<CTerminalFormField>(), "Parent", true, 0},
        {I<CFormFieldWidgetAnnot>(), "Parent", true, 0},
        {I<CSigFieldWidgetAnnot>(), "Parent", true, 0},
        {I<CFormFieldWidgetAnnot>(), "P", true, 0},
        {I<CStructElem>(), "P", true, 0, "<<>>"},
        {I<CStructElem>(), "P", true, 0, "<</Type /StructTreeRoot>>"},
        {I<CPage>(), "StructParents", false, 1},
        {I<CPage>(), "StructParent", false, 1},
        {Annot(), "StructParent", false, 1},
        {I<CImage>(), "StructParent", false, 1},
        {I<CStructTreeRoot>(), "ParentTreeNextKey", false, 0},
    };
    for (const auto& c : cases) {
        const CObjectPtr value = Value(c.value);
        // The value must be one the key accepts, or Get answers null and the test stops at the
        // row. The parent of a structure element is the exception to the common "(x)": its /Type
        // chooses between the element's context and the tree root's, so those two rows bring
        // dictionaries.
        auto* context =
            dynamic_cast<CTX::CObject*>(dynamic_cast<const CDict*>(c.context)->Get(c.key, value.Get()));
        // ASSERT, because the marks are asked through this pointer right after. It is null both
        // when the key has no context and when the answer is no CTX::CObject.
        ASSERT_NE(context, nullptr) << c.key;
        EXPECT_EQ(context->IsWeakReference(), c.weak) << c.key;
        // IsVolatile takes a mask of the kinds of change the caller asks about and says whether
        // the context's mark shares a bit with it. An empty mask shares none, so even a marked
        // context must say no.
        EXPECT_FALSE(context->IsVolatile(0)) << c.key;
        // With volatileFor 2, as for /CreationDate of the document information, bit 1 gives false,
        // 2 gives true and 4 gives false.
        for (unsigned int bit : {1u, 2u, 4u})
            EXPECT_EQ(context->IsVolatile(bit), (c.volatileFor & bit) != 0) << c.key << " " << bit;
        // 7 asks about all three kinds at once, so the answer is yes exactly where the row has
        // some bit set.
        EXPECT_EQ(context->IsVolatile(7), c.volatileFor != 0) << c.key;
    }
    // The same rule for one context over all eight masks. The created mark is 2, so 2, 3, 6 and 7
    // answer yes, and 0, 1, 4 and 5 answer no.
    auto* created = dynamic_cast<CTX::CObject*>(I<CVolatile<eVolatileCreated, CDate>>());
    for (unsigned int mask = 0; mask < 8; ++mask)
        EXPECT_EQ(created->IsVolatile(mask), (mask & 2) != 0) << mask;
}

// Values that point back at what a walker meets elsewhere, yet are owned
// where they stand: a walker copies them as it finds them.
TEST_F(CSchemaFixture, BackReferencesNotMarkedWeak) {
    // Links like these can lead a walk round in a circle: a page holds annotations, an annotation
    // a destination, and the destination names a page. As none of them is marked weak, a walker
    // cannot count on the mark to end such a circle and has to remember by itself where it has
    // been.
    const TCase cases[] = {
        {I<CDestinationArray>(), 0, "3 0 R", "CTX::CPage"},
        {I<CAction>(), "Next", "<</S /Hide>>", "CTX::CHideAction"},
        {I<CArrayImpRep<CAction>>(), 0, "<<>>", "CTX::CAction"},
        {I<CHideAction>(), "T", "(a)", "CTX::CTextString"},
        {I<CNameTree<CPage>>(), "Names", "[(a) 3 0 R]",
         "CTX::CArrayImpRep<CTX::CString, CTX::CPage, void, void, void, void>"},
        {I<CArrayImpRep<CString, CPage>>(), 1, "3 0 R", "CTX::CPage"},
        {I<CTextAnnot>(), "IRT", "<</Subtype /Text>>", "CTX::CTextAnnot"},
        {I<CAnnotArray>(), 0, "<</Subtype /Popup>>", "CTX::CPopupAnnot"},
        {I<CHideAction>(), "T", "<</Subtype /Widget>>", "CTX::CWidgetAnnot"},
        {I<CArrayImpRep<CAltType<CFormField, CTextString>>>(), 0, "<</T (a)>>", "CTX::CTerminalFormField"},
        {I<CStructElem>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<CMCR>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<COBJR>(), "Pg", "3 0 R", "CTX::CPage"},
        {I<COBJR>(), "Obj", "<</Subtype /Link>>", "CTX::CLinkAnnot"},
        {I<CArrayImpRep<CInteger, CAltType<CStructElem, CStructElemParents>>>(), 1, "<<>>",
         "CTX::CStructElem"},
        {I<CStructElemParents>(), 0, "<<>>", "CTX::CStructElem"},
    };
    for (const TCase& c : cases) {
        const CObjectPtr value = Value(c.value);
        // Each context is asked by its own shape, so a row for a dictionary must hold a key and a
        // row for an array an index. std::get throws on a mismatch, where Ask would answer "no
        // lookup".
        const auto* context = dynamic_cast<const CDict*>(c.context);
        IContext* found = context != nullptr ? context->Get(std::get<const char*>(c.where), value.Get())
                                             : dynamic_cast<const CArray*>(c.context)->Get(
                                                   std::get<int>(c.where), value.Get());
        // ASSERT, as a null answer has no marks to ask. NameOf gives "null" for it, which no row
        // expects, so the test ends before the next line uses the pointer.
        ASSERT_EQ(NameOf(found), c.expected) << NameOf(c.context) << " " << Where(c.where);
        EXPECT_FALSE(dynamic_cast<CTX::CObject*>(found)->IsWeakReference()) << c.expected;
    }
}

// A signature's byte ranges change with every signing, element by element;
// the array that holds them, like the signature itself, does not.
TEST_F(CSchemaFixture, SignatureByteRangesAreVolatileByElement) {
    // The value needs elements, since the loop below asks the array's context once for each of the
    // four numbers.
    const CObjectPtr ranges = Value("[0 10 20 30]");
    // CDocMDP stands here for the signature contexts; the table of lookups shows that CDocumentSig
    // answers CSigByteRange under the same key.
    const auto* signature = dynamic_cast<const CDict*>(I<CDocMDP>());
    // The cast to the class itself checks the answer, and it gives access to both things asked
    // below: the marks of the array and its lookup by index.
    const auto* array = dynamic_cast<const CSigByteRange*>(signature->Get("ByteRange", ranges.Get()));
    ASSERT_NE(array, nullptr);
    // The array says no to each of the eight masks, 0 to 7. The mark sits one level down, on the
    // numbers, so a caller that leaves out volatile values still sees the array as a value that
    // counts.
    for (unsigned int mask = 0; mask < 8; ++mask) EXPECT_FALSE(array->IsVolatile(mask)) << mask;
    for (int index = 0; index < ranges->GetSize(); ++index) {
        const CObjectPtr element = ranges->GetAt(index);
        // The element is passed along because the answer depends on it: for a null element the
        // array answers CNull, as a row of the lookups shows, and that has another set of marks.
        const auto* found = dynamic_cast<const CTX::CObject*>(array->Get(index, element.Get()));
        ASSERT_NE(found, nullptr) << index;
        // The numbers carry mark 2, like /Contents and /M of a signature, so masks 2, 3, 6 and 7
        // answer yes.
        for (unsigned int mask = 0; mask < 8; ++mask)
            EXPECT_EQ(found->IsVolatile(mask), (mask & 2) != 0) << index << " " << mask;
    }
    // A null /Contents answers CNull, which has no mark, although /Contents with a value is
    // volatile for 2. The mark belongs to the context that is answered and not to the key, so a
    // missing value is never skipped as volatile here.
    const auto* nothing = dynamic_cast<const CTX::CObject*>(signature->Get("Contents", nullptr));
    EXPECT_EQ(NameOf(nothing), "CTX::CNull");
    EXPECT_FALSE(nothing->IsVolatile(7));
}

// Three different keys in three dictionaries lead to one object. The walk tests further down
// depend on it: they gather contexts in sets of pointers, and an instance per key would make one
// class count several times.
TEST_F(CSchemaFixture, EveryLookupOfOneTypeAnswersItsOneInstance) {
    const CObjectPtr box = Value("[0 0 1 1]");
    EXPECT_EQ(dynamic_cast<const CDict*>(I<CPages>())->Get("MediaBox", box.Get()), I<CRectangle>());
    EXPECT_EQ(dynamic_cast<const CDict*>(I<CPage>())->Get("ArtBox", box.Get()), I<CRectangle>());
    EXPECT_EQ(dynamic_cast<const CDict*>(I<CTilingPattern>())->Get("BBox", box.Get()), I<CRectangle>());
    EXPECT_EQ(I<CRectangle>(), static_cast<IContext*>(&CUnique<CRectangle>::m_instance));
}

// The widget contexts read /FT up a /Parent chain; a chain from a file may
// close on itself, and the walk up must end.
TEST_F(CSchemaFixture, InheritedFieldTypeEndsOnAParentRing) {
    // Objects 2, 3 and 4 form a ring of three, 5 is its own parent, and 6 and 7 name each other
    // with /FT in 7. None of them can be reached from the catalog; the test fetches them by
    // number.
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    pdf.Object(2, "<</Parent 3 0 R>>");
    pdf.Object(3, "<</Parent 4 0 R>>");
    pdf.Object(4, "<</Parent 2 0 R>>");
    pdf.Object(5, "<</Parent 5 0 R>>");
    pdf.Object(6, "<</Parent 7 0 R>>");
    pdf.Object(7, "<</Parent 6 0 R /FT /Sig>>");
    pdf.XRefTable("/Size 8 /Root 1 0 R");
    const std::string text = pdf.Text();
    CFile file(nullptr);
    ASSERT_TRUE(file.Open(Testing::Memory(text), false));
    // This plays the interactive form, the last place asked when the chain of parents gives
    // nothing. Its /FT is /Tx and not /Sig, so an answer taken from it can be told from one found
    // in object 7.
    const CObjectPtr form = Testing::ParseText("<</FT /Tx>>", nullptr);
    // 2 and 3 enter the ring of three at different points, and 5 is the shortest ring there can
    // be.
    for (const char* start : {"2 0 R", "3 0 R", "5 0 R"}) {
        const CObjectPtr widget = Testing::ParseText(start, &file);
        // Without a form there is nothing left to fall back on, and the answer is null. With one,
        // the same walk ends at the form's /Tx. A walk that did not notice the ring would reach
        // neither answer.
        EXPECT_EQ(PDF::CWidgetAnnotation::GetInheritedAttr(widget.Get(), "FT", nullptr), nullptr) << start;
        EXPECT_TRUE(PDF::CWidgetAnnotation::GetInheritedAttr(widget.Get(), "FT", form.Get())->NameIs("Tx"))
            << start;
    }
    // A ring is not refused as such: from 6 one step up reaches 7, and its /FT is returned before
    // the chain closes, although no form is given.
    const CObjectPtr inRing = Testing::ParseText("6 0 R", &file);
    EXPECT_TRUE(PDF::CWidgetAnnotation::GetInheritedAttr(inRing.Get(), "FT", nullptr)->NameIs("Sig"));
    file.Close();
}

// ------------------------------------------------------- the whole schema

// Values of every kind, and of each kind a specializer tells apart.
const char* const kShapes[] = {
    "null",
    "true",
    "1",
    "1.5",
    "/DeviceRGB",
    "/Pattern",
    "/Other",
    "(text)",
    "[]",
    "<<>>",
    "5 0 R",
    "4 0 R",
    "<</Kids []>>",
    "<</FunctionType 2>>",
    "<</FunctionType 3>>",
    "<</ShadingType 1>>",
    "<</ShadingType 2>>",
    "<</ShadingType 3>>",
    "<</ShadingType 4>>",
    "<</ShadingType 5>>",
    "<</ShadingType 6>>",
    "<</ShadingType 7>>",
    "<</PatternType 1>>",
    "<</PatternType 2>>",
    "[/CalRGB <<>>]",
    "[/ICCBased 5 0 R]",
    "[/Indexed /DeviceRGB 1 (ab)]",
    "[/Separation /S /DeviceCMYK 6 0 R]",
    "[/DeviceN [/C] /DeviceCMYK 6 0 R <<>>]",
    "[/Pattern /DeviceRGB]",
    "7 0 R",
    "<</Subtype /Image>>",
    "<</Subtype /Form /BBox [0 0 1 1]>>",
    "<</Subtype /Form /Group <</S /Transparency>>>>",
    "<</Subtype /Form /Group <<>>>>",
    "<</S /Transparency>>",
    "<</JBIG2Globals 5 0 R>>",
    "<</Subtype /Type1>>",
    "<</Subtype /TrueType>>",
    "<</Subtype /Type3>>",
    "<</Subtype /Type0>>",
    "<</Subtype /CIDFontType0>>",
    "<</Subtype /CIDFontType2>>",
    "<</S /Hide>>",
    "<</EF <<>> /AFRelationship /Data>>",
    "<</Subtype /Link>>",
    "<</Subtype /Widget /FT /Sig>>",
    "<</T (a) /Kids [<</T (b)>>]>>",
    "<</Reference [<</TransformMethod /DocMDP>>]>>",
    "<</Type /MCR>>",
    "<</Type /OCG>>",
};

// Every key the tables name, and one they do not.
const char* const kKeys[] = {
    sz_A, sz_AA, sz_AF, sz_AFRelationship, sz_AP, sz_Alternate, sz_Alternates, sz_App, sz_Assets, sz_BBox,
    sz_BE, sz_BG, sz_BG2, sz_BS, sz_BaseEncoding, sz_BaseFont, sz_ByteRange, sz_CF, sz_CIDSet,
    sz_CIDSystemInfo, sz_CIDToGIDMap, sz_CO, sz_CRLs, sz_CS, sz_Calvorin_AG, sz_Certs, sz_CharProcs,
    sz_CharSet, sz_CheckSum, sz_Child, sz_ColorSpace, sz_Colorants, sz_Configs, sz_Contents, sz_Count,
    sz_CreationDate, sz_Creator, sz_CropBox, sz_D, sz_DA, sz_DOS, sz_DR, sz_DV, sz_Data, sz_Decode,
    sz_DecodeParms, sz_DefaultForPrinting, sz_DescendantFonts, sz_Dest, sz_DestOutputProfile, sz_Dests,
    sz_Differences, sz_DocMDP, sz_EF, sz_EmbeddedFiles, sz_Encode, sz_Encoding, sz_Encrypt, sz_ExtGState,
    sz_F, sz_FD, sz_FDecodeParms, sz_FFilter, sz_FS, sz_Fields, sz_Filter, sz_First, sz_FixedPrint, sz_Flags,
    sz_Folders, sz_Font, sz_FontBBox, sz_FontDescriptor, sz_FontFile, sz_FontFile2, sz_FontFile3,
    sz_FontMatrix, sz_FontName, sz_Fonts, sz_Function, sz_G, sz_Group, sz_I, sz_ID, sz_IDTree, sz_IRT, sz_IX,
    sz_Image, sz_ImageMask, sz_Index, sz_Info, sz_JBIG2Globals, sz_K, sz_Kids, sz_Lang, sz_Last,
    sz_LastModified, sz_Length, sz_Length1, sz_Length2, sz_Limits, sz_Locked, sz_M, sz_MK, sz_Mac, sz_Mask,
    sz_Matrix, sz_MediaBox, sz_Metadata, sz_ModDate, sz_Movie, sz_N, sz_Name, sz_Names, sz_Next, sz_Nums,
    sz_O, sz_OC, sz_OCGs, sz_OCSPs, sz_OE, sz_OFF, sz_ON, sz_OPI, sz_Obj, sz_Order, sz_P, sz_PA, sz_Pages,
    sz_Params, sz_Parent, sz_ParentTree, sz_ParentTreeNextKey, sz_Pattern, sz_Perms, sz_Pg, sz_PieceInfo,
    sz_Popup, sz_Poster, sz_Prev, sz_Private, sz_ProcSet, sz_Producer, sz_Prop_Build, sz_Properties, sz_R,
    sz_RBGroups, sz_RC, sz_REx, sz_RF, sz_RI, sz_RV, sz_Range, sz_Rect, sz_Ref, sz_Reference, sz_Resources,
    sz_RichMediaContent, sz_RoleMap, sz_Root, sz_S, sz_SE, sz_SMask, sz_Schema, sz_Shading, sz_Size, sz_Sort,
    sz_Sound, sz_Stamps, sz_Stm, sz_StmF, sz_StmOwn, sz_StrF, sz_StructParent, sz_StructParents, sz_Style,
    sz_Subtype, sz_T, sz_TR, sz_TR2, sz_Templates, sz_Thumb, sz_ToUnicode, sz_Trapped, sz_Type, sz_U, sz_UCR,
    sz_UCR2, sz_UE, sz_UF, sz_UR, sz_UR3, sz_Unix, sz_V, sz_W, sz_W2, sz_Widths, sz_X, sz_XFA, sz_XObject,
    // The keys only the hand-written lookups compare.
    "AcroForm", "Annots", "ArtBox", "B", "BleedBox", "BoxColorInfo", "Collection", "DSS", "Ff", "MarkInfo",
    "NM", "OCProperties", "OpenAction", "OutputIntents", "PageLabels", "SeparationInfo", "SpiderInfo",
    "StructTreeRoot", "Threads", "Title", "Trans", "TrimBox", "Outlines", "ViewerPreferences",
    // A key of no table.
    "Zz"};

// The text that follows a context's name in the dump: " weak" for CWeakRef<CPages>, " volatile 4"
// for a context with mark 4, nothing for one without marks. Through it the stored dump also
// records the marks, so a changed mark is noticed even where the names stay the same.
std::string Marks(IContext* context) {
    const auto* object = dynamic_cast<const CTX::CObject*>(context);
    std::string marks;
    if (object != nullptr && object->IsWeakReference()) marks += " weak";
    // The bits are written one by one, so a mark that covered two kinds would show as two entries.
    // A context that is no CTX::CObject has no marks to ask and passes through both tests.
    for (unsigned int bit : {1u, 2u, 4u})
        if (object != nullptr && object->IsVolatile(bit)) marks += " volatile " + std::to_string(bit);
    return marks;
}

// What a key or index answers for each shape of value, one clause per
// answer: "any" for every value that is not null.
template <class TAsk>
std::string Answers(const std::vector<CObjectPtr>& shapes, TAsk ask, std::map<std::string, IContext*>& met) {
    // Groups the shapes by the context they get. Names serve as keys and not pointers, so the
    // clauses come out in the same order on each run, wherever the instances lie in memory.
    std::map<std::string, std::vector<std::string>> byAnswer;
    // shapes and kShapes run in parallel: shapes[i] is the text kShapes[i] parsed, and that text
    // stands for the value in the dump. A list of another order or length would put answers beside
    // the wrong shapes.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        IContext* found = ask(shapes[i].Get());
        // A shape that gets no context is left out, so a key that types none of them gives an
        // empty text, and DumpSchema then writes no line for it.
        if (found == nullptr) continue;
        byAnswer[NameOf(found)].push_back(kShapes[i]);
        // The contexts met go back to the caller, which describes them in turn. emplace keeps the
        // first pointer for a name, so meeting a context again changes nothing.
        met.emplace(NameOf(found), found);
    }
    std::string text;
    for (const auto& [found, values] : byAnswer) {
        // The leading blank stands after the colon that the caller writes, and "; " parts the
        // clauses. AnsweredContexts takes the text apart again by these marks, so the two must
        // change together.
        text += text.empty() ? " " : "; ";
        text += found + " for";
        // null is the first entry of kShapes and the values are gathered in that order, so it can
        // only stand in front. A new shape has to go after it.
        const bool null = values.front() == std::string("null");
        // kShapes has 51 entries, 50 of them not null. A context answered for all 50 is written as
        // "any", and null is named apart because it often gets CNull or nothing instead. If one
        // shape is missing, the clause lists the shapes it does cover.
        if (values.size() - (null ? 1 : 0) == shapes.size() - 1) {
            text += null ? " any, null included" : " any";
            continue;
        }
        for (const auto& value : values) text += " " + value;
    }
    return text;
}

// Every context reachable from the walks' starting points and from the
// contexts without an instance, with each key or index that answers for
// some shape of value (the values of kShapes) and what it answers, by the
// context's name. A map that types every key is shown once, under "any key".
std::map<std::string, std::string> DumpSchema(const std::vector<CObjectPtr>& shapes) {
    // The contexts found but not yet described, by name. The sorted map holds a name at most once
    // and makes the order of work the same on each run.
    std::map<std::string, IContext*> pending;
    // Besides, the contexts that only a specializer answers, for values none
    // of the shapes is.
    const IContext* const roots[] = {
        I<CCatalog>(),
        I<CPage>(),
        I<CFormField>(),
        I<COCGOrder>(),
        Annot(),
        Info(),
        I<CEncrypt>(),
        I<CEncryptStandard>(),
        I<CURIAction>(),
        I<CGoToEAction>(),
        I<CJavaScriptAction>(),
        I<CSubmitFormAction>(),
        I<CResetFormAction>(),
        I<CTextAnnot>(),
        I<CFreeTextAnnot>(),
        I<CLineAnnot>(),
        I<CSquareAnnot>(),
        I<CCircleAnnot>(),
        I<CPolygonAnnot>(),
        I<CPolyLineAnnot>(),
        I<CHighlightAnnot>(),
        I<CUnderlineAnnot>(),
        I<CSquigglyAnnot>(),
        I<CStrikeOutAnnot>(),
        I<CStampAnnot>(),
        I<CCaretAnnot>(),
        I<CInkAnnot>(),
        I<CPopupAnnot>(),
        I<CFileAttachmentAnnot>(),
        I<CSoundAnnot>(),
        I<CMovieAnnot>(),
        I<CScreenAnnot>(),
        I<CPrinterMarkAnnot>(),
        I<CTrapNetAnnot>(),
        I<CWatermarkAnnot>(),
        I<C3DAnnot>(),
        I<CRichMediaAnnot>(),
        I<CSignatureFormField>(),
        I<COBJR>(),
        I<COCMD>(),
    };
    // The roots are held as const pointers, while the list of work also takes the answers of Get,
    // which are not const; the cast brings them together. Roots that other contexts lead to as
    // well, such as CPage, do no harm, as a name is entered once.
    for (const IContext* root : roots) pending.emplace(NameOf(root), const_cast<IContext*>(root));
    std::map<std::string, std::string> dump;
    // The contexts lead back to one another, CPages to CPagesKids and that to CPages again, so the
    // loop ends only because a name is described once and the schema has a limited number of
    // classes.
    while (!pending.empty()) {
        // The pair is copied and not bound by reference, because the next line erases the entry it
        // comes from.
        const auto [name, context] = *pending.begin();
        pending.erase(pending.begin());
        if (dump.count(name) != 0) continue;
        std::map<std::string, IContext*> met;
        // The name and its marks head the block. The model test reads this line off first, before
        // it takes the lines after it as keys.
        std::string lines = name + Marks(context) + "\n";
        if (const auto* dictionary = dynamic_cast<const CDict*>(context)) {
            // Asks one key with each shape. The contexts answered gather in met over all keys of
            // this context and are queued together at the end.
            const auto at = [&](const char* key) {
                return Answers(
                    shapes, [&](PDF::CObject* value) { return dictionary->Get(key, value); }, met);
            };
            // "Zz" stands in no table, so an answer for it means that the context types whatever
            // key it is given, as resource maps do: CExtGStateResources answers CExtGState under a
            // name like GS1.
            const std::string anyKey = at("Zz");
            if (!anyKey.empty()) lines += "  any key:" + anyKey + "\n";
            // A key is listed where its answer differs from the one for any key. A map that treats
            // some key apart still shows that key, while its ordinary keys stay out of the list,
            // "Zz" among them.
            for (const char* key : kKeys)
                if (const std::string answers = at(key); !answers.empty() && answers != anyKey)
                    lines += std::string("  /") + key + ":" + answers + "\n";
        }
        // Not an else branch: a context that offered both lookups would have its keys and its
        // positions described.
        if (const auto* array = dynamic_cast<const CArray*>(context)) {
            // -2 and -1 show what happens before the start, 0 to 5 cover fixed arrays of six
            // positions such as destinations and matrices, and 6 is the first index past them. A
            // longer fixed array would need further indices here to be described in full.
            for (int index : {-2, -1, 0, 1, 2, 3, 4, 5, 6}) {
                const std::string answers = Answers(
                    shapes, [&](PDF::CObject* value) { return array->Get(index, value); }, met);
                if (!answers.empty()) lines += "  [" + std::to_string(index) + "]:" + answers + "\n";
            }
        }
        // Stored before the answers are queued, so a context that answers itself, as COCGOrder
        // does for a nested array, finds its own name in the dump and is not queued again.
        dump[name] = lines;
        for (const auto& [found, next] : met)
            if (dump.count(found) == 0) pending.emplace(found, next);
    }
    return dump;
}

// Keeps the order of kShapes, on which Answers relies. The references among the shapes are
// resolved in the fixture's file, so the values may be used only as long as the fixture lives.
std::vector<CObjectPtr> CSchemaFixture::Shapes() {
    std::vector<CObjectPtr> shapes;
    for (const char* shape : kShapes) shapes.push_back(Value(shape));
    return shapes;
}

// Any changed lookup, mark or class name appears here as a changed line, also for keys the table
// of lookups does not ask. A wanted change of the schema therefore goes together with a new stored
// text.
TEST_F(CSchemaFixture, GoldenDumpOfEveryContext) {
    const std::map<std::string, std::string> dump = DumpSchema(Shapes());
    std::string text;
    // The map is sorted by context name, so the blocks do not depend on the order in which the
    // search came upon them.
    for (const auto& [name, lines] : dump) text += lines;

    const fs::path golden = fs::path(CVRN_TEST_DATA_DIR) / "pdfcontext" / "schema.txt";
    std::ifstream file(golden);
    // A stored file that cannot be opened reads as an empty text, and as the dump is never empty
    // the comparison fails instead of passing unnoticed.
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text != expected) {
        // The dump holds hundreds of keys, too much for a failure message. It goes to one fixed
        // name in the temporary folder, where it can be compared with the stored text; the next
        // failing run overwrites it.
        const fs::path actual = fs::temp_directory_path() / "pdfcontext-schema.txt";
        // The unnamed stream is destroyed at the end of the statement, so the file is closed and
        // complete when the message names it.
        std::ofstream(actual) << text;
        ADD_FAILURE() << "the schema differs from " << golden << "; what it answers now is in " << actual;
    }
}

// ------------------------------------------- the schema against the model

// The published model of PDF's objects (tests/data/arlington, one file per
// object kind, one row per key): the types a key's value may have and, per
// type, the object kinds it may be.
struct TModelKey {
    // Type names such as "integer", "dictionary" or "name-tree". They come from the whole row at
    // once, so which link goes with which type is no longer known.
    std::set<std::string> types;
    // The object kinds a value may be, in the same spelling as TKind's objects. Empty where the
    // row links to nothing, and Departures then compares types only.
    std::set<std::string> links;
};
using TModelObject = std::map<std::string, TModelKey>;

// "fn:SinceVersion(1.5,X)" and the like name X.
std::string Unwrapped(std::string item) {
    // The prefix is tested first, so back() is not called on an empty item.
    // "fn:SinceVersion(1.5,X)" loses the text up to the opening bracket and the closing bracket,
    // which leaves "1.5,X", and the part after the comma is kept: X. An item that does not begin
    // with "fn:" comes back unchanged.
    while (item.rfind("fn:", 0) == 0 && item.back() == ')') {
        item = item.substr(item.find('(') + 1);
        item.pop_back();
        const std::size_t comma = item.rfind(',');
        // The name is the last argument of the wrapper; what stands before it, such as a version,
        // is dropped. The comparison thus takes a type or link as allowed whatever condition it is
        // tied to.
        if (comma != std::string::npos) item = item.substr(comma + 1);
    }
    return item;
}

// Cuts text at separators outside round and square brackets, so "fn:SinceVersion(1.5,X),Y" gives
// two parts at its commas and not three. Empty parts are kept, which the rows need: an empty cell
// must not shift the columns after it. Text without a separator gives one part, even if it is
// empty.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;
    for (const char c : text) {
        // One counter serves both kinds of brackets. It changes before the separator is looked
        // for, and a bracket is no separator here, so it always goes into the part being built.
        depth += c == '(' || c == '[' ? 1 : c == ')' || c == ']' ? -1 : 0;
        if (c == separator && depth == 0) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Reads an object kind's file on first use and keeps it for the rest of the run. Adding to a
// std::map does not move its other elements, so the reference returned stays good, and so do the
// row pointers that Departures gathers over several objects.
const TModelObject& ModelObject(const std::string& name) {
    static std::map<std::string, TModelObject> read;
    if (const auto found = read.find(name); found != read.end()) return found->second;
    // The entry is made before the file is read, so a name without a file is reported once and
    // afterwards counts as an object without keys.
    TModelObject& object = read[name];
    std::ifstream file(fs::path(CVRN_TEST_DATA_DIR) / "arlington" / (name + ".tsv"));
    EXPECT_TRUE(file) << "the model has no file " << name << ".tsv in tests/data/arlington";
    std::string line;
    std::getline(file, line);  // the column names
    while (std::getline(file, line)) {
        const std::vector<std::string> columns = Split(line, '\t');
        // Column 10 is read below, so a row needs at least 11 columns. Shorter ones, blank lines
        // included, are passed over.
        if (columns.size() < 11) continue;
        // Column 0 holds the key's name, for an array the index, or a form with a star for keys
        // and positions in general; ModelRow searches by these texts.
        TModelKey& key = object[columns[0]];
        // The types are parted by semicolons and go into one set, each without its condition, so
        // "array;dictionary" allows either.
        for (const std::string& type : Split(columns[1], ';')) key.types.insert(Unwrapped(type));
        // The links come as one bracketed list per type. "[A,B];[C]" is first cut into "[A,B]" and
        // "[C]", as Split leaves the commas in brackets alone; then each list loses its brackets
        // and is cut at the commas, which gives A, B and C in one set.
        for (std::string links : Split(columns[10], ';')) {
            // Too short for a pair of brackets, so it holds no link. The test also keeps an empty
            // cell away from substr(1), which would throw on it.
            if (links.size() < 2) continue;
            for (const std::string& link : Split(links.substr(1, links.size() - 2), ','))
                if (!link.empty()) key.links.insert(Unwrapped(link));
        }
    }
    return object;
}

// What a context of the schema stands for in the model: the types of value
// it reads, and the object kinds it is.
struct TKind {
    // In the words of the model's type column. An empty set means that KindOf knows nothing of the
    // context, which the model test reports as a departure.
    std::set<std::string> types;
    // Empty for plain values and for contexts the model has no object for. The keys of such a
    // context are not checked, and as an answer it is compared by type alone.
    std::set<std::string> objects;
};

// The template's arguments, split at their top-level commas.
std::vector<std::string> Arguments(const std::string& name) {
    // The name must hold a '<', which KindOf has made sure of before it calls.
    // "CTX::CVolatile<(CTX::TVolatile)4, CTX::CDate>" gives "(CTX::TVolatile)4" and "CTX::CDate".
    const std::size_t open = name.find('<');
    std::vector<std::string> arguments;
    std::string argument;
    int depth = 0;
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
        const char c = name[i];
        // Follows the nesting of the inner templates. The commas between the types of a CAltType
        // inside a CNameTree lie at depth 1 and stay in the argument, so the tree has one
        // argument.
        depth += c == '<' ? 1 : c == '>' ? -1 : 0;
        // A comma at depth 0 ends an argument. The blank that the demangler prints after it is
        // dropped, as no argument begins with a blank; otherwise " CTX::CDate" would not be found
        // in ContextKinds.
        if (c == ',' && depth == 0) {
            arguments.push_back(argument);
            argument.clear();
        } else if (c != ' ' || !argument.empty()) {
            argument += c;
        }
    }
    arguments.push_back(argument);
    return arguments;
}

// What the model calls the kinds of string, dates among them. Contexts listed with this set read
// each of them, and TypesMeet uses it to let any of them meet a plain "string".
const std::set<std::string> kStrings{"string", "string-byte", "string-ascii", "string-text", "date"};

// The first set is taken by value, so the caller's set stays as it is. It serves a field merged
// with its widget, one dictionary that holds the keys of both objects.
std::set<std::string> Merged(std::set<std::string> one, const std::set<std::string>& other) {
    one.insert(other.begin(), other.end());
    return one;
}

// The model kinds of the schema's contexts that are objects of the model.
// A context that is no object of its own (a value, a map the model types as
// a tree, the maker's private data) is listed with the types it reads and
// no object.
const std::map<std::string, TKind>& ContextKinds() {
    // Built on the first call and shared by reference afterwards. The lambda lets the sets used by
    // several rows be named before the table.
    static const std::map<std::string, TKind> kinds = [] {
        const std::set<std::string> dictionary{"dictionary"}, stream{"stream"}, array{"array"};
        // The model has a separate type for sets of flags, while the schema reads these as
        // integers. Both are listed, so a context such as CAnnotFlags meets either kind of row.
        const std::set<std::string> integer{"integer", "bitmask"}, name{"name"};
        // For the contexts that may stand for any annotation: CAnnot, CUnknownAnnot and
        // CMarkupAnnot. As Departures unites the rows of all objects listed, a key they answer
        // need be in just one of these. Contexts of a single subtype name only their own object
        // and are held to that.
        const std::set<std::string> annotations{
            "AnnotText",     "AnnotLink",           "AnnotFreeText",    "AnnotLine",      "AnnotSquare",
            "AnnotCircle",   "AnnotPolygon",        "AnnotPolyLine",    "AnnotHighlight", "AnnotUnderline",
            "AnnotSquiggly", "AnnotStrikeOut",      "AnnotCaret",       "AnnotStamp",     "AnnotInk",
            "AnnotPopup",    "AnnotFileAttachment", "AnnotSound",       "AnnotMovie",     "AnnotScreen",
            "AnnotWidget",   "AnnotPrinterMark",    "AnnotTrapNetwork", "AnnotWatermark", "Annot3D",
            "AnnotRedact",   "AnnotProjection",     "AnnotRichMedia"};
        // For the base action alone. It is answered for an action whose /S has no class of its
        // own, /Launch for instance, so it may stand for each of these. CURIAction and its like
        // list one object and are checked more strictly.
        const std::set<std::string> actions{
            "ActionGoTo",       "ActionGoToR",      "ActionGoToE",       "ActionGoToDp",
            "ActionLaunch",     "ActionThread",     "ActionURI",         "ActionSound",
            "ActionMovie",      "ActionHide",       "ActionNamed",       "ActionSubmitForm",
            "ActionResetForm",  "ActionImportData", "ActionSetOCGState", "ActionRendition",
            "ActionTransition", "ActionGoTo3DView", "ActionECMAScript",  "ActionRichMediaExecute"};
        // A form field, terminal or not, does not show its type in its context, so it may be any
        // of these. CSignatureFormField is chosen by /FT /Sig and names FieldSig only.
        const std::set<std::string> fields{"Field",        "FieldTx",          "FieldChoice",
                                           "FieldBtnPush", "FieldBtnCheckbox", "FieldBtnRadio",
                                           "FieldSig"};
        // One context serves the font descriptor's /FontFile2 and /FontFile3 alike, so it has to
        // stand for the streams found under each of them.
        const std::set<std::string> fontFiles{"FontFile",       "FontFile2",         "FontFileType1",
                                              "FontFile3Type1", "FontFile3CIDType0", "FontFile3OpenType"};
        // The schema reads destinations through one context of six positions, where the model has
        // four array objects. A position counts as known if one of the four has it.
        const std::set<std::string> destinations{"DestXYZArray", "Dest0Array", "Dest1Array", "Dest4Array"};
        // Only parameters with a /JBIG2Globals stream get a context apart. The rest share
        // CDecodeParms, and so do those whose /JBIG2Globals is no stream, which is why JBIG2's
        // object is listed here too.
        const std::set<std::string> filterParameters{"FilterLZWDecode",      "FilterFlateDecode",
                                                     "FilterCCITTFaxDecode", "FilterJBIG2Decode",
                                                     "FilterDCTDecode",      "FilterCrypt"};
        // The context of a descriptor does not tell the font's kind, so it takes the keys of the
        // five descriptor objects together.
        const std::set<std::string> descriptors{"FontDescriptorType1", "FontDescriptorTrueType",
                                                "FontDescriptorType3", "FontDescriptorCIDType0",
                                                "FontDescriptorCIDType2"};
        // The keys are the exact names that NameOf gives. A context that is neither listed here
        // nor a template KindOf can take apart has no types, and the model test fails on it, so a
        // class added to the schema needs a row. A row with an object also makes the test read
        // that object's file.
        std::map<std::string, TKind> table{
            // Values.
            {"CTX::CBoolean", {{"boolean"}, {}}},
            {"CTX::CInteger", {integer, {}}},
            {"CTX::CReal", {{"number"}, {}}},
            {"CTX::CName", {name, {}}},
            {"CTX::CString", {kStrings, {}}},
            {"CTX::CTextString", {{"string-text", "string"}, {}}},
            {"CTX::CDate", {{"date", "string"}, {}}},
            {"CTX::CRectangle", {{"rectangle"}, {}}},
            {"CTX::CMatrix", {{"matrix"}, {}}},
            {"CTX::CFontBBox", {{"rectangle"}, {}}},
            {"CTX::CAnnotFlags", {integer, {}}},
            {"CTX::CFieldFlags", {integer, {}}},
            {"CTX::CFontDescFlags", {integer, {}}},
            {"CTX::CEncryptionLength", {integer, {}}},
            {"CTX::CEncryptionP", {integer, {}}},
            {"CTX::CEncryptionR", {integer, {}}},
            {"CTX::CEncryptionV", {integer, {}}},
            {"CTX::CEncryptionF", {name, {}}},
            {"CTX::CMCID", {integer, {}}},
            {"CTX::CPageCount", {integer, {}}},
            {"CTX::CParentTreeNextKey", {integer, {}}},
            {"CTX::CStructParent", {integer, {}}},
            {"CTX::CStructParents", {integer, {}}},
            {"CTX::CCharSet", {kStrings, {}}},
            {"CTX::CSigContents", {kStrings, {}}},
            {"CTX::CFileSpecString", {kStrings, {}}},
            {"CTX::CNamedDestinationString", {kStrings, {}}},
            {"CTX::CRichTextString", {{"string-text", "string"}, {}}},
            {"CTX::CFontName", {name, {}}},
            {"CTX::CFilter", {name, {}}},
            {"CTX::CProcSetName", {name, {}}},
            {"CTX::CPredefinedCMap", {name, {}}},
            {"CTX::CPredefinedEncoding", {name, {}}},
            {"CTX::CNamedDestinationName", {name, {}}},
            {"CTX::CDeviceColorSpace", {name, {}}},
            {"CTX::CColorKeyMask", {array, {}}},
            {"CTX::CSigByteRange", {array, {}}},
            {"CTX::CCIDWidthsSlice", {array, {}}},
            // Dictionaries, streams and arrays the model describes.
            {"CTX::C3DAnnot", {dictionary, {"Annot3D"}}},
            {"CTX::CABCBasedColorSpace", {array, {"CalGrayColorSpace", "CalRGBColorSpace", "LabColorSpace"}}},
            {"CTX::CAcroForm", {dictionary, {"InteractiveForm"}}},
            {"CTX::CAction", {dictionary, actions}},
            {"CTX::CAdditionalActions",
             {dictionary,
              {"AddActionCatalog", "AddActionPageObject", "AddActionFormField", "AddActionWidgetAnnotation",
               "AddActionScreenAnnotation"}}},
            {"CTX::CAlternate", {dictionary, {"AlternateImage"}}},
            {"CTX::CAnnot", {dictionary, annotations}},
            {"CTX::CUnknownAnnot", {dictionary, annotations}},
            {"CTX::CMarkupAnnot", {dictionary, annotations}},
            {"CTX::CAnnotArray", {array, {"ArrayOfAnnots"}}},
            {"CTX::CAppearance", {dictionary, {"Appearance"}}},
            {"CTX::CAppearanceCharacteristics", {dictionary, {"AppearanceCharacteristics"}}},
            {"CTX::CAppearanceStream", {stream, {"XObjectFormType1"}}},
            {"CTX::CAppearanceSubdictionary", {dictionary, {"AppearanceSubDict"}}},
            {"CTX::CAssociatedFileSpec", {dictionary, {"AFFileSpecification", "FileSpecification"}}},
            {"CTX::CAssociatedFilesArray", {array, {"ArrayOfAFFileSpecifications"}}},
            {"CTX::CBead", {dictionary, {"Bead", "BeadFirst"}}},
            {"CTX::CBorderEffect", {dictionary, {"BorderEffect"}}},
            {"CTX::CBorderStyle", {dictionary, {"BorderStyle"}}},
            {"CTX::CBoxColorInfo", {dictionary, {"BoxColorInfo"}}},
            {"CTX::CCIDFontType0", {dictionary, {"FontCIDType0"}}},
            {"CTX::CCIDFontType2", {dictionary, {"FontCIDType2"}}},
            {"CTX::CCIDSet", {stream, {"Stream"}}},
            {"CTX::CCIDSystemInfo", {dictionary, {"CIDSystemInfo"}}},
            {"CTX::CCIDToGIDMap", {stream, {"Stream"}}},
            {"CTX::CCIDWidths", {array, {"ArrayOfCIDGlyphMetricsW"}}},
            {"CTX::CCRL", {stream, {"Stream"}}},
            {"CTX::CCert", {stream, {"Stream"}}},
            {"CTX::COCSP", {stream, {"Stream"}}},
            {"CTX::CCaretAnnot", {dictionary, {"AnnotCaret"}}},
            {"CTX::CCatalog", {dictionary, {"Catalog"}}},
            {"CTX::CCatalogPiece", {dictionary, {"PagePiece"}}},
            {"CTX::CPagePiece", {dictionary, {"PagePiece"}}},
            {"CTX::CCharProc", {stream, {"Stream"}}},
            {"CTX::CCharProcs", {dictionary, {"CharProcMap"}}},
            {"CTX::CCircleAnnot", {dictionary, {"AnnotCircle"}}},
            {"CTX::CCollection", {dictionary, {"Collection"}}},
            {"CTX::CCollectionField", {dictionary, {"CollectionField"}}},
            {"CTX::CCollectionFolder", {dictionary, {"CollectionFolder"}}},
            {"CTX::CCollectionSchema", {dictionary, {"CollectionSchema"}}},
            {"CTX::CCollectionSort", {dictionary, {"CollectionSort"}}},
            {"CTX::CColorSpaceResources", {dictionary, {"ColorSpaceMap"}}},
            {"CTX::CColoredPatternColorSpace", {array, {"PatternColorSpace"}}},
            {"CTX::CUncoloredPatternColorSpace", {array, {"PatternColorSpace"}}},
            {"CTX::CContent", {stream, {"Stream"}}},
            {"CTX::CContents", {array, {"ArrayOfStreamsGeneral"}}},
            {"CTX::CDSS", {dictionary, {"DSS"}}},
            {"CTX::CDecodeParms", {dictionary, filterParameters}},
            {"CTX::CDecodeParmsArray", {array, {"ArrayOfDecodeParams"}}},
            {"CTX::CDefaultOCConf", {dictionary, {"OptContentConfig"}}},
            {"CTX::COCConf", {dictionary, {"OptContentConfig"}}},
            {"CTX::CDescendantFonts", {array, {"ArrayOfDescendantFonts"}}},
            {"CTX::CDestinationArray", {array, destinations}},
            {"CTX::CDestinationDict", {dictionary, {"DestDict"}}},
            {"CTX::CDests", {dictionary, {"DestsMap"}}},
            {"CTX::CDeviceNAttrs", {dictionary, {"DeviceNDict"}}},
            {"CTX::CDeviceNColorSpace", {array, {"DeviceNColorSpace"}}},
            {"CTX::CDifferenceEncoding", {dictionary, {"Encoding"}}},
            {"CTX::CDifferences", {array, {"ArrayOfDifferences"}}},
            {"CTX::CDocMDP", {dictionary, {"Signature"}}},
            {"CTX::CUR", {dictionary, {"Signature"}}},
            {"CTX::CDocumentSig", {dictionary, {"Signature"}}},
            {"CTX::CDocumentMetadata", {stream, {"Metadata"}}},
            {"CTX::CMetadata", {stream, {"Metadata"}}},
            {"CTX::CEF", {dictionary, {"FileSpecEF", "AFFileSpecEF"}}},
            {"CTX::CEmbeddedCMap", {stream, {"CMapStream"}}},
            {"CTX::CEmbeddedFile", {stream, {"EmbeddedFileStream", "AFEmbeddedFileStream"}}},
            {"CTX::CEmbeddedFileParams", {dictionary, {"EmbeddedFileParameter", "AFEmbeddedFileParameter"}}},
            {"CTX::CEmbeddedFileSpec", {dictionary, {"FileSpecification"}}},
            {"CTX::CFileSpecDict", {dictionary, {"FileSpecification"}}},
            {"CTX::CEncrypt", {dictionary, {"EncryptionStandard", "EncryptionPublicKey"}}},
            {"CTX::CEncryptStandard", {dictionary, {"EncryptionStandard"}}},
            {"CTX::CEncryptionCF", {dictionary, {"CryptFilterMap"}}},
            {"CTX::CExtGState", {dictionary, {"GraphicsStateParameter"}}},
            {"CTX::CExtGStateResources", {dictionary, {"GraphicsStateParameterMap"}}},
            {"CTX::CFileAttachmentAnnot", {dictionary, {"AnnotFileAttachment"}}},
            {"CTX::CFilterArray", {array, {"ArrayOfFilterNames", "ArrayOfCompressionFilterNames"}}},
            {"CTX::CFixedPrint", {dictionary, {"FixedPrint"}}},
            {"CTX::CFontDescriptor", {dictionary, descriptors}},
            {"CTX::CFontFile", {stream, fontFiles}},
            {"CTX::CFontResources", {dictionary, {"FontMap"}}},
            {"CTX::CForm", {stream, {"XObjectFormType1"}}},
            {"CTX::CGroup", {stream, {"XObjectFormType1"}}},
            {"CTX::CTransparencyGroup", {stream, {"XObjectFormType1"}}},
            {"CTX::CFormField", {dictionary, fields}},
            {"CTX::CTerminalFormField", {dictionary, fields}},
            {"CTX::CSignatureFormField", {dictionary, {"FieldSig"}}},
            {"CTX::CFormFieldWidgetAnnot", {dictionary, Merged({"AnnotWidget"}, fields)}},
            {"CTX::CSigFieldWidgetAnnot", {dictionary, {"AnnotWidget", "FieldSig"}}},
            {"CTX::CWidgetAnnot", {dictionary, {"AnnotWidget"}}},
            {"CTX::CFormFields", {array, {"ArrayOfFields"}}},
            {"CTX::CWidgets", {array, {"ArrayOfFields"}}},
            {"CTX::CFreeTextAnnot", {dictionary, {"AnnotFreeText"}}},
            {"CTX::CGoToEAction", {dictionary, {"ActionGoToE"}}},
            {"CTX::CGroupAttrs", {dictionary, {"GroupAttributes"}}},
            {"CTX::CTransparencyGroupAttrs", {dictionary, {"GroupAttributes"}}},
            {"CTX::CHideAction", {dictionary, {"ActionHide"}}},
            {"CTX::CHighlightAnnot", {dictionary, {"AnnotHighlight"}}},
            {"CTX::CICCBasedColorSpace", {array, {"ICCBasedColorSpace"}}},
            {"CTX::CICCProfile", {stream, {"ICCProfileStream"}}},
            {"CTX::CImage", {stream, {"XObjectImage"}}},
            {"CTX::CMaskImage", {stream, {"XObjectImageMask"}}},
            {"CTX::CSMaskImage", {stream, {"XObjectImageSoftMask"}}},
            {"CTX::CIndexedColorSpace", {array, {"IndexedColorSpace"}}},
            {"CTX::CInfo", {dictionary, {"DocInfo"}}},
            {"CTX::CInkAnnot", {dictionary, {"AnnotInk"}}},
            {"CTX::CJBIG2DecodeParms", {dictionary, {"FilterJBIG2Decode"}}},
            {"CTX::CJBIG2Globals", {stream, {"Stream"}}},
            {"CTX::CJavaScriptAction", {dictionary, {"ActionECMAScript"}}},
            {"CTX::CLineAnnot", {dictionary, {"AnnotLine"}}},
            {"CTX::CLinkAnnot", {dictionary, {"AnnotLink"}}},
            {"CTX::CLookupStream", {stream, {"Stream"}}},
            {"CTX::CMCR", {dictionary, {"MarkedContentReference"}}},
            {"CTX::CMarkInfo", {dictionary, {"MarkInfo"}}},
            {"CTX::CMovie", {dictionary, {"Movie"}}},
            {"CTX::CMovieActivation", {dictionary, {"MovieActivation"}}},
            {"CTX::CMovieAnnot", {dictionary, {"AnnotMovie"}}},
            {"CTX::CNames", {dictionary, {"Name"}}},
            {"CTX::COBJR", {dictionary, {"ObjectReference"}}},
            {"CTX::COC", {dictionary, {"OptContentGroup", "OptContentMembership"}}},
            {"CTX::COCGroup", {dictionary, {"OptContentGroup"}}},
            {"CTX::COCMD", {dictionary, {"OptContentMembership"}}},
            {"CTX::COCGOrder", {array, {"ArrayOfOptContentOrderElements", "ArrayOfOptContentOrders"}}},
            {"CTX::COCProperties", {dictionary, {"OptContentProperties"}}},
            {"CTX::COPI", {dictionary, {"OPIVersion13", "OPIVersion20"}}},
            {"CTX::COutline", {dictionary, {"Outline"}}},
            {"CTX::COutlineItem", {dictionary, {"OutlineItem"}}},
            {"CTX::COutputIntent", {dictionary, {"OutputIntents"}}},
            {"CTX::CPage", {dictionary, {"PageObject"}}},
            {"CTX::CPages", {dictionary, {"PageTreeNode", "PageTreeNodeRoot"}}},
            {"CTX::CPagesKids", {array, {"ArrayOfPageTreeNodeKids"}}},
            {"CTX::CPageLabel", {dictionary, {"PageLabel"}}},
            {"CTX::CPageLabels", {{"number-tree"}, {"PageLabel"}}},
            {"CTX::CPatternResources", {dictionary, {"PatternMap"}}},
            {"CTX::CPerms", {dictionary, {"Permissions"}}},
            {"CTX::CPolyLineAnnot", {dictionary, {"AnnotPolyLine"}}},
            {"CTX::CPolygonAnnot", {dictionary, {"AnnotPolygon"}}},
            {"CTX::CPopupAnnot", {dictionary, {"AnnotPopup"}}},
            {"CTX::CPrinterMarkAnnot", {dictionary, {"AnnotPrinterMark"}}},
            {"CTX::CProcSet", {array, {"ArrayOfNamesForProcSet"}}},
            {"CTX::CRF", {dictionary, {"FileSpecRF"}}},
            {"CTX::CResetFormAction", {dictionary, {"ActionResetForm"}}},
            {"CTX::CResources", {dictionary, {"Resource"}}},
            {"CTX::CRichMediaAnnot", {dictionary, {"AnnotRichMedia"}}},
            {"CTX::CRichMediaContent", {dictionary, {"RichMediaContent"}}},
            {"CTX::CRichTextStream", {stream, {"Stream"}}},
            {"CTX::CRoleMap", {dictionary, {"RoleMap"}}},
            {"CTX::CSMaskDict", {dictionary, {"SoftMaskAlpha", "SoftMaskLuminosity"}}},
            {"CTX::CScreenAnnot", {dictionary, {"AnnotScreen"}}},
            {"CTX::CSeparationColorSpace", {array, {"SeparationColorSpace"}}},
            {"CTX::CSeparation", {dictionary, {"Separation"}}},
            {"CTX::CShadingPattern", {dictionary, {"PatternType2"}}},
            {"CTX::CTilingPattern", {stream, {"PatternType1"}}},
            {"CTX::CShadingResources", {dictionary, {"ShadingMap"}}},
            {"CTX::CSigM", {{"date", "string"}, {}}},
            {"CTX::CSigPropBuild", {dictionary, {"SignatureBuildPropDict"}}},
            {"CTX::CSigPropBuildApp", {dictionary, {"SignatureBuildDataAppDict"}}},
            {"CTX::CSigRef",
             {dictionary,
              {"SignatureReferenceDocMDP", "SignatureReferenceFieldMDP", "SignatureReferenceUR",
               "SignatureReferenceIdentity"}}},
            {"CTX::CSound", {stream, {"SoundObject"}}},
            {"CTX::CSoundAnnot", {dictionary, {"AnnotSound"}}},
            {"CTX::CSquareAnnot", {dictionary, {"AnnotSquare"}}},
            {"CTX::CSquigglyAnnot", {dictionary, {"AnnotSquiggly"}}},
            {"CTX::CStampAnnot", {dictionary, {"AnnotStamp"}}},
            {"CTX::CStream", {stream, {"Stream"}}},
            {"CTX::CStrikeOutAnnot", {dictionary, {"AnnotStrikeOut"}}},
            {"CTX::CStructElem", {dictionary, {"StructElem"}}},
            {"CTX::CStructElemKids", {array, {"ArrayOfStructElemKids"}}},
            {"CTX::CStructElemParents", {array, {"ArrayOfStructElemParentTree"}}},
            {"CTX::CStructTreeRoot", {dictionary, {"StructTreeRoot"}}},
            {"CTX::CSubmitFormAction", {dictionary, {"ActionSubmitForm"}}},
            {"CTX::CTarget", {dictionary, {"Target"}}},
            {"CTX::CTextAnnot", {dictionary, {"AnnotText"}}},
            {"CTX::CThread", {dictionary, {"Thread"}}},
            {"CTX::CThumbnail", {stream, {"Thumbnail"}}},
            {"CTX::CTransition", {dictionary, {"Transition"}}},
            {"CTX::CTrapNetAnnot", {dictionary, {"AnnotTrapNetwork"}}},
            {"CTX::CTrueTypeFont", {dictionary, {"FontTrueType"}}},
            {"CTX::CType0Font", {dictionary, {"FontType0"}}},
            {"CTX::CType1Font", {dictionary, {"FontType1", "FontMultipleMaster"}}},
            {"CTX::CType3Font", {dictionary, {"FontType3"}}},
            {"CTX::CType0Function", {stream, {"FunctionType0"}}},
            {"CTX::CType2Function", {dictionary, {"FunctionType2"}}},
            {"CTX::CType3Function", {dictionary, {"FunctionType3"}}},
            {"CTX::CType4Function", {stream, {"FunctionType4"}}},
            {"CTX::CType1Shading", {dictionary, {"ShadingType1"}}},
            {"CTX::CType2Shading", {dictionary, {"ShadingType2"}}},
            {"CTX::CType3Shading", {dictionary, {"ShadingType3"}}},
            {"CTX::CType4Shading", {stream, {"ShadingType4"}}},
            {"CTX::CType5Shading", {stream, {"ShadingType5"}}},
            {"CTX::CType6Shading", {stream, {"ShadingType6"}}},
            {"CTX::CType7Shading", {stream, {"ShadingType7"}}},
            {"CTX::CUCSCMap", {stream, {"ToUnicodeCMapStream"}}},
            {"CTX::CURIAction", {dictionary, {"ActionURI"}}},
            {"CTX::CUnderlineAnnot", {dictionary, {"AnnotUnderline"}}},
            {"CTX::CViewerPreferences", {dictionary, {"ViewerPreferences"}}},
            {"CTX::CWatermarkAnnot", {dictionary, {"AnnotWatermark"}}},
            {"CTX::CWebCaptureInfo", {dictionary, {"WebCaptureInfo"}}},
            {"CTX::CWidths", {array, {"ArrayOfNumbersGeneral"}}},
            {"CTX::CXFA", {stream, {"Stream"}}},
            {"CTX::CXObjectResources", {dictionary, {"XObjectMap"}}},
            {"CTX::CPropertiesResources", {dictionary, {}}},
            {"CTX::CProperties", {dictionary, {}}},
            {"CTX::CStyle", {dictionary, {"StyleDict"}}},
            {"CTX::CReference", {dictionary, {}}},
            {"CTX::CFontDictionary", {dictionary, {"FDDict"}}},
            // Without an object of the model: the generic contexts, and the
            // maker's private page-piece data.
            {"CTX::CDict", {dictionary, {}}},
            {"CTX::CCVAPieceInfo", {dictionary, {}}},
            {"CTX::CCVAPrivate", {dictionary, {}}},
            {"CTX::CCVAStamp", {dictionary, {}}},
        };
        return table;
    }();
    return kinds;
}

// Works out from the name alone what a context stands for. Rows of the table come first; a
// template without one is taken apart, and the function calls itself on the arguments.
// CTX::CVolatile<(CTX::TVolatile)4, CTX::CDate> has no row, but its second argument does and gives
// the types date and string.
TKind KindOf(const std::string& context) {
    const auto& kinds = ContextKinds();
    if (const auto found = kinds.find(context); found != kinds.end()) return found->second;
    const std::string head = context.substr(0, context.find('<'));
    // No '<' in the name: a plain class without a row, or the void of an unused template
    // parameter. For the class the empty kind leads to a failure, for void it adds nothing to a
    // CAltType.
    if (head == context) return {};
    const std::vector<std::string> arguments = Arguments(context);
    // A weak reference says how a value is treated and not what it is, so its kind is that of the
    // context it wraps. The same holds for CVolatile below, where the first argument is the mark
    // and the second the context.
    if (head == "CTX::CWeakRef") return KindOf(arguments[0]);
    if (head == "CTX::CVolatile") return KindOf(arguments[1]);
    if (head == "CTX::CNameTree" || head == "CTX::CNumberTree")
        return {{head == "CTX::CNameTree" ? "name-tree" : "number-tree"}, KindOf(arguments[0]).objects};
    // Alternatives are united, since any of them may be read. CAltType<CAnnot, CTextString, void,
    // void> reads dictionaries and strings and links to the annotation objects.
    if (head == "CTX::CAltType") {
        TKind kind;
        // Each alternative may itself be a template, so it goes through KindOf again and not
        // straight to the table.
        for (const std::string& alternative : arguments) {
            const TKind one = KindOf(alternative);
            kind.types.insert(one.types.begin(), one.types.end());
            kind.objects.insert(one.objects.begin(), one.objects.end());
        }
        return kind;
    }
    // The prefix covers CArrayImp and CArrayImpRep. Neither says which array of the model it is,
    // so as answers they are compared by type only, and their own positions are not held against
    // any row. The same goes for the maps made from CDictImp.
    if (head.rfind("CTX::CArrayImp", 0) == 0) return {{"array"}, {}};
    if (head == "CTX::CDictImp") return {{"dictionary"}, {}};
    return {};
}

// Whether a value the schema reads as `types` may be of one of the model's.
bool TypesMeet(const std::set<std::string>& types, const std::set<std::string>& model) {
    // One common type is enough, as a key may take several. The relation runs one way: an integer
    // context meets a row that says number, but a real context does not meet a row that says
    // integer alone.
    for (const std::string& type : types) {
        if (model.count(type) != 0) return true;
        // The model's plain strings take every kind of string; its numbers
        // take integers.
        if (kStrings.count(type) != 0 && model.count("string") != 0) return true;
        // "bitmask" is not covered by this and needs no rule of its own, since the rows that list
        // it also list "integer".
        if (type == "integer" && model.count("number") != 0) return true;
    }
    return false;
}

// The model row of a key of the object: the key's own, else the one any
// key matches; for an array's index also the row of a repeated position
// at or before it ("2*").
const TModelKey* ModelRow(const TModelObject& object, const std::string& key) {
    // The exact row is tried first, so a named key or a fixed position wins over the general rows
    // below.
    if (const auto found = object.find(key); found != object.end()) return &found->second;
    // A leading digit means an array's index. stoi stops at the star, so "2*" reads as 2 and
    // serves index 2 and those after it: key "5" finds it, key "1" does not and goes on to the row
    // "*". The cast is there because isdigit is undefined for negative char values.
    if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) {
        const int index = std::stoi(key);
        for (const auto& [name, row] : object)
            if (name.size() > 1 && name.back() == '*' && std::isdigit(static_cast<unsigned char>(name[0])) &&
                std::stoi(name) <= index)
                return &row;
    }
    // "*" stands for any key, as in maps whose names the file's author chooses. If that is missing
    // as well, the null below becomes "key: not in the model".
    if (const auto any = object.find("*"); any != object.end()) return &any->second;
    return nullptr;
}

// The departures of one key of a context from the model, each "what: detail".
std::vector<std::string> Departures(const TKind& context, const std::string& key,
                                    const std::vector<std::string>& answers) {
    // A context may stand for several objects, and a key need be in just one of them; the objects
    // without it are left out. CBead lists Bead and BeadFirst, so a row in either will do.
    std::vector<const TModelKey*> rows;
    for (const std::string& object : context.objects)
        if (const TModelKey* row = ModelRow(ModelObject(object), key)) rows.push_back(row);
    // Without a row there is nothing to hold the answers against, so they are not looked at one by
    // one.
    if (rows.empty()) return {"key: not in the model"};
    // One allowance made of all the rows: a type or link that one object permits is accepted for
    // the context. Where a context lists a single object, the check is exactly as strict as that
    // object's row.
    TModelKey merged;
    for (const TModelKey* row : rows) {
        merged.types.insert(row->types.begin(), row->types.end());
        merged.links.insert(row->links.begin(), row->links.end());
    }
    std::vector<std::string> departures;
    for (const std::string& answer : answers) {
        const TKind value = KindOf(answer);
        // An answer without types is a context that ContextKinds and KindOf do not know. It is
        // reported by name, so a gap in the table is not taken for agreement.
        if (value.types.empty()) {
            departures.push_back("kind: " + answer + " has none");
            continue;
        }
        // An answer of the wrong type is noted once, and its links are not checked, as they would
        // be those of another type of value.
        if (!TypesMeet(value.types, merged.types)) {
            departures.push_back("type: " + answer);
            continue;
        }
        // The model's universal objects take any value of their type.
        const bool universal =
            merged.links.count("_UniversalDictionary") != 0 || merged.links.count("_UniversalArray") != 0;
        // Links are compared only where both sides name objects. An answer such as CRectangle has
        // none, a row without links sets no limit, and the universal objects take all; the type
        // check above is then the whole test.
        if (value.objects.empty() || merged.links.empty() || universal) continue;
        bool linked = false;
        // One object in common is enough. CAssociatedFileSpec lists AFFileSpecification and
        // FileSpecification, so a row that links to either accepts it.
        for (const std::string& object : value.objects) linked = linked || merged.links.count(object) != 0;
        if (!linked) departures.push_back("link: " + answer);
    }
    return departures;
}

// The contexts a line of the dump answers, "CTX::CNull" left out.
std::vector<std::string> AnsweredContexts(const std::string& answers) {
    std::vector<std::string> contexts;
    for (std::size_t at = 0; at < answers.size();) {
        // The search includes the "CTX::" that opens the next clause, so a semicolon elsewhere
        // does not cut. In "CTX::CNull for null; CTX::CPage for any" the first clause ends before
        // "; " and is dropped as CNull, then at moves two characters on, and CTX::CPage is taken
        // from the rest.
        std::size_t end = answers.find("; CTX::", at);
        if (end == std::string::npos) end = answers.size();
        const std::string clause = answers.substr(at, end - at);
        // The name ends at the first " for ". Template names hold blanks after their commas, so a
        // cut at the first blank would break them.
        const std::string context = clause.substr(0, clause.find(" for "));
        if (context != "CTX::CNull") contexts.push_back(context);
        at = end == answers.size() ? end : end + 2;
    }
    return contexts;
}

// Why the schema departs from the model where it does: a walk over a
// document types what files hold, which is more than the model allows.
const char* const kFilterParameters =
    "one specializer types the /DecodeParms of every stream: a dictionary with /JBIG2Globals is JBIG2's "
    "parameters wherever it stands, where the model allows JBIG2 for images only";
// Given for the places where a colour space serves another object: position 1 of an Indexed or
// uncoloured pattern space, position 2 of a Separation or DeviceN space, /Alternate of an ICC
// profile, and /ColorSpace of shadings, thumbnails and soft-mask images among others.
const char* const kColourSpaces =
    "one colour-space specializer types every colour space a key or an array position holds, patterns, "
    "Indexed and the special families included, where the model allows fewer families there";
// Given for actions that have a context of their own. CSubmitFormAction is listed for /D and /T
// but not for /F, and CGoToEAction not at all, because those keys agree with the model.
const char* const kActionKeys =
    "every action keeps the keys of the base action, /D, /F and /T of the go-to, launch and embedded go-to "
    "actions, which the model gives those actions only";
// The lookups show it: /T of a hide action with the integer 3 answers CTarget, while a string
// answers CTextString and null answers CNull.
const char* const kHideTargets =
    "a hide action's /T that is no annotation, text or array falls back to the base action's /T, the "
    "target of an embedded go-to";
// Covers ten keys of a thumbnail. Its /ColorSpace is listed as well, but for the reason given for
// colour spaces.
const char* const kThumbnailAsImage = "a thumbnail is read as an image, with every key of an image";
// Covers /StructParents of images and stencil masks, and four keys of soft-mask images: /OC, /OPI,
// /StructParent and /StructParents.
const char* const kXObjectKeys =
    "images and soft-mask images keep every key their XObject base has, the form's /StructParents and "
    "/OPI, /OC and /StructParent of images included";
// Given for /Image of an alternate, /Poster of a movie and /G of a soft-mask dictionary. In the
// lookups /Poster answers CMaskImage for object 7 because of its /ImageMask.
const char* const kImagesByContent =
    "the image specializer types a stream by what it holds: a stencil mask is a mask image, and an image "
    "where the model names a form is an image";
// Both keys answer CCIDWidths, which ContextKinds names as the array of /W. Under /W that agrees
// with the model, so only /W2 is listed, for both kinds of CID font.
const char* const kOneWidths = "one widths context reads /W and /W2, whose arrays share their form";
// In the lookups /Chapter answers CNamedDestinationName and (Chapter) answers
// CNamedDestinationString under this key.
const char* const kNamedOpenAction =
    "a named destination in /OpenAction, as a name or a string, is followed as a destination";
// Listed for positions 1 to 6, where 6 is the last index DumpSchema asks. Asking further positions
// there would call for further rows here.
const char* const kRepeatingDescendants =
    "the descendant fonts are a repeating array: elements after the one the model allows are typed too";
// Three keys in each of two contexts, so six rows.
const char* const kPlatformFileNames =
    "the platform file names /DOS, /Mac and /Unix of older file specifications are kept in the "
    "embedded-file and related-files dictionaries";
// The lookups answer CName for /BG with the value /Default. Only /BG and /UCR are listed, as /BG2
// and /UCR2 agree with the model.
const char* const kDefaultFunctions =
    "/BG and /UCR take the name /Default as /BG2 and /UCR2 do: one alternative of function or name types "
    "all four";
// The same four keys, /Dest, /I, /IX and /RI, for three contexts: the plain widget, the widget
// merged with a field and the one merged with a signature field.
const char* const kWidgetKeys =
    "a widget also answers a link's /Dest and the icons /I, /IX and /RI of appearance characteristics on "
    "itself";
// Listed for the signature field by itself and for the one merged with its widget.
const char* const kSignatureDefaults =
    "a signature field keeps the /DV of every kind of form field, as its base the form field types it";
// Two rows, /AP of CPrinterMarkAnnot and of CTrapNetAnnot. The other annotation contexts agree
// with the model under this key.
const char* const kOneAppearance =
    "one appearance context serves every annotation, printer's marks and trap networks included";
// /OCGs answers COCGroup for a dictionary and an array of groups for an array; the dictionary is
// what departs.
const char* const kOneForMany = "a single optional-content group stands for the array of one";
// Listed twice, for the page and for the weak reference to it, which answers the page's keys and
// has a block of its own in the dump.
const char* const kPageStructParent = "a page also answers /StructParent, which writers put on pages";
// In the lookups /UR and /UR3 both answer CUR; only the older key needs the reason.
const char* const kUsageRights = "/UR of the older usage-rights signatures is kept beside /UR3";
// Also listed twice, for the element and for its weak reference, as the dump describes the two
// apart.
const char* const kElementMetadata =
    "a structure element's /Metadata stream is followed as any metadata stream";
// Used for one key of each of two fonts: /Name of a Type 0 font and /BaseFont of a Type 3 font.
const char* const kFontKeys = "every font keeps the keys of the font base, /Name and /BaseFont included";
const char* const kType3Encoding =
    "a Type 3 font's /Encoding may be a predefined encoding's name, as a simple font's may";

// Where the schema departs from the model, by context and key, with why.
struct TDeparture {
    // Must be spelled as the test puts it together: the context's name as in the dump, a blank,
    // then the key as the dump shows it. A misspelt row fails twice, once as a departure without a
    // reason and once as a listed one that is not found.
    const char* at;  // "context /Key" or "context [index]"
    const char* why;
};
// A row covers its key as a whole. Which departure was found, by type, by link or for want of a
// model row, is not compared, so a further one under a listed key passes. The order of the rows
// does not matter, as the test loads them into a map.
const TDeparture kDepartures[] = {
    {"CTX::CAlternate /Image", kImagesByContent},
    {"CTX::CAppearanceStream /DecodeParms", kFilterParameters},
    {"CTX::CAppearanceStream /FDecodeParms", kFilterParameters},
    {"CTX::CCIDFontType0 /W2", kOneWidths},
    {"CTX::CCIDFontType2 /W2", kOneWidths},
    {"CTX::CCatalog /OpenAction", kNamedOpenAction},
    {"CTX::CDescendantFonts [1]", kRepeatingDescendants},
    {"CTX::CDescendantFonts [2]", kRepeatingDescendants},
    {"CTX::CDescendantFonts [3]", kRepeatingDescendants},
    {"CTX::CDescendantFonts [4]", kRepeatingDescendants},
    {"CTX::CDescendantFonts [5]", kRepeatingDescendants},
    {"CTX::CDescendantFonts [6]", kRepeatingDescendants},
    {"CTX::CDeviceNColorSpace [2]", kColourSpaces},
    {"CTX::CDocumentMetadata /DecodeParms", kFilterParameters},
    {"CTX::CDocumentMetadata /FDecodeParms", kFilterParameters},
    {"CTX::CEF /DOS", kPlatformFileNames},
    {"CTX::CEF /Mac", kPlatformFileNames},
    {"CTX::CEF /Unix", kPlatformFileNames},
    {"CTX::CEmbeddedCMap /DecodeParms", kFilterParameters},
    {"CTX::CEmbeddedCMap /FDecodeParms", kFilterParameters},
    {"CTX::CExtGState /BG", kDefaultFunctions},
    {"CTX::CExtGState /UCR", kDefaultFunctions},
    {"CTX::CFontFile /DecodeParms", kFilterParameters},
    {"CTX::CFontFile /FDecodeParms", kFilterParameters},
    {"CTX::CForm /DecodeParms", kFilterParameters},
    {"CTX::CForm /FDecodeParms", kFilterParameters},
    {"CTX::CFormFieldWidgetAnnot /Dest", kWidgetKeys},
    {"CTX::CFormFieldWidgetAnnot /I", kWidgetKeys},
    {"CTX::CFormFieldWidgetAnnot /IX", kWidgetKeys},
    {"CTX::CFormFieldWidgetAnnot /RI", kWidgetKeys},
    {"CTX::CGroup /DecodeParms", kFilterParameters},
    {"CTX::CGroup /FDecodeParms", kFilterParameters},
    {"CTX::CHideAction /D", kActionKeys},
    {"CTX::CHideAction /F", kActionKeys},
    {"CTX::CHideAction /T", kHideTargets},
    {"CTX::CICCProfile /Alternate", kColourSpaces},
    {"CTX::CICCProfile /DecodeParms", kFilterParameters},
    {"CTX::CICCProfile /FDecodeParms", kFilterParameters},
    {"CTX::CImage /StructParents", kXObjectKeys},
    {"CTX::CIndexedColorSpace [1]", kColourSpaces},
    {"CTX::CJavaScriptAction /D", kActionKeys},
    {"CTX::CJavaScriptAction /F", kActionKeys},
    {"CTX::CJavaScriptAction /T", kActionKeys},
    {"CTX::CMaskImage /StructParents", kXObjectKeys},
    {"CTX::CMetadata /DecodeParms", kFilterParameters},
    {"CTX::CMetadata /FDecodeParms", kFilterParameters},
    {"CTX::CMovie /Poster", kImagesByContent},
    {"CTX::COCProperties /OCGs", kOneForMany},
    {"CTX::CPage /StructParent", kPageStructParent},
    {"CTX::CPerms /UR", kUsageRights},
    {"CTX::CPrinterMarkAnnot /AP", kOneAppearance},
    {"CTX::CRF /DOS", kPlatformFileNames},
    {"CTX::CRF /Mac", kPlatformFileNames},
    {"CTX::CRF /Unix", kPlatformFileNames},
    {"CTX::CResetFormAction /D", kActionKeys},
    {"CTX::CResetFormAction /F", kActionKeys},
    {"CTX::CResetFormAction /T", kActionKeys},
    {"CTX::CSMaskDict /G", kImagesByContent},
    {"CTX::CSMaskImage /ColorSpace", kColourSpaces},
    {"CTX::CSMaskImage /OC", kXObjectKeys},
    {"CTX::CSMaskImage /OPI", kXObjectKeys},
    {"CTX::CSMaskImage /StructParent", kXObjectKeys},
    {"CTX::CSMaskImage /StructParents", kXObjectKeys},
    {"CTX::CSeparation /ColorSpace", kColourSpaces},
    {"CTX::CSeparationColorSpace [2]", kColourSpaces},
    {"CTX::CSigFieldWidgetAnnot /DV", kSignatureDefaults},
    {"CTX::CSigFieldWidgetAnnot /Dest", kWidgetKeys},
    {"CTX::CSigFieldWidgetAnnot /I", kWidgetKeys},
    {"CTX::CSigFieldWidgetAnnot /IX", kWidgetKeys},
    {"CTX::CSigFieldWidgetAnnot /RI", kWidgetKeys},
    {"CTX::CSignatureFormField /DV", kSignatureDefaults},
    {"CTX::CSound /DecodeParms", kFilterParameters},
    {"CTX::CSound /FDecodeParms", kFilterParameters},
    {"CTX::CStructElem /Metadata", kElementMetadata},
    {"CTX::CSubmitFormAction /D", kActionKeys},
    {"CTX::CSubmitFormAction /T", kActionKeys},
    {"CTX::CThumbnail /AF", kThumbnailAsImage},
    {"CTX::CThumbnail /Alternates", kThumbnailAsImage},
    {"CTX::CThumbnail /ColorSpace", kColourSpaces},
    {"CTX::CThumbnail /Mask", kThumbnailAsImage},
    {"CTX::CThumbnail /Metadata", kThumbnailAsImage},
    {"CTX::CThumbnail /Name", kThumbnailAsImage},
    {"CTX::CThumbnail /OC", kThumbnailAsImage},
    {"CTX::CThumbnail /OPI", kThumbnailAsImage},
    {"CTX::CThumbnail /SMask", kThumbnailAsImage},
    {"CTX::CThumbnail /StructParent", kThumbnailAsImage},
    {"CTX::CThumbnail /StructParents", kThumbnailAsImage},
    {"CTX::CTransparencyGroup /DecodeParms", kFilterParameters},
    {"CTX::CTransparencyGroup /FDecodeParms", kFilterParameters},
    {"CTX::CTransparencyGroupAttrs /CS", kColourSpaces},
    {"CTX::CTrapNetAnnot /AP", kOneAppearance},
    {"CTX::CType0Font /Name", kFontKeys},
    {"CTX::CType0Function /DecodeParms", kFilterParameters},
    {"CTX::CType0Function /FDecodeParms", kFilterParameters},
    {"CTX::CType1Shading /ColorSpace", kColourSpaces},
    {"CTX::CType2Shading /ColorSpace", kColourSpaces},
    {"CTX::CType3Font /BaseFont", kFontKeys},
    {"CTX::CType3Font /Encoding", kType3Encoding},
    {"CTX::CType3Shading /ColorSpace", kColourSpaces},
    {"CTX::CType4Function /DecodeParms", kFilterParameters},
    {"CTX::CType4Function /FDecodeParms", kFilterParameters},
    {"CTX::CType4Shading /ColorSpace", kColourSpaces},
    {"CTX::CType5Shading /ColorSpace", kColourSpaces},
    {"CTX::CType6Shading /ColorSpace", kColourSpaces},
    {"CTX::CType7Shading /ColorSpace", kColourSpaces},
    {"CTX::CUCSCMap /DecodeParms", kFilterParameters},
    {"CTX::CUCSCMap /FDecodeParms", kFilterParameters},
    {"CTX::CURIAction /D", kActionKeys},
    {"CTX::CURIAction /F", kActionKeys},
    {"CTX::CURIAction /T", kActionKeys},
    {"CTX::CUncoloredPatternColorSpace [1]", kColourSpaces},
    {"CTX::CWeakRef<CTX::CPage> /StructParent", kPageStructParent},
    {"CTX::CWeakRef<CTX::CStructElem> /Metadata", kElementMetadata},
    {"CTX::CWidgetAnnot /Dest", kWidgetKeys},
    {"CTX::CWidgetAnnot /I", kWidgetKeys},
    {"CTX::CWidgetAnnot /IX", kWidgetKeys},
    {"CTX::CWidgetAnnot /RI", kWidgetKeys},
};

// Every key and index a context of the schema types, held against the
// model's file for the object the context stands for: the key is the
// model's, the value's types are among the model's types for it, and the
// contexts it links to are among the object kinds the model links there.
// Where the schema departs, kDepartures says why; a departure it lists
// that the schema no longer makes fails as well.
TEST_F(CSchemaFixture, KeysValueTypesAndLinksAgreeWithThePdfModel) {
    // The test reads the dump's text and not the contexts, so it judges just what the stored
    // schema shows, and a change of the dump's layout has to be followed here.
    const std::map<std::string, std::string> dump = DumpSchema(Shapes());
    std::map<std::string, std::string> found;
    std::size_t checked = 0;
    for (const auto& [name, lines] : dump) {
        // CNull is the answer for a missing value and stands for no object, so ContextKinds has no
        // row for it. Without this line it would be reported as a context without a kind.
        if (name == "CTX::CNull") continue;
        const TKind context = KindOf(name);
        std::istringstream in(lines);
        std::string line;
        std::getline(in, line);  // the context's name and marks
        // Recorded under the context's name alone. No row of kDepartures has that form, so such a
        // context fails the test until ContextKinds knows it.
        if (context.types.empty()) {
            found[name] = "context: no kind in the model";
            continue;
        }
        while (std::getline(in, line)) {
            // In "  /Kids: CTX::CPagesKids for any" the first ": " is at 7, so substr(2, 5) takes
            // "/Kids" past the two blanks of indentation, and the answers begin two characters
            // after the colon. The "::" in class names is not followed by a blank and cannot be
            // found by mistake.
            const std::size_t colon = line.find(": ");
            std::string key = line.substr(2, colon - 2);
            const std::vector<std::string> answers = AnsweredContexts(line.substr(colon + 2));
            // A tree's own keys are no object's of the model, which types
            // trees by their leaves; negative indices count from an array's
            // end, which the model does not.
            const bool tree =
                context.types.count("name-tree") != 0 || context.types.count("number-tree") != 0;
            // A context without objects has no file to be held against, but it is still checked by
            // type wherever another context answers it. An "any key" line has no single key that
            // could be looked up.
            if (context.objects.empty() || tree || key == "any key" || (key[0] == '[' && key[1] == '-'))
                continue;
            // Built before key is cut down, since the list of departures uses the dump's spelling,
            // with the slash or the square brackets.
            const std::string at = name + " " + key;
            // "/Kids" becomes "Kids" and "[2]" becomes "2", the forms in which ModelRow searches
            // the model's rows.
            key = key[0] == '/' ? key.substr(1) : key.substr(1, key.size() - 2);
            ++checked;
            std::string departures;
            // Several departures of one key are joined into one text, because found, like the
            // list, has one entry per key.
            for (const std::string& departure : Departures(context, key, answers))
                departures += (departures.empty() ? "" : "; ") + departure;
            if (!departures.empty()) found[at] = departures;
        }
    }
    // Puts the number of keys compared into the test's report, where a fall can be seen long
    // before the bound below is reached.
    RecordProperty("checked", static_cast<int>(checked));
    // Should the lines of the dump no longer be read as they are meant to, there would be few keys
    // to compare and little to complain of. The bound keeps such a run from passing.
    EXPECT_GT(checked, 500u);
    std::map<std::string, std::string> listed;
    for (const TDeparture& departure : kDepartures) listed[departure.at] = departure.why;
    // The two loops compare the lists both ways: this one finds departures that nobody has
    // explained, the next one explanations that no longer hold. A change of the schema that
    // removes a departure must therefore also remove its row.
    for (const auto& [at, what] : found)
        EXPECT_EQ(listed.count(at), 1u) << at << " departs from the model (" << what << ") without a reason";
    for (const auto& [at, why] : listed)
        EXPECT_EQ(found.count(at), 1u) << at << " is listed as a departure (" << why << ") but agrees";
}

// ----------------------------------------------------------- the walk

TEST_F(CSchemaFixture, WalkTypesTheGraphFromTheCatalog) {
    // Object 10 can be reached in three ways, as /TR of 6, as position 3 of the Separation space 8
    // and as /Function of the shading in 9, and must come out with one context. Object 7 is a page
    // by its own /Type, but it hangs under /Rotate, which the page context does not type.
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R>>");
    pdf.Object(3, "<</Type /Page /Parent 2 0 R>>");
    pdf.Object(4, "<</Type /Page /Parent 2 0 R /Resources <</ExtGState <</G 6 0 R>>>> /Rotate [7 0 R]>>");
    // /ColorSpace and /Pattern are direct dictionaries on the way to 8 and 9, so the walk has to
    // carry the contexts through objects that have no number and do not show up in the result.
    pdf.Object(5, "<</ColorSpace <</C 8 0 R>> /Pattern <</P 9 0 R>>>>");
    pdf.Object(6, "<</TR 10 0 R>>");
    pdf.Object(7, "<</Type /Page>>");
    pdf.Object(8, "[/Separation /Spot /DeviceGray 10 0 R]");
    pdf.Object(9, "<</PatternType 2 /Shading <</ShadingType 2 /Function 10 0 R>>>>");
    pdf.Object(10, "<</FunctionType 2 /N 1 /Domain [0 1]>>");
    pdf.XRefTable("/Size 11 /Root 1 0 R");
    const std::string text = pdf.Text();
    CFile file(nullptr);
    ASSERT_TRUE(file.Open(Testing::Memory(text), false));
    const Fuzzing::CSchemaWalk walk = Fuzzing::WalkSchema(file);
    // The contexts are turned from pointers into names, so that the expected table can be written
    // as text and a difference can be read.
    std::map<int, std::set<std::string>> met;
    for (const auto& [number, contexts] : walk.contexts)
        for (IContext* context : contexts) met[number].insert(NameOf(context));
    // Object 2 has two contexts: CPages from the catalog's /Pages and the weak one from /Parent of
    // its kids. Object 7 keeps an entry with "null", which shows that the walk goes on below an
    // untyped key but does not place the object by its /Type there.
    const std::map<int, std::set<std::string>> expected{
        {1, {"CTX::CCatalog"}},
        {2, {"CTX::CPages", "CTX::CWeakRef<CTX::CPages>"}},
        {3, {"CTX::CPage"}},
        {4, {"CTX::CPage"}},
        {5, {"CTX::CResources"}},
        {6, {"CTX::CExtGState"}},
        // Under a key the page does not type, no context.
        {7, {"null"}},
        {8, {"CTX::CSeparationColorSpace"}},
        {9, {"CTX::CShadingPattern"}},
        {10, {"CTX::CType2Function"}},
    };
    // Comparing the whole maps fails on an object or a context too many as well as on a missing
    // one.
    EXPECT_EQ(met, expected);
    file.Close();
}

// A chain of a thousand actions, the last naming the first again: the walk
// types every one by its /S, each once, and ends.
TEST_F(CSchemaFixture, WalkTypesEveryActionOfALongChain) {
    // Objects 1 and 2 are the catalog and an empty page tree, so action n is object n + 3. The
    // last action, n = 999, is object 1002, and /Size is 1003.
    constexpr int kActions = 1000;
    // kinds and contexts run in parallel and are both indexed by n % 4: action 2 is written with
    // /S /Hide and must be typed as CHideAction.
    const char* const kinds[] = {"JavaScript", "URI", "Hide", "SubmitForm"};
    const char* const contexts[] = {"CTX::CJavaScriptAction", "CTX::CURIAction", "CTX::CHideAction",
                                    "CTX::CSubmitFormAction"};
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R /OpenAction 3 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    for (int n = 0; n < kActions; ++n) {
        // Object n + 4 is action n + 1, and the last action names object 3, the first, which
        // closes the ring. As 999 % 10 is 9, that closing link goes through an array too.
        const int next = n + 1 < kActions ? n + 4 : 3;
        // Every tenth action chains the next through an array.
        const std::string chained =
            n % 10 == 9 ? "[" + std::to_string(next) + " 0 R]" : std::to_string(next) + " 0 R";
        // For n = 0 this writes object 3 as "<</S /JavaScript /Next 4 0 R>>", and for n = 9 object
        // 12 with "/Next [13 0 R]".
        pdf.Object(n + 3, std::string("<</S /") + kinds[n % 4] + " /Next " + chained + ">>");
    }
    pdf.XRefTable("/Size " + std::to_string(kActions + 3) + " /Root 1 0 R");
    const std::string text = pdf.Text();
    CFile file(nullptr);
    ASSERT_TRUE(file.Open(Testing::Memory(text), false));
    // /Next is not marked weak, so nothing in the schema tells the walk that the last link leads
    // back to the start.
    const Fuzzing::CSchemaWalk walk = Fuzzing::WalkSchema(file);
    for (int n = 0; n < kActions; ++n) {
        const auto found = walk.contexts.find(n + 3);
        // ASSERT, since a walk that stopped somewhere in the chain would otherwise report each of
        // the actions after that point.
        ASSERT_NE(found, walk.contexts.end()) << n;
        // One context each, although object 3 is met from /OpenAction and from the last action,
        // and one action in ten leads on through an array. The answers for one kind are the same
        // instance, so a set of pointers holds it once.
        ASSERT_EQ(found->second.size(), 1u) << n;
        EXPECT_EQ(NameOf(*found->second.begin()), contexts[n % 4]) << n;
    }
    file.Close();
}

}  // namespace
}  // namespace CTX
