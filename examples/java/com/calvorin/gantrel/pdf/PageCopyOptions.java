package com.calvorin.gantrel.pdf;

/** What a page copy takes along; the new options copy the pages' content. */
public class PageCopyOptions {
    public static native long newNative();
}
