// The shared conversions, guards and stream bridge of the Java binding, in
// a Java VM this test starts: the natives and callbacks run under the
// sanitizers, on the test's threads and on threads the VM has never seen.
#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_date.h"
#include "jcommon/jnicontext.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniguards.h"
#include "jcommon/jnilist.h"
#include "jcommon/jnistream.h"
#include "scene/scene.h"
#include "test_jvm.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
// Defined only where the compiler reports AddressSanitizer through __has_feature. Elsewhere the
// name stays undefined, the preprocessor takes it as 0 and the leak check at the end of the page
// walk drops out. The two conditions are nested because a compiler without __has_feature could not
// parse both in one.
#define CVRN_LEAK_CHECKED 1
#endif
#endif

extern "C" {
// The natives are declared by hand and called as plain functions. C linkage carries no parameter
// types, so a declaration that no longer agrees with the definition still links and then passes
// wrong arguments; keep the two in step.
jint Java_com_calvorin_gantrel_internal_NativeStream_readNative(JNIEnv*, jclass, jlong, jlong, jbyteArray,
                                                                jint, jint);
jlong Java_com_calvorin_gantrel_internal_NativeStream_writeNative(JNIEnv*, jclass, jlong, jlong, jbyteArray,
                                                                  jint, jint);
jlong Java_com_calvorin_gantrel_internal_NativeStream_getLengthNative(JNIEnv*, jclass, jlong, jlong);
jlong Java_com_calvorin_gantrel_internal_NativeStream_tellNative(JNIEnv*, jclass, jlong, jlong);
jboolean Java_com_calvorin_gantrel_internal_NativeStream_seekNative(JNIEnv*, jclass, jlong, jlong, jlong);
void Java_com_calvorin_gantrel_internal_NativeStream_closeNative(JNIEnv*, jclass, jlong, jlong);
jlong Java_com_calvorin_gantrel_pdf_Document_openNative(JNIEnv*, jclass, jobject, jstring);
jlong Java_com_calvorin_gantrel_pdf_Document_getPagesNative(JNIEnv*, jclass, jlong);
jboolean Java_com_calvorin_gantrel_pdf_Document_close(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_PageList_sizeNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_PageList_getNative(JNIEnv*, jclass, jlong, jint);
jobject Java_com_calvorin_gantrel_pdf_Page_getSizeNative(JNIEnv*, jclass, jlong);
}

using namespace PDF::Java;
using cvrn_test::TestEnv;
using cvrn_test::TestJvm;

namespace {

// Written in the descriptor form, with L in front and a semicolon behind, as the conversion
// helpers are given it. The local helper New passes its name straight to FindClass and needs the
// form without them.
constexpr char kNativeStream[] = "Lcom/calvorin/gantrel/internal/NativeStream;";

// Bytes whose place can be told from their value. The factor 131 alone would repeat every 256
// bytes; adding i / 251 shifts the pattern, so data read 256 bytes off its place differs. Byte
// 251, for example, is 32881 + 1, of which the low eight bits are 114.
std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// A null argument selects the constructor call without arguments, so a null cannot be passed on to
// a constructor that takes one. The signature has to match: it is used to look the constructor up
// and nothing compares it with the argument. Failures are recorded but do not stop the caller,
// which may get null back.
jobject New(JNIEnv* env, const char* klass, const char* signature = "()V", jobject argument = nullptr) {
    const jclass c = env->FindClass(klass);
    EXPECT_NE(c, nullptr) << klass;
    const jmethodID constructor = env->GetMethodID(c, "<init>", signature);
    const jobject made =
        argument == nullptr ? env->NewObject(c, constructor) : env->NewObject(c, constructor, argument);
    EXPECT_FALSE(env->ExceptionCheck()) << klass;
    return made;
}

// Reads a long field by name, private or not, since JNI does not apply Java access rules. The
// field must exist and be a long; otherwise GetFieldID answers null with an exception pending.
jlong LongField(JNIEnv* env, jobject object, const char* name) {
    return env->GetLongField(object, env->GetFieldID(env->GetObjectClass(object), name, "J"));
}

jint CallInt(JNIEnv* env, jobject object, const char* name) {
    const jint value = env->CallIntMethod(object, env->GetMethodID(env->GetObjectClass(object), name, "()I"));
    EXPECT_FALSE(env->ExceptionCheck()) << name;
    return value;
}

// A weak reference to the object: cleared once nothing holds it strongly.
jobject WeakReferenceTo(JNIEnv* env, jobject object) {
    return New(env, "java/lang/ref/WeakReference", "(Ljava/lang/Object;)V", object);
}

// Tells whether the object behind the weak reference has gone, asking for a collection up to
// twenty times because System.gc is a request and one call may not be enough. A true answer can
// come early; a false one takes all twenty rounds.
bool Collected(JNIEnv* env, jobject weak) {
    const jclass system = env->FindClass("java/lang/System");
    const jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    const jmethodID get =
        env->GetMethodID(env->FindClass("java/lang/ref/WeakReference"), "get", "()Ljava/lang/Object;");
    for (int attempt = 0; attempt < 20; ++attempt) {
        env->CallStaticVoidMethod(system, gc);
        EXPECT_FALSE(env->ExceptionCheck());
        const jobject referent = env->CallObjectMethod(weak, get);
        EXPECT_FALSE(env->ExceptionCheck());
        if (referent == nullptr) return true;
        // get hands out a strong local reference. Left in place it would itself keep the object
        // alive through the remaining rounds.
        env->DeleteLocalRef(referent);
    }
    return false;
}

// Takes the pending exception off the thread and tells whether it is of the given class. It is
// cleared before the class is looked up, because FindClass must not be called with an exception
// pending. An exception of another class is cleared as well, and the answer is then false.
bool TakePending(JNIEnv* env, const char* klass) {
    const jthrowable pending = env->ExceptionOccurred();
    if (pending == nullptr) return false;
    env->ExceptionClear();
    return env->IsInstanceOf(pending, env->FindClass(klass));
}

// Runs each test inside a local frame, so the references a test makes are given back together at
// its end and do not pile up on the one thread that runs them all.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Env = TestEnv();
        // Remembered so that TearDown pops the frame only if the push succeeded; an unmatched pop
        // would take away a frame that is not this test's.
        m_Frame = m_Env->PushLocalFrame(64) == JNI_OK;
    }
    void TearDown() override {
        // The order matters: first the check that the test left no exception behind, then the
        // clearing, so that a leftover fails this test and cannot disturb the next, and the frame
        // last.
        EXPECT_FALSE(m_Env->ExceptionCheck());
        m_Env->ExceptionClear();
        if (m_Frame) m_Env->PopLocalFrame(nullptr);
    }
    // Named with the process id: the shards of this binary run at once.
    std::string TempPath(const char* name) {
        return ::testing::TempDir() + "cvrn_jni_" + std::to_string(getpid()) + "_" + name;
    }

    JNIEnv* m_Env = nullptr;
    bool m_Frame = false;
};

// A memory stream of the library handed to Java as a NativeStream.
class NativeStreamTest : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&m_Memory));
        ASSERT_EQ(QlxSys_StreamDescriptor_Write(&m_Memory, m_Bytes.data(), m_Bytes.size()),
                  static_cast<int64_t>(m_Bytes.size()));
        // Writing leaves the position at the end of the data. The tests count on starting at 0,
        // and one of them checks that refused calls leave it there.
        ASSERT_TRUE(QlxSys_StreamDescriptor_Seek(&m_Memory, 0));
        // Java gets the handle and the function pointers of the descriptor as long fields. The
        // memory stream stays with the fixture, which has to keep it open for as long as m_Stream
        // is used.
        m_Stream = CreateJNativeStream(m_Env, m_Memory, kNativeStream);
        ASSERT_NE(m_Stream, nullptr);
        m_Handle = LongField(m_Env, m_Stream, "handle");
    }
    void TearDown() override {
        QlxSys_MemoryStreamDescriptor_Close(&m_Memory);
        JniTest::TearDown();
    }
    // Takes the function pointer from the Java object and not from m_Memory, so a read works only
    // if the object carries the right one. The class argument is null throughout, as the native is
    // called without Java in between.
    jint Read(jbyteArray array, jint offset, jint length) {
        return Java_com_calvorin_gantrel_internal_NativeStream_readNative(
            m_Env, nullptr, m_Handle, LongField(m_Env, m_Stream, "readHandle"), array, offset, length);
    }
    jlong Write(jbyteArray array, jint offset, jint length) {
        return Java_com_calvorin_gantrel_internal_NativeStream_writeNative(
            m_Env, nullptr, m_Handle, LongField(m_Env, m_Stream, "writeHandle"), array, offset, length);
    }
    jlong Tell() {
        return Java_com_calvorin_gantrel_internal_NativeStream_tellNative(
            m_Env, nullptr, m_Handle, LongField(m_Env, m_Stream, "tellHandle"));
    }

    std::vector<unsigned char> m_Bytes = Pattern(200000);
    TQlxSys_StreamDescriptor m_Memory{};
    jobject m_Stream = nullptr;
    jlong m_Handle = 0;
};

