// How an annotation looks and where it sits: its appearance dictionary and
// state, the placement of an appearance stream on the rectangle with page
// rotation and NoRotate, the rectangle setters, transformations and the quad
// points.
#include <cmath>
#include <numbers>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Keeps the AP entry as a model of direct streams, one per slot, beside streams listed by state
// name, and computes the matrices that put such a stream on the annotation's rectangle.
// LoadAppearances fills the model, GetAppearance answers from it, and StoreAppearances writes the
// entry back as read until SetAppearance has changed it. Placement combines the stream's Matrix
// and BBox with the page rotation and the NoRotate flag. Changes of geometry end in MarkChanged;
// Transform gets there through Resize and SetRect, with tracking off.
const char* const aAnnotAPKeyStrs[kAnnotAPKeys] = {"N", "R", "D"};

namespace {

// Below this an angle or a skew counts as none.
constexpr double kAngleEpsilon = 1e-6;

bool IsKey(TAnnotAPKey key) {
    return key >= 0 && key < kAnnotAPKeys;
}

// The slot of an AP entry, by the first letter of its key.
TAnnotAPKey KeyOf(const char* name) {
    // Only the first letter counts. A null key, or one that begins with neither D nor R, lands in
    // the normal slot.
    if (name != nullptr && name[0] == 'D') return eAnnotAPDown;
    if (name != nullptr && name[0] == 'R') return eAnnotAPRollover;
    return eAnnotAPNormal;
}

bool IsAppearanceStream(const CObjectPtr& value) {
    return value != nullptr && value->IsStream() && IsArray(Entry(value, "BBox"));
}

// The C++ remainder keeps the sign of the dividend, so negative angles need the extra turn: -90
// becomes 270, and 450 becomes 90.
int NormalizeRotation(int rotate) {
    const int r = rotate % 360;
    return r < 0 ? r + 360 : r;
}

double Width(const CRect& rect) {
    return rect.right - rect.left;
}

double Height(const CRect& rect) {
    return rect.top - rect.bottom;
}

// Compares exactly, without tolerance; SetRect relies on it to tell a real change from a repeated
// value.
bool operator==(const ZAZ::CRect& one, const ZAZ::CRect& other) {
    return one.left == other.left && one.bottom == other.bottom && one.right == other.right &&
           one.top == other.top;
}

void TransformRect(const ZAZ::CTransformMatrix& matrix, CRect& rect) {
    matrix.Transform(rect);
}

}  // namespace

// ---------------------------------------------------------- the dictionary

void CAnnotation::ClearStates() {
    m_aStates.clear();
    m_mapStateIndex.clear();
}

TAnnotAPDict& CAnnotation::StateRecord(const char* state) {
    // The index offered is the position a new record would take. emplace ignores it when the state
    // is already known, so map and vector stay in step and the states keep the order in which they
    // were first seen. The reference returned holds only until another state is added or the
    // states are cleared.
    const auto [found, added] = m_mapStateIndex.emplace(state, m_aStates.size());
    if (added) m_aStates.emplace_back(state, TAnnotAPDict());
    return m_aStates[found->second].second;
}

// A direct stream clears the states read before it, so a mixed dictionary
// keeps its direct streams and the states after the last of them.
void CAnnotation::LoadAppearances(const CObjectPtr& ap) {
    m_direct = TAnnotAPDict();
    ClearStates();
    if (!IsDictionary(ap)) return;
    for (int position = ap->GetBegin(); position < ap->GetEnd(); position = ap->GetNext(position)) {
        const TAnnotAPKey key = KeyOf(ap->GetKey(position));
        const CObjectPtr value = ap->GetValue(position);
        if (value != nullptr && value->IsStream()) {
            // A stream without a BBox array is passed over before ClearStates runs, so it does not
            // cost the states read so far.
            if (!IsAppearanceStream(value)) continue;
            ClearStates();
            m_direct.m_aStreams[key] = value;
        } else if (IsDictionary(value)) {
            for (int state = value->GetBegin(); state < value->GetEnd(); state = value->GetNext(state)) {
                const CObjectPtr stream = value->GetValue(state);
                // The record is made only for a usable stream, so a state whose values are all
                // unusable never appears among the names.
                if (IsAppearanceStream(stream)) StateRecord(value->GetKey(state)).m_aStreams[key] = stream;
            }
        }
    }
}

