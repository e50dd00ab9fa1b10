// The Java stream bridge: 100 MB read through a descriptor filled from a
// Java stream over a file, in 64 KB reads, beside a Java program reading the
// same file with FileInputStream in pieces of the same size.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "jcommon/jnistream.h"
#include "test_jvm.h"

namespace {

// Must stay a multiple of the 1 MiB chunk BigFile writes, here 100 of them; otherwise the file
// would come out longer and be made again in each process.
constexpr std::size_t kFileBytes = 100 * 1024 * 1024;
constexpr std::size_t kPiece = 64 * 1024;

// Makes the file at most once per process and leaves it on disk for later runs.
const std::string& BigFile() {
    static const std::string path = [] {
        const std::string made = CVRN_BENCH_DATA_DIR "/jni_stream_100mb.bin";
        std::ifstream existing(made, std::ios::binary | std::ios::ate);
        // Opened at its end, so tellg gives the size. A file cut short by an interrupted run fails
        // the test and is rewritten; the contents are not compared.
        if (existing && static_cast<std::size_t>(existing.tellg()) == kFileBytes) return made;
        std::vector<char> chunk(1 << 20);
        // Only the low byte is kept, so i = 2 gives 262 - 256 = 6. As 131 is odd, every byte value
        // occurs once in each 256 bytes.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131);
        std::ofstream out(made, std::ios::binary | std::ios::trunc);
        for (std::size_t done = 0; done < kFileBytes; done += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // Leaving the lambda closes out, so the file is complete before a caller opens it.
        return made;
    }();
    return path;
}

// The class, string and stream are local references, which the caller's local frame has to free.
jobject NewFileStream(JNIEnv* env) {
    const jclass klass = env->FindClass("binding/FileStream");
    const jmethodID constructor = env->GetMethodID(klass, "<init>", "(Ljava/lang/String;)V");
    return env->NewObject(klass, constructor, env->NewStringUTF(BigFile().c_str()));
}

void BM_BridgeRead64K(benchmark::State& state) {
    JNIEnv* env = cvrn_test::TestEnv();
    std::vector<unsigned char> buffer(kPiece);
    for (auto _ : state) {
        // Without a frame per iteration, the local references made by NewFileStream would pile up
        // over the run.
        env->PushLocalFrame(16);
        TQlxSys_StreamDescriptor descriptor{};
        // Each iteration needs a new stream, as the previous one was read to its end; opening it
        // is part of the time.
        if (!PDF::Java::FillStreamDescriptor(env, NewFileStream(env), &descriptor)) {
            state.SkipWithError("the Java stream could not be filled in");
            break;
        }
        std::size_t total = 0;
        // End of data and a failed read both end the loop; the total checked below tells them
        // apart.
        for (int64_t n; (n = QlxSys_StreamDescriptor_Read(&descriptor, buffer.data(), kPiece)) > 0;)
            total += static_cast<std::size_t>(n);
        // Done before the frame is popped, while the local reference to the stream is still valid.
        QlxSys_StreamDescriptor_Release(&descriptor);
        env->PopLocalFrame(nullptr);
        if (total != kFileBytes) state.SkipWithError("short read through the bridge");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_BridgeRead64K)->Unit(benchmark::kMillisecond);

// The class, method and path are looked up once, outside the timing, and each iteration makes a
// single call into Java.
void BM_FileInputStream64K(benchmark::State& state) {
    JNIEnv* env = cvrn_test::TestEnv();
    const jclass klass = env->FindClass("binding/Bench");
    const jmethodID readAll = env->GetStaticMethodID(klass, "readAll", "(Ljava/lang/String;I)J");
    const jstring path = env->NewStringUTF(BigFile().c_str());
    for (auto _ : state) {
        const jlong total = env->CallStaticLongMethod(klass, readAll, path, static_cast<jint>(kPiece));
        if (env->ExceptionCheck() || total != static_cast<jlong>(kFileBytes)) {
            // A pending exception has to be cleared before further JNI calls are made.
            env->ExceptionClear();
            state.SkipWithError("short read through FileInputStream");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_FileInputStream64K)->Unit(benchmark::kMillisecond);

}  // namespace
