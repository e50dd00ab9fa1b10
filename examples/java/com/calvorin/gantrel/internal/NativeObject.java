package com.calvorin.gantrel.internal;

/** Gives a handle back: once for each handle that is not closed instead. */
public class NativeObject {
    public static native void finalize(long handle);
}
