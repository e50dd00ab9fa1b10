// Conversions shared by the natives.
#include "jcommon/jniconvert.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "jcommon/jniforward.h"
#include "radeze/bsecharset.h"

namespace PDF::Java {

namespace {

// These texts are in descriptor form: FindJClass strips them for the lookup, while signatures can
// embed them unchanged.
constexpr char kPointClass[] = "Lcom/calvorin/gantrel/geometry/real/Point;";
constexpr char kSizeClass[] = "Lcom/calvorin/gantrel/geometry/real/Size;";
constexpr char kRectangleClass[] = "Lcom/calvorin/gantrel/geometry/real/Rectangle;";
constexpr char kQuadrilateralClass[] = "Lcom/calvorin/gantrel/geometry/real/Quadrilateral;";
constexpr char kTransformClass[] = "Lcom/calvorin/gantrel/geometry/real/AffineTransform;";
constexpr char kIntegerSizeClass[] = "Lcom/calvorin/gantrel/geometry/integer/Size;";
constexpr char kConformanceClass[] = "Lcom/calvorin/gantrel/pdf/Conformance;";
// Four Point parameters and a void result, as a constructor's signature requires; the order is p1
// to p4.
constexpr char kQuadrilateralSignature[] =
    "(Lcom/calvorin/gantrel/geometry/real/Point;Lcom/calvorin/gantrel/geometry/real/Point;"
    "Lcom/calvorin/gantrel/geometry/real/Point;Lcom/calvorin/gantrel/geometry/real/Point;)V";

// The result of a JNI call that may raise: the value, or null (0) with the
// exception left pending. Checking is what the runtime requires before the
// next JNI call.
template <class T>
T Checked(JNIEnv* env, T value) {
    // The JNI call is the argument and so has already run when this check is made. T{} replaces
    // whatever the call returned, since a result is not meaningful while an exception is pending.
    return env->ExceptionCheck() ? T{} : value;
}

// A new object of the class through the constructor of that signature.
template <class... TArgs>
jobject NewValue(JNIEnv* env, const char* classText, const char* signature, TArgs... args) {
    // The arguments pass through C varargs, so nothing converts them to the signature: each must
    // already have the type its letter names, a jdouble for D or a jint for I.
    const jclass klass = FindJClass(env, classText);
    if (klass == nullptr) return nullptr;
    const jmethodID constructor = env->GetMethodID(klass, "<init>", signature);
    if (constructor == nullptr) return nullptr;
    return Checked(env, env->NewObject(klass, constructor, args...));
}

// A static factory's result: the signature is the argument part followed
// by the class text, as the factories of the class library are declared.
template <class TArg>
jobject CallFactory(JNIEnv* env, const char* classText, const char* name, const char* argument, TArg value) {
    const jclass klass = FindJClass(env, classText);
    if (klass == nullptr) return nullptr;
    // For example, "(I)" and "Lx/Y;" give "(I)Lx/Y;". This is why the class text must be in
    // descriptor form here, although FindJClass would also take the plain one.
    const std::string signature = std::string(argument) + classText;
    const jmethodID factory = env->GetStaticMethodID(klass, name, signature.c_str());
    if (factory == nullptr) return nullptr;
    return Checked(env, env->CallStaticObjectMethod(klass, factory, value));
}

// Calls a getter without parameters that returns int. A null object gives 0 with no exception and
// a failed lookup or call gives 0 with one pending, so a caller that must tell these from a real 0
// has to check for the exception.
jint CallIntGetter(JNIEnv* env, jobject object, const char* name) {
    if (object == nullptr) return 0;
    const jmethodID getter = env->GetMethodID(env->GetObjectClass(object), name, "()I");
    return getter == nullptr ? 0 : Checked(env, env->CallIntMethod(object, getter));
}

// A boxed object's value through its unboxing method; false for null or a
// failed lookup (exception pending).
template <class T>
bool Unbox(JNIEnv* env, jobject boxed, const char* name, const char* signature, T& value) {
    if (boxed == nullptr) return false;
    const jmethodID method = env->GetMethodID(env->GetObjectClass(boxed), name, signature);
    if (method == nullptr) return false;
    // One branch is compiled for each instantiation, chosen by the type of value, which must agree
    // with the signature passed in. A type not listed here would compile but leave value
    // unassigned.
    if constexpr (std::is_same_v<T, jint>) value = env->CallIntMethod(boxed, method);
    if constexpr (std::is_same_v<T, jdouble>) value = env->CallDoubleMethod(boxed, method);
    if constexpr (std::is_same_v<T, jboolean>) value = env->CallBooleanMethod(boxed, method);
    if constexpr (std::is_same_v<T, jshort>) value = env->CallShortMethod(boxed, method);
    if constexpr (std::is_same_v<T, jbyte>) value = env->CallByteMethod(boxed, method);
    // When the call raised, value may already have been overwritten, so callers use it only after
    // a true result.
    return !env->ExceptionCheck();
}

// Goes through the static valueOf of the wrapper class instead of a constructor, so Java may hand
// out a shared instance. TArg must be the type that varargs deliver, which is why short and byte
// callers pass a jint.
template <class TArg>
jobject Box(JNIEnv* env, const char* classText, const char* signature, TArg value) {
    const jclass klass = FindJClass(env, classText);
    if (klass == nullptr) return nullptr;
    const jmethodID valueOf = env->GetStaticMethodID(klass, "valueOf", signature);
    if (valueOf == nullptr) return nullptr;
    return Checked(env, env->CallStaticObjectMethod(klass, valueOf, value));
}

// The long field "_handle" of the object's class or its nearest superclass
// that has one; null when none has it (the lookups' exceptions cleared).
jfieldID FindHandleField(JNIEnv* env, jobject object) {
    for (jclass klass = env->GetObjectClass(object); klass != nullptr; klass = env->GetSuperclass(klass)) {
        const jfieldID field = env->GetFieldID(klass, "_handle", "J");
        if (field != nullptr) return field;
        // A failed GetFieldID raises NoSuchFieldError, which has to be cleared before the next
        // lookup in the loop may be made.
        env->ExceptionClear();
    }
    return nullptr;
}

}  // namespace

jclass FindJClass(JNIEnv* env, const char* classText) {
    const std::size_t length = std::strlen(classText);
    // Three characters are the least a descriptor can have: L, one character of a name and the
    // semicolon. Anything else goes to FindClass as it stands.
    if (length < 3 || classText[0] != 'L' || classText[length - 1] != ';') return env->FindClass(classText);
    // "Ljava/lang/Integer;" has 19 characters; skipping the first and taking 17 leaves
    // "java/lang/Integer".
    const std::string plain(classText + 1, length - 2);
    return env->FindClass(plain.c_str());
}

void RefuseBeyondJavaBound() {
    // Static storage keeps the text valid after this function returns, and char16_t has the 16-bit
    // units that the C interface takes as unsigned short.
    static constexpr char16_t kTooLong[] = u"The value is too long for a Java string or array.";
    Qlx_SetLastErrorW(QLX_ERROR_ILLEGAL_ARGUMENT, reinterpret_cast<const unsigned short*>(kTooLong));
}

// Raising does not leave the native: the caller still has to return without making further
// ordinary JNI calls. If the class cannot be found, the exception of that lookup is pending
// instead.
void ThrowUnsupported(JNIEnv* env) {
    const jclass klass = FindJClass(env, "java/lang/UnsupportedOperationException");
    if (klass != nullptr) env->ThrowNew(klass, nullptr);
}

jstring MakeJStringW(JNIEnv* env, const unsigned short* text) {
    if (text == nullptr) return nullptr;
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    // jsize is a 32-bit signed integer, so a longer length would not survive the cast below. This
    // null comes without a Java exception. An empty text passes and gives an empty Java string,
    // not null.
    if (length > static_cast<std::size_t>(INT_MAX)) return nullptr;
    return env->NewString(reinterpret_cast<const jchar*>(text), static_cast<jsize>(length));
}

jstring MakeJStringA(JNIEnv* env, const char* text) {
    if (text == nullptr) return nullptr;
    // The first call has no buffer and only asks for the number of units, which the code below
    // takes to include the terminator. Zero counts as failure and gives null without an exception.
    const unsigned long units = zaz_a2w(nullptr, 0, text);
    if (units == 0) return nullptr;
    std::unique_ptr<unsigned short[]> wide(new (std::nothrow) unsigned short[units]);
    if (!wide || zaz_a2w(wide.get(), units, text) == 0) return nullptr;
    // Guarantees the zero unit at which MakeJStringW stops counting, whatever the conversion wrote
    // last.
    wide[units - 1] = 0;
    return MakeJStringW(env, wide.get());
}

jdoubleArray MakeJDoubleArray(JNIEnv* env, const double* values, jsize count) {
    const jdoubleArray array = env->NewDoubleArray(count);
    // For a count of 0 the values are not touched, so they may be null then; the caller still gets
    // an empty array. After a failed allocation the OutOfMemoryError stays pending and no region
    // call is made.
    if (array != nullptr && count > 0) env->SetDoubleArrayRegion(array, 0, count, values);
    return array;
}

// Java bytes are signed: the bits are copied unchanged, so the C value 200 is read in Java as -56.
jbyteArray MakeJByteArray(JNIEnv* env, const unsigned char* values, jsize count) {
    const jbyteArray array = env->NewByteArray(count);
    if (array != nullptr && count > 0)
        env->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(values));
    return array;
}