TEST_F(NativeStreamTest, CarriesTheDescriptorAndReadsBackByteIdentical) {
    // Pairs the name of each Java field with the descriptor member it must hold. Function pointers
    // are turned into plain addresses so that one table and one comparison serve for all seven.
    const std::pair<const char*, const void*> fields[] = {
        {"handle", m_Memory.handle},
        {"readHandle", reinterpret_cast<const void*>(m_Memory.read)},
        {"getLengthHandle", reinterpret_cast<const void*>(m_Memory.getLength)},
        {"seekHandle", reinterpret_cast<const void*>(m_Memory.seek)},
        {"tellHandle", reinterpret_cast<const void*>(m_Memory.tell)},
        {"writeHandle", reinterpret_cast<const void*>(m_Memory.write)},
        {"releaseHandle", reinterpret_cast<const void*>(m_Memory.release)},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(LongField(m_Env, m_Stream, name), reinterpret_cast<intptr_t>(value)) << name;
    EXPECT_EQ(Java_com_calvorin_gantrel_internal_NativeStream_getLengthNative(
                  m_Env, nullptr, m_Handle, LongField(m_Env, m_Stream, "getLengthHandle")),
              static_cast<jlong>(m_Bytes.size()));

    // Reads at varying offsets into one array, as InputStream.read does.
    std::vector<unsigned char> back;
    // Smaller than the 200000 bytes of the stream, so reading it all takes several calls and the
    // position must carry over between them.
    const jbyteArray array = m_Env->NewByteArray(70000);
    // The offset runs through 0, 345, 690, 35 and so on, which puts the data at a different place
    // in the array each time. If each call fills what it is asked for, 70000 and 69655 bytes come
    // first, the remaining 60345 with the third call, and the fourth answers 0 and ends the loop.
    for (jint offset = 0;; offset = (offset + 12345) % 1000) {
        const jint n = Read(array, offset, 70000 - offset);
        // A failure is -1. Without the stop here it would be turned into an enormous size for the
        // vector below.
        ASSERT_GE(n, 0);
        if (n == 0) break;
        std::vector<unsigned char> piece(static_cast<std::size_t>(n));
        // Only the n bytes just read are taken, from where they were put, so a native that ignored
        // the offset would give wrong data here.
        m_Env->GetByteArrayRegion(array, offset, n, reinterpret_cast<jbyte*>(piece.data()));
        back.insert(back.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(back, m_Bytes);

    EXPECT_TRUE(Java_com_calvorin_gantrel_internal_NativeStream_seekNative(
        m_Env, nullptr, m_Handle, LongField(m_Env, m_Stream, "seekHandle"), 10));
    EXPECT_EQ(Tell(), 10);
    Java_com_calvorin_gantrel_internal_NativeStream_closeNative(m_Env, nullptr, m_Handle,
                                                                LongField(m_Env, m_Stream, "releaseHandle"));
}

TEST_F(NativeStreamTest, RangesOutsideTheArrayThrowWithoutTouchingMemory) {
    // For an array of ten: 5 and 6 reach one past the end, 10 and 1 start right behind it, and
    // negative values are refused in either place. The pairs with INT_MAX are there for the sum: 1
    // + INT_MAX does not fit a jint, so a check that added the two in 32 bits could take the range
    // for a valid one.
    struct Case {
        jint offset, length;
    } cases[] = {{100, 1}, {-1, 1}, {0, -1}, {5, 6}, {10, 1}, {INT_MAX, INT_MAX}, {INT_MIN, 4}, {1, INT_MAX}};
    const jbyteArray array = m_Env->NewByteArray(10);
    const std::vector<jbyte> sentinel(10, 0x5A);
    for (const Case& c : cases) {
        // The array is filled afresh for each range, so a byte changed by a refused read shows in
        // the comparison at the end of the round.
        m_Env->SetByteArrayRegion(array, 0, 10, sentinel.data());
        EXPECT_EQ(Read(array, c.offset, c.length), -1) << c.offset << " " << c.length;
        // The exception has to be taken before the write that follows, both because JNI calls are
        // not allowed with one pending and to show that the write raises its own.
        EXPECT_TRUE(TakePending(m_Env, "java/lang/IndexOutOfBoundsException"));
        EXPECT_EQ(Write(array, c.offset, c.length), -1) << c.offset << " " << c.length;
        EXPECT_TRUE(TakePending(m_Env, "java/lang/IndexOutOfBoundsException"));
        std::vector<jbyte> after(10);
        m_Env->GetByteArrayRegion(array, 0, 10, after.data());
        EXPECT_EQ(after, sentinel);
        // The position has not moved, so neither call reached the stream.
        EXPECT_EQ(Tell(), 0);
    }
    // The whole array and an empty range at its end are inside.
    EXPECT_EQ(Read(array, 0, 10), 10);
    EXPECT_EQ(Read(array, 10, 0), 0);
    // No array passes no buffer: the C interface refuses it.
    EXPECT_EQ(Read(nullptr, 0, 5), -1);
    // A null array is reported through the library's last error and not as a Java exception,
    // unlike a range outside the array.
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(m_Env->ExceptionCheck());
}

TEST_F(NativeStreamTest, AReadOnlyStreamHasNoWriteHandle) {
    // A copy of the descriptor with the same handle behind it; only the write function is taken
    // out, and m_Memory keeps its own.
    TQlxSys_StreamDescriptor readOnly = m_Memory;
    readOnly.write = nullptr;
    const jobject stream = CreateJNativeStream(m_Env, readOnly, kNativeStream);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(LongField(m_Env, stream, "writeHandle"), 0);
    const jbyteArray array = m_Env->NewByteArray(4);
    // The 0 is what Java would pass on from the writeHandle field checked above. The native must
    // recognize it and refuse, since calling through it would be a jump to address 0.
    EXPECT_EQ(
        Java_com_calvorin_gantrel_internal_NativeStream_writeNative(m_Env, nullptr, m_Handle, 0, array, 0, 4),
        -1);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    // A missing class leaves its exception pending.
    EXPECT_EQ(CreateJNativeStream(m_Env, m_Memory, "Lno/such/NativeStream;"), nullptr);
    EXPECT_TRUE(TakePending(m_Env, "java/lang/NoClassDefFoundError"));
}

// A Java stream over a file, filled into a descriptor the library uses.
class JavaStreamTest : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        m_Path = TempPath("stream.bin");
        // The stream object is a temporary and is destroyed at the end of this statement, so the
        // data is flushed and the file closed before Java opens it.
        std::ofstream(m_Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_Bytes.data()),
                   static_cast<std::streamsize>(m_Bytes.size()));
    }
    void TearDown() override {
        std::remove(m_Path.c_str());
        JniTest::TearDown();
    }
    // Each call makes a new Java stream on the same file, with a position of its own.
    jobject FileStream() {
        return New(m_Env, "binding/FileStream", "(Ljava/lang/String;)V", m_Env->NewStringUTF(m_Path.c_str()));
    }
    // Reads the file from disk without going through the Java stream, so the test sees what was
    // really written.
    std::vector<unsigned char> FileBytes() {
        std::ifstream in(m_Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<unsigned char> m_Bytes = Pattern(300000);
    std::string m_Path;
};

TEST_F(JavaStreamTest, ReadsSeeksAndWritesAsTheFileDoes) {
    TQlxSys_StreamDescriptor descriptor{};
    ASSERT_TRUE(FillStreamDescriptor(m_Env, FileStream(), &descriptor));
    EXPECT_EQ(QlxSys_StreamDescriptor_GetLength(&descriptor), static_cast<int64_t>(m_Bytes.size()));

    // Positions go forward and back so that each read depends on its seek. The read of 100 bytes
    // at 299990 gets the 10 that are left, the one at 300000 gets 0 and no error, and the last
    // takes the whole file in one call.
    struct Step {
        int64_t position;
        std::size_t size;
    } steps[] = {{0, 1}, {17, 4096}, {299990, 100}, {300000, 10}, {123456, 65536}, {0, 300000}};
    for (const Step& step : steps) {
        ASSERT_TRUE(QlxSys_StreamDescriptor_Seek(&descriptor, step.position));
        std::vector<unsigned char> buffer(step.size);
        const int64_t n = QlxSys_StreamDescriptor_Read(&descriptor, buffer.data(), buffer.size());
        // The bytes left after the position, or the requested size if that is smaller. No step
        // starts behind the end, so the unsigned subtraction cannot wrap.
        const auto expected = static_cast<int64_t>(
            std::min<std::size_t>(step.size, m_Bytes.size() - static_cast<std::size_t>(step.position)));
        ASSERT_EQ(n, expected) << step.position;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + n, m_Bytes.begin() + step.position));
        EXPECT_EQ(QlxSys_StreamDescriptor_Tell(&descriptor), step.position + n);
    }

    const std::vector<unsigned char> patch(5000, 0xA7);
    // The patch crosses the end of the file: of its 5000 bytes, 1000 replace the last ones and
    // 4000 are added, so length and position both become 304000.
    ASSERT_TRUE(QlxSys_StreamDescriptor_Seek(&descriptor, 299000));
    EXPECT_EQ(QlxSys_StreamDescriptor_Write(&descriptor, patch.data(), patch.size()), 5000);
    EXPECT_EQ(QlxSys_StreamDescriptor_Tell(&descriptor), 304000);
    EXPECT_EQ(QlxSys_StreamDescriptor_GetLength(&descriptor), 304000);
    // Released before the file is read back from disk, so what is compared is the state after the
    // library is done with the stream.
    QlxSys_StreamDescriptor_Release(&descriptor);

    std::vector<unsigned char> expected(m_Bytes.begin(), m_Bytes.begin() + 299000);
    expected.insert(expected.end(), patch.begin(), patch.end());
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(JavaStreamTest, FailingJavaStreamsAnswerMinusOneAndACode) {
    // Throwing and Greedy must make the read fail with an I/O code, while Empty is an ordinary end
    // of data: 0 bytes and success. Length, seek, tell and write fail alike for the three classes.
    struct Case {
        const char* klass;
        int64_t read;
        TQlx_ErrorCode readCode;
    } cases[] = {
        {"binding/OddStreams$Throwing", -1, QLX_ERROR_IO},
        {"binding/OddStreams$Greedy", -1, QLX_ERROR_IO},
        {"binding/OddStreams$Empty", 0, QLX_ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        TQlxSys_StreamDescriptor descriptor{};
        ASSERT_TRUE(FillStreamDescriptor(m_Env, New(m_Env, c.klass), &descriptor)) << c.klass;
        unsigned char buffer[64];
        EXPECT_EQ(QlxSys_StreamDescriptor_Read(&descriptor, buffer, sizeof buffer), c.read) << c.klass;
        // Checked right after the read, since the next call sets the last error anew.
        EXPECT_EQ(Qlx_GetLastError(), c.readCode) << c.klass;
        EXPECT_EQ(QlxSys_StreamDescriptor_GetLength(&descriptor), -1);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
        EXPECT_FALSE(QlxSys_StreamDescriptor_Seek(&descriptor, 3));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(QlxSys_StreamDescriptor_Tell(&descriptor), -1);
        EXPECT_EQ(QlxSys_StreamDescriptor_Write(&descriptor, buffer, sizeof buffer), -1);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_IO);
        // The callbacks run on a thread that is attached and has no Java caller waiting. A Java
        // exception they met must have been turned into a code and cleared, or it would break the
        // next JNI call of the test.
        EXPECT_FALSE(m_Env->ExceptionCheck());
        QlxSys_StreamDescriptor_Release(&descriptor);
    }
}

TEST_F(JavaStreamTest, AnObjectThatIsNoStreamFillsNothing) {
    TQlxSys_StreamDescriptor descriptor{};
    // Its own address serves as a marker. After the refused fill it must still be there, which
    // shows that the descriptor was not even partly written.
    descriptor.handle = &descriptor;
    EXPECT_FALSE(FillStreamDescriptor(m_Env, New(m_Env, "binding/OddStreams$NoWrite"), &descriptor));
    EXPECT_FALSE(m_Env->ExceptionCheck());
    EXPECT_EQ(descriptor.handle, &descriptor);
    EXPECT_EQ(descriptor.read, nullptr);
    // A null stream and a null descriptor are both answered with false and must not crash.
    EXPECT_FALSE(FillStreamDescriptor(m_Env, nullptr, &descriptor));
    EXPECT_FALSE(FillStreamDescriptor(m_Env, FileStream(), nullptr));
    // The parameter guard turns an absent Java stream into a null descriptor pointer, so a native
    // can hand it on as an optional argument.
    CJStreamParam absent(m_Env, nullptr);
    EXPECT_EQ(absent.Get(), nullptr);
}

// GetEnv only asks: it answers JNI_OK on a thread that is attached and JNI_EDETACHED on one that
// is not, and does not attach the thread itself. That makes it fit for looking at a thread before
// and after a callback.
jint EnvState() {
    void* env = nullptr;
    return TestJvm()->GetEnv(&env, JNI_VERSION_1_4);
}

TEST_F(JavaStreamTest, CallbacksOnNewThreadsAttachAndDetach) {
    const jobject stream = FileStream();
    const jobject weak = WeakReferenceTo(m_Env, stream);
    TQlxSys_StreamDescriptor descriptor{};
    ASSERT_TRUE(FillStreamDescriptor(m_Env, stream, &descriptor));
    // With the local reference gone, what keeps the Java stream alive is the reference taken by
    // the descriptor. The collection checks below depend on this.
    m_Env->DeleteLocalRef(stream);

    std::vector<unsigned char> buffer(1000);
    int64_t read = 0;
    // Both start as JNI_OK, the opposite of what is expected, so a thread that did not get to set
    // them fails the test.
    jint before = JNI_OK, after = JNI_OK;
    // The thread only stores what it saw; the checks follow after the join, which also makes its
    // writes visible here. The read has to attach the thread to reach Java and detach it again,
    // since a native thread must not end while attached.
    std::thread reader([&] {
        before = EnvState();
        read = QlxSys_StreamDescriptor_Read(&descriptor, buffer.data(), buffer.size());
        after = EnvState();
    });
    reader.join();
    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_EQ(read, 1000);
    EXPECT_EQ(after, JNI_EDETACHED);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_Bytes.begin()));

    // An attached thread stays attached.
    EXPECT_EQ(QlxSys_StreamDescriptor_Tell(&descriptor), 1000);
    EXPECT_EQ(EnvState(), JNI_OK);

    // The first answer shows that the descriptor holds the stream, without which the second would
    // prove nothing. The release runs on a thread the VM does not know, so it has to attach in
    // order to delete the global reference.
    EXPECT_FALSE(Collected(m_Env, weak));
    std::thread([&] { QlxSys_StreamDescriptor_Release(&descriptor); }).join();
    EXPECT_TRUE(Collected(m_Env, weak)) << "the release left a global reference";
}

