// The one Java VM of a test or benchmark process, with the Java classes of
// the binding's tests on its class path. A process can start only one, so it
// is started at first use and lives until the process ends.
#pragma once

#include <jni.h>

#include <cstdlib>
#include <string>

namespace cvrn_test {

inline JavaVM* TestJvm() {
    static JavaVM* vm = [] {
        std::string classPath = "-Djava.class.path=" CVRN_JAVA_TEST_CLASSES;
        JavaVMOption options[2] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xcheck:jni"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.options = options;
        // Checked JNI only where asked: it slows the benchmark's calls.
        args.nOptions = std::getenv("CVRN_CHECK_JNI") != nullptr ? 2 : 1;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) std::abort();
        return created;
    }();
    return vm;
}

// The calling thread's environment; the thread that started the VM is
// attached.
inline JNIEnv* TestEnv() {
    void* env = nullptr;
    if (TestJvm()->GetEnv(&env, JNI_VERSION_1_4) != JNI_OK) std::abort();
    return static_cast<JNIEnv*>(env);
}

}  // namespace cvrn_test
