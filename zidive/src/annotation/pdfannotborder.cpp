/*
 * Converts annotation borders, border effects and appearance characteristics between PDF objects
 * and plain members. The Load methods read an array or dictionary and use defaults for several
 * missing entries; the conversion operators and Store methods build PDF objects from the members
 * again. Both border classes keep width and dashes in CBaseAnnotBorder, whose setters tell the
 * owning annotation that it has changed. The appearance characteristics instead stay tied to one
 * dictionary, which their Store rewrites only after a change.
 */
#include "zidive/annotation/pdfannotborder.h"

#include <algorithm>
#include <cstring>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Indexed by TPDFAnnotBorderStyle in both directions: Load casts the matching index to the enum
// and the conversion operator uses the enum as index. The order of the names must therefore follow
// the enumerators.
const char* const g_aszPDFAnnotBorderStyle[kPDFAnnotBorderStyles] = {"S", "D", "B", "I", "U"};

namespace {

// A BS pattern without D: one dash of 3 units.
constexpr double kDefaultDash = 3;

bool IsNumber(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal());
}

// A missing value counts as 0. Callers that need another default, such as a width of 1, test for
// null themselves.
double NumberOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0;
}

CObjectPtr NewReal(double value) {
    return CObjectPtr(new CRealObject(value));
}

CObjectPtr DashArray(const double* values, int count) {
    const CObjectPtr array(new CArrayObject());
    for (int index = 0; index < count; ++index) array->Add(NewReal(values[index]));
    return array;
}

// Caps the count at kMaxDashes, because the Load methods copy this many values into the fixed
// array m_aDashes.
int DashCount(const CObjectPtr& array) {
    return std::min(array->GetSize(), CBaseAnnotBorder::kMaxDashes);
}

// The colour of an MK entry: an array of 1, 3 or 4 numbers.
bool ReadDeviceColor(const CObjectPtr& value, CColor& color) {
    // Every check comes before the assignment, so a rejected value leaves color as it was.
    if (!IsArray(value)) return false;
    const int size = value->GetSize();
    if (size != 1 && size != 3 && size != 4) return false;
    for (int index = 0; index < size; ++index)
        if (!IsNumber(value->GetAt(index))) return false;
    color = value;
    return true;
}

// The remainder keeps the sign of the dividend in C++, so negative angles need one more turn: -90
// stays -90 and becomes 270, while 450 becomes 90.
int NormalizeRotation(int rotation) {
    const int r = rotation % 360;
    return r < 0 ? r + 360 : r;
}

}  // namespace

// ------------------------------------------------------------------ borders

bool CBaseAnnotBorder::IsDefault() const {
    return m_dWidth == 1 && m_nDashes == 0;
}

void CBaseAnnotBorder::SetWidth(double width) {
    m_dWidth = width;
    SetModified(true);
}

// The flag is ignored: a border keeps no changed state of its own and passes each call on to its
// owner. A border without an owner can be edited, but nobody is told.
void CBaseAnnotBorder::SetModified(bool) {
    if (m_pOwner != nullptr) m_pOwner->MarkChanged(true);
}

void CBaseAnnotBorder::SetDashPattern(const double* values, unsigned long count) {
    // The minimum is taken before the cast, so a count too large for int cannot turn negative.
    // Values past kMaxDashes are dropped.
    const int taken = static_cast<int>(std::min<unsigned long>(count, kMaxDashes));
    const bool positive =
        values != nullptr && std::any_of(values, values + taken, [](double v) { return v > 0; });
    // A count of 0 is the regular way to ask for a solid line and logs nothing. A null pointer
    // with a count, or a pattern such as 0 0, also ends without dashes but is logged; 0 3 is kept,
    // as one positive value is enough.
    if (taken == 0) {
        m_nDashes = 0;
    } else if (positive) {
        std::copy(values, values + taken, m_aDashes);
        m_nDashes = taken;
    } else {
        m_nDashes = 0;
        CVRN_LOG_INFO(
            ZAZ::Logging::sz_Zidive,
            "Dashpattern inserted is invalid (contains only zero values - Converting to solid line.");
    }
    SetModified(true);
}

CAnnotBorder::CAnnotBorder(CAnnotation* owner, CObjectPtr& array) : CBaseAnnotBorder(owner) {
    // The result is dropped: when the dashes are rejected, the border still exists with its width
    // and a solid line.
    Load(array);
}

