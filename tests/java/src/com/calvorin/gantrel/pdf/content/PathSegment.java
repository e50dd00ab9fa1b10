package com.calvorin.gantrel.pdf.content;

import com.calvorin.gantrel.geometry.real.Point;

public class PathSegment {
    public final Point end;
    public final PathSegmentType type;
    public final Point control1, control2;

    public PathSegment(Point end, PathSegmentType type, Point control1, Point control2) {
        this.end = end;
        this.type = type;
        this.control1 = control1;
        this.control2 = control2;
    }
}
