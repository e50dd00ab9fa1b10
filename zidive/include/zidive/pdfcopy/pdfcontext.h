// The typed schema of PDF objects: one stateless context object per kind of
// PDF value (the catalog, a page, a resource dictionary, a colour space of
// one family, a rectangle, a name, ...). A dictionary context answers, for a
// key and the value found under it, the context of that value; an array
// context answers the same for an index. Every context also says whether the
// value it stands for is a back reference (IsWeakReference: a link to a
// parent a walker must not treat as owned) and whether it changes whenever a
// document is written (IsVolatile, by the bits of TVolatile).
//
// How a walker asks (the calling contract of the queued copier):
//  1. It keeps a stack of IContext*. Copying the catalog pushes
//     &CUnique<CCatalog>::m_instance, copying a page &CUnique<CPage>::m_instance.
//  2. Visiting a value with a context pushes that context (null included)
//     for the duration of the visit.
//  3. For each entry (key, value) of a dictionary it visits, it casts the
//     top of the stack to CDict (dynamic_cast; none on an empty stack) and,
//     when that succeeds, takes Get(key, value) as the context of the value;
//     a failed cast gives the value no context.
//  4. For each element (index, value) of an array, the same with CArray and
//     Get(index, value).
//  5. A reference queued for later keeps the context on top of the stack;
//     processing the queued object pushes that context again. Contexts are
//     singletons that never change, so a stored pointer keeps its meaning.
// The value passed to Get is the entry as the dictionary holds it: null for
// a null entry (any pointer below 4096), an indirect object for a reference
// (the kind tests and entry lookups see through it). Get answers null for a
// key or index it does not type, or a value that fits none of the key's
// alternatives; nothing is reported or thrown. A value whose context is null,
// a leaf context (name, number, string...), or a context of the other shape
// passes no context to its children.
//
// Lookup rules. A dictionary context is a CDictImp<Base, Fields...>: its
// fields, compared in order, then the base's. A field's context for a value
// is what CSpecializer<T> answers for it: the primary template gives CNull
// for a null value and T's instance for any other, whatever its kind; the
// specialised types choose by the value (/Type, /Subtype, the function,
// shading or pattern type, the colour-space family). A field that answers
// null lets the lookup go on to the next field and the base. CAltType
// alternatives answer null for a null value and are tried by the value's
// kind in their order. Contexts hold no data and are immutable after load, so
// they may be asked from any thread; a lookup reads the value under the
// threading rule of its document.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "radeze/bsecommon.h"
#include "zidive/object/pdfobject.h"
#include "zidive/pdfcopy/pdfcontextkeys.h"