jobject MakeJPoint(JNIEnv* env, const TQlxGeomReal_Point& point) {
    return NewValue(env, kPointClass, "(DD)V", point.x, point.y);
}

jobject MakeJSize(JNIEnv* env, const TQlxGeomReal_Size& size) {
    return NewValue(env, kSizeClass, "(DD)V", size.width, size.height);
}

// The constructor takes left, bottom, right, top. All four are doubles, so a changed order would
// still compile and run but give another rectangle.
jobject MakeJRectangle(JNIEnv* env, const TQlxGeomReal_Rectangle& rectangle) {
    return NewValue(env, kRectangleClass, "(DDDD)V", rectangle.left, rectangle.bottom, rectangle.right,
                    rectangle.top);
}

jobject MakeJQuadrilateral(JNIEnv* env, const TQlxGeomReal_Quadrilateral& quadrilateral) {
    const jclass klass = FindJClass(env, kQuadrilateralClass);
    if (klass == nullptr) return nullptr;
    const jobject p1 = MakeJPoint(env, quadrilateral.p1);
    // Each point is made only if the one before succeeded, because no object may be created while
    // an exception is pending. A null p4 therefore stands for a failure at any of the four.
    const jobject p2 = p1 == nullptr ? nullptr : MakeJPoint(env, quadrilateral.p2);
    const jobject p3 = p2 == nullptr ? nullptr : MakeJPoint(env, quadrilateral.p3);
    const jobject p4 = p3 == nullptr ? nullptr : MakeJPoint(env, quadrilateral.p4);
    if (p4 == nullptr) return nullptr;
    const jmethodID constructor = env->GetMethodID(klass, "<init>", kQuadrilateralSignature);
    if (constructor == nullptr) return nullptr;
    return Checked(env, env->NewObject(klass, constructor, p1, p2, p3, p4));
}

