package com.calvorin.gantrel.geometry.real;

public class Rectangle {
    public final double left, bottom, right, top;

    public Rectangle(double left, double bottom, double right, double top) {
        this.left = left;
        this.bottom = bottom;
        this.right = right;
        this.top = top;
    }
}