TEST_F(JniTest, ContextHoldersGiveBackTheirReferencesOnAnyThread) {
    const jobject object = New(m_Env, "java/lang/Object");
    const jobject future = New(m_Env, "java/lang/Object");
    const jobject weakObject = WeakReferenceTo(m_Env, object);
    const jobject weakFuture = WeakReferenceTo(m_Env, future);
    // Three holders are made around the same object, and one of them also holds the future. After
    // the local references are deleted, the holders alone keep the two Java objects alive.
    CJavaContextHandle* plain = GetContext(m_Env, object);
    CJavaContextFutureHandle* withFuture = CJavaContextFutureHandle::GetContext(m_Env, object, future);
    const jmethodID hashCode = m_Env->GetMethodID(m_Env->FindClass("java/lang/Object"), "hashCode", "()I");
    CJavaCallbackContextHandle* callback = CJavaCallbackContextHandle::GetContext(m_Env, object, hashCode);
    ASSERT_TRUE(plain && withFuture && callback);
    EXPECT_EQ(callback->Method(), hashCode);
    // A null object, or a missing future, gives no holder at all, so callers have to check the
    // pointer before they use it.
    EXPECT_EQ(GetContext(m_Env, nullptr), nullptr);
    EXPECT_EQ(CJavaContextFutureHandle::GetContext(m_Env, object, nullptr), nullptr);
    m_Env->DeleteLocalRef(object);
    m_Env->DeleteLocalRef(future);

    // Two of the three holders go, on a thread that is not attached. The future was held by one of
    // them and can be collected; the object stays until the callback holder is deleted as well.
    std::thread([&] {
        delete plain;
        delete withFuture;
    }).join();
    EXPECT_FALSE(Collected(m_Env, weakObject)) << "the callback holder still holds it";
    EXPECT_TRUE(Collected(m_Env, weakFuture));
    std::thread([&] { delete callback; }).join();
    EXPECT_TRUE(Collected(m_Env, weakObject));
}