jobject MakeJAffineTransform(JNIEnv* env, const TQlxGeomReal_AffineTransform& t) {
    return NewValue(env, kTransformClass, "(DDDDDD)V", t.a, t.b, t.c, t.d, t.e, t.f);
}

jobject MakeJIntegerSize(JNIEnv* env, jint width, jint height) {
    return NewValue(env, kIntegerSizeClass, "(II)V", width, height);
}

TQlxGeomReal_Quadrilateral QuadrilateralIn(jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3,
                                           jdouble y3, jdouble x4, jdouble y4) {
    return TQlxGeomReal_Quadrilateral{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
}

// The pointer refers to the caller's value, so that variable must live as long as the pointer is
// used. When reading fails, the result is the same 0 and null pointer as for a null object, but
// with an exception pending.
void MakeCPrimitiveTypeInteger(JNIEnv* env, jobject boxed, int& value, int*& pointer) {
    jint read = 0;
    const bool present = Unbox(env, boxed, "intValue", "()I", read);
    value = present ? read : 0;
    pointer = present ? &value : nullptr;
}

void MakeCPrimitiveTypeDouble(JNIEnv* env, jobject boxed, double& value, double*& pointer) {
    jdouble read = 0;
    const bool present = Unbox(env, boxed, "doubleValue", "()D", read);
    value = present ? read : 0;
    pointer = present ? &value : nullptr;
}

void MakeCPrimitiveTypeBoolean(JNIEnv* env, jobject boxed, int& value, int*& pointer) {
    jboolean read = JNI_FALSE;
    const bool present = Unbox(env, boxed, "booleanValue", "()Z", read);
    // Any nonzero jboolean is brought to exactly 1, so C code may compare the result with 1.
    value = present && read != JNI_FALSE ? 1 : 0;
    pointer = present ? &value : nullptr;
}

void MakeCPrimitiveTypeShort(JNIEnv* env, jobject boxed, short& value, short*& pointer) {
    jshort read = 0;
    const bool present = Unbox(env, boxed, "shortValue", "()S", read);
    value = present ? read : 0;
    pointer = present ? &value : nullptr;
}

void MakeCPrimitiveTypeByte(JNIEnv* env, jobject boxed, signed char& value, signed char*& pointer) {
    jbyte read = 0;
    const bool present = Unbox(env, boxed, "byteValue", "()B", read);
    value = present ? read : 0;
    pointer = present ? &value : nullptr;
}

jobject MakeJPrimitiveTypeInteger(JNIEnv* env, const int* value) {
    return value == nullptr ? nullptr
                            : Box(env, "Ljava/lang/Integer;", "(I)Ljava/lang/Integer;", jint{*value});
}

jobject MakeJPrimitiveTypeDouble(JNIEnv* env, const double* value) {
    return value == nullptr ? nullptr
                            : Box(env, "Ljava/lang/Double;", "(D)Ljava/lang/Double;", jdouble{*value});
}

jobject MakeJPrimitiveTypeBoolean(JNIEnv* env, const int* value) {
    if (value == nullptr) return nullptr;
    // Any nonzero C int counts as true: 1 and -1 both give Boolean.TRUE.
    return Box(env, "Ljava/lang/Boolean;", "(Z)Ljava/lang/Boolean;", *value != 0 ? JNI_TRUE : JNI_FALSE);
}

jobject MakeJPrimitiveTypeShort(JNIEnv* env, const short* value) {
    // Varargs promote a short to int, as the runtime reads it back.
    return value == nullptr ? nullptr : Box(env, "Ljava/lang/Short;", "(S)Ljava/lang/Short;", jint{*value});
}

jobject MakeJPrimitiveTypeByte(JNIEnv* env, const signed char* value) {
    // Widened to jint for the same reason as the short: varargs promote a byte to int.
    return value == nullptr ? nullptr : Box(env, "Ljava/lang/Byte;", "(B)Ljava/lang/Byte;", jint{*value});
}

namespace {

// A date of a file may name a day or an offset no calendar has (month 13,
// day 0, a zone of 20 hours): Java refuses it with a DateTimeException,
// which would escape the getter. Such a date is no date: null, the
// exception cleared. Any other exception stays pending.
jobject UnlessNoDate(JNIEnv* env, jobject value) {
    if (!env->ExceptionCheck()) return value;
    // The exception has to be fetched before it is cleared, and cleared before FindClass and
    // IsInstanceOf may be called. The fetched reference is what allows another kind of exception
    // to be raised again afterwards.
    const jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    const jclass refusal = env->FindClass("java/time/DateTimeException");
    if (refusal == nullptr || !env->IsInstanceOf(thrown, refusal)) env->Throw(thrown);
    return nullptr;
}

}  // namespace

jobject MakeJOffsetDateTime(JNIEnv* env, const TQlxSys_Date* date) {
    if (date == nullptr) return nullptr;
    // ofHoursMinutes wants hours and minutes of the same sign, so the factor goes on both: sign -1
    // with 5:30 becomes (-5, -30), which is -05:30. With 0:00 the sign has no effect and the
    // offset is UTC.
    const jint factor = date->tzSign > 0 ? 1 : -1;
    const jclass zoneClass = FindJClass(env, "java/time/ZoneOffset");
    if (zoneClass == nullptr) return nullptr;
    const jmethodID ofHoursMinutes =
        env->GetStaticMethodID(zoneClass, "ofHoursMinutes", "(II)Ljava/time/ZoneOffset;");
    if (ofHoursMinutes == nullptr) return nullptr;
    const jobject offset =
        UnlessNoDate(env, env->CallStaticObjectMethod(zoneClass, ofHoursMinutes, factor * jint{date->tzHours},
                                                      factor * jint{date->tzMinutes}));
    // Null covers both outcomes of UnlessNoDate: an offset Java refuses, with nothing pending, and
    // another failure, with its exception pending.
    if (offset == nullptr) return nullptr;
    const jclass dateClass = FindJClass(env, "java/time/OffsetDateTime");
    if (dateClass == nullptr) return nullptr;
    const jmethodID of =
        env->GetStaticMethodID(dateClass, "of", "(IIIIIIILjava/time/ZoneOffset;)Ljava/time/OffsetDateTime;");
    if (of == nullptr) return nullptr;
    // The seventh int is the nanosecond, which the C record does not carry. Java checks the fields
    // here, so a 30 February is refused and becomes null.
    return UnlessNoDate(env, env->CallStaticObjectMethod(
                                 dateClass, of, jint{date->year}, jint{date->month}, jint{date->day},
                                 jint{date->hour}, jint{date->minute}, jint{date->second}, jint{0}, offset));
}

// Returns the address of the caller's record, which must outlive the use of the pointer. When
// absent is set, the record is left as it was.
const TQlxSys_Date* DateIn(TQlxSys_Date& date, jboolean absent, jint year, jint month, jint day, jint hour,
                           jint minute, jint second, jint offsetSeconds) {
    if (absent != JNI_FALSE) return nullptr;
    // Division truncates toward zero and drops odd seconds. An offset of -19800 gives -330
    // minutes, magnitude 330, stored as sign -1 with 5:30; 5430 gives 90 minutes, stored as sign 1
    // with 1:30.
    const jint minutes = offsetSeconds / 60;
    const jint magnitude = std::abs(minutes);
    date = TQlxSys_Date{static_cast<int16_t>(year),
                        static_cast<int16_t>(month),
                        static_cast<int16_t>(day),
                        static_cast<int16_t>(hour),
                        static_cast<int16_t>(minute),
                        static_cast<int16_t>(second),
                        static_cast<int16_t>(offsetSeconds > 59 ? 1 : -1),
                        static_cast<int16_t>(magnitude / 60),
                        static_cast<int16_t>(magnitude % 60)};
    return &date;
}

void ReadOffsetDateTime(JNIEnv* env, jobject dateTime, TQlxSys_Date& date) {
    if (dateTime == nullptr) return;
    // The order matches the fields array and the parameters of DateIn, year first; an entry moved
    // here would silently land in another field of the date.
    constexpr const char* kGetters[] = {"getYear", "getMonthValue", "getDayOfMonth",
                                        "getHour", "getMinute",     "getSecond"};
    jint fields[6];
    for (int i = 0; i < 6; ++i) {
        fields[i] = CallIntGetter(env, dateTime, kGetters[i]);
        // The exception is checked, not the value, because 0 is a proper hour, minute or second.
        // Everything is read before the record is written, so a failure on the way leaves it
        // unchanged.
        if (env->ExceptionCheck()) return;
    }
    const jmethodID getOffset =
        env->GetMethodID(env->GetObjectClass(dateTime), "getOffset", "()Ljava/time/ZoneOffset;");
    if (getOffset == nullptr) return;
    const jobject offset = Checked(env, env->CallObjectMethod(dateTime, getOffset));
    if (offset == nullptr) return;
    const jint seconds = CallIntGetter(env, offset, "getTotalSeconds");
    if (env->ExceptionCheck()) return;
    // Shares DateIn so that dates given as objects and as primitive parameters follow the same
    // sign and rounding rules.
    DateIn(date, JNI_FALSE, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], seconds);
}

