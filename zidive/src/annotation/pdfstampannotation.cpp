/*
 * Models stamp annotations: their name, frame colour and quarter-turn rotation, and how these are
 * read from and written to the dictionary. A name is matched by its ending against a table of
 * predefined stamps, and the index found also selects the English text and the colour. Rotation is
 * kept as 0, 90, 180 or 270, and a change turns the appearance by the difference only. Transform
 * accepts matrices without skew whose rotation is a whole number of quarter turns, and passes the
 * turn on to SetRotate before it moves the rectangle.
 */
#include "zidive/annotation/pdfstampannotation.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Angles and quarter-turn counts closer than this to 0 or to a whole number
// are rounding of a matrix product, not a turn.
constexpr double kAngleEpsilon = 1e-6;
// The table names start with this; the rest is the ending SetStampName
// recognises.
constexpr std::size_t kPrefixLength = 2;

// Relies on char16_t and unsigned short having the same 16-bit layout.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

CColor Rgb(double r, double g, double b) {
    CColor color;
    color.CreateRgbColor(r, g, b);
    return color;
}

// The remainder keeps the sign of the angle in C++, hence the added 360: -90 gives 270, and 450
// gives 90.
int Normalized(int angle) {
    return (angle % 360 + 360) % 360;
}

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The predefined stamp whose ending the name has, the longest one winning;
// eCustom for none.
CStampAnnotation::TPredefinedName StampOfName(std::string_view name) {
    auto found = CStampAnnotation::eCustom;
    std::size_t longest = 0;
    for (int index = 0; index < CStampAnnotation::kPredefinedStamps; ++index) {
        const std::string_view ending =
            std::string_view(CStampAnnotation::m_aPredefinedStampNames[index]).substr(kPrefixLength);
        // "SBNotApproved" ends with "Approved" (8 characters) as well as "NotApproved" (11).
        // Keeping the longer one makes the result independent of the table's order.
        if (ending.size() > longest && EndsWith(name, ending)) {
            found = static_cast<CStampAnnotation::TPredefinedName>(index);
            longest = ending.size();
        }
    }
    return found;
}

}  // namespace

// A position here is the value of TPredefinedName, and the text and colour tables below use the
// same index, so a stamp must be added or moved in all three.
const char* const CStampAnnotation::m_aPredefinedStampNames[kPredefinedStamps] = {
    "SBApproved",
    "SBExperimental",
    "SBNotApproved",
    "SBAsIs",
    "SBExpired",
    "SBNotForPublicRelease",
    "SBConfidential",
    "SBFinal",
    "SBSold",
    "SBDepartmental",
    "SBForComment",
    "SBTopSecret",
    "SBDraft",
    "SBForPublicRelease",
    "SBCompleted",
    "SBVoid",
    "SBPreliminaryResults",
    "SBInformationOnly",
};

const unsigned short* const CStampAnnotation::m_aPredefinedStampTextsEn[kPredefinedStamps] = {
    Units(u"APPROVED"),
    Units(u"EXPERIMENTAL"),
    Units(u"NOT APPROVED"),
    Units(u"AS IS"),
    Units(u"EXPIRED"),
    Units(u"NOT FOR PUBLIC RELEASE"),
    Units(u"CONFIDENTIAL"),
    Units(u"FINAL"),
    Units(u"SOLD"),
    Units(u"DEPARTMENTAL"),
    Units(u"FOR COMMENT"),
    Units(u"TOP SECRET"),
    Units(u"DRAFT"),
    Units(u"FOR PUBLIC RELEASE"),
    Units(u"COMPLETED"),
    Units(u"VOID"),
    Units(u"PRELIMINARY RESULTS"),
    Units(u"INFORMATION ONLY")};

const CStampAnnotation::TStampColor CStampAnnotation::m_aPredefinedStampColors[kPredefinedStamps] = {
    eStampGreen, eStampBlue,  eStampRed,   eStampBlue, eStampRed,  eStampBlue,
    eStampBlue,  eStampGreen, eStampGreen, eStampBlue, eStampBlue, eStampBlue,
    eStampBlue,  eStampBlue,  eStampGreen, eStampRed,  eStampBlue, eStampBlue};

// One row for each TStampColor and one column for each paint; SetCustomColor takes the eFrame
// column.
const CColor CStampAnnotation::g_aStampColors[kStampColors][kStampPaints] = {
    {Rgb(0.812, 0.878, 0.776), Rgb(0.949, 0.969, 0.922), Rgb(0.16078, 0.25882, 0.07059),
     Rgb(0.2549, 0.41568, 0.1098)},
    {Rgb(1, 0.78, 0.78), Rgb(0.976, 0.922, 0.91), Rgb(0.56862, 0.05882, 0.01961),
     Rgb(0.56862, 0.05882, 0.01961)},
    {Rgb(0.792, 0.812, 0.89), Rgb(0.898, 0.949, 1), Rgb(0.16078, 0.2549, 0.41568),
     Rgb(0.2549, 0.2549, 0.41568)},
};

const unsigned short* const CStampAnnotation::m_szFontName = Units(u"Helvetica-BoldOblique");

// A predefined stamp answers with the table's spelling. After loading "Approved" this gives
// "SBApproved", while m_stampName keeps "Approved" and Store writes that back.
const char* CStampAnnotation::GetStampName() const {
    if (HasPredefinedName()) return m_aPredefinedStampNames[m_ePredefinedName];
    return m_stampName;
}