TEST_F(JniTest, DatesInAndOut) {
    // The offset is split into sign, hours and minutes, with the sign kept apart from the two
    // numbers: -19800 seconds are 5 * 3600 + 30 * 60 and give -1, 5, 30. Seconds below a full
    // minute are dropped, so 30 and -30 both end as a zero offset, which carries the sign -1. A
    // full minute is the smallest offset with a sign of its own: 60 gives 1, 0, 1.
    struct Case {
        jint offsetSeconds;
        int16_t sign, hours, minutes;
    } cases[] = {{3600, 1, 1, 0}, {-19800, -1, 5, 30}, {0, -1, 0, 0},     {30, -1, 0, 0},
                 {-30, -1, 0, 0}, {60, 1, 0, 1},       {50400, 1, 14, 0}, {-64800, -1, 18, 0}};
    for (const Case& c : cases) {
        TQlxSys_Date date{};
        // The answer is the address of the structure passed in, so a caller can hand the result
        // straight on as a pointer that is null when there is no date.
        ASSERT_EQ(DateIn(date, JNI_FALSE, 2024, 2, 29, 23, 59, 58, c.offsetSeconds), &date);
        EXPECT_EQ(date.year, 2024);
        EXPECT_EQ(date.second, 58);
        EXPECT_EQ(date.tzSign, c.sign) << c.offsetSeconds;
        EXPECT_EQ(date.tzHours, c.hours) << c.offsetSeconds;
        EXPECT_EQ(date.tzMinutes, c.minutes) << c.offsetSeconds;
    }
    // The C interface reads the zero offset's sign -1 as UTC, and gives it
    // back with sign +1.
    TQlxSys_Date utc{};
    CApiDate read;
    ASSERT_TRUE(read.Set(*DateIn(utc, JNI_FALSE, 2024, 6, 1, 12, 0, 0, 0)));
    const TQlxSys_Date back = read;
    EXPECT_EQ(back.tzSign, 1);
    EXPECT_EQ(back.tzHours, 0);
    EXPECT_EQ(back.tzMinutes, 0);
    EXPECT_EQ(back.hour, 12);

    // Each field gets a value the calls would change. With the null flag set the answer is null
    // and the other arguments are ignored, and reading a null Java date leaves the structure
    // alone.
    TQlxSys_Date untouched{1, 2, 3, 4, 5, 6, 1, 7, 8};
    EXPECT_EQ(DateIn(untouched, JNI_TRUE, 2024, 1, 1, 0, 0, 0, 3600), nullptr);
    ReadOffsetDateTime(m_Env, nullptr, untouched);
    EXPECT_EQ(untouched.year, 1);

    // On the way out a sign of 0 counts as minus, so one hour with sign 0 becomes -3600 seconds.
    // Only the sign 1 appears here with a positive offset.
    struct OutCase {
        TQlxSys_Date date;
        jint totalSeconds;
    } outs[] = {{{2001, 12, 31, 1, 2, 3, -1, 5, 30}, -19800},
                {{2001, 12, 31, 1, 2, 3, 0, 1, 0}, -3600},
                {{2001, 12, 31, 1, 2, 3, 1, 14, 0}, 50400},
                {{2001, 12, 31, 1, 2, 3, 1, 0, 0}, 0}};
    for (const OutCase& c : outs) {
        const jobject dateTime = MakeJOffsetDateTime(m_Env, &c.date);
        ASSERT_NE(dateTime, nullptr);
        const jobject offset = m_Env->CallObjectMethod(
            dateTime,
            m_Env->GetMethodID(m_Env->GetObjectClass(dateTime), "getOffset", "()Ljava/time/ZoneOffset;"));
        ASSERT_FALSE(m_Env->ExceptionCheck());
        EXPECT_EQ(CallInt(m_Env, offset, "getTotalSeconds"), c.totalSeconds);
        // The sign is not compared on the way back: Java keeps the total alone, and -3600 cannot
        // tell whether the sign was 0 or -1.
        TQlxSys_Date back{};
        ReadOffsetDateTime(m_Env, dateTime, back);
        EXPECT_EQ(back.year, 2001);
        EXPECT_EQ(back.month, 12);
        EXPECT_EQ(back.day, 31);
        EXPECT_EQ(back.hour, 1);
        EXPECT_EQ(back.minute, 2);
        EXPECT_EQ(back.second, 3);
        EXPECT_EQ(back.tzHours, c.date.tzHours);
        EXPECT_EQ(back.tzMinutes, c.date.tzMinutes);
    }
    EXPECT_EQ(MakeJOffsetDateTime(m_Env, nullptr), nullptr);
    // Fields of a file that no calendar has give no date, and nothing is
    // left for the Java caller to throw.
    const TQlxSys_Date noDates[] = {{2001, 13, 1, 0, 0, 0, 1, 0, 0},
                                    {2001, 1, 0, 0, 0, 0, 1, 0, 0},
                                    {2001, 2, 30, 0, 0, 0, 1, 0, 0},
                                    {2001, 1, 1, 24, 0, 0, 1, 0, 0},
                                    {2001, 1, 1, 0, 0, 0, 1, 20, 0}};
    // The five dates fail for month 13, day 0, February 30, hour 24 and an offset of 20 hours,
    // which is beyond the 18 that a Java ZoneOffset allows.
    for (const TQlxSys_Date& date : noDates) {
        EXPECT_EQ(MakeJOffsetDateTime(m_Env, &date), nullptr);
        EXPECT_FALSE(m_Env->ExceptionCheck());
    }
}

TEST_F(JniTest, OptionalValuesInAndOut) {
    const int integer = 42;
    const double real = -2.5;
    const int boolean = 1;
    const short small = -7;
    const signed char tiny = 100;

    // An optional value is a pair: a variable, and a pointer that is either its address or null
    // when Java gave no value. The pointer starts out set here so that the null case further down
    // has something to clear.
    int i = -1, *pi = &i;
    MakeCPrimitiveTypeInteger(m_Env, MakeJPrimitiveTypeInteger(m_Env, &integer), i, pi);
    EXPECT_EQ(pi, &i);
    EXPECT_EQ(i, 42);
    // Null from Java clears the pointer and also sets the variable to 0, so the 42 from the call
    // before does not linger.
    MakeCPrimitiveTypeInteger(m_Env, nullptr, i, pi);
    EXPECT_EQ(pi, nullptr);
    EXPECT_EQ(i, 0);

    // The pointers of the other types start as null, so finding the variable's address in them
    // shows that the call has set it.
    double d = 0, *pd = nullptr;
    MakeCPrimitiveTypeDouble(m_Env, MakeJPrimitiveTypeDouble(m_Env, &real), d, pd);
    EXPECT_EQ(pd, &d);
    EXPECT_EQ(d, -2.5);
    int b = 0, *pb = nullptr;
    MakeCPrimitiveTypeBoolean(m_Env, MakeJPrimitiveTypeBoolean(m_Env, &boolean), b, pb);
    EXPECT_EQ(pb, &b);
    EXPECT_EQ(b, 1);
    short s = 0, *ps = nullptr;
    MakeCPrimitiveTypeShort(m_Env, MakeJPrimitiveTypeShort(m_Env, &small), s, ps);
    EXPECT_EQ(s, -7);
    signed char c = 0, *pc = nullptr;
    MakeCPrimitiveTypeByte(m_Env, MakeJPrimitiveTypeByte(m_Env, &tiny), c, pc);
    EXPECT_EQ(c, 100);
    EXPECT_EQ(pc, &c);

    // The other direction follows the same rule: a null pointer gives a null Java object and not a
    // boxed 0.
    EXPECT_EQ(MakeJPrimitiveTypeInteger(m_Env, nullptr), nullptr);
    EXPECT_EQ(MakeJPrimitiveTypeDouble(m_Env, nullptr), nullptr);
    EXPECT_EQ(MakeJPrimitiveTypeBoolean(m_Env, nullptr), nullptr);
}