// The class must have a static fromValue(int) that returns the class itself, and classText must be
// in descriptor form.
jobject MakeJEnum(JNIEnv* env, jint value, const char* classText) {
    return CallFactory(env, classText, "fromValue", "(I)", value);
}

jobject MakeJEnumFlags(JNIEnv* env, jint flags, const char* enumClassText, const char* flagSetClassText) {
    const jclass enumClass = FindJClass(env, enumClassText);
    if (enumClass == nullptr) return nullptr;
    const jclass flagSetClass = FindJClass(env, flagSetClassText);
    if (flagSetClass == nullptr) return nullptr;
    // The flag bits are decoded in Java: the flag set class offers a static getEnumSet that takes
    // them together with the enum class. Both classes are therefore looked up first.
    const jmethodID getEnumSet =
        env->GetStaticMethodID(flagSetClass, "getEnumSet", "(ILjava/lang/Class;)Ljava/util/EnumSet;");
    if (getEnumSet == nullptr) return nullptr;
    return Checked(env, env->CallStaticObjectMethod(flagSetClass, getEnumSet, flags, enumClass));
}

// A null enum reads as 0 without an exception, the same answer as for a constant whose value is 0.
jint ReadJEnum(JNIEnv* env, jobject value) {
    return CallIntGetter(env, value, "getValue");
}