bool CAnnotBorder::Load(const CObjectPtr& array) {
    // Cleared first, so that each early return below leaves a solid line.
    m_nDashes = 0;
    if (array == nullptr) {
        m_dWidth = 1;
        return true;
    }
    m_dHorizontalRadius = NumberOf(array->GetAt(0));
    m_dVerticalRadius = NumberOf(array->GetAt(1));
    const CObjectPtr width = array->GetAt(2);
    // A missing width means 1, not the 0 that NumberOf would give; a width of 0 written in the
    // array is kept.
    m_dWidth = width != nullptr ? width->GetRealValue() : 1;
    if (array->GetSize() != 4) return true;
    const CObjectPtr dashes = array->GetAt(3);
    if (dashes == nullptr) return true;
    // Zeros are allowed beside a positive value; anything else drops the
    // dash but keeps the width.
    const int count = DashCount(dashes);
    // The values go into m_aDashes while they are checked, but m_nDashes stays 0 until all have
    // passed, so a pattern rejected halfway is never used. For example, 3 0 gives two dashes, 3 -1
    // returns false and 0 0 returns false.
    bool positive = false;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr value = dashes->GetAt(index);
        if (!IsNumber(value) || value->GetRealValue() < 0) return false;
        m_aDashes[index] = value->GetRealValue();
        positive = positive || m_aDashes[index] > 0;
    }
    // An empty dash array is valid and means a solid line; only a non-empty one without a positive
    // value is reported as a failure.
    if (!positive) return count == 0;
    m_nDashes = count;
    return true;
}

CAnnotBorder::operator CObjectPtr() const {
    const CObjectPtr array(new CArrayObject());
    array->Add(NewReal(m_dHorizontalRadius));
    array->Add(NewReal(m_dVerticalRadius));
    array->Add(NewReal(m_dWidth));
    // The fourth element is added only for a dashed line. Load looks for dashes in arrays of
    // exactly four elements, so three elements are read back as solid.
    if (m_nDashes > 0) array->Add(DashArray(m_aDashes, m_nDashes));
    return array;
}

CAnnotBorderStyle::CAnnotBorderStyle(CAnnotation* owner, CObjectPtr& dictionary) : CBaseAnnotBorder(owner) {
    Load(dictionary);
}

bool CAnnotBorderStyle::Load(const CObjectPtr& dictionary) {
    m_nDashes = 0;
    const CObjectPtr width = Entry(dictionary, "W");
    m_dWidth = width != nullptr ? width->GetRealValue() : 1;
    // Stays in force when S is missing or its name is not in the table.
    m_eStyle = ePDFAnnotBorderSolid;
    if (const char* style = NameOf(Entry(dictionary, "S"))) {
        for (int index = 0; index < kPDFAnnotBorderStyles; ++index)
            if (std::strcmp(style, g_aszPDFAnnotBorderStyle[index]) == 0)
                m_eStyle = static_cast<TPDFAnnotBorderStyle>(index);
    }
    // An explicit D is read whatever the style is, and it wins over the default dash, which is
    // filled in only for a dashed style without D.
    if (const CObjectPtr dashes = Entry(dictionary, "D"); dashes != nullptr) {
        m_nDashes = DashCount(dashes);
        for (int index = 0; index < m_nDashes; ++index) m_aDashes[index] = NumberOf(dashes->GetAt(index));
    } else if (m_eStyle == ePDFAnnotBorderDashed) {
        m_aDashes[0] = kDefaultDash;
        m_nDashes = 1;
    }
    return true;
}

// Leaves out what Load fills in by itself: width 1, solid style and the single dash of 3. A dashed
// border of width 2 with that dash becomes just W 2 and S D, and Load restores the dash.
CAnnotBorderStyle::operator CObjectPtr() const {
    const CObjectPtr dictionary(new CDictionaryObject());
    if (m_dWidth != 1) dictionary->AddEntry("W", NewReal(m_dWidth));
    if (m_eStyle != ePDFAnnotBorderSolid)
        dictionary->AddEntry("S", CObjectPtr(new CNameObject(g_aszPDFAnnotBorderStyle[m_eStyle])));
    const bool defaultDash = m_nDashes == 1 && m_aDashes[0] == kDefaultDash;
    // A pattern held under another style is not written, so it lasts only as long as this object.
    if (m_eStyle == ePDFAnnotBorderDashed && !defaultDash)
        dictionary->AddEntry("D", DashArray(m_aDashes, m_nDashes));
    return dictionary;
}

bool CAnnotBorderStyle::IsDefault() const {
    return CBaseAnnotBorder::IsDefault() && m_eStyle == ePDFAnnotBorderSolid;
}

void CAnnotBorderStyle::SetDashPattern(const double* values, unsigned long count) {
    CBaseAnnotBorder::SetDashPattern(values, count);
    m_eStyle = count != 0 ? ePDFAnnotBorderDashed : ePDFAnnotBorderSolid;
    SetModified(true);
}