TEST_F(JniTest, WrappersEnumerationsAndConformance) {
    // Handle 0 looks nothing up: a missing class raises nothing.
    EXPECT_EQ(MakeJNativeObject(m_Env, 0, "Lno/such/Class;"), nullptr);
    EXPECT_FALSE(m_Env->ExceptionCheck());
    // The wrapper is made from its class descriptor and a handle, and GetHandle reads the same 77
    // back from the object.
    const jobject made = MakeJNativeObject(m_Env, 77, "Lbinding/Wrappers$Wrapper;");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetHandle(m_Env, made), 77);

    // The handle field is found in a superclass.
    const jobject sub = New(m_Env, "binding/Wrappers$SubWrapper");
    EXPECT_TRUE(SetHandle(m_Env, sub, 5));
    EXPECT_EQ(GetHandle(m_Env, sub), 5);
    // An object without a handle field is refused with false, and reading gives 0. The failed
    // field lookup raises an exception inside JNI, which the helpers must clear, as the check
    // below shows.
    const jobject plain = New(m_Env, "java/lang/Object");
    EXPECT_FALSE(SetHandle(m_Env, plain, 5));
    EXPECT_EQ(GetHandle(m_Env, plain), 0);
    EXPECT_FALSE(m_Env->ExceptionCheck());

    // An owner's cache field: filled with the new object, then reused.
    const jobject owner = New(m_Env, "binding/Wrappers$Owner");
    const jobject first = CreateObject(m_Env, owner, "Lbinding/Wrappers$Wrapper;", "cache", 11);
    ASSERT_NE(first, nullptr);
    // The second call finds the object in the cache field, returns that same object and gives it
    // the new handle. The first reference therefore reads 12 as well, and the 11 is no longer in
    // it.
    const jobject second = CreateObject(m_Env, owner, "Lbinding/Wrappers$Wrapper;", "cache", 12);
    EXPECT_TRUE(m_Env->IsSameObject(first, second));
    EXPECT_EQ(GetHandle(m_Env, first), 12);
    // Without an owner there is no place for a cache, so the call makes a new object.
    const jobject loose = CreateObject(m_Env, nullptr, "Lbinding/Wrappers$Wrapper;", nullptr, 13);
    EXPECT_FALSE(m_Env->IsSameObject(loose, first));
    // Handle 0 answers null even though the cache is filled. A field name the owner does not have
    // still gives an object, and no exception stays behind from the lookup.
    EXPECT_EQ(CreateObject(m_Env, owner, "Lbinding/Wrappers$Wrapper;", "cache", 0), nullptr);
    EXPECT_EQ(CreateObject(m_Env, owner, "Lbinding/Wrappers$Wrapper;", "absent", 14) != nullptr, true);
    EXPECT_FALSE(m_Env->ExceptionCheck());

    const jobject green = MakeJEnum(m_Env, 2, "Lbinding/Wrappers$Color;");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(ReadJEnum(m_Env, green), 2);
    // 5 is 4 + 1, two flag bits, so the set must hold two members.
    const jobject set = MakeJEnumFlags(m_Env, 5, "Lbinding/Wrappers$Color;", "Lbinding/Wrappers$ColorSet;");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(CallInt(m_Env, set, "size"), 2);

    // A failed lookup leaves its exception pending.
    EXPECT_EQ(MakeJEnum(m_Env, 2, "Lno/such/Enum;"), nullptr);
    EXPECT_TRUE(TakePending(m_Env, "java/lang/NoClassDefFoundError"));
    // The conformance goes to Java and comes back as the same number, which ties the two
    // conversions to one another.
    const jobject conformance = MakeJConformance(m_Env, 7);
    ASSERT_NE(conformance, nullptr);
    EXPECT_EQ(ReadJConformance(m_Env, conformance), 7);
}

// The field must be declared as a double, since the lookup is by name and type.
double DoubleField(JNIEnv* env, jobject object, const char* name) {
    return env->GetDoubleField(object, env->GetFieldID(env->GetObjectClass(object), name, "D"));
}

TEST_F(JniTest, RecordsOutAsValueObjects) {
    const jobject size = MakeJSize(m_Env, TQlxGeomReal_Size{595.5, 842.25});
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(DoubleField(m_Env, size, "width"), 595.5);
    EXPECT_EQ(DoubleField(m_Env, size, "height"), 842.25);
    // Four different values, so that two sides swapped on the way to Java would show.
    const jobject box = MakeJRectangle(m_Env, TQlxGeomReal_Rectangle{1, 2, 3, 4});
    ASSERT_NE(box, nullptr);
    const char* sides[] = {"left", "bottom", "right", "top"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DoubleField(m_Env, box, sides[i]), i + 1) << sides[i];
    // The -1 has to arrive as it is; the conversion neither rejects nor clamps negative sizes.
    const jobject pixels = MakeJIntegerSize(m_Env, 640, -1);
    ASSERT_NE(pixels, nullptr);
    const jclass klass = m_Env->GetObjectClass(pixels);
    EXPECT_EQ(m_Env->GetIntField(pixels, m_Env->GetFieldID(klass, "width", "I")), 640);
    EXPECT_EQ(m_Env->GetIntField(pixels, m_Env->GetFieldID(klass, "height", "I")), -1);
    const jobject transform = MakeJAffineTransform(m_Env, TQlxGeomReal_AffineTransform{1, 2, 3, 4, 5, 6});
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(DoubleField(m_Env, transform, "f"), 6);
}

TEST_F(JniTest, TextsInAndOut) {
    {
        // Null is a valid text that is absent: the guard is in order and its pointer is null.
        // Callers must therefore test Ok for failure and not the pointer.
        CJStringParamGuard none(m_Env, nullptr);
        EXPECT_TRUE(none.Ok());
        EXPECT_EQ(none.Chars(), nullptr);
    }
    // Four UTF-16 units but three characters, as the last two are a surrogate pair. The length
    // counts units, and a zero follows the last one, so the buffer can also be read as a
    // zero-terminated text.
    const jchar units[] = {'a', 0x00E9, 0xD834, 0xDD1E};
    CJStringParamGuard text(m_Env, m_Env->NewString(units, 4));
    ASSERT_TRUE(text.Ok());
    EXPECT_EQ(text.Length(), 4u);
    EXPECT_EQ(std::memcmp(text.Chars(), units, sizeof units), 0);
    EXPECT_EQ(text.Chars()[4], 0);

    // A zero inside the text would end it early for a reader that stops at the terminator, leaving
    // just the p. The guard refuses such a text where it could have cut it short.
    const jchar zero[] = {'p', 0, 'w'};
    // Reset first, so the code found afterwards must come from the guard.
    Qlx_SetLastErrorW(0, nullptr);
    CJStringParamGuard cut(m_Env, m_Env->NewString(zero, 3));
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);

    // Short texts stay in the frame, longer ones go to the heap.
    for (std::size_t length : {0u, 1u, 255u, 256u, 257u, 5000u}) {
        // The lengths lie around 256 units, and the terminator counts too: 255 characters need 256
        // units and 256 need 257.
        const std::u16string expected(length, u'\u20AC');
        // Follows the protocol of the C functions: without a buffer it answers the units needed
        // including the terminator, with one it fills it and answers the same. Length 0 therefore
        // answers 1 and gives an empty Java string, which is not the same as null.
        const jstring made = TextOut(m_Env, [&](unsigned short* buffer, size_t size) -> size_t {
            if (buffer != nullptr) {
                std::copy(expected.begin(), expected.end(), buffer);
                buffer[length] = 0;
            }
            return length + 1;
        });
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(m_Env->GetStringLength(made), static_cast<jsize>(length));
    }
    // A size of 0 is the failure answer, as a text that exists needs at least its terminator. It
    // gives null.
    EXPECT_EQ(TextOut(m_Env, [](unsigned short*, size_t) -> size_t { return 0; }), nullptr);
    int calls = 0;
    Qlx_SetLastErrorW(0, nullptr);
    EXPECT_EQ(TextOut(m_Env,
                      [&](unsigned short*, size_t) -> size_t {
                          ++calls;
                          // Taking off the terminator leaves INT_MAX + 1 units, one more than the
                          // length of a Java string can express.
                          return static_cast<size_t>(INT_MAX) + 2;
                      }),
              nullptr);
    // Just the size query was made. The size is refused before a buffer is requested for it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(MakeJStringW(m_Env, nullptr), nullptr);
    const jstring narrow = MakeJStringA(m_Env, "plain");
    EXPECT_EQ(m_Env->GetStringLength(narrow), 5);
}

