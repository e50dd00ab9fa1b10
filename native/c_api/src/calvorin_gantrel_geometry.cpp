// Affine transforms and quadrilateral lists of the C interface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"

// ---- Affine transforms -------------------------------------------------------

namespace {

// The value of pi the rotation and skew angles are converted with.
constexpr double kPi = 3.141592653589793;
// A skew angle whose distance above 90 degrees plus a multiple of 180 is
// below this many radians would make the skew tangent explode.
constexpr double kSkewPoleTolerance = 0.001;

// An infinity is larger in magnitude than the largest double, so the second test rejects it; the
// largest double itself still passes. NaN is rejected by the first test.
bool IsFiniteTranslation(double value) {
    return !std::isnan(value) && std::fabs(value) <= std::numeric_limits<double>::max();
}

// The six values keep their order, a to f, on the way into the core matrix. Store below copies
// them back in the same order, so the two must change together.
ZAZ::CTransformMatrix ToMatrix(const TQlxGeomReal_AffineTransform& t) {
    return {t.a, t.b, t.c, t.d, t.e, t.f};
}

// The counterpart of ToMatrix: it overwrites the whole structure, so the caller must have checked
// that t is not null.
void Store(const ZAZ::CTransformMatrix& m, TQlxGeomReal_AffineTransform* t) {
    *t = {m.a, m.b, m.c, m.d, m.e, m.f};
}

// Reads the transform as x' = a*x + c*y + e and y' = b*x + d*y + f. With {2, 0, 0, 3, 10, 20} the
// point (1, 1) becomes (2 + 0 + 10, 0 + 3 + 20) = (12, 23). The point functions use this formula
// directly and do not go through the core matrix.
TQlxGeomReal_Point Apply(const TQlxGeomReal_AffineTransform& t, double x, double y) {
    return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
}

// The quarter turn added to the angle moves the poles at 90 degrees plus multiples of 180 onto
// multiples of pi. For 90 degrees the sum is pi and the remainder 0, so it is a pole; for 45
// degrees the remainder is about 2.356, so it is not.
bool IsSkewPole(double degrees) {
    // fmod takes the sign of its first operand, so a negative sum has to be lifted by pi before
    // the comparison. For -180 degrees the sum is -pi/2, which becomes pi/2 and is no pole;
    // without the lift, the negative remainder would pass as one.
    const double remainder = std::fmod(kPi / 2 + degrees / 180 * kPi, kPi);
    return (remainder < 0 ? remainder + kPi : remainder) < kSkewPoleTolerance;
}

// Runs the operation on the caller's transform when it is valid (code 2
// otherwise).
template <class F>
bool Compose(TQlxGeomReal_AffineTransform* transform, F&& operation) {
    // The shared path of the functions that change a transform in place. Validity is tested before
    // the operation; the stored result is tested again when a later call takes it.
    ZAZ::CLastErrorSetter lastError;
    if (!AffineTransformIsValid(transform)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    // The operation works on a copy, and Store runs after it has finished. If the operation
    // throws, the caller's transform keeps its old values.
    ZAZ::CTransformMatrix matrix = ToMatrix(*transform);
    operation(matrix);
    Store(matrix, transform);
    return true;
}

// Maps in to out through a valid transform; code 2 for an invalid transform,
// 3 for a missing structure.
template <class In, class Out, class F>
bool Map(const TQlxGeomReal_AffineTransform* transform, const In* in, Out* out, F&& map) {
    // The transform is judged before the structures, so an invalid transform together with a null
    // input reports code 2, not 3. On failure nothing is written to out.
    ZAZ::CLastErrorSetter lastError;
    if (!AffineTransformIsValid(transform)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    // The mapped value is complete before it is assigned to out, so in and out may be the same
    // structure when their types match.
    if (in == nullptr || out == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    *out = map(*transform, *in);
    return true;
}

}  // namespace

// The test that the transform functions share: null fails, and so does a matrix whose determinant
// a*d - b*c is zero or too close to it. For example a=1, b=2, c=2, d=4 gives 4 - 4 = 0, a
// transform that flattens the plane onto a line and can't be inverted. A NaN among a to d makes
// the determinant NaN, and the comparison then fails too.
bool AffineTransformIsValid(const TQlxGeomReal_AffineTransform* t) {
    // The null test must stay first, because the remaining terms read through t.
    return t != nullptr && std::fabs(t->a * t->d - t->b * t->c) > ZAZ::s_dEpsilon &&
           IsFiniteTranslation(t->e) && IsFiniteTranslation(t->f);
}

// The offsets go to the core matrix as given; the checks made here concern the transform alone.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Translate(TQlxGeomReal_AffineTransform* transform, double tx,
                                                      double ty) {
    return Barrier(
        [&]() -> bool { return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Translate(tx, ty); }); });
}

// Works as Translate does, with the factors passed on unchecked.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Scale(TQlxGeomReal_AffineTransform* transform, double sx,
                                                  double sy) {
    return Barrier(
        [&]() -> bool { return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Scale(sx, sy); }); });
}

