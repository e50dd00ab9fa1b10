package com.calvorin.gantrel.pdf;

/** Documents: opened from a stream, or created to be written to one. */
public class Document {
    public static native long openNative(Object stream, String password);

    /** Without a conformance when conformanceIsNull; no encryption for 0. */
    public static native long createNative(Object stream, int conformance, boolean conformanceIsNull,
                                           long encryption, Object encryptionOwner);

    public static native long getPagesNative(long document);

    /** Writes a created document and gives its handle back. */
    public static native boolean close(long document);
}