const unsigned short* CStampAnnotation::GetPredefinedStampTextEn() const {
    return HasPredefinedName() ? m_aPredefinedStampTextsEn[m_ePredefinedName] : nullptr;
}

void CStampAnnotation::SetStampName(const char* name) {
    // Null is read as an empty name, which has none of the endings and so counts as custom.
    const std::string_view text = name != nullptr ? name : "";
    const TPredefinedName stamp = StampOfName(text);
    if (stamp != eCustom) {
        if (stamp == m_ePredefinedName) return;
        m_ePredefinedName = stamp;
    } else {
        if (m_ePredefinedName == eCustom && m_stampName.ToStringView() == text) return;
        m_ePredefinedName = eCustom;
        m_stampName = name;
    }
    MarkChanged(true);
}

void CStampAnnotation::SetPredefinedStampName(TPredefinedName name) {
    // A value outside the table is treated as eCustom, which leaves the stored name and the colour
    // as they are; a predefined stamp replaces both.
    if (name < 0 || name >= kPredefinedStamps) name = eCustom;
    if (name == m_ePredefinedName) return;
    m_ePredefinedName = name;
    if (name == eCustom) return;
    m_stampName = m_aPredefinedStampNames[name];
    SetCustomColor(m_aPredefinedStampColors[name]);
}

void CStampAnnotation::SetCustomColor(TStampColor color) {
    if (color < 0 || color >= kStampColors) return;
    SetColorAsIs(g_aStampColors[color][eFrame]);
}

void CStampAnnotation::SetRotate(int angle) {
    const int rotation = Normalized(angle);
    if (rotation == m_nRotate) return;
    // Other angles are logged and ignored, and the old rotation stays.
    if (rotation % 90 != 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Stamp annotation's rotate must be a multiple of 90.");
        return;
    }
    // Taken before m_nRotate is overwritten, because the appearance already shows the old
    // rotation. Going from 270 to 90 turns it by Normalized(-180) = 180.
    const int turn = Normalized(rotation - m_nRotate);
    m_nRotate = rotation;
    TurnAppearance(turn);
    MarkChanged(false);
}

// Each refusal comes before the first change, so a false return leaves rotation and rectangle as
// they were.
bool CStampAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    if (!matrix.IsValid()) return false;
    double rotation = 0, xSkew = 0, ySkew = 0;
    matrix.GetRotationAndSkew(rotation, xSkew, ySkew);
    if (std::fabs(xSkew) > kAngleEpsilon || std::fabs(ySkew) > kAngleEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skewing stamp annotations is not implemented.");
        return false;
    }
    if (std::fabs(rotation) > kAngleEpsilon) {
        // Turns radians into quarter turns: pi / 2 gives 1 and so 90 degrees, -pi / 2 gives -1
        // and, normalized, 270. An angle of pi / 4 gives 0.5, too far from a whole number, and is
        // refused.
        const double quarters = 2 * rotation / std::numbers::pi;
        const double nearest = std::round(quarters);
        if (std::fabs(quarters - nearest) > kAngleEpsilon) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Rotating stamp annotations by arbitrary angle is not implemented.");
            return false;
        }
        // The stamp turns with the matrix, so that one made upright in the
        // coordinates of a turned page reads upright where it is shown.
        SetRotate(m_nRotate + Normalized(static_cast<int>(nearest) * 90));
    }
    // Declared after the call of SetRotate, so that its MarkChanged falls outside this scope.
    const CTrackingOff off(*this);
    CRect rect = GetRect();
    matrix.Transform(rect);
    SetRect(rect);
    return true;
}

bool CStampAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr stamp(dictionary);
    m_stampName = NameOf(Entry(stamp, "Name"));
    // A copy, because SetStampName may assign to m_stampName while still reading its argument.
    const CName read = m_stampName;
    SetStampName(read);
    // Only quarter turns are kept, in 0 to 359, as SetRotate keeps them.
    if (const CObjectPtr rotate = Entry(stamp, "Rotate"); IsInteger(rotate)) {
        // Assigned directly, as SetRotate would also turn the appearance and mark a change. An
        // entry of -90 is kept as 270, and one of 45 as 0.
        const int rotation = Normalized(rotate->GetIntegerValue());
        m_nRotate = rotation % 90 == 0 ? rotation : 0;
    }
    // Reading is not a change; with the flag left set, Store would rewrite the dictionary.
    SetModified(false);
    return true;
}

PDF::CObject* CStampAnnotation::Store(CDocument* document) {
    // Asked before the base class stores, while the flag still tells whether this stamp has
    // changed.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr stamp(stored);
    // Both entries are removed first, because neither has to be written again: a rotation of 0, or
    // a stamp without any name, is stored as no entry.
    stamp->DeleteEntry("Name");
    stamp->DeleteEntry("Rotate");
    const char* name = !m_stampName.ToStringView().empty() ? static_cast<const char*>(m_stampName)
                       : HasPredefinedName()               ? m_aPredefinedStampNames[m_ePredefinedName]
                                                           : nullptr;
    if (name != nullptr) stamp->AddEntry("Name", CObjectPtr(new CNameObject(name)));
    if (m_nRotate != 0) stamp->AddEntry("Rotate", CIntegerObject::Shared(m_nRotate));
    SetModified(false);
    return stored;
}

}  // namespace PDF
