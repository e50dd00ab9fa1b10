// Paths of the C interface: building them with a path generator and walking
// extracted ones subpath by subpath.
#include "calvorin_gantrel_paths.h"

#include <cmath>
#include <new>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "zidive/pdfdoc/pdfdocpath.h"

// ---- Handle classes ----------------------------------------------------------

std::uint32_t TQlxPdfContent_Path::GetHashCode() const {
    // Built paths are compared by content and can still grow, so they share the hash 0: equal
    // paths then have equal hashes at any time, at the price of collisions.
    if (m_pExtracted == nullptr) return 0;
    const DOC::IPath* extracted = m_pExtracted;
    // Hashes the address itself, not the path behind it. The raw pointer copy makes sure that the
    // bytes read are those of the address, which matches the identity test in IsEqualTo.
    return Crc32(0, &extracted, sizeof extracted);
}

bool TQlxPdfContent_Path::IsEqualTo(TQlxPdfContent_Path* other) {
    // As soon as one side is extracted, identity decides. An extracted path and a built one are
    // never equal, since one pointer is null and the other is not.
    if (m_pExtracted != nullptr || other->m_pExtracted != nullptr)
        return m_pExtracted.Get() == other->m_pExtracted.Get();
    return m_path == other->m_path;
}

TQlxPdfContent_PathIterator::TQlxPdfContent_PathIterator(
    DOC::IPath* path, ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > extractor)
    : m_pPath(path), m_pExtractor(std::move(extractor)) {
    // Loads the first vertex, so that MoveNext can rely on m_ahead holding the next unread vertex
    // from its first call on.
    ReadAhead();
}

namespace {

// Splits a vertex type into its kind and the closing flag, because a line or curve vertex can also
// carry the close. Full types are compared where the flag must be absent, masked ones where it may
// be set.
constexpr unsigned kKindMask = 0x7F;
constexpr unsigned kClosing = ZAZ::CVertex::eClose;

TQlxGeomReal_Point PointOf(const ZAZ::CVertex& vertex) {
    return {vertex.x, vertex.y};
}

// Tests the full type without the mask, so it must be asked before the kind bits are interpreted.
bool IsEnd(const ZAZ::CVertex& vertex) {
    return vertex.type == PDFDOC::CPath::kEndOfPath;
}

// Segment type 0 is a line and 1 a cubic curve; a line leaves both control points at zero. Only
// the end is stored: a segment starts where the previous one ended, and the first at the subpath's
// m_start.
void AddLine(TQlxPdfContent_Subpath& subpath, const TQlxGeomReal_Point& end) {
    subpath.m_segments.push_back({end, 0, {0, 0}, {0, 0}});
}

}  // namespace

bool TQlxPdfContent_PathIterator::Finish(TQlxPdfContent_Subpath* subpath, bool closed) {
    subpath->m_closed = closed;
    // The one place where the current subpath changes. When MoveNext returns false, the subpath
    // found before it stays current.
    m_pCurrent = subpath;
    return true;
}

