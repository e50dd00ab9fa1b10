package com.calvorin.gantrel.pdf.content;

public enum PathSegmentType {
    LINE(0),
    CUBIC_BEZIER_CURVE(1);

    private final int value;

    PathSegmentType(int value) {
        this.value = value;
    }

    public int getValue() {
        return value;
    }

    public static PathSegmentType fromValue(int value) {
        for (PathSegmentType type : values()) {
            if (type.value == value) return type;
        }
        throw new IllegalArgumentException("no path segment type " + value);
    }
}