// Unchanged appearances go back as they were read, entries the model skips
// included.
void CAnnotation::StoreAppearances(const CObjectPtr& dictionary) const {
    if (!m_bAppearancesChanged) {
        // StoreEntries has already deleted AP from the dictionary, so the value kept from loading
        // must be put back here.
        if (m_pReadAppearances != nullptr) dictionary->AddEntry("AP", m_pReadAppearances);
        return;
    }
    const CObjectPtr ap(new CDictionaryObject());
    bool direct = false;
    for (int key = 0; key < kAnnotAPKeys; ++key) {
        if (m_direct.m_aStreams[key] == nullptr) continue;
        ap->AddEntry(aAnnotAPKeyStrs[key], m_direct.m_aStreams[key]);
        direct = true;
    }
    // Direct streams win: states are written only when no slot has a direct stream.
    if (!direct) {
        for (const auto& [state, record] : m_aStates) {
            for (int key = 0; key < kAnnotAPKeys; ++key) {
                if (record.m_aStreams[key] == nullptr) continue;
                // The model lists slots by state, the file states by slot, so the nesting is
                // turned round. A state On with normal and down streams and a state Off with a
                // normal one give N with On and Off, and D with On.
                CObjectPtr states = ap->GetEntry(aAnnotAPKeyStrs[key]);
                if (states == nullptr) {
                    states = new CDictionaryObject();
                    ap->AddEntry(aAnnotAPKeyStrs[key], states);
                }
                states->AddEntry(state.c_str(), record.m_aStreams[key]);
            }
        }
    }
    // An empty model writes no AP at all, so setting the only stream to null removes the entry.
    if (ap->GetSize() > 0) dictionary->AddEntry("AP", ap);
}

CObjectPtr CAnnotation::GetAppearance(TAnnotAPKey key, const char* state) const {
    if (!IsKey(key)) return CObjectPtr();
    // A direct stream answers for its slot whatever state is asked for, even an unknown one.
    if (m_direct.m_aStreams[key] != nullptr) return m_direct.m_aStreams[key];
    if (state == nullptr) return CObjectPtr();
    const auto found = m_mapStateIndex.find(state);
    return found != m_mapStateIndex.end() ? m_aStates[found->second].second.m_aStreams[key] : CObjectPtr();
}

void CAnnotation::SetAppearance(TAnnotAPKey key, const char* state, const CObjectPtr& stream) {
    if (!IsKey(key)) return;
    // Setting a state's stream drops all direct streams, and setting a direct stream drops all
    // states, so after a call the model holds one form only.
    if (state != nullptr) {
        m_direct = TAnnotAPDict();
        StateRecord(state).m_aStreams[key] = stream;
    } else {
        ClearStates();
        m_direct.m_aStreams[key] = stream;
    }
    // Without this flag StoreAppearances would write back the AP value as it was read and lose the
    // new stream.
    m_bAppearancesChanged = true;
    MarkChanged(false);
}

const char* CAnnotation::GetAppearanceNamesValue(int position) const {
    if (position < 0 || position >= GetAppearanceNamesEnd()) return nullptr;
    return m_aStates[static_cast<std::size_t>(position)].first.c_str();
}

const char* CAnnotation::GetAppearanceState() const {
    return m_bHasState ? static_cast<const char*>(m_appearanceState) : nullptr;
}

