package com.calvorin.gantrel.geometry.integer;

public class Size {
    public final int width, height;

    public Size(int width, int height) {
        this.width = width;
        this.height = height;
    }
}
