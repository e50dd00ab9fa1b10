// The annotation model: one object per annotation dictionary, of the class of
// its subtype, that reads the entries every annotation has (Load), keeps
// them as typed fields and writes them back (Store); its appearance
// dictionary and the placement of an appearance on the rectangle; and the
// factory that makes or finds the object of a subtype or a dictionary.
//
// Changes: every setter compares first and does nothing for an equal value;
// otherwise it marks the annotation dirty, so that the next Store rewrites the
// dictionary, and the user changes also set the modified flag to the
// tracking flag. Loading and transforming are not user changes.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/document/pdfaction.h"
#include "zidive/document/pdfpageannotation.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CColorSpace;
class CDocument;
class CPage_new;

// The three kinds of appearance, named by aAnnotAPKeyStrs.
enum TAnnotAPKey : int {
    eAnnotAPNormal = 0,
    eAnnotAPRollover = 1,
    eAnnotAPDown = 2,
};
constexpr int kAnnotAPKeys = 3;
extern const char* const aAnnotAPKeyStrs[kAnnotAPKeys];

// The appearance streams of one state (or of none), by key; a slot may be
// empty.
struct TAnnotAPDict {
    CObjectPtr m_aStreams[kAnnotAPKeys];
};

// How links and widgets highlight, named by g_aszPDFAnnotHighlightMode.
enum TPDFAnnotHighlightMode : int {
    ePDFAnnotHighlightNone = 0,
    ePDFAnnotHighlightInvert = 1,
    ePDFAnnotHighlightOutline = 2,
    ePDFAnnotHighlightPush = 3,
    ePDFAnnotHighlightToggle = 4,
};
constexpr int kPDFAnnotHighlightModes = 5;
extern const char* const g_aszPDFAnnotHighlightMode[kPDFAnnotHighlightModes];

class CAnnotation : public CPageAnnotation {
public:
    // The type codes, in the order of the annotation types of PDF.
    enum TPDFAnnotation : int {
        eGeneric = 0,
        eText = 1,
        eLink = 2,
        eFreeText = 3,
        eLine = 4,
        eSquare = 5,
        eCircle = 6,
        ePolygon = 7,
        ePolyLine = 8,
        eHighlight = 9,
        eUnderline = 10,
        eSquiggly = 11,
        eStrikeOut = 12,
        eStamp = 13,
        eCaret = 14,
        eInk = 15,
        ePopup = 16,
        eFileAttachment = 17,
        eSound = 18,
        eMovie = 19,
        eWidget = 20,
        eScreen = 21,
        ePrinterMark = 22,
        eTrapNet = 23,
        eWatermark = 24,
        e3D = 25,
        eRedact = 26,
    };
    // The bits of F this model interprets; the others are kept as read.
    enum TFlag : int {
        eFlagInvisible = 1,
        eFlagHidden = 2,
        eFlagPrint = 4,
        eFlagNoZoom = 8,
        eFlagNoRotate = 16,
        eFlagNoView = 32,
        eFlagToggleNoView = 256,
    };
    enum TQuadding : int { eQuaddingLeft = 0, eQuaddingCentered = 1, eQuaddingRight = 2 };
    enum TLineEnding : int {
        eLineEndingNone,
        eLineEndingOpenArrow,
        eLineEndingClosedArrow,
        eLineEndingSquare,
        eLineEndingCircle,
        eLineEndingDiamond,
        eLineEndingButt,
        eLineEndingROpenArrow,
        eLineEndingRClosedArrow,
        eLineEndingSlash,
    };

    // The factory. Each returns a new object without a reference (the caller
    // takes the first) or an existing one without an extra reference; null
    // on failure, with nothing reported.
    //
    // A new, unloaded annotation of the subtype's class (exact names); null
    // for null. Its subtype is the name given.
    static CAnnotation* Create(const char* subtype);
    // The annotation of dictionary on page: the one its document registered
    // under the dictionary's number (attached to page and marked dirty),
    // null when that object is no annotation; else a new one loaded from the
    // dictionary. Null without a name Subtype, or when the load fails.
    static CAnnotation* Create(PDF::CObject* dictionary, CPage_new* page);
    // The same reached through document without a page; a registered
    // annotation is returned unchanged.
    static CAnnotation* Create(PDF::CObject* dictionary, CDocument* document);

    CAnnotation(const CAnnotation&) = delete;
    CAnnotation& operator=(const CAnnotation&) = delete;
    ~CAnnotation() override;

