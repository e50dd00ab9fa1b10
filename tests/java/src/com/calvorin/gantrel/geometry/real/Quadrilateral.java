package com.calvorin.gantrel.geometry.real;

public class Quadrilateral {
    public final Point p1, p2, p3, p4;

    public Quadrilateral(Point p1, Point p2, Point p3, Point p4) {
        this.p1 = p1;
        this.p2 = p2;
        this.p3 = p3;
        this.p4 = p4;
    }

    public double[] values() {
        return new double[] {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y};
    }
}