jobject MakeJConformance(JNIEnv* env, jint value) {
    return NewValue(env, kConformanceClass, "(I)V", value);
}

jint ReadJConformance(JNIEnv* env, jobject conformance) {
    return CallIntGetter(env, conformance, "getValue");
}

// A handle of 0 gives null before any lookup, so no exception arises. Otherwise the static
// createDynamicObject(long) of the class decides which object is returned.
jobject MakeJNativeObject(JNIEnv* env, jlong handle, const char* classText) {
    if (handle == 0) return nullptr;
    return CallFactory(env, classText, "createDynamicObject", "(J)", handle);
}

// False means a null object or a class without a "_handle" field; neither leaves an exception
// pending.
bool SetHandle(JNIEnv* env, jobject object, jlong handle) {
    if (object == nullptr) return false;
    const jfieldID field = FindHandleField(env, object);
    if (field == nullptr) return false;
    env->SetLongField(object, field, handle);
    return true;
}

// 0 stands for a null object, a missing field and a stored 0 alike.
jlong GetHandle(JNIEnv* env, jobject object) {
    if (object == nullptr) return 0;
    const jfieldID field = FindHandleField(env, object);
    return field == nullptr ? 0 : env->GetLongField(object, field);
}

// Gives the wrapper for a handle, reusing the one kept in the named field of owner if there is
// one. Without an owner or a field name, each call with a nonzero handle tries to make a new
// wrapper.
jobject CreateObject(JNIEnv* env, jobject owner, const char* classText, const char* fieldName, jlong handle) {
    if (handle == 0) return nullptr;
    jfieldID cache = nullptr;
    if (owner != nullptr && fieldName != nullptr) {
        // The field is found only if it is declared as exactly java.lang.Object. Its absence is no
        // error: the exception is cleared and the wrapper is made without being kept.
        cache = env->GetFieldID(env->GetObjectClass(owner), fieldName, "Ljava/lang/Object;");
        if (cache == nullptr) env->ExceptionClear();
    }
    if (cache != nullptr) {
        const jobject cached = env->GetObjectField(owner, cache);
        if (cached != nullptr) {
            // The kept wrapper is pointed at the new handle, so Java code that already holds this
            // object sees the change too.
            SetHandle(env, cached, handle);
            return cached;
        }
    }
    const jobject object = NewValue(env, classText, "()V");
    if (object == nullptr) return nullptr;
    SetHandle(env, object, handle);
    // Stored only after the handle is set, so the next call for this owner and field finds a
    // wrapper that already carries one.
    if (cache != nullptr) env->SetObjectField(owner, cache, object);
    return object;
}

}  // namespace PDF::Java