bool TQlxPdfContent_PathIterator::MoveNext() {
    // Each call builds a new object, so subpaths handed out earlier are not altered by moving on.
    ZAZ::CObjectPtr<TQlxPdfContent_Subpath> subpath(new TQlxPdfContent_Subpath());
    for (;;) {
        const ZAZ::CVertex vertex = m_ahead;
        const unsigned kind = vertex.type & kKindMask;
        const bool closing = (vertex.type & kClosing) != 0;
        // An open subpath ends at the end of the path or at the next move. Neither vertex is
        // consumed: the move stays in m_ahead and becomes the start of the next call's subpath.
        if (IsEnd(vertex) || (vertex.type == ZAZ::CVertex::eMoveTo && !subpath->m_segments.empty())) {
            // Reached only at the end of the path. A trailing move without segments is dropped,
            // and since the end marker stays in m_ahead, further calls return false again.
            if (subpath->m_segments.empty()) return false;
            return Finish(subpath, false);
        }
        if (vertex.type == ZAZ::CVertex::eMoveTo) {
            // Only reached while there are no segments yet, so of several moves in a row the last
            // one sets the start.
            subpath->m_start = PointOf(vertex);
        } else if (closing && kind <= ZAZ::CVertex::eLineTo) {
            // A closing vertex may be a line of its own or a bare close; only the line brings a
            // point to add before the closing line.
            if (kind == ZAZ::CVertex::eLineTo) AddLine(*subpath, PointOf(vertex));
            ReadAhead();
            // The closing line is written out as a segment. Move (0, 0), line (4, 0) and closing
            // line (4, 3) give the ends (4, 0), (4, 3) and (0, 0), with the subpath marked closed.
            AddLine(*subpath, subpath->m_start);
            return Finish(subpath, true);
        } else if (kind == ZAZ::CVertex::eLineTo) {
            AddLine(*subpath, PointOf(vertex));
        } else if (kind == ZAZ::CVertex::eBezier2 || kind == ZAZ::CVertex::eBezier3) {
            // A quadratic curve is given as a cubic one through its control
            // point and its end.
            ZAZ::CVertex second = m_pExtractor->GetNext();
            ZAZ::CVertex end = second;
            // The remaining points of a curve come straight from the extractor, since m_ahead
            // holds a single vertex. The end test on the second point avoids reading past the end
            // of the path.
            if (kind == ZAZ::CVertex::eBezier3 && !IsEnd(second)) end = m_pExtractor->GetNext();
            if (IsEnd(end)) {
                // A curve cut short by the end of the path is dropped.
                m_ahead = end;
                // Goes back to the top with the end marker in m_ahead, where segments collected so
                // far are returned as an open subpath, or false if there are none.
                continue;
            }
            // For a cubic curve the vertex in hand is the first control point. The points (1, 2),
            // (3, 2) and (4, 0) are stored as end (4, 0) with the controls (1, 2) and (3, 2).
            subpath->m_segments.push_back({PointOf(end), 1, PointOf(vertex), PointOf(second)});
            if ((end.type & kClosing) != 0) {
                // A curve that closes its subpath ends where it starts, or
                // is followed by the closing line.
                ReadAhead();
                const TQlxGeomReal_Point start = subpath->m_start;
                // Compares exactly, with no tolerance. For a start at (0, 0), a curve ending at
                // (4, 0) gets a closing line back to (0, 0), while one ending at (0, 0) gets none.
                if (end.x != start.x || end.y != start.y) AddLine(*subpath, start);
                return Finish(subpath, true);
            }
        }
        // Moves past the vertex just handled; the closing branches do the same themselves before
        // they return.
        ReadAhead();
    }
}

// ---- Paths and iteration -----------------------------------------------------

QLX_EXPORT TQlxPdfContent_Path* QlxPdfContent_Path_New(void) {
    return Barrier([&]() -> TQlxPdfContent_Path* {
        ZAZ::CLastErrorSetter lastError;
        auto* path = new TQlxPdfContent_Path();
        path->OnAddRef();
        return path;
    });
}

QLX_EXPORT TQlxPdfContent_PathIterator* QlxPdfContent_Path_GetIterator(TQlxPdfContent_Path* path) {
    return Barrier([&]() -> TQlxPdfContent_PathIterator* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(path)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        // Only extracted paths can be walked. A path filled by a generator keeps its data in
        // m_path and is refused here.
        if (path->m_pExtracted == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        // Each iterator gets an extractor of its own, so several can walk the same path
        // independently.
        auto* iterator = new TQlxPdfContent_PathIterator(path->m_pExtracted,
                                                         path->m_pExtracted->GetVertexExtractor(nullptr));
        iterator->OnAddRef();
        return iterator;
    });
}

QLX_EXPORT bool QlxPdfContent_PathIterator_MoveNext(TQlxPdfContent_PathIterator* iterator) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(iterator)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        try {
            return iterator->MoveNext();
        } catch (const std::bad_alloc&) {
            // Building a subpath allocates, and running out of memory is turned into a stored
            // failure with false. As false also marks the normal end, callers need the stored
            // error to tell them apart.
            lastError = Failure(QLX_ERROR_GENERIC);
            return false;
        }
    });
}

QLX_EXPORT TQlxPdfContent_Subpath* QlxPdfContent_PathIterator_GetValue(
    TQlxPdfContent_PathIterator* iterator) {
    return Barrier([&]() -> TQlxPdfContent_Subpath* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(iterator)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        TQlxPdfContent_Subpath* subpath = iterator->m_pCurrent;
        // The caller gets a reference of its own, so the subpath outlives the next MoveNext. A
        // null current subpath is returned as null without storing a failure.
        if (subpath != nullptr) subpath->OnAddRef();
        return subpath;
    });
}

