package com.calvorin.gantrel.internal;

/** The library's start and the calling thread's last error. */
public class NativeBase {
    public static native void initialize();

    public static native int getLastErrorCode();

    public static native String getLastErrorMessage();
}