// Width and dashes stay untouched, so switching from dashed to solid and back finds the same
// pattern again.
void CAnnotBorderStyle::SetBorderStyle(TPDFAnnotBorderStyle style) {
    m_eStyle = style;
    SetModified(true);
}

// ----------------------------------------------------------- border effect

CAnnotBorderEffect::CAnnotBorderEffect(BorderEffect effect, double intensity)
    : m_eEffect(effect), m_dIntensity(intensity >= 0 && intensity <= kMaxIntensity ? intensity : 0) {}

bool CAnnotBorderEffect::Load(const CObjectPtr& dictionary) {
    m_eEffect = eNone;
    const CObjectPtr style = Entry(dictionary, "S");
    if (style == nullptr || !style->IsName()) return false;
    // Other names leave the effect at eNone and still count as a successful load.
    if (style->NameIs("C")) m_eEffect = eCloudy;
    // Integers are the common form of I.
    const CObjectPtr intensity = Entry(dictionary, "I");
    if (intensity == nullptr) return true;
    if (!IsNumber(intensity)) return false;
    m_dIntensity = intensity->GetRealValue();
    // Written as a negated range test so that NaN, for which both comparisons are false, is also
    // reset to 0. An intensity out of range is corrected and logged, not reported as a failure.
    if (!(m_dIntensity >= 0 && m_dIntensity <= kMaxIntensity)) {
        m_dIntensity = 0;
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Intensity of cloud pattern was outside specified range between 0  to 2");
    }
    return true;
}

CObjectPtr CAnnotBorderEffect::Store() const {
    const CObjectPtr dictionary(new CDictionaryObject());
    // Both entries are written even without an effect; the name S is read back by Load as eNone.
    dictionary->AddEntry("S", CObjectPtr(new CNameObject(m_eEffect == eCloudy ? "C" : "S")));
    dictionary->AddEntry("I", NewReal(m_dIntensity));
    return dictionary;
}

// ------------------------------------------------ appearance characteristics

bool CAppearanceCharacts::Load(PDF::CObject* dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary() || !CSemanticObject::Load(dictionary))
        return false;
    const CObjectPtr mk(dictionary);
    m_caption = StringOf(Entry(mk, "CA"));
    const int rotation = NormalizeRotation(IntegerOf(Entry(mk, "R")));
    // Only quarter turns are kept: -90 was normalized to 270 and stays, while 45 becomes 0.
    m_nRotation = rotation % 90 == 0 ? rotation : 0;
    m_nTextPosition = IntegerOf(Entry(mk, "TP"));
    m_pIcon = Entry(mk, "I");
    ReadDeviceColor(Entry(mk, "BG"), m_background);
    ReadDeviceColor(Entry(mk, "BC"), m_border);
    return true;
}

PDF::CObject* CAppearanceCharacts::Store(CDocument* document) {
    CObjectPtr mk(GetObject());
    // Without changes the existing dictionary is returned as it is, so its entries are not
    // rewritten.
    if (mk != nullptr && !IsModified()) return mk.Get();
    if (mk == nullptr) {
        if (document == nullptr || document->GetFile() == nullptr) return nullptr;
        mk = document->GetFile()->CreateObject(0, 0, document->GetObjStmCategory(CDocument::eObjStmResource));
        if (mk == nullptr) return nullptr;
        // Ties the new dictionary to this object. The base method is named explicitly because the
        // Load of this class would read the still empty dictionary over the members about to be
        // stored.
        CSemanticObject::Load(mk.Get());
    }
    // Cleared values must not come back from the old entries.
    for (const char* key : {"CA", "R", "TP", "I", "BG", "BC"}) mk->DeleteEntry(key);
    // Empty and zero values are left out; after the deletion above, a missing key is how they are
    // stored.
    if (!m_caption.IsEmpty()) mk->AddEntry("CA", CObjectPtr(new CStringObject(m_caption)));
    if (m_nRotation != 0) mk->AddEntry("R", CObjectPtr(new CIntegerObject(m_nRotation)));
    if (m_nTextPosition != 0) mk->AddEntry("TP", CObjectPtr(new CIntegerObject(m_nTextPosition)));
    if (m_pIcon != nullptr) mk->AddEntry("I", m_pIcon);
    if (m_background) mk->AddEntry("BG", m_background);
    if (m_border) mk->AddEntry("BC", m_border);
    CSemanticObject::Store(document);
    return mk.Get();
}

void CAppearanceCharacts::SetBackgroundColor(const CColor& color) {
    // Setting an equal colour must not mark the object as modified, or Store would rewrite the
    // dictionary for nothing.
    if (m_background == color) return;
    m_background = color;
    SetModified(true);
}

void CAppearanceCharacts::SetBorderColor(const CColor& color) {
    if (m_border == color) return;
    m_border = color;
    SetModified(true);
}

}  // namespace PDF