QLX_EXPORT int QlxPdfContent_Subpath_GetCount(TQlxPdfContent_Subpath* subpath) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(subpath)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            // Separates the failure from an empty subpath, which would give 0.
            return -1;
        }
        return static_cast<int>(subpath->m_segments.size());
    });
}

QLX_EXPORT bool QlxPdfContent_Subpath_Get(TQlxPdfContent_Subpath* subpath, int index,
                                          TQlxPdfContent_PathSegment* segment) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(subpath)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // The sign is tested first, because a negative index cast to an unsigned size would turn
        // into a huge number. With three segments, 0 to 2 are valid.
        if (index < 0 || static_cast<std::size_t>(index) >= subpath->m_segments.size()) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
            return false;
        }
        if (segment == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        *segment = subpath->m_segments[static_cast<std::size_t>(index)];
        return true;
    });
}

QLX_EXPORT bool QlxPdfContent_Subpath_GetStartPoint(TQlxPdfContent_Subpath* subpath,
                                                    TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(subpath)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (point == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        *point = subpath->m_start;
        return true;
    });
}

QLX_EXPORT bool QlxPdfContent_Subpath_IsClosed(TQlxPdfContent_Subpath* subpath) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(subpath)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // False stands for an open subpath as well as for an unusable handle; only the latter
        // stores a failure.
        return subpath->m_closed;
    });
}

// ---- Path generator ----------------------------------------------------------

namespace {

// Refuses NaN as well as both infinities. Callers must have ruled out null first, as the point is
// read without a check.
bool IsFinitePoint(const TQlxGeomReal_Point* point) {
    return std::isfinite(point->x) && std::isfinite(point->y);
}

bool IsFiniteRectangle(const TQlxGeomReal_Rectangle* r) {
    return std::isfinite(r->left) && std::isfinite(r->bottom) && std::isfinite(r->right) &&
           std::isfinite(r->top);
}

// Runs the operation on the generator's path when the generator is usable
// (code 2) and the arguments are given and finite (code 3): non-finite
// numbers would reach the content stream as numbers no reader takes.
template <class Operation>
bool Generate(TQlxPdfContent_PathGenerator* generator, bool argumentsGiven, bool argumentsFinite,
              Operation&& operation) {
    ZAZ::CLastErrorSetter lastError;
    // The generator is judged before the arguments, so with both at fault the caller sees the
    // illegal state code.
    if (!IsUsableHandle(generator)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!argumentsGiven || !argumentsFinite) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    try {
        // Works directly on the path the generator was made for, so a successful call is visible
        // in that path at once and no closing call is needed to hand it over.
        operation(generator->m_pPath->m_path);
    } catch (const ZAZ::CError*) {
        // The core reports its errors by throwing a pointer to ZAZ::CError, which is why the catch
        // takes a pointer. It becomes the generic code here, whatever the cause was.
        lastError = Failure(QLX_ERROR_GENERIC);
        return false;
    }
    return true;
}

// For a point argument.
template <class Operation>
bool GenerateAt(TQlxPdfContent_PathGenerator* generator, const TQlxGeomReal_Point* point, bool finite,
                Operation&& operation) {
    // The null test has to stand in front of IsFinitePoint, which reads the point. The lambda may
    // dereference it freely, because Generate runs it only once the arguments were found to be
    // given and finite.
    return Generate(generator, point != nullptr, point != nullptr && IsFinitePoint(point) && finite,
                    [&](PDF::CPath& path) { operation(path, *point); });
}

// For a rectangle argument, which the path takes as origin and size.
template <class Operation>
bool GenerateIn(TQlxPdfContent_PathGenerator* generator, const TQlxGeomReal_Rectangle* rectangle, bool finite,
                Operation&& operation) {
    return Generate(generator, rectangle != nullptr,
                    rectangle != nullptr && IsFiniteRectangle(rectangle) && finite, [&](PDF::CPath& path) {
                        // Left 10, bottom 20, right 110 and top 70 become the origin (10, 20) with
                        // width 100 and height 50. Corners given in reverse are not swapped: the
                        // size then turns negative and goes on to the path as it is.
                        operation(path, rectangle->left, rectangle->bottom,
                                  rectangle->right - rectangle->left, rectangle->top - rectangle->bottom);
                    });
}

}  // namespace