void CAnnotation::SetAppearanceState(const char* name) {
    if (name == nullptr) {
        if (!m_bHasState) return;
        m_bHasState = false;
    } else {
        if (m_bHasState && m_appearanceState == name) return;
        m_appearanceState = name;
        m_bHasState = true;
    }
    MarkChanged(true);
}

bool CAnnotation::CreateAppearance(TAnnotAPKey, const char*, bool) {
    return false;
}

// ---------------------------------------------------------------- placement

void CAnnotation::ComputeTmWithFlags(CTransformMatrix& tm, const CObjectPtr& appearance, const CRect& rect,
                                     int rotate, int flags) {
    // Width and height are those of the rectangle before it is turned; the translations below
    // depend on that.
    const double w = Width(rect);
    const double h = Height(rect);
    CTransformMatrix matrix;
    matrix = Entry(appearance, "Matrix");
    // Without NoRotate, or at an angle that is no multiple of 90, tm keeps the caller's value and
    // is combined with the appearance's matrix, so it must be set before the call.
    if ((flags & eFlagNoRotate) != 0) {
        switch (NormalizeRotation(rotate)) {
            case 0:
                tm = CTransformMatrix::Identity;
                break;
            case 90:
                // A quarter turn, with the result moved back to the origin: for a width of 100 and
                // a height of 20, (0,0) goes to (20,0) and (100,20) to (0,100), which gives a box
                // 20 wide and 100 high.
                tm = CTransformMatrix(0, 1, -1, 0, h, 0);
                break;
            case 180:
                tm = CTransformMatrix(-1, 0, 0, -1, w, h);
                break;
            case 270:
                tm = CTransformMatrix(0, -1, 1, 0, 0, w);
                break;
            default:
                break;
        }
    }
    // tm acts first, then the appearance's own matrix.
    matrix.LeftMultiply(tm);
    tm = matrix;
}

// With NoRotate the rectangle turns about its upper-left corner.
CRect CAnnotation::GetFlagRotatedRect(const CRect& rect, int rotate, int flags) {
    if ((flags & eFlagNoRotate) == 0) return rect;
    const double w = Width(rect);
    const double h = Height(rect);
    switch (NormalizeRotation(rotate)) {
        case 90:
            // The old upper-left corner becomes the lower-left one here: 10 20 110 40 turns into
            // 10 40 30 140. At 180 it becomes the lower-right corner, at 270 the upper-right.
            return CRect(rect.left, rect.top, rect.left + h, rect.top + w);
        case 180:
            return CRect(rect.left - w, rect.top, rect.left, rect.top + h);
        case 270:
            return CRect(rect.left - h, rect.top - w, rect.left, rect.top);
        default:
            return rect;
    }
}

// Works in two steps: tm takes the BBox into its turned position, then out scales and moves the
// resulting box onto placed. With an identity tm, a BBox of 0 0 50 10 on the rectangle 10 20 110
// 40 gives scales of 2 and 2 and an offset of 10 and 20, so (50,10) lands on (110,40).
void CAnnotation::apBBox2RectTM(CTransformMatrix& tm, CTransformMatrix& out, CRect& placed,
                                const CObjectPtr& appearance, const CRect& rect, int rotate, int flags) {
    const int r = NormalizeRotation(rotate);
    ComputeTmWithFlags(tm, appearance, rect, r, flags);
    placed = GetFlagRotatedRect(rect, r, flags);
    const CObjectPtr bbox = Entry(appearance, "BBox");
    CRect box(0, 0, Width(placed), Height(placed));
    if (IsArray(bbox)) box = bbox;
    TransformRect(tm, box);
    // A box without width or height gets scale 0 in that direction instead of a division by zero.
    const double sx = Width(box) != 0 ? Width(placed) / Width(box) : 0;
    const double sy = Height(box) != 0 ? Height(placed) / Height(box) : 0;
    // The box need not start at the origin, so its scaled lower-left corner is subtracted from the
    // offset.
    out = CTransformMatrix(sx, 0, 0, sy, placed.left - box.left * sx, placed.bottom - box.bottom * sy);
}

