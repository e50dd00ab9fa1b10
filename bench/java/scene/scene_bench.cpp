// Generating 1,000 pages of the content tests' scene (paths with
// transparency and ICC colour, two lines of embedded text, a JPEG and a PNG;
// tests/java/scene) in one run:
// - Scene1000/java_natives: a Java harness in the VM drawing through the
//   natives and writing to a Java stream;
// - Scene1000/c_interface: the same steps through the C interface, writing
//   to a memory stream.
// The natives' overhead is the ratio of the two.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "scene.h"
#include "test_jvm.h"

namespace {

constexpr int kPages = 1000;
const char* const kJpeg = CVRN_SOURCE_DIR "/tests/data/dct/gradient.jpg";
const char* const kPng = CVRN_SCENE_PICTURE;
const char* const kProfile = "/usr/share/color/icc/sRGB.icc";
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<char> Bytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

jbyteArray JavaBytes(JNIEnv* env, const char* path) {
    const std::vector<char> bytes = Bytes(path);
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

// The harness class, with the shared library loaded into the VM: the same
// library the C contender calls, so both use one copy.
jclass Harness(JNIEnv* env) {
    static jclass harness = [env] {
        const jclass klass = env->FindClass("binding/SceneBench");
        if (klass == nullptr) return jclass{};
        const jmethodID load = env->GetStaticMethodID(klass, "load", "(Ljava/lang/String;)V");
        env->CallStaticVoidMethod(klass, load, env->NewStringUTF(CVRN_LIBRARY));
        return env->ExceptionCheck() ? jclass{} : static_cast<jclass>(env->NewGlobalRef(klass));
    }();
    return harness;
}

long long DrawThroughNatives(JNIEnv* env) {
    const jclass harness = Harness(env);
    if (harness == nullptr) return -1;
    const jmethodID draw = env->GetStaticMethodID(harness, "draw", "(I[B[B[B[B)J");
    return env->CallStaticLongMethod(harness, draw, kPages, JavaBytes(env, kJpeg), JavaBytes(env, kPng),
                                     JavaBytes(env, kProfile), JavaBytes(env, kFont));
}

long long DrawThroughInterface() {
    TQlxSys_StreamDescriptor out;
    if (!QlxSys_MemoryStreamDescriptor_Create(&out)) return -1;
    TQlxPdf_Document* document = QlxPdf_Document_Create(&out, nullptr, nullptr);
    const SceneFiles files{kJpeg, kPng, kProfile, kFont};
    SceneResources resources{};
    const bool made = document != nullptr && Scene_MakeResources(document, &files, &resources);
    bool drawn = made;
    for (int i = 0; drawn && i < kPages; ++i) drawn = Scene_AppendPage(document, &resources);
    if (made) Scene_ReleaseResources(&resources);
    drawn = document != nullptr && QlxPdf_Document_Close(document) && drawn;
    if (document != nullptr) Scene_CloseFiles(&resources);
    const long long size = drawn ? QlxSys_StreamDescriptor_GetLength(&out) : -1;
    QlxSys_MemoryStreamDescriptor_Close(&out);
    return size;
}

void Scene1000(benchmark::State& state, bool throughNatives) {
    JNIEnv* env = cvrn_test::TestEnv();
    long long size = 0;
    for (auto _ : state) {
        env->PushLocalFrame(16);
        size = throughNatives ? DrawThroughNatives(env) : DrawThroughInterface();
        env->PopLocalFrame(nullptr);
        if (size <= 0) return state.SkipWithError("the scene could not be drawn");
    }
    state.counters["pages"] = kPages;
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK_CAPTURE(Scene1000, java_natives, true)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2)->MinTime(3);
BENCHMARK_CAPTURE(Scene1000, c_interface, false)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2)->MinTime(3);

}  // namespace