QLX_EXPORT TQlxPdfContent_PathGenerator* QlxPdfContent_PathGenerator_New(TQlxPdfContent_Path* path) {
    return Barrier([&]() -> TQlxPdfContent_PathGenerator* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(path)) {
            // The path is an argument here, not the object being worked on, hence this code and
            // not the illegal state one.
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        auto* generator = new TQlxPdfContent_PathGenerator(path);
        generator->OnAddRef();
        return generator;
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_MoveTo(TQlxPdfContent_PathGenerator* generator,
                                                   const TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool {
        return GenerateAt(generator, point, true,
                          [](PDF::CPath& path, const TQlxGeomReal_Point& p) { path.MoveTo(p.x, p.y); });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_LineTo(TQlxPdfContent_PathGenerator* generator,
                                                   const TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool {
        return GenerateAt(generator, point, true,
                          [](PDF::CPath& path, const TQlxGeomReal_Point& p) { path.LineTo(p.x, p.y); });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_BezierTo(TQlxPdfContent_PathGenerator* generator,
                                                     const TQlxGeomReal_Point* control1,
                                                     const TQlxGeomReal_Point* control2,
                                                     const TQlxGeomReal_Point* end) {
    return Barrier([&]() -> bool {
        // Computed once, because it guards the reads in the finite tests below and is also passed
        // on as its own condition. All three points are needed; a single missing one refuses the
        // whole curve.
        const bool given = control1 != nullptr && control2 != nullptr && end != nullptr;
        return Generate(generator, given,
                        given && IsFinitePoint(control1) && IsFinitePoint(control2) && IsFinitePoint(end),
                        [&](PDF::CPath& path) {
                            path.CurveTo(control1->x, control1->y, control2->x, control2->y, end->x, end->y);
                        });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_CloseSubpath(TQlxPdfContent_PathGenerator* generator) {
    return Barrier([&]() -> bool {
        // There are no arguments to check, so only an unusable generator or an error from the path
        // itself can make this fail.
        return Generate(generator, true, true, [](PDF::CPath& path) { path.CloseSubpath(); });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_AddRectangle(TQlxPdfContent_PathGenerator* generator,
                                                         const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> bool {
        return GenerateIn(
            generator, rectangle, true,
            [](PDF::CPath& path, double x, double y, double w, double h) { path.Rectangle(x, y, w, h); });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_AddCircle(TQlxPdfContent_PathGenerator* generator,
                                                      const TQlxGeomReal_Point* center, double radius) {
    return Barrier([&]() -> bool {
        // The radius goes in through the extra condition, so a non-finite one gives the same
        // illegal argument code as a bad centre.
        return GenerateAt(
            generator, center, std::isfinite(radius),
            [=](PDF::CPath& path, const TQlxGeomReal_Point& c) { path.Circle(c.x, c.y, radius); });
    });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_AddEllipse(TQlxPdfContent_PathGenerator* generator,
                                                       const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> bool {
        // The ellipse is described by its bounding rectangle, so GenerateIn can be shared with the
        // plain rectangle.
        return GenerateIn(
            generator, rectangle, true,
            [](PDF::CPath& path, double x, double y, double w, double h) { path.Ellipse(x, y, w, h); });
    });
}

namespace {

bool AddArc(TQlxPdfContent_PathGenerator* generator, const TQlxGeomReal_Rectangle* rectangle, double start,
            double end, bool pie) {
    // Shared by the arc and the pie, which differ only in the flag. The two angles are checked for
    // being finite along with the rectangle and otherwise passed on unchanged, in the unit and
    // direction that PDF::CPath::Arc expects.
    return GenerateIn(generator, rectangle, std::isfinite(start) && std::isfinite(end),
                      [=](PDF::CPath& path, double x, double y, double w, double h) {
                          path.Arc(x, y, w, h, start, end, pie);
                      });
}

}  // namespace

QLX_EXPORT bool QlxPdfContent_PathGenerator_AddArc(TQlxPdfContent_PathGenerator* generator,
                                                   const TQlxGeomReal_Rectangle* rectangle, double start,
                                                   double end) {
    return Barrier([&]() -> bool { return AddArc(generator, rectangle, start, end, false); });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_AddPie(TQlxPdfContent_PathGenerator* generator,
                                                   const TQlxGeomReal_Rectangle* rectangle, double start,
                                                   double end) {
    return Barrier([&]() -> bool { return AddArc(generator, rectangle, start, end, true); });
}
