// Natives of the pdf.navigation package written by hand: the page display
// as a PageDisplay object out and behind an absence flag in, optional and
// boxed numbers, rectangles in and out, and the outline-item list's set and
// remove, which hand back the item that was at the index. The other natives
// of the package are generated.
#include <jni.h>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"

using namespace PDF::Java;

namespace {

// These names are in the form used inside JNI signatures, with a leading L and a closing
// semicolon. JNI's own FindClass expects the bare slashed name, so they are meant for MakeJEnum
// and FindJClass and not for a direct call. The layout class is also written out in the
// constructor signature below, which must change along with it.
constexpr const char* kPageLayoutClass = "Lcom/calvorin/gantrel/pdf/navigation/PageLayout;";
constexpr const char* kPageDisplayClass = "Lcom/calvorin/gantrel/pdf/navigation/PageDisplay;";

TQlxPdfNav_OutlineItemList* OutlineList(jlong list) {
    return FromJ(list);
}

// The item at index, fetched before change; its handle when both succeeded,
// else 0 with the fetched reference given back.
template <class F>
jlong TakeItem(jlong list, jint index, F change) {
    // The fetch must come first, because afterwards the index no longer leads to the old item.
    // With items A, B, C and index 1, this gets B; once B is removed, index 1 would give C, and
    // after a set it would give the new item.
    TQlxPdfNav_OutlineItem* old = QlxPdfNav_OutlineItemList_Get(OutlineList(list), index);
    // Without an old item the change is not attempted, so a failed fetch leaves the list as it
    // was.
    if (old == nullptr) return 0;
    if (!change()) {
        // Java receives 0 on this path and so has no handle through which to free the item. The
        // reference from the fetch would leak if it were not released here.
        Qlx_Release(old);
        return 0;
    }
    // No release on success: the fetched reference passes to the Java caller together with the
    // handle.
    return ToJ<jlong>(old);
}

// A boxed Double of what getter reads, null when it reads nothing.
template <class F>
jobject OptionalDouble(JNIEnv* env, F getter) {
    // The getter's answer decides between null and a number, not the value itself, so a stored 0.0
    // comes out as a boxed 0.0 and not as null.
    double value = 0;
    return getter(&value) ? MakeJPrimitiveTypeDouble(env, &value) : nullptr;
}

// Shared by the link box and the fit rectangle. The getter has its handle captured and needs just
// the struct to fill; a false answer gives null without building a Java object.
template <class F>
jobject RectangleOut(JNIEnv* env, F getter) {
    TQlxGeomReal_Rectangle box{};
    return getter(&box) ? MakeJRectangle(env, box) : nullptr;
}

}  // namespace

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_ViewerSettings_getPageDisplayNative(JNIEnv* env, jclass,
                                                                             jlong settings) {
    // The return type is spelled out because the lambda returns both nullptr and a jobject, from
    // which the compiler could not deduce one type.
    return Barrier([&]() -> jobject {
        TQlxPdfNav_PageDisplay display{};
        if (!QlxPdfNav_ViewerSettings_GetPageDisplay(FromJ(settings), &display)) return nullptr;
        // The enum constant is made first because the constructor takes it as an argument. Each
        // step below returns on null, as JNI allows hardly any calls while an exception is
        // pending.
        const jobject layout = MakeJEnum(env, display.layout, kPageLayoutClass);
        if (layout == nullptr) return nullptr;
        const jclass klass = FindJClass(env, kPageDisplayClass);
        if (klass == nullptr) return nullptr;
        // The signature stands for a constructor taking a PageLayout and a boolean, in that order.
        // If the Java constructor changes, the lookup fails at run time with NoSuchMethodError
        // pending, and not at compile time.
        const jmethodID constructor =
            env->GetMethodID(klass, "<init>", "(Lcom/calvorin/gantrel/pdf/navigation/PageLayout;Z)V");
        if (constructor == nullptr) return nullptr;
        // Comparing with 0 keeps every non-zero value true. A plain cast to the 8-bit jboolean
        // would turn 256 into 0.
        return env->NewObject(klass, constructor, layout, display.continuous != 0 ? JNI_TRUE : JNI_FALSE);
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_navigation_ViewerSettings_setPageDisplayNative(JNIEnv*, jclass, jlong settings,
                                                                             jboolean pageDisplayIsNull,
                                                                             jint layout,
                                                                             jboolean continuous) {
    return Barrier([&]() -> jboolean {
        // Built even when the flag says null, because layout and continuous arrive as primitives
        // in either case; the struct is then simply not passed.
        const TQlxPdfNav_PageDisplay display{layout, continuous != JNI_FALSE ? 1 : 0};
        // Absence goes to the C function as a null pointer and not as a zeroed struct, so a layout
        // of 0 remains an ordinary value.
        return ToJ<jboolean>(QlxPdfNav_ViewerSettings_SetPageDisplay(
            FromJ(settings), pageDisplayIsNull != JNI_FALSE ? nullptr : &display));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_ViewerSettings_getActivePaneNative(JNIEnv* env, jclass,
                                                                            jlong settings) {
    return Barrier([&]() -> jobject {
        TQlxPdfNav_ViewerNavigationPane pane = 0;
        if (!QlxPdfNav_ViewerSettings_GetActivePane(FromJ(settings), &pane)) return nullptr;
        // Copied into an int because the boxing helper takes the address of one. Unlike the page
        // display, the pane goes to Java as a boxed number and not as an enum constant.
        const int value = pane;
        return MakeJPrimitiveTypeInteger(env, &value);
    });
}

// The absence flag follows the value here, while setPageDisplay has it before the values. The Java
// declaration must keep this order, since JNI does not compare parameter types when it links by
// the short name.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_navigation_ViewerSettings_setActivePaneNative(JNIEnv*, jclass, jlong settings,
                                                                            jint pane, jboolean paneIsNull) {
    return Barrier([&]() -> jboolean {
        const TQlxPdfNav_ViewerNavigationPane value = pane;
        return ToJ<jboolean>(QlxPdfNav_ViewerSettings_SetActivePane(
            FromJ(settings), paneIsNull != JNI_FALSE ? nullptr : &value));
    });
}

// Returns the handle of the replaced item, or 0 when the fetch or the set failed; in both failure
// cases Java gets no reference to look after.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_navigation_OutlineItemList_setNative(
    JNIEnv*, jclass, jlong list, jint index, jlong item, jobject) {
    return Barrier([&]() -> jlong {
        return TakeItem(list, index,
                        [&] { return QlxPdfNav_OutlineItemList_Set(OutlineList(list), index, FromJ(item)); });
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_navigation_OutlineItemList_removeNative(
    JNIEnv*, jclass, jlong list, jint index) {
    return Barrier([&]() -> jlong {
        // The same index serves the fetch inside TakeItem and the removal here, so the handle
        // returned belongs to the item taken out, provided nothing else changes the list in
        // between.
        return TakeItem(list, index,
                        [&] { return QlxPdfNav_OutlineItemList_Remove(OutlineList(list), index); });
    });
}

extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_pdf_navigation_LocationZoomDestination_createNative(JNIEnv* env, jclass,
                                                                              jlong document, jobject,
                                                                              jlong page, jobject,
                                                                              jobject left, jobject top,
                                                                              jobject zoom) {
    return Barrier([&]() -> jlong {
        // Two parallel arrays: each entry of given is either null or the address of the value with
        // the same index. With left null, top 700.0 and zoom 1.5, given holds null, &values[1] and
        // &values[2].
        double values[3] = {};
        double* given[3] = {};
        MakeCPrimitiveTypeDouble(env, left, values[0], given[0]);
        MakeCPrimitiveTypeDouble(env, top, values[1], given[1]);
        MakeCPrimitiveTypeDouble(env, zoom, values[2], given[2]);
        // All three optional arguments have the same pointer type, so their order of left, top,
        // zoom is not checked by the compiler.
        return ToJ<jlong>(QlxPdfNav_LocationZoomDestination_Create(FromJ(document), FromJ(page), given[0],
                                                                   given[1], given[2]));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_LocationZoomDestination_getLeftNative(JNIEnv* env, jclass,
                                                                               jlong destination) {
    return Barrier([&]() -> jobject {
        // Null tells Java that no left value was read, which a plain double could not express
        // without giving up one of its numbers.
        return OptionalDouble(env, [&](double* value) {
            return QlxPdfNav_LocationZoomDestination_GetLeft(FromJ(destination), value);
        });
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_LocationZoomDestination_getTopNative(JNIEnv* env, jclass,
                                                                              jlong destination) {
    return Barrier([&]() -> jobject {
        return OptionalDouble(env, [&](double* value) {
            return QlxPdfNav_LocationZoomDestination_GetTop(FromJ(destination), value);
        });
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_LocationZoomDestination_getZoomNative(JNIEnv* env, jclass,
                                                                               jlong destination) {
    return Barrier([&]() -> jobject {
        return OptionalDouble(env, [&](double* value) {
            return QlxPdfNav_LocationZoomDestination_GetZoom(FromJ(destination), value);
        });
    });
}

// All four edges are primitives and so must be given, unlike the boxed coordinates of the location
// destination.
extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_pdf_navigation_FitRectangleDestination_createNative(JNIEnv*, jclass, jlong document,
                                                                              jobject, jlong page, jobject,
                                                                              jdouble left, jdouble bottom,
                                                                              jdouble right, jdouble top) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfNav_FitRectangleDestination_Create(FromJ(document), FromJ(page), &box));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_FitRectangleDestination_getRectangleNative(JNIEnv* env, jclass,
                                                                                    jlong destination) {
    return Barrier([&]() -> jobject {
        return RectangleOut(env, [&](TQlxGeomReal_Rectangle* box) {
            return QlxPdfNav_FitRectangleDestination_GetRectangle(FromJ(destination), box);
        });
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_Link_getBoundingBoxNative(JNIEnv* env, jclass, jlong link) {
    return Barrier([&]() -> jobject {
        return RectangleOut(env, [&](TQlxGeomReal_Rectangle* box) {
            return QlxPdfNav_Link_GetBoundingBox(FromJ(link), box);
        });
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_navigation_InternalLink_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jlong destination, jobject) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfNav_InternalLink_Create(FromJ(document), &box, FromJ(destination)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_navigation_WebLink_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jstring uri) {
    return Barrier([&]() -> jlong {
        const CJStringParamGuard text(env, uri);
        // Returns before the box is built and the C function called, so a refused URI leaves the
        // document without a new link.
        if (!text.Ok()) return RefusedText<jlong>();
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfNav_WebLink_CreateW(FromJ(document), &box, text.Chars()));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_navigation_EmbeddedPdfLink_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jlong file, jobject) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfNav_EmbeddedPdfLink_Create(FromJ(document), &box, FromJ(file)));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_navigation_EmbeddedPdfLink_getNewWindowNative(JNIEnv* env, jclass, jlong link) {
    return Barrier([&]() -> jobject {
        bool newWindow = false;
        if (!QlxPdfNav_EmbeddedPdfLink_GetNewWindow(FromJ(link), &newWindow)) return nullptr;
        // The C getter writes a bool but the boxing helper takes the address of an int, hence the
        // copy as 1 or 0. Java can see three answers: true, false, and null when the getter
        // answers false.
        const int value = newWindow ? 1 : 0;
        return MakeJPrimitiveTypeBoolean(env, &value);
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_navigation_EmbeddedPdfLink_setNewWindowNative(JNIEnv* env, jclass, jlong link,
                                                                            jobject newWindow) {
    return Barrier([&]() -> jboolean {
        int value = 0;
        int* given = nullptr;
        MakeCPrimitiveTypeBoolean(env, newWindow, value, given);
        // Computed even for null, when it is false by default, so flag alone cannot tell a missing
        // value from a false one. Boolean.FALSE gives value 0 with given set and passes &flag;
        // null leaves given null and passes nullptr.
        const bool flag = value != 0;
        return ToJ<jboolean>(
            QlxPdfNav_EmbeddedPdfLink_SetNewWindow(FromJ(link), given != nullptr ? &flag : nullptr));
    });
}
