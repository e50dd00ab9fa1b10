// Opening the large PDF file (c_api_bench.h), counting its pages and closing
// it, in one run:
// - JavaOpenCount/java_natives: the natives a Java host calls, on a Java
//   stream over the file (RandomAccessFile);
// - JavaOpenCount/c_java_stream: the C interface called directly on the same
//   Java stream, which leaves the natives' own cost as the difference;
// - JavaOpenCount/c_interface: the C interface on a path stream descriptor,
//   as a C host does.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <string>

#include "../native/c_api_bench.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jnistream.h"
#include "test_jvm.h"

extern "C" {
jlong Java_com_calvorin_gantrel_pdf_Document_openNative(JNIEnv*, jclass, jobject, jstring);
jlong Java_com_calvorin_gantrel_pdf_Document_getPagesNative(JNIEnv*, jclass, jlong);
jboolean Java_com_calvorin_gantrel_pdf_Document_close(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_PageList_sizeNative(JNIEnv*, jclass, jlong);
void Java_com_calvorin_gantrel_internal_NativeObject_finalize(JNIEnv*, jclass, jlong);
}

namespace {

jobject NewFileStream(JNIEnv* env, const std::string& path) {
    const jclass klass = env->FindClass("binding/FileStream");
    const jmethodID constructor =
        env->GetMethodID(klass, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
    return env->NewObject(klass, constructor, env->NewStringUTF(path.c_str()), env->NewStringUTF("r"));
}

int CountThroughNatives(JNIEnv* env, jobject stream) {
    const jlong document = Java_com_calvorin_gantrel_pdf_Document_openNative(env, nullptr, stream, nullptr);
    if (document == 0) return -1;
    const jlong pages = Java_com_calvorin_gantrel_pdf_Document_getPagesNative(env, nullptr, document);
    const int count = Java_com_calvorin_gantrel_pdf_PageList_sizeNative(env, nullptr, pages);
    Java_com_calvorin_gantrel_internal_NativeObject_finalize(env, nullptr, pages);
    Java_com_calvorin_gantrel_pdf_Document_close(env, nullptr, document);
    return count;
}

int CountThroughInterface(const TQlxSys_StreamDescriptor* descriptor) {
    TQlxPdf_Document* document = QlxPdf_Document_OpenW(descriptor, nullptr);
    if (document == nullptr) return -1;
    TQlxPdf_PageList* list = QlxPdf_Document_GetPages(document);
    const int count = QlxPdf_PageList_GetCount(list);
    Qlx_Release(list);
    QlxPdf_Document_Close(document);
    return count;
}

int CountOnJavaStream(JNIEnv* env, jobject stream) {
    TQlxSys_StreamDescriptor descriptor{};
    if (!PDF::Java::FillStreamDescriptor(env, stream, &descriptor)) return -1;
    // The library releases the descriptor, whether the open succeeds or not.
    return CountThroughInterface(&descriptor);
}

int CountOnPath(const std::string& path) {
    TQlxSys_StreamDescriptor descriptor;
    if (!QlxSys_PathStreamDescriptor_CreateA(&descriptor, path.c_str(), true)) return -1;
    const int count = CountThroughInterface(&descriptor);
    QlxSys_PathStreamDescriptor_Close(&descriptor);
    return count;
}

void JavaOpenCount(benchmark::State& state, const char* contender) {
    const std::string path = CApi::Bench::LargeFile();
    if (path.empty()) return state.SkipWithError("the large file could not be made");
    const std::string which = contender;
    JNIEnv* env = cvrn_test::TestEnv();
    int pages = 0;
    for (auto _ : state) {
        env->PushLocalFrame(16);
        if (which == "java_natives") pages = CountThroughNatives(env, NewFileStream(env, path));
        if (which == "c_java_stream") pages = CountOnJavaStream(env, NewFileStream(env, path));
        if (which == "c_interface") pages = CountOnPath(path);
        env->PopLocalFrame(nullptr);
        if (pages <= 0) return state.SkipWithError("the document could not be opened");
    }
    state.counters["pages"] = pages;
}

BENCHMARK_CAPTURE(JavaOpenCount, java_natives, "java_natives")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JavaOpenCount, c_java_stream, "c_java_stream")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JavaOpenCount, c_interface, "c_interface")->Unit(benchmark::kMillisecond);

}  // namespace
