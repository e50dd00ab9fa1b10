// Natives of the geometry package: quadrilateral lists, whose elements cross
// as values, and affine transforms, which work on the six fields a to f of
// the Java object they are called on.
#include <jni.h>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"

using namespace PDF::Java;

namespace {

TQlxGeomReal_QuadrilateralList* ListOf(jlong handle) {
    return FromJ(handle);
}

// Copies the quadrilateral at the index, then lets change (remove or set)
// the list; the copy as a Java object when both succeeded, else null.
template <class F>
jobject TakeQuadrilateral(JNIEnv* env, jlong list, jint index, F change) {
    TQlxGeomReal_Quadrilateral old{};
    if (!QlxGeomReal_QuadrilateralList_Get(ListOf(list), index, &old)) return nullptr;
    if (!change()) return nullptr;
    return MakeJQuadrilateral(env, old);
}

constexpr const char* kFieldNames[] = {"a", "b", "c", "d", "e", "f"};

// The field ids of a to f in the object's class (a subclass inheriting them
// works the same); false with the exception pending when one is missing.
bool TransformFields(JNIEnv* env, jobject object, jfieldID (&fields)[6]) {
    const jclass klass = env->GetObjectClass(object);
    for (int i = 0; i < 6; ++i) {
        fields[i] = env->GetFieldID(klass, kFieldNames[i], "D");
        if (fields[i] == nullptr) return false;
    }
    return true;
}

double* Members(TQlxGeomReal_AffineTransform& t, int i) {
    double* members[] = {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f};
    return members[i];
}

bool ReadTransform(JNIEnv* env, jobject object, jfieldID (&fields)[6], TQlxGeomReal_AffineTransform& t) {
    if (!TransformFields(env, object, fields)) return false;
    for (int i = 0; i < 6; ++i) *Members(t, i) = env->GetDoubleField(object, fields[i]);
    return true;
}

// Runs change on the object's transform and writes all six fields back
// whatever it answered: the C functions leave the transform alone on failure.
template <class F>
jboolean ChangeTransform(JNIEnv* env, jobject object, F change) {
    jfieldID fields[6];
    TQlxGeomReal_AffineTransform t{};
    if (!ReadTransform(env, object, fields, t)) return JNI_FALSE;
    const bool changed = change(&t);
    for (int i = 0; i < 6; ++i) env->SetDoubleField(object, fields[i], *Members(t, i));
    return ToJ<jboolean>(changed);
}

// Maps a value with the object's transform, leaving the fields alone: the
// Java value of the output record, null when the C function fails.
template <class TOut, class F, class M>
jobject MapWithTransform(JNIEnv* env, jobject object, F map, M make) {
    jfieldID fields[6];
    TQlxGeomReal_AffineTransform t{};
    if (!ReadTransform(env, object, fields, t)) return nullptr;
    TOut out{};
    if (!map(&t, &out)) return nullptr;
    return make(env, out);
}

}  // namespace

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_geometry_real_QuadrilateralList_addNative(
    JNIEnv*, jclass, jlong list, jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3, jdouble y3,
    jdouble x4, jdouble y4) {
    return Barrier([&]() -> jboolean {
        const auto quadrilateral = QuadrilateralIn(x1, y1, x2, y2, x3, y3, x4, y4);
        return ToJ<jboolean>(QlxGeomReal_QuadrilateralList_Add(ListOf(list), &quadrilateral));
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_geometry_real_QuadrilateralList_getNative(
    JNIEnv* env, jclass, jlong list, jint index) {
    return Barrier([&]() -> jobject { return TakeQuadrilateral(env, list, index, [] { return true; }); });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_geometry_real_QuadrilateralList_setNative(
    JNIEnv* env, jclass, jlong list, jint index, jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3,
    jdouble y3, jdouble x4, jdouble y4) {
    return Barrier([&]() -> jobject {
        const auto quadrilateral = QuadrilateralIn(x1, y1, x2, y2, x3, y3, x4, y4);
        return TakeQuadrilateral(env, list, index, [&] {
            return QlxGeomReal_QuadrilateralList_Set(ListOf(list), index, &quadrilateral);
        });
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_geometry_real_QuadrilateralList_removeNative(
    JNIEnv* env, jclass, jlong list, jint index) {
    return Barrier([&]() -> jobject {
        return TakeQuadrilateral(env, list, index,
                                 [&] { return QlxGeomReal_QuadrilateralList_Remove(ListOf(list), index); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_geometry_real_AffineTransform_translateNative(
    JNIEnv* env, jobject self, jdouble tx, jdouble ty) {
    return Barrier([&]() -> jboolean {
        return ChangeTransform(env, self,
                               [&](auto* t) { return QlxGeomReal_AffineTransform_Translate(t, tx, ty); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_geometry_real_AffineTransform_scaleNative(
    JNIEnv* env, jobject self, jdouble sx, jdouble sy) {
    return Barrier([&]() -> jboolean {
        return ChangeTransform(env, self,
                               [&](auto* t) { return QlxGeomReal_AffineTransform_Scale(t, sx, sy); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_geometry_real_AffineTransform_rotateNative(
    JNIEnv* env, jobject self, jdouble angle, jboolean hasCenter, jdouble centerX, jdouble centerY) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Point center{centerX, centerY};
        const TQlxGeomReal_Point* given = hasCenter != JNI_FALSE ? &center : nullptr;
        return ChangeTransform(env, self,
                               [&](auto* t) { return QlxGeomReal_AffineTransform_Rotate(t, given, angle); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_geometry_real_AffineTransform_skewNative(
    JNIEnv* env, jobject self, jdouble alpha, jdouble beta) {
    return Barrier([&]() -> jboolean {
        return ChangeTransform(env, self,
                               [&](auto* t) { return QlxGeomReal_AffineTransform_Skew(t, alpha, beta); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_concatenateNative(JNIEnv* env, jobject self,
                                                                          jdouble a, jdouble b, jdouble c,
                                                                          jdouble d, jdouble e, jdouble f) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_AffineTransform other{a, b, c, d, e, f};
        return ChangeTransform(env, self,
                               [&](auto* t) { return QlxGeomReal_AffineTransform_Concatenate(t, &other); });
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_invertNative(JNIEnv* env, jobject self) {
    return Barrier([&]() -> jboolean {
        return ChangeTransform(env, self, [](auto* t) { return QlxGeomReal_AffineTransform_Invert(t); });
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_transformPointNative(JNIEnv* env, jobject self,
                                                                             jdouble x, jdouble y) {
    return Barrier([&]() -> jobject {
        const TQlxGeomReal_Point in{x, y};
        return MapWithTransform<TQlxGeomReal_Point>(
            env, self,
            [&](auto* t, auto* out) { return QlxGeomReal_AffineTransform_TransformPoint(t, &in, out); },
            MakeJPoint);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_transformRectangleNative(JNIEnv* env, jobject self,
                                                                                 jdouble left, jdouble bottom,
                                                                                 jdouble right, jdouble top) {
    return Barrier([&]() -> jobject {
        const TQlxGeomReal_Rectangle in{left, bottom, right, top};
        return MapWithTransform<TQlxGeomReal_Quadrilateral>(
            env, self,
            [&](auto* t, auto* out) { return QlxGeomReal_AffineTransform_TransformRectangle(t, &in, out); },
            MakeJQuadrilateral);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_transformQuadrilateralNative(
    JNIEnv* env, jobject self, jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3, jdouble y3,
    jdouble x4, jdouble y4) {
    return Barrier([&]() -> jobject {
        const auto in = QuadrilateralIn(x1, y1, x2, y2, x3, y3, x4, y4);
        return MapWithTransform<TQlxGeomReal_Quadrilateral>(
            env, self,
            [&](auto* t, auto* out) {
                return QlxGeomReal_AffineTransform_TransformQuadrilateral(t, &in, out);
            },
            MakeJQuadrilateral);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_geometry_real_AffineTransform_getIdentityNative(JNIEnv* env, jclass) {
    return Barrier([&]() -> jobject {
        TQlxGeomReal_AffineTransform identity{};
        if (!QlxGeomReal_AffineTransform_GetIdentity(&identity)) return nullptr;
        return MakeJAffineTransform(env, identity);
    });
}
