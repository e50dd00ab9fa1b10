package com.calvorin.gantrel.pdf;

/** The pages of a document, and copies of them for another document. */
public class PageList {
    public static native int sizeNative(long list);

    public static native long copyNative(long target, Object targetOwner, long list, Object listOwner,
                                         long options, Object optionsOwner);

    public static native boolean addRangeNative(long list, long pages, Object pagesOwner);
}
