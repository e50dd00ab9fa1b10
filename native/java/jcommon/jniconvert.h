// Conversions shared by the natives: text, records, optional values, arrays,
// dates, enumerations and wrapper objects. Every routine takes the JNI
// environment first. A failing JNI lookup or allocation makes a routine
// answer null (or 0) with the Java exception left pending; nothing is cached.
#pragma once

#include <jni.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "calvorin_gantrel_c.h"

namespace PDF::Java {

// The class named by a class text in the plain form ("java/lang/Integer") or
// the descriptor form ("Ljava/lang/Integer;"), which the factory signatures
// are built from. FindClass is given the plain form: runtimes warn about the
// descriptor form and will refuse it.
jclass FindJClass(JNIEnv* env, const char* classText);

// Texts of the C interface as Java strings: the units before the first zero
// unit; null for a null text.
jstring MakeJStringW(JNIEnv* env, const unsigned short* text);
// Multibyte text of the process locale.
jstring MakeJStringA(JNIEnv* env, const char* text);

// Texts up to this many units are built in the native's own frame.
inline constexpr std::size_t kFrameTextUnits = 256;

// Sets code 3 for a text or array longer than a Java string or array can
// be (INT_MAX elements): the C function succeeded, but Java cannot take it.
void RefuseBeyondJavaBound();

// The text-out pattern over get(buffer, size) → length with the terminator:
// null when the size query or the second call answers 0.
template <class F>
jstring TextOut(JNIEnv* env, F get) {
    const std::size_t size = get(nullptr, 0);
    if (size == 0) return nullptr;
    unsigned short frame[kFrameTextUnits];
    std::unique_ptr<unsigned short[]> heap;
    unsigned short* buffer = frame;
    if (size > kFrameTextUnits) {
        if (size - 1 > static_cast<std::size_t>(INT_MAX)) {
            RefuseBeyondJavaBound();
            return nullptr;
        }
        heap.reset(new (std::nothrow) unsigned short[size]);
        if (!heap) return nullptr;
        buffer = heap.get();
    }
    if (get(buffer, size) == 0) return nullptr;
    buffer[size - 1] = 0;
    return MakeJStringW(env, buffer);
}

// The array-out pattern over get(buffer, size) → count: null for a count
// below 0 (the C function's failure) or above INT_MAX (a Java array's
// bound, code 3), else an array of that many elements filled by the second
// call (empty for 0).
jdoubleArray MakeJDoubleArray(JNIEnv* env, const double* values, jsize count);
jbyteArray MakeJByteArray(JNIEnv* env, const unsigned char* values, jsize count);

// True for a count a Java array can hold.
inline bool IsArrayCount(long long count) {
    return count >= 0 && count <= INT_MAX;
}

template <class TElement, class F, class M>
auto ArrayOut(JNIEnv* env, F get, M make) -> decltype(make(env, nullptr, 0)) {
    const long long count = get(static_cast<TElement*>(nullptr), 0);
    if (count > INT_MAX) RefuseBeyondJavaBound();
    if (!IsArrayCount(count)) return nullptr;
    std::unique_ptr<TElement[]> buffer(new (std::nothrow) TElement[count > 0 ? count : 1]);
    if (!buffer) return nullptr;
    if (count > 0 && get(buffer.get(), count) != count) return nullptr;
    return make(env, buffer.get(), static_cast<jsize>(count));
}

template <class F>
jdoubleArray DoubleArrayOut(JNIEnv* env, F get) {
    return ArrayOut<double>(env, get, MakeJDoubleArray);
}

template <class F>
jbyteArray ByteArrayOut(JNIEnv* env, F get) {
    return ArrayOut<unsigned char>(env, get, MakeJByteArray);
}

// Value objects out, built with the class's constructor of the record's fields.
jobject MakeJPoint(JNIEnv* env, const TQlxGeomReal_Point& point);
jobject MakeJSize(JNIEnv* env, const TQlxGeomReal_Size& size);
jobject MakeJRectangle(JNIEnv* env, const TQlxGeomReal_Rectangle& rectangle);
jobject MakeJQuadrilateral(JNIEnv* env, const TQlxGeomReal_Quadrilateral& quadrilateral);
jobject MakeJAffineTransform(JNIEnv* env, const TQlxGeomReal_AffineTransform& transform);
jobject MakeJIntegerSize(JNIEnv* env, jint width, jint height);

// The value object of the record get fills, built by make; null, with
// nothing looked up, when get answers false.
template <class TRecord, class F>
jobject RecordOut(JNIEnv* env, F get, jobject (*make)(JNIEnv*, const TRecord&)) {
    TRecord record{};
    return get(&record) ? make(env, record) : nullptr;
}

// Records in, from the separate Java parameters in record order.
TQlxGeomReal_Quadrilateral QuadrilateralIn(jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3,
                                           jdouble y3, jdouble x4, jdouble y4);

// Optional numbers in: a boxed object gives its value and a pointer to it,
// null gives 0 and a null pointer. Booleans cross as the C int 0 or 1.
void MakeCPrimitiveTypeInteger(JNIEnv* env, jobject boxed, int& value, int*& pointer);
void MakeCPrimitiveTypeDouble(JNIEnv* env, jobject boxed, double& value, double*& pointer);
void MakeCPrimitiveTypeBoolean(JNIEnv* env, jobject boxed, int& value, int*& pointer);
void MakeCPrimitiveTypeShort(JNIEnv* env, jobject boxed, short& value, short*& pointer);
void MakeCPrimitiveTypeByte(JNIEnv* env, jobject boxed, signed char& value, signed char*& pointer);

// Optional numbers out: a new boxed object, null for a null pointer.
jobject MakeJPrimitiveTypeInteger(JNIEnv* env, const int* value);
jobject MakeJPrimitiveTypeDouble(JNIEnv* env, const double* value);
jobject MakeJPrimitiveTypeBoolean(JNIEnv* env, const int* value);
jobject MakeJPrimitiveTypeShort(JNIEnv* env, const short* value);
jobject MakeJPrimitiveTypeByte(JNIEnv* env, const signed char* value);

// Dates. Out: a java.time.OffsetDateTime, the sign read as positive above 0
// and negative otherwise; null for a null record.
jobject MakeJOffsetDateTime(JNIEnv* env, const TQlxSys_Date* date);
// In from an OffsetDateTime; a null object leaves the record untouched.
void ReadOffsetDateTime(JNIEnv* env, jobject dateTime, TQlxSys_Date& date);
// In from the primitive parameters (absence flag first, offset in seconds):
// null when absent, else the filled record. An offset of less than a minute
// east, UTC included, goes in as sign -1 with 0:00.
const TQlxSys_Date* DateIn(TQlxSys_Date& date, jboolean absent, jint year, jint month, jint day, jint hour,
                           jint minute, jint second, jint offsetSeconds);

// Enumerations, flag sets, conformance values and wrapper objects.
jobject MakeJEnum(JNIEnv* env, jint value, const char* classText);
jobject MakeJEnumFlags(JNIEnv* env, jint flags, const char* enumClassText, const char* flagSetClassText);
jint ReadJEnum(JNIEnv* env, jobject value);
jobject MakeJConformance(JNIEnv* env, jint value);
jint ReadJConformance(JNIEnv* env, jobject conformance);
jobject MakeJNativeObject(JNIEnv* env, jlong handle, const char* classText);
jobject CreateObject(JNIEnv* env, jobject owner, const char* classText, const char* fieldName, jlong handle);
bool SetHandle(JNIEnv* env, jobject object, jlong handle);
jlong GetHandle(JNIEnv* env, jobject object);

}  // namespace PDF::Java