    // Kinds; the subtype classes answer true for theirs.
    virtual bool IsLink() const { return false; }
    virtual bool IsWidget() const { return false; }
    virtual bool IsPopup() const { return false; }
    virtual bool IsMarkup() const { return false; }
    virtual bool IsLine() const { return false; }
    virtual bool IsText() const { return false; }
    virtual bool IsPolygon() const { return false; }
    virtual bool IsPolyLine() const { return false; }
    virtual bool IsTextMarkup() const { return false; }
    virtual bool IsInk() const { return false; }
    virtual bool IsStamp() const { return false; }
    virtual bool IsFreeText() const { return false; }
    virtual bool IsCircle() const { return false; }
    virtual bool IsSquare() const { return false; }
    virtual bool IsRedaction() const { return false; }
    virtual TPDFAnnotation GetType() const = 0;

    using CSemanticObject::Load;
    // Reads the common entries of dictionary (malformed ones fall back to
    // their defaults) and registers the annotation in page's document.
    // Subclasses call the base's body first, then read their own entries;
    // the base never fails. Not a user change.
    virtual bool Load(PDF::CObject* dictionary, CPage_new* page) = 0;
    // Writes the common entries (the base's body, which subclasses call
    // first) into the dictionary, made in document when there is none yet; null without dictionary and
    // without document. The appearance dictionary is written back as read unless SetAppearance changed it.
    PDF::CObject* Store(CDocument* document) override = 0;
    // Also refreshes the date of a changed markup annotation; marks dirty.
    void SetPage(CPage_new* page) override;

    // Gives the annotation a random UUID as name when it has none; not a
    // change.
    void EnsureName();

    const CName& GetSubtype() const { return m_subtype; }
    CRect GetRect() const { return m_rect; }
    const CTextString& GetContents() const { return m_contents; }
    virtual void SetContents(const CString& contents);
    const CString& GetName() const { return m_name; }
    void SetName(const CString& name);
    const CDate& GetDate() const { return m_date; }
    // Also stops later changes from being tracked.
    void SetDate(const CDate& date);
    int GetFlags() const { return m_nFlags; }
    void SetFlags(int flags);
    bool IsVisible(bool forPrinting) const;
    CBaseAnnotBorder* GetBorder() const { return m_pBorder.Get(); }
    const CColor& GetColor() const { return m_color; }
    virtual void SetColor(const CColor& color);
    int GetStructParent() const { return m_nStructParent; }
    void SetStructParent(int structParent);
    // The action of links and widgets (A); the base neither reads nor
    // writes it.
    const CAction& GetAction() const { return m_action; }
    void SetAction(const CAction& action);
    TPDFAnnotHighlightMode GetHighlightMode() const { return m_eHighlightMode; }
    void SetHighlightMode(TPDFAnnotHighlightMode mode);
    // "N", "I", "O", "P" or "T"; anything else (null too) is I.
    void SetHighlightMode(const char* name);

    // Modification tracking. A loaded annotation is unmodified, a new one
    // modified.
    bool IsUserModified() const { return m_bUserModified; }
    bool IsTracking() const { return m_bTracking; }
    // Dirty; a user change also sets the modified flag to the tracking flag.
    void MarkChanged(bool userChange);

    // Appearances. The direct stream of key wins over the states; else the
    // state's stream (state may be null). A new reference or empty.
    CObjectPtr GetAppearance(TAnnotAPKey key, const char* state) const;
    // With a state the direct streams go and the state's slot takes stream;
    // without, the states go and the direct slot takes it. Empty empties the
    // slot. Marks dirty.
    void SetAppearance(TAnnotAPKey key, const char* state, const CObjectPtr& stream);
    // The state names, in the order they were read or set: Begin, then Next
    // until End.
    int GetAppearanceNamesBegin() const { return 0; }
    int GetAppearanceNamesEnd() const { return static_cast<int>(m_aStates.size()); }
    int GetAppearanceNamesNext(int position) const { return position + 1; }
    int GetAppearanceNamesCount() const { return static_cast<int>(m_aStates.size()); }
    // Null outside the positions.
    const char* GetAppearanceNamesValue(int position) const;
    // Null without state.
    virtual const char* GetAppearanceState() const;
    // Null clears the state.
    virtual void SetAppearanceState(const char* name);
    // Makes an appearance stream of key (and state) for the subtype; the
    // base makes none and answers false.
    virtual bool CreateAppearance(TAnnotAPKey key, const char* state, bool force);

