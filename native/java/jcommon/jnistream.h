// The stream bridge: a Java object with getLength, seek, tell, read and
// write becomes a stream descriptor the library reads and writes, and a
// descriptor the library filled becomes a Java NativeStream object.
#pragma once

#include <jni.h>

#include "calvorin_gantrel_c.h"

namespace PDF::Java {

// Fills the descriptor with callbacks into the Java stream, whose context
// (a global reference to the stream and its method ids) the descriptor owns
// until its release callback runs. False, the descriptor untouched and no
// exception pending, when an argument is missing or a method is not found.
// The callbacks answer -1 (false for seek) for a Java exception or a thread
// without environment, never a short success; read answers 0 only at the
// stream's end.
bool FillStreamDescriptor(JNIEnv* env, jobject stream, TQlxSys_StreamDescriptor* descriptor);

// A new object of classText (a NativeStream) whose long fields hold the
// descriptor: handle and callbacks, 0 for a missing callback. Null with the
// exception pending when a lookup fails.
jobject CreateJNativeStream(JNIEnv* env, const TQlxSys_StreamDescriptor& descriptor, const char* classText);

// The stream argument of a native: the descriptor filled from the Java
// stream, or null (no descriptor) for a null stream or a failed fill.
class CJStreamParam {
public:
    CJStreamParam(JNIEnv* env, jobject stream) {
        if (env != nullptr && stream != nullptr) m_Filled = FillStreamDescriptor(env, stream, &m_Descriptor);
    }
    const TQlxSys_StreamDescriptor* Get() const { return m_Filled ? &m_Descriptor : nullptr; }

private:
    TQlxSys_StreamDescriptor m_Descriptor{};
    bool m_Filled = false;
};

}  // namespace PDF::Java