void CAnnotation::apBBox2RectTM(CTransformMatrix& tm, CTransformMatrix& out, TAnnotAPKey key,
                                const char* state, CRect& placed) const {
    const int rotate = GetPage() != nullptr ? GetPage()->GetRotate() : 0;
    apBBox2RectTM(tm, out, placed, GetAppearance(key, state), m_rect, rotate, m_nFlags);
}

// ----------------------------------------------------------------- geometry

void CAnnotation::SetRect(const CRect& rect) {
    // Normalizing comes before the comparison, so the same rectangle given with swapped corners is
    // no change.
    CRect normal = rect;
    normal.Normalize();
    if (normal == m_rect) return;
    m_rect = normal;
    MarkChanged(true);
}

bool CAnnotation::Resize(const CRect& rect) {
    SetRect(rect);
    return true;
}

bool CAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    double rotation = 0;
    double xSkew = 0;
    double ySkew = 0;
    matrix.GetRotationAndSkew(rotation, xSkew, ySkew);
    if (std::fabs(xSkew) > kAngleEpsilon || std::fabs(ySkew) > kAngleEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skewing annotations is not implemented.");
        return false;
    }
    // The rotation is in radians and becomes a count of quarter turns: pi/2 gives 1, while pi/4
    // gives 0.5 and is refused below. A count of -1 reaches the switch as 270.
    const double quarters = 2 * rotation / std::numbers::pi;
    const double nearest = std::round(quarters);
    if (std::fabs(rotation) > kAngleEpsilon && std::fabs(quarters - nearest) > kAngleEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Rotating annotations by values which are not divisible by 90 is not implemented.");
        return false;
    }
    ZAZ::CTransformMatrix m = matrix;
    if ((m_nFlags & eFlagNoRotate) != 0) {
        const double w = Width(m_rect);
        const double h = Height(m_rect);
        // The appearance keeps its upright corner where the page turns it.
        switch (NormalizeRotation(90 * static_cast<int>(nearest))) {
            case 90:
                m.Translate(-w, 0);
                break;
            case 180:
                m.Translate(-w, h);
                break;
            case 270:
                m.Translate(0, h);
                break;
            default:
                break;
        }
    }
    CRect rect = m_rect;
    TransformRect(m, rect);
    // SetRect ends in MarkChanged(true); with tracking off, the move does not count as an edit by
    // the user.
    const CTrackingOff off(*this);
    return Resize(rect);
}

// -------------------------------------------------------------- quad points

const std::vector<double>& CAnnotation::GetQuadPoints() {
    // Without points of its own the annotation answers with the corners of its rectangle,
    // counter-clockwise from the lower left. They are kept in the list, and asking for them marks
    // nothing as changed.
    if (m_aQuadPoints.empty() && !(m_rect == CRect::Null)) {
        m_aQuadPoints = {m_rect.left,  m_rect.bottom, m_rect.right, m_rect.bottom,
                         m_rect.right, m_rect.top,    m_rect.left,  m_rect.top};
    }
    return m_aQuadPoints;
}

void CAnnotation::SetQuadPoints(const std::vector<double>& points) {
    m_aQuadPoints = points;
    MarkChanged(true);
}

void CAnnotation::SetQuadPoints(const CRect& rect) {
    m_aQuadPoints.clear();
    AddQuadPoints(rect);
}

void CAnnotation::AddQuadPoints(const CRect& rect) {
    // Each rectangle appends eight numbers, upper corners first: 0 0 10 5 adds 0 5 10 5 0 0 10 0.
    // A null rectangle adds none but still marks the change.
    if (!(rect == CRect::Null))
        m_aQuadPoints.insert(m_aQuadPoints.end(), {rect.left, rect.top, rect.right, rect.top, rect.left,
                                                   rect.bottom, rect.right, rect.bottom});
    MarkChanged(true);
}

}  // namespace PDF
