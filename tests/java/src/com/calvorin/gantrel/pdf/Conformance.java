package com.calvorin.gantrel.pdf;

public class Conformance {
    private final int value;

    public Conformance(int value) {
        this.value = value;
    }

    public int getValue() {
        return value;
    }
}