    // Placement of an appearance (see pdfannotappearance.cpp). rotate is any
    // multiple of 90 degrees; flags the annotation flags.
    static void ComputeTmWithFlags(CTransformMatrix& tm, const CObjectPtr& appearance, const CRect& rect,
                                   int rotate, int flags);
    CRect GetFlagRotatedRect() const { return m_rect; }
    static CRect GetFlagRotatedRect(const CRect& rect, int rotate, int flags);
    // tm places the appearance's own space (NoRotate and Matrix); out maps
    // its transformed box onto placed, the rectangle it takes on the page.
    static void apBBox2RectTM(CTransformMatrix& tm, CTransformMatrix& out, CRect& placed,
                              const CObjectPtr& appearance, const CRect& rect, int rotate, int flags);
    // The same for the annotation's own appearance, rectangle, flags and its
    // page's rotation (0 without page).
    void apBBox2RectTM(CTransformMatrix& tm, CTransformMatrix& out, TAnnotAPKey key, const char* state,
                       CRect& placed) const;
    void SetRect(const CRect& rect);
    // SetRect; subclasses scale their own geometry too.
    virtual bool Resize(const CRect& rect);
    // Moves, scales and turns by quarter turns; false (with an error message)
    // for a skew or another angle, nothing changed. Not a user change.
    virtual bool Transform(const ZAZ::CTransformMatrix& matrix);

    // Quad points: quadrilaterals of eight numbers each.
    // Filled from the rectangle (counter-clockwise from lower left) when
    // empty.
    const std::vector<double>& GetQuadPoints();
    void SetQuadPoints(const std::vector<double>& points);
    void SetQuadPoints(const CRect& rect);
    // The numbers as held, not filled from the rectangle.
    const std::vector<double>& GetHeldQuadPoints() const { return m_aQuadPoints; }
    // Appends upper-left, upper-right, lower-left, lower-right; nothing for
    // a rectangle of zeros.
    void AddQuadPoints(const CRect& rect);

    // The device colour space of the colour's count (1, 3 or 4 components),
    // the one fitting a PDF/A output intent in a creating document; null
    // for another count and without document. Owned by the document.
    CColorSpace* GetColorSpace();
    CColorSpace* CreateColorSpace(DOC::IColorSpace::TType family);

protected:
    CAnnotation(const char* subtype);

    bool OnIsValid() const override;
    void SetTracking(bool tracking) { m_bTracking = tracking; }
    // The rectangle as given, neither normalised nor marked.
    void SetRectAsIs(const CRect& rect) { m_rect = rect; }
    // The colour as given, not marked.
    void SetColorAsIs(const CColor& color) { m_color = color; }
    // A subtype that draws its border otherwise starts with border.
    void ReplaceBorder(CBaseAnnotBorder* border) { m_pBorder = border; }
    // Switches tracking off for its scope.
    class CTrackingOff {
    public:
        explicit CTrackingOff(CAnnotation& annotation)
            : m_annotation(annotation), m_bWas(annotation.m_bTracking) {
            annotation.m_bTracking = false;
        }
        ~CTrackingOff() { m_annotation.m_bTracking = m_bWas; }
        CTrackingOff(const CTrackingOff&) = delete;
        CTrackingOff& operator=(const CTrackingOff&) = delete;

    private:
        CAnnotation& m_annotation;
        const bool m_bWas;
    };

private:
    using TStates = std::vector<std::pair<std::string, TAnnotAPDict>>;

    void LoadEntries(const CObjectPtr& dictionary);
    void LoadBorder(const CObjectPtr& dictionary);
    void LoadColor(const CObjectPtr& value);
    void LoadAppearances(const CObjectPtr& ap);
    void ClearStates();
    TAnnotAPDict& StateRecord(const char* state);
    void StoreEntries(const CObjectPtr& dictionary);
    void StoreAppearances(const CObjectPtr& dictionary) const;
    bool MayWriteColor();
    void MarkHoldersChanged();
    // The dictionary, made in document when there is none; null without.
    CObjectPtr MakeDictionary(CDocument* document);

    CName m_subtype;
    CRect m_rect;
    CTextString m_contents;
    CString m_name;
    CDate m_date;
    bool m_bUserModified = true;
    bool m_bTracking = true;
    int m_nFlags = eFlagPrint;
    TAnnotAPDict m_direct;
    TStates m_aStates;
    std::unordered_map<std::string, std::size_t> m_mapStateIndex;
    bool m_bHasState = false;
    CName m_appearanceState;
    ZAZ::CObjectPtr<CBaseAnnotBorder> m_pBorder;
    CColor m_color;
    CAction m_action;
    int m_nStructParent = -1;
    TPDFAnnotHighlightMode m_eHighlightMode = ePDFAnnotHighlightInvert;
    std::vector<double> m_aQuadPoints;
    // The AP entry as read, written back as it is until SetAppearance.
    CObjectPtr m_pReadAppearances;
    bool m_bAppearancesChanged = false;
};

// An annotation of a subtype without a model of its own, with the type code
// given.
class CGenericAnnotation : public CAnnotation {
public:
    CGenericAnnotation(const char* subtype, TPDFAnnotation type) : CAnnotation(subtype), m_eType(type) {}

    TPDFAnnotation GetType() const override { return m_eType; }
    // The base's; a loaded generic annotation is clean.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // The base's when dirty or without dictionary; else the dictionary as
    // it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    const TPDFAnnotation m_eType;
};

}  // namespace PDF