// Turns about center, or about the origin when center is null. The steps are ordered for a matrix
// whose latest operation acts on a point first: the point is moved by -center, turned, and moved
// back. A center of (10, 0) thus goes to (0, 0), stays there in the turn and returns to (10, 0).
// Swapping the two translations would turn about another point.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Rotate(TQlxGeomReal_AffineTransform* transform,
                                                   const TQlxGeomReal_Point* center, double angle) {
    return Barrier([&]() -> bool {
        return Compose(transform, [&](ZAZ::CTransformMatrix& m) {
            if (center != nullptr) m.Translate(center->x, center->y);
            // The interface takes degrees and the matrix radians: 90 / 180 * pi is about 1.5708.
            m.Rotate(angle / 180 * kPi);
            if (center != nullptr) m.Translate(-center->x, -center->y);
        });
    });
}

// Both angles are in degrees, and one at a pole is enough to refuse the call with code 3 before
// the transform is touched.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Skew(TQlxGeomReal_AffineTransform* transform, double alpha,
                                                 double beta) {
    return Barrier([&]() -> bool {
        // The angles are judged only for a valid transform. With an invalid one the call falls
        // through to Compose, which reports code 2 even if an angle is at a pole.
        if (AffineTransformIsValid(transform) && (IsSkewPole(alpha) || IsSkewPole(beta))) {
            ZAZ::CLastErrorSetter lastError;
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        return Compose(transform,
                       [&](ZAZ::CTransformMatrix& m) { m.Skew(alpha / 180 * kPi, beta / 180 * kPi); });
    });
}

// An invalid transform gives code 2, an invalid or null other code 3; when both are invalid, code
// 2 wins.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Concatenate(TQlxGeomReal_AffineTransform* transform,
                                                        const TQlxGeomReal_AffineTransform* other) {
    return Barrier([&]() -> bool {
        if (AffineTransformIsValid(transform) && !AffineTransformIsValid(other)) {
            ZAZ::CLastErrorSetter lastError;
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        // Reading other here is allowed because Compose runs the operation only for a valid
        // transform, and in that case the check above has already refused a null or invalid other.
        // Since both matrices are copies, other may also be the transform itself.
        return Compose(transform, [&](ZAZ::CTransformMatrix& m) { m.Concatenate(ToMatrix(*other)); });
    });
}

// Replaces the transform by its inverse in place, so a caller who still needs the forward mapping
// must copy it first.
QLX_EXPORT bool QlxGeomReal_AffineTransform_Invert(TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        // A valid transform's determinant passes the inversion's own threshold.
        return Compose(transform, [](ZAZ::CTransformMatrix& m) { m.Invert(); });
    });
}

// The transform is only read here; Map does the checks and Apply the arithmetic.
QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformPoint(const TQlxGeomReal_AffineTransform* transform,
                                                           const TQlxGeomReal_Point* in,
                                                           TQlxGeomReal_Point* out) {
    return Barrier([&]() -> bool {
        return Map(transform, in, out,
                   [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Point& p) {
                       return Apply(t, p.x, p.y);
                   });
    });
}

// Unlike the other transform functions, this one does not test validity, so it can fill a
// structure that holds no values yet. A null pointer is therefore code 3 here, not code 2.
QLX_EXPORT bool QlxGeomReal_AffineTransform_GetIdentity(TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (transform == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        *transform = {1, 0, 0, 1, 0, 0};
        return true;
    });
}

// The result is a quadrilateral because a turned or skewed rectangle no longer has sides parallel
// to the axes.
QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformRectangle(const TQlxGeomReal_AffineTransform* transform,
                                                               const TQlxGeomReal_Rectangle* in,
                                                               TQlxGeomReal_Quadrilateral* out) {
    return Barrier([&]() -> bool {
        return Map(
            transform, in, out, [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Rectangle& r) {
                // The corners go round the rectangle from left bottom by right bottom and right
                // top to left top. With {0, 1, -1, 0, 0, 0}, a quarter turn, the rectangle from
                // (0, 0) to (2, 1) gives (0, 0), (0, 2), (-1, 2) and (-1, 0).
                return TQlxGeomReal_Quadrilateral{Apply(t, r.left, r.bottom), Apply(t, r.right, r.bottom),
                                                  Apply(t, r.right, r.top), Apply(t, r.left, r.top)};
            });
    });
}

// Maps the four corners one by one and keeps their numbering, so p1 of the result comes from p1 of
// the input. The same structure may serve as input and output.
QLX_EXPORT bool QlxGeomReal_AffineTransform_TransformQuadrilateral(
    const TQlxGeomReal_AffineTransform* transform, const TQlxGeomReal_Quadrilateral* in,
    TQlxGeomReal_Quadrilateral* out) {
    return Barrier([&]() -> bool {
        return Map(transform, in, out,
                   [](const TQlxGeomReal_AffineTransform& t, const TQlxGeomReal_Quadrilateral& q) {
                       return TQlxGeomReal_Quadrilateral{Apply(t, q.p1.x, q.p1.y), Apply(t, q.p2.x, q.p2.y),
                                                         Apply(t, q.p3.x, q.p3.y), Apply(t, q.p4.x, q.p4.y)};
                   });
    });
}

