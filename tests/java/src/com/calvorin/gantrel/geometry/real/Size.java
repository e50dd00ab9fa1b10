package com.calvorin.gantrel.geometry.real;

public class Size {
    public final double width, height;

    public Size(double width, double height) {
        this.width = width;
        this.height = height;
    }
}