TEST_F(JniTest, ArraysOutRefuseCountsAJavaArrayCannotHold) {
    // A failure's count keeps the C function's error; a count Java cannot
    // hold is refused with code 3.
    for (long long count :
         {-1LL, -2LL, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX) + 1}) {
        int calls = 0;
        // The last error is set beforehand to a code the helper itself does not give, so the check
        // below can tell whether it was kept or replaced.
        Qlx_SetLastErrorW(QLX_ERROR_CORRUPT, nullptr);
        const jdoubleArray array = DoubleArrayOut(m_Env, [&](double*, long long) {
            ++calls;
            return count;
        });
        EXPECT_EQ(array, nullptr) << count;
        EXPECT_EQ(calls, 1) << count;
        // The three negative counts are failures of the C function and leave its code in place.
        // INT_MAX + 1 is a count that succeeded but does not fit, so the helper puts its own code
        // there.
        EXPECT_EQ(Qlx_GetLastError(), count > INT_MAX ? QLX_ERROR_ILLEGAL_ARGUMENT : QLX_ERROR_CORRUPT)
            << count;
    }
    // A count of 0 is a valid result and gives an empty array, not null.
    const jdoubleArray empty = DoubleArrayOut(m_Env, [](double*, long long) { return 0LL; });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(m_Env->GetArrayLength(empty), 0);
    // Answers 3 with and without a buffer, as a C function does that is asked for the count first
    // and for the data second. The buffer is filled only as far as the size passed in allows.
    const jbyteArray three = ByteArrayOut(m_Env, [](unsigned char* buffer, long long size) {
        if (buffer != nullptr)
            for (long long i = 0; i < size; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
        return 3LL;
    });
    ASSERT_NE(three, nullptr);
    jbyte values[3];
    m_Env->GetByteArrayRegion(three, 0, 3, values);
    EXPECT_EQ(values[2], 3);

    const double in[] = {1.5, 2.5};
    const jdoubleArray given = MakeJDoubleArray(m_Env, in, 2);
    CJDoubleArrayParamGuard elements(m_Env, given);
    ASSERT_EQ(elements.Count(), 2);
    EXPECT_EQ(elements.Elements()[1], 2.5);
    // A null array gives no elements and a count of 0, so a native can pass both on without a
    // check of its own.
    CJByteArrayParamGuard none(m_Env, nullptr);
    EXPECT_EQ(none.Elements(), nullptr);
    EXPECT_EQ(none.Count(), 0);
}

}  // namespace

namespace {

// A list of handles whose calls can be made to fail, counting releases.
struct TFakeList {
    int m_Handles[3] = {1, 2, 3};
    int m_Count = 3;
    bool m_ChangeFails = false;
    int m_Released = 0;
};

// Answers the address of an element within the list, or null outside it, as a get that fails. The
// address stands in for a handle, which lets the test tell exactly which element was answered.
int* FakeGet(TFakeList* list, int index) {
    return index >= 0 && index < list->m_Count ? &list->m_Handles[index] : nullptr;
}

TEST(JniListTest, RemoveAndSetAnswerTheOldElementOrReleaseIt) {
    const auto remove = [](TFakeList* list, int) { return !list->m_ChangeFails; };
    const auto set = [](TFakeList* list, int, int*) { return !list->m_ChangeFails; };
    // In the case of index 1 the element is fetched before the change. If the change succeeds the
    // handle goes to the caller, who now owns it, and nothing is released. If it fails the caller
    // gets 0, so the handle just fetched must be released once or it would leak. At index 3 or -1
    // the get already fails: there is nothing to answer and nothing to release.
    struct Case {
        int index;
        bool changeFails;
        bool answered;
        int released;
    } cases[] = {{1, false, true, 0}, {1, true, false, 1}, {3, false, false, 0}, {-1, true, false, 0}};
    for (const Case& c : cases) {
        for (const bool removing : {true, false}) {
            TFakeList list;
            list.m_ChangeFails = c.changeFails;
            const auto release = [&](void*) { ++list.m_Released; };
            int replacement = 9;
            const jlong answer = removing ? RemoveFromList(&list, c.index, FakeGet, remove, release)
                                          : SetInList(&list, c.index, &replacement, FakeGet, set, release);
            EXPECT_EQ(answer != 0, c.answered) << c.index << " " << removing;
            if (c.answered) {
                // The answer must be the old element at that index and not the replacement.
                EXPECT_EQ(answer, reinterpret_cast<intptr_t>(&list.m_Handles[c.index]));
            }
            EXPECT_EQ(list.m_Released, c.released) << c.index << " " << removing;
        }
    }
}

}  // namespace

// Documents opened from Java streams on eight threads at once, each thread
// attached for its work: the count and first page of each file are those
// the test's own thread reads.
namespace {

// The defaults are values that the checks refuse: the expected page count has to be above 0, so an
// untouched result cannot pass.
struct TOpened {
    jint pages = -1;
    double width = 0;
};

TOpened OpenCountClose(JNIEnv* env, const std::vector<char>& bytes) {
    TOpened opened;
    // On a thread attached by hand, local references live until it detaches, since it does not
    // return to Java. The frame gives them back after each of the ten rounds.
    env->PushLocalFrame(16);
    const jbyteArray content = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(content, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<const jbyte*>(bytes.data()));
    const jobject stream = New(env, "binding/BytesStream", "([B)V", content);
    const jlong document = Java_com_calvorin_gantrel_pdf_Document_openNative(env, nullptr, stream, nullptr);
    const jlong pages = Java_com_calvorin_gantrel_pdf_Document_getPagesNative(env, nullptr, document);
    opened.pages = Java_com_calvorin_gantrel_pdf_PageList_sizeNative(env, nullptr, pages);
    const jlong page = Java_com_calvorin_gantrel_pdf_PageList_getNative(env, nullptr, pages, 0);
    const jobject size = Java_com_calvorin_gantrel_pdf_Page_getSizeNative(env, nullptr, page);
    if (size != nullptr)
        opened.width = env->GetDoubleField(size, env->GetFieldID(env->GetObjectClass(size), "width", "D"));
    // The page and its list are released before the document is closed. The size object needs no
    // release of this kind, as it is a Java object held by the frame.
    Qlx_Release(FromJ(page));
    Qlx_Release(FromJ(pages));
    // A failed close overwrites the count with -2, so it shows up in the comparison with the
    // expected count without a check on the worker thread.
    if (!Java_com_calvorin_gantrel_pdf_Document_close(env, nullptr, document)) opened.pages = -2;
    env->PopLocalFrame(nullptr);
    return opened;
}

}  // namespace