namespace CTX {

// The volatility bits a caller asks IsVolatile with, in any combination.
enum TVolatile : unsigned int {
    // Modification dates, the producer, lengths, sizes, checksums, password
    // hashes, resource names and structure-parent numbers.
    eVolatileWritten = 1,
    // Creation dates, the creator and the values of a signature.
    eVolatileCreated = 2,
    // The dates and generated names annotations and stamps carry.
    eVolatileAnnotation = 4,
};

// ------------------------------------------------------------ the model

class IContext {
public:
    virtual ~IContext() = default;
};

class CObject : public virtual IContext {
public:
    virtual bool IsVolatile(unsigned int mask) const { return false; }
    virtual bool IsWeakReference() const { return false; }
};

// The base of every dictionary and stream context: it types no key.
class CDict : public CObject {
public:
    virtual IContext* Get(const char* key, PDF::CObject* value) const;
};

// The base of every array context: it types no index.
class CArray : public CObject {
public:
    virtual IContext* Get(int index, PDF::CObject* value) const;
};

class CNull : public CObject {};
class CBoolean : public CObject {};
class CReal : public CObject {};
class CInteger : public CReal {};
class CName : public CObject {};
class CString : public CObject {};
class CTextString : public CString {};
class CDate : public CString {};

// The one instance of context type T; lookups answer its address.
template <class T>
struct CUnique {
    static T m_instance;
};
template <class T>
T CUnique<T>::m_instance;

template <class T>
IContext* Instance() {
    return &CUnique<T>::m_instance;
}

// The concrete context of a value declared with context type T. Types whose
// values are placed by their content specialise Specialize below.
template <class T>
struct CSpecializer {
    static IContext* Specialize(PDF::CObject* value) {
        return ZAZ::IsValidPointer(value) ? Instance<T>() : Instance<CNull>();
    }
};

// How a field or position finds the context of its value.
using TRule = IContext* (*)(PDF::CObject* value);

// One typed key (any key when key is null) of a dictionary context.
struct TFieldRow {
    const char* key;
    TRule rule;
};

// The first row matching key whose rule answers a context, or null.
IContext* LookUp(const TFieldRow* rows, std::size_t count, const char* key, PDF::CObject* value);

// A typed key: the key constant (such as sz_Limits) and the value's context.
template <const char* Key, class T>
struct CField {
    static constexpr TFieldRow row{Key, &CSpecializer<T>::Specialize};
};

// Every key, whatever its text, has a value of context T.
template <class T>
struct CFieldAnyName {
    static constexpr TFieldRow row{nullptr, &CSpecializer<T>::Specialize};
};

// A dictionary context: its fields in order, then those of its base B
// (CDict or another dictionary context).
template <class B, class... Fields>
class CDictImp : public virtual B {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override {
        static constexpr std::array<TFieldRow, sizeof...(Fields)> rows{Fields::row...};
        if (IContext* found = LookUp(rows.data(), rows.size(), key, value)) return found;
        return B::Get(key, value);
    }
};

template <class T>
constexpr TRule PositionRule() {
    if constexpr (std::is_void_v<T>)
        return nullptr;
    else
        return &CSpecializer<T>::Specialize;
}

// The rules of up to six positions; void ends the list.
template <class... T>
struct CPositions {
    static constexpr std::array<TRule, sizeof...(T)> all{PositionRule<T>()...};
    static constexpr int count = [] {
        int used = 0;
        while (used < static_cast<int>(all.size()) && all[used] != nullptr) ++used;
        return used;
    }();
};

// An array context of up to six positions, position i (from 0) of context
// T(i+1); any other index has none.
template <class T1, class T2 = void, class T3 = void, class T4 = void, class T5 = void, class T6 = void>
class CArrayImp : public CArray {
public:
    IContext* Get(int index, PDF::CObject* value) const override {
        using P = CPositions<T1, T2, T3, T4, T5, T6>;
        return index >= 0 && index < P::count ? P::all[index](value) : nullptr;
    }
};

// An array context whose positions repeat: T1 to Tn describe elements 0 to
// n-1, n to 2n-1 and so on. The position is the index's remainder with its
// sign, so negative indices other than multiples of n have none.
template <class T1, class T2 = void, class T3 = void, class T4 = void, class T5 = void, class T6 = void>
class CArrayImpRep : public CArray {
public:
    IContext* Get(int index, PDF::CObject* value) const override {
        using P = CPositions<T1, T2, T3, T4, T5, T6>;
        const int position = index % P::count;
        return position >= 0 ? P::all[position](value) : nullptr;
    }
};

// Up to four alternative contexts of one value, chosen by the value's kind.
template <class A, class B = void, class C = void, class D = void>
struct CAltType;

// T reached through a back reference.
template <class T>
class CWeakRef : public T {
public:
    bool IsWeakReference() const override { return true; }
};

// T whose value changes on its own in the sense of bit n.
template <TVolatile n, class T>
class CVolatile : public T {
public:
    bool IsVolatile(unsigned int mask) const override { return (mask & n) != 0; }
};

// A dictionary that is both A and B: A's whole lookup, then B's.
template <class A, class B>
class CMergeDict : public A, public B {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override {
        if (IContext* found = A::Get(key, value)) return found;
        return B::Get(key, value);
    }
};

template <class T>
class CNameTree;
template <class T>
class CNumberTree;

// --------------------------------------------- every context, declared

class CRectangle;
class CMatrix;
class CStmObj;
class CStream;
class CCatalog;
class CPage;
class CAnnot;
class CFormField;
class CInfo;
class COCGOrder;
class CPageNode;
class CPages;
class CPagesKids;
class CPageCount;
class CResources;
class CExtGStateResources;
class CColorSpaceResources;
class CPatternResources;
class CShadingResources;
class CXObjectResources;
class CFontResources;
class CProcSet;
class CProcSetName;
class CPropertiesResources;
class CProperties;
class CExtGState;
class CSMaskDict;
class CThumbnail;
class CSeparation;
class CBoxColorInfo;
class CTransition;
class CPagePiece;
class CColorSpace;
class CDeviceColorSpace;
class CColoredPatternColorSpace;
class CABCBasedColorSpace;
class CICCBasedColorSpace;
class CIndexedColorSpace;
class CSeparationColorSpace;
class CDeviceNColorSpace;
class CUncoloredPatternColorSpace;
class CICCProfile;
class CLookupStream;
class CDeviceNAttrs;
class CFunction;
class CType0Function;
class CType2Function;
class CType3Function;
class CType4Function;
class CShading;
class CType1Shading;
class CType2Shading;
class CType3Shading;
class CType4Shading;
class CType5Shading;
class CType6Shading;
class CType7Shading;
class CTilingPattern;
class CShadingPattern;
class CFilter;
class CFilterArray;
class CDecodeParms;
class CDecodeParmsArray;
class CJBIG2DecodeParms;
class CJBIG2Globals;
class CContent;
class CContents;
class CMetadata;
class CDocumentMetadata;
class CXObject;
class CImageBase;
class CImage;
class CSMaskImage;
class CMaskImage;
class CColorKeyMask;
class CAlternate;
class CForm;
class CGroup;
class CTransparencyGroup;
class CGroupAttrs;
class CTransparencyGroupAttrs;
class COPI;
class CReference;
class CEncrypt;
class CEncryptStandard;
class COutline;
class COutlineItem;
class CNames;
class CDests;
class CPageLabels;
class CPageLabel;
class CThread;
class CBead;
class CFont;
class CSimpleFont;
class CType1Font;
class CTrueTypeFont;
class CType3Font;
class CType0Font;
class CCIDFont;
class CCIDFontType0;
class CCIDFontType2;
class CFontDescriptor;
class CFontFile;
class CDifferenceEncoding;
class CEmbeddedCMap;
class COutputIntent;
class CViewerPreferences;
class CWebCaptureInfo;
class CCatalogPiece;
class CCVAPieceInfo;
class CCVAPrivate;
class CCVAStamp;
class CCollection;
class CCollectionFolder;
// Names of specializers only.
class CPattern;
class CTypedObject;

// Specialised types (defined with the schema).
template <>
IContext* CSpecializer<CPageNode>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CColorSpace>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CFunction>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CShading>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CPattern>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CProperties>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CTypedObject>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CDecodeParms>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CXObject>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CImage>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CForm>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CGroup>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CGroupAttrs>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CEncrypt>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CFont>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CSimpleFont>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CCIDFont>::Specialize(PDF::CObject* value);

// Actions, destinations, file specifications and multimedia.
class CAction;
class CURIAction;
class CGoToEAction;
class CJavaScriptAction;
class CHideAction;
class CSubmitFormAction;
class CResetFormAction;
class CAdditionalActions;
class CTarget;
class CDestinationArray;
class CDestinationDict;
class CNamedDestinationName;
class CNamedDestinationString;
class CFileSpecString;
class CFileSpecDict;
class CEmbeddedFileSpec;
class CAssociatedFileSpec;
class CAssociatedFilesArray;
class CEF;
class CRF;
class CEmbeddedFile;
class CEmbeddedFileParams;
class CSound;
class CMovie;
class CMovieActivation;
template <>
IContext* CSpecializer<CAction>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CFileSpecDict>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CEmbeddedFileSpec>::Specialize(PDF::CObject* value);
// A destination named or explicit, and a file specification in its two forms.
using CDestination = CAltType<CNamedDestinationName, CNamedDestinationString, CDestinationArray>;
using CFileSpec = CAltType<CFileSpecString, CFileSpecDict>;

// Annotations and appearances.
class CMarkupAnnot;
class CRectAnnot;
class CPolyAnnot;
class CTextMarkupAnnot;
class CPopupAnnot;
class CTextAnnot;
class CLinkAnnot;
class CFreeTextAnnot;
class CLineAnnot;
class CSquareAnnot;
class CCircleAnnot;
class CPolygonAnnot;
class CPolyLineAnnot;
class CHighlightAnnot;
class CUnderlineAnnot;
class CSquigglyAnnot;
class CStrikeOutAnnot;
class CCaretAnnot;
class CStampAnnot;
class CInkAnnot;
class CFileAttachmentAnnot;
class CSoundAnnot;
class CMovieAnnot;
class CScreenAnnot;
class CPrinterMarkAnnot;
class CTrapNetAnnot;
class C3DAnnot;
class CRichMediaAnnot;
class CWatermarkAnnot;
class CUnknownAnnot;
class CAnnotArray;
class CAnnotFlags;
class CAppearance;
class CAppearanceSubdictionary;
class CAppearanceStream;
class CAppearanceCharacteristics;
class CBorderStyle;
class CBorderEffect;
class CFixedPrint;
class CRichTextString;
class CRichTextStream;
class CRichMediaContent;
template <>
IContext* CSpecializer<CAnnot>::Specialize(PDF::CObject* value);

// Interactive forms and signatures.
class CAcroForm;
class CFormFields;
class CTerminalFormField;
class CSignatureFormField;
class CWidgetAnnot;
class CWidgets;
class CFormFieldWidgetAnnot;
class CSigFieldWidgetAnnot;
class CFieldFlags;
class CXFA;
class CSig;
class CDocumentSig;
class CDocMDP;
class CUR;
class CSigRef;
class CSigPropBuild;
class CSigPropBuildApp;
class CSigContents;
class CSigM;
class CSigByteRange;
class CPerms;
class CDSS;
class CCert;
class CCRL;
class COCSP;
template <>
IContext* CSpecializer<CFormField>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CTerminalFormField>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CWidgetAnnot>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CSig>::Specialize(PDF::CObject* value);

// The logical structure and optional content.
class CStructTreeRoot;
class CStructElem;
class CMCR;
class COBJR;
class CRoleMap;
class CMarkInfo;
class CStructElemKids;
class CStructElemParents;
class CStructParent;
class CStructParents;
class CParentTreeNextKey;
class CMCID;
class COCProperties;
class COCConf;
class CDefaultOCConf;
class COCMD;
class COCGroup;
class COC;
// Names of specializers only: a kid and the parent of a structure element,
// and an object a structure reference names.
class CStructElemKid;
class CStructElemP;
class CStructTreeObjRef;
template <>
IContext* CSpecializer<CStructElemKid>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CStructElemP>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<CStructTreeObjRef>::Specialize(PDF::CObject* value);
template <>
IContext* CSpecializer<COC>::Specialize(PDF::CObject* value);
// A structure element's /K: a kid (a dictionary or a marked-content
// identifier) or an array of kids.
using CStructElemK = CAltType<CStructElemKid, CStructElemKids>;
template <>
struct CSpecializer<CStructElemK> {
    static IContext* Specialize(PDF::CObject* value);
};

// Whether an alternative of context T accepts a value of this kind: the
// stream test before the dictionary test, since an indirect stream passes
// both; an integer is no real.
template <class T>
bool AcceptsKind(PDF::CObject* value) {
    if constexpr (std::is_base_of_v<CStream, T>)
        return value->IsStream();
    else if constexpr (std::is_base_of_v<CDict, T>)
        return value->IsDictionary();
    else if constexpr (std::is_base_of_v<CArray, T>)
        return value->IsArray();
    else if constexpr (std::is_base_of_v<CName, T>)
        return value->IsName();
    else if constexpr (std::is_base_of_v<CString, T>)
        return value->IsString();
    else if constexpr (std::is_base_of_v<CBoolean, T>)
        return value->IsBoolean();
    else if constexpr (std::is_base_of_v<CInteger, T>)
        return value->IsInteger();
    else {
        static_assert(std::is_base_of_v<CReal, T>, "an alternative must name a context of one kind");
        return value->IsReal();
    }
}

// The first alternative that accepts the value's kind decides: its
// specializer's answer, which may be null.
template <class T, class... Rest>
IContext* ChooseAlternative(PDF::CObject* value) {
    if constexpr (std::is_void_v<T>) {
        return nullptr;
    } else {
        if (AcceptsKind<T>(value)) return CSpecializer<T>::Specialize(value);
        if constexpr (sizeof...(Rest) > 0)
            return ChooseAlternative<Rest...>(value);
        else
            return nullptr;
    }
}

template <class A, class B, class C, class D>
struct CSpecializer<CAltType<A, B, C, D>> {
    static IContext* Specialize(PDF::CObject* value) {
        return ZAZ::IsValidPointer(value) ? ChooseAlternative<A, B, C, D>(value) : nullptr;
    }
};

// ------------------------------------------------ the context model's own

class CRectangle : public CArrayImp<CReal, CReal, CReal, CReal> {};
class CMatrix : public CArrayImp<CReal, CReal, CReal, CReal, CReal, CReal> {};

template <class T>
class CNameTree : public CDictImp<CDict, CField<sz_Kids, CArrayImpRep<CNameTree<T>>>,
                                  CField<sz_Names, CArrayImpRep<CString, T>>,
                                  CField<sz_Limits, CArrayImp<CString, CString>>> {};
template <class T>
class CNumberTree : public CDictImp<CDict, CField<sz_Kids, CArrayImpRep<CNumberTree<T>>>,
                                    CField<sz_Nums, CArrayImpRep<CInteger, T>>,
                                    CField<sz_Limits, CArrayImp<CInteger, CInteger>>> {};

// ------------------------------------------------ streams and XObjects

class CStmObj : public virtual CDict {};
class CFilter : public CName {};
class CFilterArray : public CArrayImpRep<CFilter> {};
class CDecodeParms : public virtual CDict {};
class CDecodeParmsArray : public CArrayImpRep<CDecodeParms> {};
using CFilters = CAltType<CFilter, CFilterArray>;
using CDecodeParmsOrArray = CAltType<CDecodeParms, CDecodeParmsArray>;
// The entries every stream has; /F names the file that holds its data.
class CStream : public CDictImp<CStmObj, CField<sz_Filter, CFilters>,
                                CField<sz_DecodeParms, CDecodeParmsOrArray>, CField<sz_F, CFileSpec>,
                                CField<sz_FFilter, CFilters>, CField<sz_FDecodeParms, CDecodeParmsOrArray>> {
};
class CJBIG2Globals : public CStream {};
class CJBIG2DecodeParms : public CDictImp<CDecodeParms, CField<sz_JBIG2Globals, CJBIG2Globals>> {};
class CContent : public CStream {};
class CContents : public CArrayImpRep<CContent> {};
class CMetadata : public CDictImp<CStream, CField<sz_Type, CName>, CField<sz_Subtype, CName>> {};
class CDocumentMetadata : public CMetadata {};
class COPI : public virtual CDict {};
class CReference : public virtual CDict {};

// The entries every XObject has.
class CXObject
    : public CDictImp<CStream, CField<sz_Metadata, CMetadata>, CField<sz_OPI, COPI>,
                      CField<sz_StructParent, CStructParent>, CField<sz_StructParents, CStructParents>,
                      CField<sz_Name, CVolatile<eVolatileWritten, CName>>, CField<sz_OC, COC>,
                      CField<sz_AF, CAssociatedFilesArray>> {};
class CImageBase : public CXObject {};
class CColorKeyMask : public CArrayImpRep<CInteger> {};
class CImage
    : public CDictImp<CImageBase, CField<sz_ColorSpace, CColorSpace>,
                      CField<sz_Mask, CAltType<CMaskImage, CColorKeyMask>>,
                      CField<sz_Alternates, CArrayImpRep<CAlternate>>, CField<sz_SMask, CSMaskImage>> {};
class CSMaskImage : public CDictImp<CImageBase, CField<sz_ColorSpace, CColorSpace>> {};
class CMaskImage : public CDictImp<CImageBase, CField<sz_ImageMask, CBoolean>> {};
class CAlternate : public CDictImp<CDict, CField<sz_Image, CImage>, CField<sz_DefaultForPrinting, CBoolean>,
                                   CField<sz_OC, COC>> {};
class CForm : public CDictImp<CXObject, CField<sz_BBox, CRectangle>, CField<sz_Matrix, CMatrix>,
                              CField<sz_Resources, CResources>, CField<sz_Ref, CReference>,
                              CField<sz_Metadata, CMetadata>, CField<sz_PieceInfo, CPagePiece>> {};
class CGroup : public CDictImp<CForm, CField<sz_Group, CGroupAttrs>> {};
class CTransparencyGroup : public CDictImp<CGroup, CField<sz_Group, CTransparencyGroupAttrs>> {};
class CGroupAttrs : public CDictImp<CDict, CField<sz_S, CName>> {};
class CTransparencyGroupAttrs : public CDictImp<CGroupAttrs, CField<sz_CS, CColorSpace>> {};

// --------------------------------------------- hand-written lookups

// The catalog: where the copier starts a document.
class CCatalog : public virtual CDict {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override;
};

// The fields every node of the page tree shares.
class CPageNode
    : public CDictImp<CDict, CField<sz_Parent, CWeakRef<CPages>>, CField<sz_Resources, CResources>,
                      CField<sz_MediaBox, CRectangle>, CField<sz_CropBox, CRectangle>> {};

// A page: its own keys, then those of every page-tree node.
class CPage : public CPageNode {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override;
};

// The entries every annotation shares; the base of the subtype contexts,
// with no instance of its own.
class CAnnot : public virtual CDict {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override;
};

// The entries every form field shares.
class CFormField : public virtual CDict {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override;
};

// The document information dictionary. No lookup leads to it: a walker that
// wants it types the trailer's /Info with a context of its own making.
class CInfo : public virtual CDict {
public:
    IContext* Get(const char* key, PDF::CObject* value) const override;
};

// An element of an optional-content /Order array or of an array nested in it.
class COCGOrder : public CArray {
public:
    IContext* Get(int index, PDF::CObject* value) const override;
};

// ------------------------------ page tree, resources and graphics states

class CPages : public CDictImp<CPageNode, CField<sz_Type, CName>, CField<sz_Kids, CPagesKids>,
                               CField<sz_Count, CPageCount>> {};
class CPagesKids : public CArrayImpRep<CPageNode> {};
class CPageCount : public CInteger {};

class CResources
    : public CDictImp<CDict, CField<sz_ExtGState, CExtGStateResources>,
                      CField<sz_ColorSpace, CColorSpaceResources>, CField<sz_Pattern, CPatternResources>,
                      CField<sz_Shading, CShadingResources>, CField<sz_XObject, CXObjectResources>,
                      CField<sz_Font, CFontResources>, CField<sz_ProcSet, CProcSet>,
                      CField<sz_Properties, CPropertiesResources>> {};
class CExtGStateResources : public CDictImp<CDict, CFieldAnyName<CExtGState>> {};
class CColorSpaceResources : public CDictImp<CDict, CFieldAnyName<CColorSpace>> {};
class CPatternResources : public CDictImp<CDict, CFieldAnyName<CPattern>> {};
class CShadingResources : public CDictImp<CDict, CFieldAnyName<CShading>> {};
class CXObjectResources : public CDictImp<CDict, CFieldAnyName<CXObject>> {};
class CFontResources : public CDictImp<CDict, CFieldAnyName<CFont>> {};
// A dictionary context, as it always was: a /ProcSet array under it gives
// its elements no context.
class CProcSet : public CDictImp<CDict, CFieldAnyName<CProcSetName>> {};
class CProcSetName : public CName {};
class CPropertiesResources : public CDictImp<CDict, CFieldAnyName<CProperties>> {};
class CProperties
    : public CDictImp<CDict, CField<sz_Metadata, CMetadata>, CField<sz_AF, CAssociatedFilesArray>> {};

// A transfer function for each of four colour components.
using CTransferArray = CArrayImp<CAltType<CName, CFunction>, CAltType<CName, CFunction>,
                                 CAltType<CName, CFunction>, CAltType<CName, CFunction>>;

class CExtGState
    : public CDictImp<CDict, CField<sz_Font, CArrayImp<CFont, CReal>>,
                      CField<sz_BG, CAltType<CFunction, CName>>, CField<sz_BG2, CAltType<CFunction, CName>>,
                      CField<sz_UCR, CAltType<CFunction, CName>>, CField<sz_UCR2, CAltType<CFunction, CName>>,
                      CField<sz_TR, CAltType<CName, CFunction, CTransferArray>>,
                      CField<sz_TR2, CAltType<CName, CFunction, CTransferArray>>,
                      CField<sz_SMask, CAltType<CSMaskDict, CName>>> {};
class CSMaskDict : public CDictImp<CDict, CField<sz_G, CXObject>, CField<sz_TR, CAltType<CName, CFunction>>> {
};
class CThumbnail : public CImage {};
class CSeparation
    : public CDictImp<CDict, CField<sz_Pages, CArrayImpRep<CPage>>, CField<sz_ColorSpace, CColorSpace>> {};
class CBoxColorInfo : public virtual CDict {};
class CTransition : public virtual CDict {};
class CPagePiece : public virtual CDict {};

// ---------------------- colour spaces, functions, shadings and patterns

// The declared type the colour-space specializer resolves. Each family is a
// name context or an array context besides, sharing one IContext.
class CColorSpace : public virtual IContext {};
class CDeviceColorSpace : public CColorSpace, public CName {};
class CColoredPatternColorSpace : public CColorSpace, public CName {};
class CABCBasedColorSpace : public CColorSpace, public CArrayImp<CName, CDict> {};
class CICCBasedColorSpace : public CColorSpace, public CArrayImp<CName, CICCProfile> {};
class CIndexedColorSpace : public CColorSpace,
                           public CArrayImp<CName, CColorSpace, CInteger, CAltType<CString, CLookupStream>> {
};
class CSeparationColorSpace : public CColorSpace, public CArrayImp<CName, CName, CColorSpace, CFunction> {};
class CDeviceNColorSpace
    : public CColorSpace,
      public CArrayImp<CName, CArrayImpRep<CName>, CColorSpace, CFunction, CDeviceNAttrs> {};
class CUncoloredPatternColorSpace : public CColorSpace, public CArrayImp<CName, CColorSpace> {};

class CICCProfile
    : public CDictImp<CStream, CField<sz_Metadata, CMetadata>, CField<sz_Alternate, CColorSpace>> {};
class CLookupStream : public CStream {};
// Every colorant of a DeviceN space is taken as a separation space.
using CColorantsMap = CDictImp<CDict, CFieldAnyName<CSeparationColorSpace>>;
class CDeviceNAttrs : public CDictImp<CDict, CField<sz_Subtype, CName>, CField<sz_Colorants, CColorantsMap>> {
};

using CNumberArray = CArrayImpRep<CReal>;
class CFunction : public CDictImp<CDict, CField<sz_Range, CNumberArray>> {};
class CType0Function
    : public CMergeDict<
          CStream, CDictImp<CFunction, CField<sz_Encode, CNumberArray>, CField<sz_Decode, CNumberArray>>> {};
class CType2Function : public CFunction {};
class CType3Function : public CFunction {};
class CType4Function : public CMergeDict<CStream, CFunction> {};

class CShading : public CDictImp<CDict, CField<sz_ColorSpace, CColorSpace>> {};
using CShadingFields = CDictImp<CShading, CField<sz_Function, CFunction>>;
class CType1Shading : public CShadingFields {};
class CType2Shading : public CShadingFields {};
class CType3Shading : public CShadingFields {};
class CType4Shading : public CShadingFields {};
class CType5Shading : public CShadingFields {};
class CType6Shading : public CShadingFields {};
class CType7Shading : public CShadingFields {};

class CTilingPattern : public CDictImp<CDict, CField<sz_BBox, CRectangle>, CField<sz_Resources, CResources>,
                                       CField<sz_Matrix, CMatrix>> {};
class CShadingPattern
    : public CDictImp<CDict, CField<sz_Shading, CShading>, CField<sz_ExtGState, CExtGState>> {};

// ------------------------------------------------------------ encryption

// The encryption dictionary, which only the trailer names: a walker types
// it with CSpecializer<CEncrypt>. Password hashes and encrypted keys change
// with every new file key, the encrypted permissions with every writing.
class CEncryptionCF : public virtual CDict {};
class CEncryptionF : public CName {};
class CEncryptionV : public CInteger {};
class CEncryptionLength : public CInteger {};
class CEncryptionR : public CInteger {};
class CEncryptionP : public CInteger {};
using CCryptFilters = CDictImp<CDict, CFieldAnyName<CEncryptionCF>>;
class CEncrypt : public CDictImp<CDict, CField<sz_V, CEncryptionV>, CField<sz_Length, CEncryptionLength>,
                                 CField<sz_CF, CCryptFilters>, CField<sz_StmF, CEncryptionF>,
                                 CField<sz_StrF, CEncryptionF>> {};
using CPasswordString = CVolatile<eVolatileWritten, CString>;
class CEncryptStandard : public CDictImp<CEncrypt, CField<sz_R, CEncryptionR>, CField<sz_O, CPasswordString>,
                                         CField<sz_U, CPasswordString>, CField<sz_OE, CPasswordString>,
                                         CField<sz_UE, CPasswordString>, CField<sz_P, CEncryptionP>,
                                         CField<sz_Perms, CVolatile<eVolatileCreated, CString>>> {};

// ----------------------------------------------------- portable collections

class CCollectionField : public virtual CDict {};
class CCollectionSchema : public CDictImp<CDict, CFieldAnyName<CCollectionField>> {};
class CCollectionSort : public virtual CDict {};
class CCollectionFolder
    : public CDictImp<CDict, CField<sz_Parent, CWeakRef<CCollectionFolder>>,
                      CField<sz_Child, CCollectionFolder>, CField<sz_Next, CCollectionFolder>,
                      CField<sz_CreationDate, CVolatile<eVolatileCreated, CDate>>,
                      CField<sz_ModDate, CVolatile<eVolatileWritten, CDate>>, CField<sz_Thumb, CThumbnail>> {
};
class CCollection : public CDictImp<CDict, CField<sz_Schema, CCollectionSchema>,
                                    CField<sz_Sort, CCollectionSort>, CField<sz_Folders, CCollectionFolder>> {
};

// ------------------------------------- the catalog's document-wide entries

class COutputIntent : public CDictImp<CDict, CField<sz_DestOutputProfile, CICCProfile>> {};
class CViewerPreferences : public virtual CDict {};
class CWebCaptureInfo : public virtual CDict {};
// The page-piece data of the catalog: only the library's own is typed.
class CCatalogPiece : public CDictImp<CDict, CField<sz_Calvorin_AG, CCVAPieceInfo>> {};
class CCVAPieceInfo : public CDictImp<CDict, CField<sz_LastModified, CVolatile<eVolatileWritten, CDate>>,
                                      CField<sz_Private, CCVAPrivate>> {};
// The library's named stamps and fonts.
class CCVAPrivate : public CDictImp<CDict, CField<sz_Stamps, CDictImp<CDict, CFieldAnyName<CCVAStamp>>>,
                                    CField<sz_Fonts, CDictImp<CDict, CFieldAnyName<CFont>>>> {};
class CCVAStamp : public CDictImp<CDict, CField<sz_X, CForm>, CField<sz_XObject, CForm>,
                                  CField<sz_M, CVolatile<eVolatileAnnotation, CDate>>> {};

// ------------------------------------------ fonts, encodings and CMaps

class CFontName : public CName {};
class CFontBBox : public CRectangle {};
class CFontDescFlags : public CInteger {};
class CFontDictionary : public virtual CDict {};
class CStyle : public virtual CDict {};
class CCharSet : public CString {};
class CCIDSet : public CStream {};
class CCIDSystemInfo : public virtual CDict {};
class CCIDToGIDMap : public CStream {};
class CUCSCMap : public CStream {};
// Widths and differences hold numbers and names only.
class CWidths : public CArray {};
class CCIDWidthsSlice : public CWidths {};
// A CID width array: a first code and a slice of widths, or a first code,
// a last code and one width; only reals and slices are typed.
class CCIDWidths : public CArrayImpRep<CAltType<CReal, CCIDWidthsSlice>> {};
class CDifferences : public CArray {};
class CPredefinedEncoding : public CName {};
class CPredefinedCMap : public CName {};
class CDifferenceEncoding : public CDictImp<CDict, CField<sz_BaseEncoding, CPredefinedEncoding>,
                                            CField<sz_Differences, CDifferences>> {};
class CEmbeddedCMap : public CDictImp<CStream, CField<sz_CIDSystemInfo, CCIDSystemInfo>> {};
class CCharProc : public virtual CDict {};
class CCharProcs : public CDictImp<CDict, CFieldAnyName<CCharProc>> {};

// Font programs change their lengths with every subset made of them.
class CFontFile : public CDictImp<CStream, CField<sz_Metadata, CMetadata>,
                                  CField<sz_Length1, CVolatile<eVolatileWritten, CInteger>>,
                                  CField<sz_Length2, CVolatile<eVolatileWritten, CInteger>>> {};
class CSimpleFontDescriptor : public CDictImp<CDict, CField<sz_CharSet, CCharSet>> {};
class CCIDFontDescriptor : public CDictImp<CDict, CField<sz_Style, CStyle>, CField<sz_Lang, CName>,
                                           CField<sz_FD, CFontDictionary>, CField<sz_CIDSet, CCIDSet>> {};
// One descriptor context serves simple and CID fonts alike.
class CFontDescriptor : public CDictImp<CMergeDict<CSimpleFontDescriptor, CCIDFontDescriptor>,
                                        CField<sz_Flags, CFontDescFlags>, CField<sz_FontName, CFontName>,
                                        CField<sz_FontBBox, CFontBBox>, CField<sz_FontFile, CFontFile>,
                                        CField<sz_FontFile2, CFontFile>, CField<sz_FontFile3, CFontFile>> {};

// The entries every font but a CID font has; the resource names of fonts
// change when documents are merged.
class CFont : public CDictImp<CDict, CField<sz_BaseFont, CFontName>, CField<sz_ToUnicode, CUCSCMap>,
                              CField<sz_Name, CVolatile<eVolatileWritten, CName>>> {};
class CSimpleFont
    : public CDictImp<CFont, CField<sz_Encoding, CAltType<CDifferenceEncoding, CPredefinedEncoding>>,
                      CField<sz_Widths, CWidths>, CField<sz_FontDescriptor, CFontDescriptor>> {};
class CType1Font : public CSimpleFont {};
class CTrueTypeFont : public CSimpleFont {};
class CType3Font
    : public CDictImp<CSimpleFont, CField<sz_FontBBox, CFontBBox>, CField<sz_FontMatrix, CMatrix>,
                      CField<sz_CharProcs, CCharProcs>, CField<sz_Resources, CResources>> {};
class CDescendantFonts : public CArrayImpRep<CCIDFont> {};
class CType0Font : public CDictImp<CFont, CField<sz_Encoding, CAltType<CEmbeddedCMap, CPredefinedCMap>>,
                                   CField<sz_DescendantFonts, CDescendantFonts>> {};
class CCIDFont
    : public CDictImp<CDict, CField<sz_BaseFont, CFontName>, CField<sz_CIDSystemInfo, CCIDSystemInfo>,
                      CField<sz_FontDescriptor, CFontDescriptor>, CField<sz_W, CCIDWidths>,
                      CField<sz_W2, CCIDWidths>, CField<sz_CIDToGIDMap, CCIDToGIDMap>> {};
class CCIDFontType0 : public CCIDFont {};
class CCIDFontType2 : public CCIDFont {};

// ------------------------------------------------------------- outlines

// The items are owned through /First and the chain of /Next; /Last and
// /Prev point back along it.
class COutlineItem
    : public CDictImp<CDict, CField<sz_Prev, CWeakRef<COutlineItem>>, CField<sz_Next, COutlineItem>,
                      CField<sz_First, COutlineItem>, CField<sz_Last, CWeakRef<COutlineItem>>,
                      CField<sz_Dest, CDestination>, CField<sz_A, CAction>, CField<sz_SE, CStructElem>> {};
class COutline : public CDictImp<CDict, CField<sz_Type, CName>, CField<sz_First, COutlineItem>,
                                 CField<sz_Last, CWeakRef<COutlineItem>>, CField<sz_Count, CInteger>> {};

// ------------------------ name trees, page labels and article threads

class CNames
    : public CDictImp<CDict, CField<sz_Dests, CNameTree<CAltType<CDestinationArray, CDestinationDict>>>,
                      CField<sz_AP, CNameTree<CAppearanceStream>>, CField<sz_Pages, CNameTree<CPage>>,
                      CField<sz_Templates, CNameTree<CPage>>,
                      CField<sz_EmbeddedFiles, CNameTree<CEmbeddedFileSpec>>> {};
class CDests : public virtual CDict {};
class CPageLabel : public virtual CDict {};
class CPageLabels : public CNumberTree<CPageLabel> {};
// A thread owns its beads through /F and each bead's /N; a bead's thread,
// previous bead and page point back.
class CThread : public CDictImp<CDict, CField<sz_F, CBead>> {};
class CBead : public CDictImp<CDict, CField<sz_T, CWeakRef<CThread>>, CField<sz_N, CBead>,
                              CField<sz_V, CWeakRef<CBead>>, CField<sz_P, CWeakRef<CPage>>> {};

// ------------- actions, destinations, file specifications and multimedia

// An action names what it acts on and chains the actions that follow it
// through /Next, which is owned: none of these keys points back.
class CTarget : public virtual CDict {};
class CAction
    : public CDictImp<CDict, CField<sz_T, CTarget>, CField<sz_F, CFileSpec>, CField<sz_D, CDestination>,
                      CField<sz_Next, CAltType<CAction, CArrayImpRep<CAction>>>> {};
class CURIAction : public CAction {};
class CGoToEAction : public CAction {};
class CJavaScriptAction : public CAction {};
// The annotations a hide action hides, by dictionary or field name; any
// other value is the target of every action.
using CHideTarget = CAltType<CAnnot, CTextString>;
class CHideAction
    : public CDictImp<CAction, CField<sz_T, CAltType<CAnnot, CTextString, CArrayImpRep<CHideTarget>>>> {};
// The fields a form action submits or resets, by dictionary or full name.
using CActionFields = CArrayImpRep<CAltType<CFormField, CTextString>>;
class CSubmitFormAction : public CDictImp<CAction, CField<sz_Fields, CActionFields>> {};
class CResetFormAction : public CDictImp<CAction, CField<sz_Fields, CActionFields>> {};
class CAdditionalActions : public CDictImp<CDict, CFieldAnyName<CAction>> {};

// A destination's page is owned like any other value: its array is written
// with the page it names.
class CDestinationArray : public CArrayImp<CPage, CName, CReal, CReal, CReal, CReal> {};
class CDestinationDict : public CDictImp<CDict, CField<sz_D, CDestinationArray>> {};
class CNamedDestinationName : public CName {};
class CNamedDestinationString : public CString {};

class CFileSpecString : public CString {};
class CFileSpecDict : public CDictImp<CDict, CField<sz_F, CFileSpecString>, CField<sz_UF, CTextString>,
                                      CField<sz_EF, CEF>, CField<sz_RF, CRF>> {};
class CEmbeddedFileSpec : public CFileSpecDict {};
class CAssociatedFileSpec : public CDictImp<CEmbeddedFileSpec, CField<sz_AFRelationship, CName>> {};
class CAssociatedFilesArray : public CArrayImpRep<CAssociatedFileSpec> {};
class CEF : public CDictImp<CDict, CField<sz_F, CEmbeddedFile>, CField<sz_UF, CEmbeddedFile>,
                            CField<sz_DOS, CEmbeddedFile>, CField<sz_Mac, CEmbeddedFile>,
                            CField<sz_Unix, CEmbeddedFile>> {};
// Pairs of a file name and the embedded file of that name.
using CRelatedFiles = CArrayImpRep<CString, CEmbeddedFile>;
class CRF : public CDictImp<CDict, CField<sz_F, CRelatedFiles>, CField<sz_UF, CRelatedFiles>,
                            CField<sz_DOS, CRelatedFiles>, CField<sz_Mac, CRelatedFiles>,
                            CField<sz_Unix, CRelatedFiles>> {};
class CEmbeddedFile : public CDictImp<CStream, CField<sz_Params, CEmbeddedFileParams>> {};
// Dates, size and checksum follow the file each time it is embedded anew.
class CEmbeddedFileParams : public CDictImp<CDict, CField<sz_ModDate, CVolatile<eVolatileWritten, CDate>>,
                                            CField<sz_CreationDate, CVolatile<eVolatileCreated, CDate>>,
                                            CField<sz_CheckSum, CVolatile<eVolatileWritten, CString>>,
                                            CField<sz_Size, CVolatile<eVolatileWritten, CInteger>>> {};

class CSound : public CStream {};
class CMovie
    : public CDictImp<CDict, CField<sz_F, CFileSpec>, CField<sz_Poster, CAltType<CBoolean, CImage>>> {};
class CMovieActivation : public virtual CDict {};

// ----------------------------------------------- annotations and appearances

// The fields the subtypes share; no lookup answers these bases but through
// a popup's /Parent, which points back at its annotation whatever that is.
class CMarkupAnnot
    : public CDictImp<
          CAnnot, CField<sz_Popup, CPopupAnnot>, CField<sz_RC, CAltType<CRichTextString, CRichTextStream>>,
          CField<sz_CreationDate, CVolatile<eVolatileAnnotation, CDate>>, CField<sz_IRT, CAnnot>> {};
class CRectAnnot : public CDictImp<CMarkupAnnot, CField<sz_BS, CBorderStyle>, CField<sz_BE, CBorderEffect>> {
};
class CPolyAnnot : public CDictImp<CMarkupAnnot, CField<sz_BS, CBorderStyle>> {};
class CTextMarkupAnnot : public CMarkupAnnot {};

class CPopupAnnot : public CDictImp<CAnnot, CField<sz_Parent, CWeakRef<CMarkupAnnot>>> {};
class CTextAnnot : public CMarkupAnnot {};
class CLinkAnnot : public CDictImp<CAnnot, CField<sz_A, CAction>, CField<sz_Dest, CDestination>,
                                   CField<sz_PA, CURIAction>> {};
class CFreeTextAnnot
    : public CDictImp<CMarkupAnnot, CField<sz_BE, CBorderEffect>, CField<sz_BS, CBorderStyle>> {};
class CLineAnnot : public CDictImp<CMarkupAnnot, CField<sz_BS, CBorderStyle>> {};
class CSquareAnnot : public CRectAnnot {};
class CCircleAnnot : public CRectAnnot {};
class CPolygonAnnot : public CDictImp<CPolyAnnot, CField<sz_BE, CBorderEffect>> {};
class CPolyLineAnnot : public CPolyAnnot {};
class CHighlightAnnot : public CTextMarkupAnnot {};
class CUnderlineAnnot : public CTextMarkupAnnot {};
class CSquigglyAnnot : public CTextMarkupAnnot {};
class CStrikeOutAnnot : public CTextMarkupAnnot {};
class CCaretAnnot : public CMarkupAnnot {};
class CStampAnnot : public CMarkupAnnot {};
class CInkAnnot : public CDictImp<CMarkupAnnot, CField<sz_BS, CBorderStyle>> {};
class CFileAttachmentAnnot : public CDictImp<CMarkupAnnot, CField<sz_FS, CFileSpec>> {};
class CSoundAnnot : public CDictImp<CMarkupAnnot, CField<sz_Sound, CSound>> {};
class CMovieAnnot : public CDictImp<CAnnot, CField<sz_Movie, CMovie>, CField<sz_A, CMovieActivation>> {};
class CScreenAnnot : public CDictImp<CAnnot, CField<sz_MK, CAppearanceCharacteristics>, CField<sz_A, CAction>,
                                     CField<sz_AA, CAdditionalActions>> {};
class CPrinterMarkAnnot : public CAnnot {};
class CTrapNetAnnot : public CAnnot {};
class C3DAnnot : public CAnnot {};
class CRichMediaAnnot : public CDictImp<CAnnot, CField<sz_RichMediaContent, CRichMediaContent>> {};
class CWatermarkAnnot : public CDictImp<CAnnot, CField<sz_FixedPrint, CFixedPrint>> {};
class CUnknownAnnot : public CAnnot {};

class CAnnotArray : public CArrayImpRep<CAnnot> {};
class CAnnotFlags : public CInteger {};
// Each appearance is one stream or a stream per appearance state.
using CAppearanceEntry = CAltType<CAppearanceStream, CAppearanceSubdictionary>;
class CAppearance : public CDictImp<CDict, CField<sz_N, CAppearanceEntry>, CField<sz_R, CAppearanceEntry>,
                                    CField<sz_D, CAppearanceEntry>> {};
class CAppearanceSubdictionary : public CDictImp<CDict, CFieldAnyName<CAppearanceStream>> {};
class CAppearanceStream : public CForm {};
class CAppearanceCharacteristics
    : public CDictImp<CDict, CField<sz_I, CForm>, CField<sz_RI, CForm>, CField<sz_IX, CForm>> {};
class CBorderStyle : public virtual CDict {};
class CBorderEffect : public virtual CDict {};
class CFixedPrint : public virtual CDict {};
class CRichTextString : public CTextString {};
class CRichTextStream : public CStream {};
class CRichMediaContent : public CDictImp<CDict, CField<sz_Assets, CNameTree<CEmbeddedFileSpec>>> {};

// ---------------------------------------- interactive forms and signatures

class CAcroForm
    : public CDictImp<CDict, CField<sz_Fields, CFormFields>, CField<sz_CO, CFormFields>,
                      CField<sz_DR, CResources>, CField<sz_XFA, CAltType<CXFA, CArrayImpRep<CXFA>>>> {};
class CFormFields : public CArrayImpRep<CFormField> {};
class CFieldFlags : public CInteger {};
// A terminal field's kids are its widgets, not fields.
class CTerminalFormField : public CDictImp<CFormField, CField<sz_Kids, CWidgets>> {};
class CSignatureFormField : public CDictImp<CFormField, CField<sz_V, CSig>> {};
class CWidgetAnnot
    : public CDictImp<CAnnot, CField<sz_MK, CAppearanceCharacteristics>, CField<sz_A, CAction>,
                      CField<sz_AA, CAdditionalActions>, CField<sz_Dest, CDestination>,
                      CField<sz_BS, CBorderStyle>, CField<sz_I, CAltType<CForm, CArrayImpRep<CInteger>>>,
                      CField<sz_RI, CForm>, CField<sz_IX, CForm>> {};
class CWidgets : public CArrayImpRep<CWidgetAnnot> {};
// A field and its one widget in one dictionary: a key both know is the
// field's.
class CFormFieldWidgetAnnot : public CMergeDict<CTerminalFormField, CWidgetAnnot> {};
class CSigFieldWidgetAnnot : public CMergeDict<CSignatureFormField, CWidgetAnnot> {};
class CXFA : public CStream {};

// What a signature signs changes with every signing: its contents, date,
// byte ranges and the build's revision.
class CSigContents : public CVolatile<eVolatileCreated, CString> {};
class CSigM : public CVolatile<eVolatileCreated, CDate> {};
class CSigByteRange : public CArrayImpRep<CVolatile<eVolatileCreated, CInteger>> {};
class CSig : public CDictImp<CDict, CField<sz_Reference, CArrayImpRep<CSigRef>>,
                             CField<sz_Contents, CSigContents>, CField<sz_M, CSigM>,
                             CField<sz_Prop_Build, CSigPropBuild>, CField<sz_ByteRange, CSigByteRange>> {};
class CDocumentSig : public CSig {};
class CDocMDP : public CSig {};
class CUR : public CSig {};
class CSigRef : public CDictImp<CDict, CField<sz_Data, CTypedObject>> {};
class CSigPropBuild : public CDictImp<CDict, CField<sz_App, CSigPropBuildApp>> {};
class CSigPropBuildApp : public CDictImp<CDict, CField<sz_REx, CVolatile<eVolatileCreated, CTextString>>> {};
class CPerms : public CDictImp<CDict, CField<sz_DocMDP, CDocMDP>, CField<sz_UR, CUR>, CField<sz_UR3, CUR>> {};
class CCert : public CStream {};
class CCRL : public CStream {};
class COCSP : public CStream {};
class CDSS : public CDictImp<CDict, CField<sz_Certs, CArrayImpRep<CCert>>,
                             CField<sz_CRLs, CArrayImpRep<CCRL>>, CField<sz_OCSPs, CArrayImpRep<COCSP>>> {};

// ------------------------------------------------- the logical structure

// A structure element's parent points back; its page, references and kids,
// like the parent tree's values, are owned where they stand.
class CStructTreeRoot
    : public CDictImp<CDict, CField<sz_Type, CName>,
                      CField<sz_K, CAltType<CStructElem, CArrayImpRep<CStructElem>>>,
                      CField<sz_IDTree, CNameTree<CStructElem>>,
                      CField<sz_ParentTree, CNumberTree<CAltType<CStructElem, CStructElemParents>>>,
                      CField<sz_ParentTreeNextKey, CParentTreeNextKey>, CField<sz_RoleMap, CRoleMap>> {};
class CStructElem : public CDictImp<CDict, CField<sz_P, CStructElemP>, CField<sz_Pg, CPage>,
                                    CField<sz_Ref, CArrayImpRep<CStructElem>>, CField<sz_K, CStructElemK>,
                                    CField<sz_AF, CAssociatedFilesArray>, CField<sz_Metadata, CMetadata>> {};
class CMCR : public CDictImp<CDict, CField<sz_Pg, CPage>, CField<sz_Stm, CForm>,
                             CField<sz_StmOwn, CStructTreeObjRef>> {};
class COBJR : public CDictImp<CDict, CField<sz_Pg, CPage>, CField<sz_Obj, CStructTreeObjRef>> {};
class CRoleMap : public virtual CDict {};
class CMarkInfo : public virtual CDict {};
class CStructElemKids : public CArrayImpRep<CStructElemKid> {};
class CStructElemParents : public CArrayImpRep<CStructElem> {};
// Structure-parent numbers are handed out anew when documents are merged.
class CStructParent : public CVolatile<eVolatileWritten, CInteger> {};
class CStructParents : public CVolatile<eVolatileWritten, CInteger> {};
class CParentTreeNextKey : public CInteger {};
class CMCID : public CInteger {};

// ------------------------------------------------------ optional content

// Where a group is expected, a dictionary is one whatever its /Type.
using COCGroups = CAltType<COCGroup, CArrayImpRep<COCGroup>>;
class COCProperties : public CDictImp<CDict, CField<sz_OCGs, COCGroups>, CField<sz_D, CDefaultOCConf>,
                                      CField<sz_Configs, CArrayImpRep<COCConf>>> {};
class COCConf : public CDictImp<CDict, CField<sz_Order, COCGOrder>, CField<sz_ON, CArrayImpRep<COCGroup>>,
                                CField<sz_OFF, CArrayImpRep<COCGroup>>,
                                CField<sz_RBGroups, CArrayImpRep<CArrayImpRep<COCGroup>>>,
                                CField<sz_Locked, CArrayImpRep<COCGroup>>> {};
class CDefaultOCConf : public COCConf {};
class COCMD : public CDictImp<CDict, CField<sz_OCGs, COCGroups>> {};
class COCGroup : public virtual CDict {};
class COC : public CDict {};

}  // namespace CTX