// ---- Quadrilateral lists -----------------------------------------------------

namespace {

// Copies corner for corner, without sorting or normalising, so the order the caller chose is the
// order stored.
ZAZ::CQuadPoints MakeQuadPoints(const TQlxGeomReal_Quadrilateral& q) {
    return {{q.p1.x, q.p1.y}, {q.p2.x, q.p2.y}, {q.p3.x, q.p3.y}, {q.p4.x, q.p4.y}};
}

// Mirrors MakeQuadPoints, so a quadrilateral that was stored comes back with its corners in the
// same order.
TQlxGeomReal_Quadrilateral MakeQuadrilateral(const ZAZ::CQuadPoints& q) {
    return {{q.p1.x, q.p1.y}, {q.p2.x, q.p2.y}, {q.p3.x, q.p3.y}, {q.p4.x, q.p4.y}};
}

// An index equal to the size is refused, so an empty list has no valid index. The sign is tested
// first because the cast would turn a negative index into a huge unsigned one.
bool IsIndexOf(const TQlxGeomReal_QuadrilateralList& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.m_quadrilaterals.size();
}

// Runs the operation on a usable list (code 2 otherwise) at a given index
// (code 3 outside the list) with a given structure (code 3 when null).
template <class Q, class F>
bool AtIndex(TQlxGeomReal_QuadrilateralList* list, int index, Q* quadrilateral, F&& operation) {
    // Shared by Get and Set. Q is const for Set and not for Get, so the compiler keeps Set from
    // writing to the caller's structure.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!IsIndexOf(*list, index) || quadrilateral == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    // The element is passed by reference, which lets Set overwrite it in place.
    operation(list->m_quadrilaterals[static_cast<std::size_t>(index)], *quadrilateral);
    return true;
}

}  // namespace

// The list belongs to no document. The caller receives it with one reference.
QLX_EXPORT TQlxGeomReal_QuadrilateralList* QlxGeomReal_QuadrilateralList_New(void) {
    return Barrier([&]() -> TQlxGeomReal_QuadrilateralList* {
        ZAZ::CLastErrorSetter lastError;
        auto* list = new TQlxGeomReal_QuadrilateralList();
        list->OnAddRef();
        return list;
    });
}

// Failure is -1, since 0 is the proper count of an empty list.
QLX_EXPORT int QlxGeomReal_QuadrilateralList_GetCount(TQlxGeomReal_QuadrilateralList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return static_cast<int>(list->m_quadrilaterals.size());
    });
}

// Hands out a copy, so later changes to the list do not reach the caller's structure. On failure
// that structure is left as it was.
QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Get(TQlxGeomReal_QuadrilateralList* list, int index,
                                                  TQlxGeomReal_Quadrilateral* quadrilateral) {
    return Barrier([&]() -> bool {
        return AtIndex(list, index, quadrilateral,
                       [](const ZAZ::CQuadPoints& stored, TQlxGeomReal_Quadrilateral& out) {
                           out = MakeQuadrilateral(stored);
                       });
    });
}

// Replaces an existing element only; an index equal to the count is refused, and growing the list
// is left to Add.
QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Set(TQlxGeomReal_QuadrilateralList* list, int index,
                                                  const TQlxGeomReal_Quadrilateral* quadrilateral) {
    return Barrier([&]() -> bool {
        return AtIndex(list, index, quadrilateral,
                       [](ZAZ::CQuadPoints& stored, const TQlxGeomReal_Quadrilateral& in) {
                           stored = MakeQuadPoints(in);
                       });
    });
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Add(TQlxGeomReal_QuadrilateralList* list,
                                                  const TQlxGeomReal_Quadrilateral* quadrilateral) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (quadrilateral == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        // Running out of memory is turned into the generic code here. push_back leaves the vector
        // as it was when its allocation fails, so the list stays usable.
        try {
            list->m_quadrilaterals.push_back(MakeQuadPoints(*quadrilateral));
        } catch (const std::bad_alloc&) {
            lastError = Failure(QLX_ERROR_GENERIC);
            return false;
        }
        return true;
    });
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Remove(TQlxGeomReal_QuadrilateralList* list, int index) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (!IsIndexOf(*list, index)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        // Later elements move down by one: after index 0 of three is removed, the former index 1
        // is at 0. A caller who removes several by index should go from the end to the front.
        list->m_quadrilaterals.erase(list->m_quadrilaterals.begin() + index);
        return true;
    });
}

QLX_EXPORT bool QlxGeomReal_QuadrilateralList_Clear(TQlxGeomReal_QuadrilateralList* list) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // Swapping with an empty temporary also gives up the vector's storage, which clear() would
        // keep. The handle itself stays usable, with a count of 0.
        std::vector<ZAZ::CQuadPoints>().swap(list->m_quadrilaterals);
        return true;
    });
}