TEST_F(JniTest, DocumentsOpenOnEightThreadsAtOnce) {
    const char* names[] = {"plain-1.4.pdf", "plain-1.7.pdf", "plain-2.0.pdf", "gs-pdfa1.pdf",
                           "gs-pdfa2.pdf",  "gs-pdfa3.pdf",  "pdfaid-1U.pdf", "pdfaid-2b.pdf"};
    std::vector<std::vector<char>> files;
    std::vector<TOpened> expected;
    // The expected values are read one after the other on the test's own thread, before other
    // threads exist. A file that cannot be read stops the test here and not in the middle of the
    // parallel part.
    for (const char* name : names) {
        std::ifstream in(std::string(CVRN_TEST_DATA "/compliance/") + name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        expected.push_back(OpenCountClose(m_Env, files.back()));
        ASSERT_GT(expected.back().pages, 0) << name;
    }
    // Given its full size before the threads start. Each thread then appends to its own inner
    // vector, and the outer one is not resized while they run, so no lock is needed.
    std::vector<std::vector<TOpened>> seen(files.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < files.size(); ++t) {
        // The index is captured by value, because the loop goes on changing t while the threads
        // run. The rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            JNIEnv* env = nullptr;
            // A thread that cannot attach leaves its list empty, and the check for ten results
            // then names the file.
            if (TestJvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return;
            for (int round = 0; round < 10; ++round) seen[t].push_back(OpenCountClose(env, files[t]));
            // A native thread has to detach before it ends. The env pointer belongs to this thread
            // alone and is of no use afterwards.
            TestJvm()->DetachCurrentThread();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < files.size(); ++t) {
        ASSERT_EQ(seen[t].size(), 10u) << names[t];
        for (const TOpened& opened : seen[t]) {
            EXPECT_EQ(opened.pages, expected[t].pages) << names[t];
            EXPECT_EQ(opened.width, expected[t].width) << names[t];
        }
    }
}

// A thousand pages of the content tests' scene walked through the reading
// natives on a thread of the VM, with iterators over the elements, the
// subpaths of paths and the fragments and glyphs of texts, while Java
// threads release every handle handed out, as dropped wrappers do. Under
// LeakSanitizer (jni_tests.ContentWalk) nothing the walk made is left.
extern "C" {
jlong Java_com_calvorin_gantrel_pdf_Page_getContentNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_ContentExtractor_newNative(JNIEnv*, jclass, jlong, jobject);
jlong Java_com_calvorin_gantrel_pdf_content_ContentExtractor_getIterator(JNIEnv*, jclass, jlong);
jboolean Java_com_calvorin_gantrel_pdf_content_ContentExtractor_moveNext(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_ContentExtractor_getValue(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_content_ContentElement_getType(JNIEnv*, jclass, jlong);
jobject Java_com_calvorin_gantrel_pdf_content_ContentElement_getTransformNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_TextElement_getTextNative(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_content_Text_sizeNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_Text_getNative(JNIEnv*, jclass, jlong, jint);
jstring Java_com_calvorin_gantrel_pdf_content_TextFragment_getTextNative(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_content_TextFragment_sizeNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_TextFragment_getNative(JNIEnv*, jclass, jlong, jint);
jlong Java_com_calvorin_gantrel_pdf_content_TextFragment_getFontNative(JNIEnv*, jclass, jlong);
jstring Java_com_calvorin_gantrel_pdf_content_Glyph_getTextNative(JNIEnv*, jclass, jlong);
jobject Java_com_calvorin_gantrel_pdf_content_Glyph_getPositionNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_PathElement_getPathNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_PathElement_getFillNative(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_Path_getIterator(JNIEnv*, jclass, jlong);
jboolean Java_com_calvorin_gantrel_pdf_content_Path_moveNext(JNIEnv*, jclass, jlong);
jlong Java_com_calvorin_gantrel_pdf_content_Path_getValue(JNIEnv*, jclass, jlong);
jint Java_com_calvorin_gantrel_pdf_content_Subpath_sizeNative(JNIEnv*, jclass, jlong);
jobject Java_com_calvorin_gantrel_pdf_content_Subpath_getNative(JNIEnv*, jclass, jlong, jint);
jlong Java_com_calvorin_gantrel_pdf_content_ImageElement_getImageNative(JNIEnv*, jclass, jlong);
void Java_com_calvorin_gantrel_internal_NativeObject_finalize(JNIEnv*, jclass, jlong);
}

namespace {

// Also the number of pages the document must report once it is opened again.
constexpr int kWalkedPages = 1000;

// The hand-over of handles to the dropping threads as ThreadSanitizer can
// see it: the Java queue orders it inside the VM, whose code the sanitizer
// does not follow, so the walk also counts each handle it hands over, and a
// dropping thread reads the count before it releases one.
std::atomic<long> g_HandedOver{0};

void JNICALL ReleaseHandedOver(JNIEnv* env, jclass klass, jlong handle) {
    // The value read is of no interest. The acquire load pairs with the release increment made
    // before the handle was queued, which gives ThreadSanitizer an order between the walk's use of
    // the handle and its release here.
    g_HandedOver.load(std::memory_order_acquire);
    Java_com_calvorin_gantrel_internal_NativeObject_finalize(env, klass, handle);
}

// What the walk met, summed over the pages.
struct TWalked {
    long elements = 0;
    long segments = 0;
    long glyphs = 0;
    long handles = 0;
    // The comparison covers the number of handles too, so a page that hands out one more or one
    // less than the first page fails even if its contents agree.
    bool operator==(const TWalked&) const = default;
};

// The scene's pages, written through the C interface.
void WriteScenePages(const std::string& path, int count) {
    // The profile and the font are taken from system directories, so the walk can only run where
    // both are installed.
    const SceneFiles files = {CVRN_TEST_DATA "/dct/gradient.jpg", CVRN_TEST_DATA "/dct/gradient.jpg",
                              "/usr/share/color/icc/sRGB.icc",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    TQlxSys_StreamDescriptor out;
    ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&out, path.c_str(), false));
    TQlxPdf_Document* document = QlxPdf_Document_Create(&out, nullptr, nullptr);
    SceneResources resources;
    // An ASSERT ends this helper but not the test that called it, which is also why the helper
    // returns void. The test then fails when it tries to open the file.
    ASSERT_TRUE(document != nullptr && Scene_MakeResources(document, &files, &resources));
    for (int page = 0; page < count; ++page) ASSERT_TRUE(Scene_AppendPage(document, &resources)) << page;
    // The resources go before the document is closed, the input files after it, and the output
    // stream last, since closing the document may still write to it.
    Scene_ReleaseResources(&resources);
    ASSERT_TRUE(QlxPdf_Document_Close(document));
    Scene_CloseFiles(&resources);
    QlxSys_PathStreamDescriptor_Close(&out);
}

// The local references the natives make during one call of the walk, given
// back as the VM gives them back when a native returns to Java.
class CLocalFrame {
public:
    // A result from the native lives only as long as this object, so nothing obtained inside the
    // frame may be used after it.
    explicit CLocalFrame(JNIEnv* env) : m_Env(env) { m_Env->PushLocalFrame(kNativeLocalReferences); }
    ~CLocalFrame() { m_Env->PopLocalFrame(nullptr); }
    // A copy would pop the frame a second time and take away one that belongs to the caller.
    CLocalFrame(const CLocalFrame&) = delete;
    CLocalFrame& operator=(const CLocalFrame&) = delete;

private:
    // What the VM guarantees a native.
    static constexpr jint kNativeLocalReferences = 16;
    JNIEnv* m_Env;
};

// Walks one page at a time. Take checks a handle as it arrives and Drop hands it to the Java
// threads, after which the walk must not use it again. Each method that reads from a handle
// therefore drops it last.
class CContentWalk {
public:
    CContentWalk(JNIEnv* env, jobject dropper)
        : m_Env(env),
          m_Dropper(dropper),
          m_Drop(env->GetMethodID(env->GetObjectClass(dropper), "drop", "(J)V")) {}

    TWalked Page(jlong page) {
        // The sums start again with each page, so the results of two pages can be compared. A drop
        // made between two pages is counted but cleared here.
        m_Walked = TWalked{};
        const jlong content = Take(Java_com_calvorin_gantrel_pdf_Page_getContentNative(m_Env, nullptr, page));
        const jlong extractor = Take(Java_com_calvorin_gantrel_pdf_content_ContentExtractor_newNative(
            m_Env, nullptr, content, nullptr));
        const jlong iterator = Take(
            Java_com_calvorin_gantrel_pdf_content_ContentExtractor_getIterator(m_Env, nullptr, extractor));
        while (Java_com_calvorin_gantrel_pdf_content_ContentExtractor_moveNext(m_Env, nullptr, iterator)) {
            ++m_Walked.elements;
            Element(Take(
                Java_com_calvorin_gantrel_pdf_content_ContentExtractor_getValue(m_Env, nullptr, iterator)));
        }
        // moveNext answers false at the end and could do so on a failure as well; the last error
        // tells the two apart.
        EXPECT_EQ(Qlx_GetLastError(), 0);
        // Dropped after the loop, while handles of the elements they gave may already have been
        // released. The Java threads decide when a release happens, so nothing here may rely on
        // their order.
        for (const jlong handle : {iterator, extractor, content}) Drop(handle);
        return m_Walked;
    }

    void Drop(jlong handle) {
        // Lets a caller pass an optional handle without asking first, as Path does with the fill.
        if (handle == 0) return;
        ++m_Walked.handles;
        // This must come before the call that queues the handle. Counted afterwards, a Java thread
        // could release the handle first and the load in ReleaseHandedOver would order nothing.
        g_HandedOver.fetch_add(1, std::memory_order_release);
        m_Env->CallVoidMethod(m_Dropper, m_Drop, handle);
        EXPECT_FALSE(m_Env->ExceptionCheck());
    }

private:
    // A native that answers a Java object, called in a frame of its own.
    template <class F>
    void Discard(F call) {
        // The frame ends with this function and takes the Java object with it. Without it the walk
        // would collect local references for each glyph and segment, as the test's thread does not
        // return to Java in between.
        const CLocalFrame frame(m_Env);
        call();
    }

    // Counts a handle handed out; 0 fails the walk.
    jlong Take(jlong handle) {
        // An EXPECT, so the walk goes on with the 0 and the failure is reported; Drop then ignores
        // it.
        EXPECT_NE(handle, 0);
        return handle;
    }

    void Element(jlong element) {
        Discard([&] {
            return Java_com_calvorin_gantrel_pdf_content_ContentElement_getTransformNative(m_Env, nullptr,
                                                                                           element);
        });
        // Text and image hand out a handle of their own, which is dropped separately from the
        // element. Path is given the element itself and only borrows it; the element is dropped
        // once, below the switch.
        switch (Java_com_calvorin_gantrel_pdf_content_ContentElement_getType(m_Env, nullptr, element)) {
            case 1:
                Text(Take(Java_com_calvorin_gantrel_pdf_content_TextElement_getTextNative(m_Env, nullptr,
                                                                                          element)));
                break;
            case 3:
                Path(element);
                break;
            case 4:
                Drop(Take(Java_com_calvorin_gantrel_pdf_content_ImageElement_getImageNative(m_Env, nullptr,
                                                                                            element)));
                break;
            default:
                ADD_FAILURE() << "an element of the scene of another kind";
        }
        Drop(element);
    }

    // Takes over the text handle and drops it at the end, after its fragments. Fragments and
    // glyphs are handed over as soon as they have been read, so releases run while their parent is
    // still being walked.
    void Text(jlong text) {
        const jint fragments = Java_com_calvorin_gantrel_pdf_content_Text_sizeNative(m_Env, nullptr, text);
        for (jint i = 0; i < fragments; ++i) {
            const jlong fragment =
                Take(Java_com_calvorin_gantrel_pdf_content_Text_getNative(m_Env, nullptr, text, i));
            Discard([&] {
                return Java_com_calvorin_gantrel_pdf_content_TextFragment_getTextNative(m_Env, nullptr,
                                                                                        fragment);
            });
            Drop(Take(
                Java_com_calvorin_gantrel_pdf_content_TextFragment_getFontNative(m_Env, nullptr, fragment)));
            const jint glyphs =
                Java_com_calvorin_gantrel_pdf_content_TextFragment_sizeNative(m_Env, nullptr, fragment);
            for (jint g = 0; g < glyphs; ++g) {
                const jlong glyph = Take(Java_com_calvorin_gantrel_pdf_content_TextFragment_getNative(
                    m_Env, nullptr, fragment, g));
                Discard([&] {
                    return Java_com_calvorin_gantrel_pdf_content_Glyph_getTextNative(m_Env, nullptr, glyph);
                });
                Discard([&] {
                    return Java_com_calvorin_gantrel_pdf_content_Glyph_getPositionNative(m_Env, nullptr,
                                                                                         glyph);
                });
                ++m_Walked.glyphs;
                Drop(glyph);
            }
            Drop(fragment);
        }
        Drop(text);
    }

    void Path(jlong element) {
        // The fill is passed on without Take, since 0 is a legitimate answer here for a path that
        // has none.
        Drop(Java_com_calvorin_gantrel_pdf_content_PathElement_getFillNative(m_Env, nullptr, element));
        const jlong path =
            Take(Java_com_calvorin_gantrel_pdf_content_PathElement_getPathNative(m_Env, nullptr, element));
        const jlong iterator =
            Take(Java_com_calvorin_gantrel_pdf_content_Path_getIterator(m_Env, nullptr, path));
        while (Java_com_calvorin_gantrel_pdf_content_Path_moveNext(m_Env, nullptr, iterator)) {
            const jlong subpath =
                Take(Java_com_calvorin_gantrel_pdf_content_Path_getValue(m_Env, nullptr, iterator));
            const jint count =
                Java_com_calvorin_gantrel_pdf_content_Subpath_sizeNative(m_Env, nullptr, subpath);
            for (jint i = 0; i < count; ++i) {
                // A segment comes back as a Java object and not as a handle, so it is left to the
                // frame and counted without a drop.
                Discard([&] {
                    return Java_com_calvorin_gantrel_pdf_content_Subpath_getNative(m_Env, nullptr, subpath,
                                                                                   i);
                });
                ++m_Walked.segments;
            }
            Drop(subpath);
        }
        Drop(iterator);
        Drop(path);
    }

    // Bound to the thread it was obtained on, so a walk has to be made and used on one thread. The
    // dropper is the caller's local reference and must outlive the walk.
    JNIEnv* m_Env;
    jobject m_Dropper;
    jmethodID m_Drop;
    TWalked m_Walked;
};

}  // namespace

TEST_F(JniTest, AThousandPagesWalkedWhileJavaThreadsReleaseTheHandles) {
    // Of this process: entries running at once write files of their own.
    const std::string path = testing::TempDir() + "jni_content_walk_" + std::to_string(getpid()) + ".pdf";
    WriteScenePages(path, kWalkedPages);
    std::ifstream in(path, std::ios::binary);
    // The whole file is held in memory and served to Java from there, which is why it can be
    // deleted right away. The extra parentheses keep the line from being read as the declaration
    // of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // The dropping threads release through the binding's own native.
    const jclass nativeObject = m_Env->FindClass("com/calvorin/gantrel/internal/NativeObject");
    const JNINativeMethod finalize = {const_cast<char*>("finalize"), const_cast<char*>("(J)V"),
                                      reinterpret_cast<void*>(&ReleaseHandedOver)};
    // Has to be in place before the dropper exists, so that no release can go past
    // ReleaseHandedOver and its count.
    ASSERT_EQ(m_Env->RegisterNatives(nativeObject, &finalize, 1), JNI_OK);
    const jclass dropperClass = m_Env->FindClass("binding/HandleDropper");
    ASSERT_NE(dropperClass, nullptr);
    const jobject dropper =
        m_Env->NewObject(dropperClass, m_Env->GetMethodID(dropperClass, "<init>", "(I)V"), jint{4});
    ASSERT_FALSE(m_Env->ExceptionCheck());
    ASSERT_NE(dropper, nullptr);
    jbyteArray content = m_Env->NewByteArray(static_cast<jsize>(bytes.size()));
    m_Env->SetByteArrayRegion(content, 0, static_cast<jsize>(bytes.size()),
                              reinterpret_cast<const jbyte*>(bytes.data()));
    const jobject stream = New(m_Env, "binding/BytesStream", "([B)V", content);
    const jlong document = Java_com_calvorin_gantrel_pdf_Document_openNative(m_Env, nullptr, stream, nullptr);
    ASSERT_NE(document, 0);
    const jlong pages = Java_com_calvorin_gantrel_pdf_Document_getPagesNative(m_Env, nullptr, document);
    ASSERT_EQ(Java_com_calvorin_gantrel_pdf_PageList_sizeNative(m_Env, nullptr, pages), kWalkedPages);
    CContentWalk walk(m_Env, dropper);
    TWalked first;
    for (int n = 0; n < kWalkedPages; ++n) {
        const jlong page = Java_com_calvorin_gantrel_pdf_PageList_getNative(m_Env, nullptr, pages, n);
        const TWalked walked = walk.Page(page);
        // The pages come from one scene, so the first serves as the measure for the rest. A page
        // that differs points to something lost or gained while releases were running.
        if (n == 0) first = walked;
        EXPECT_EQ(walked, first) << "page " << n + 1;
        // The page goes after its walk is complete. Its result was copied before this, so the drop
        // does not alter the numbers compared above.
        walk.Drop(page);
    }
    walk.Drop(pages);
    // Text, path and both images; glyphs of both lines.
    EXPECT_EQ(first.elements, 4);
    // Lower bounds keep the comparison between pages honest: a walk that found nothing on each
    // page would agree with itself.
    EXPECT_GT(first.glyphs, 60);
    EXPECT_GT(first.segments, 8);
    // The dropper is finished before the document is closed and before leaks are counted, because
    // a handle not yet released would still hold its object.
    m_Env->CallVoidMethod(dropper, m_Env->GetMethodID(m_Env->GetObjectClass(dropper), "finish", "()V"));
    ASSERT_FALSE(m_Env->ExceptionCheck());
    EXPECT_TRUE(Java_com_calvorin_gantrel_pdf_Document_close(m_Env, nullptr, document));
#if CVRN_LEAK_CHECKED
    // Answers nonzero if memory is left that nothing refers to, and lets the process go on, so a
    // leak is reported as a failure of this test. By now the handles have been handed over and the
    // document is closed.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
