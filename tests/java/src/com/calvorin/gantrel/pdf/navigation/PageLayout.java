package com.calvorin.gantrel.pdf.navigation;

public enum PageLayout {
    ONE_PAGE(0),
    TWO_PAGE_LEFT(1),
    TWO_PAGE_RIGHT(2);

    private final int value;

    PageLayout(int value) {
        this.value = value;
    }

    public int getValue() {
        return value;
    }

    public static PageLayout fromValue(int value) {
        for (PageLayout layout : values()) {
            if (layout.value == value) return layout;
        }
        throw new IllegalArgumentException("no page layout " + value);
    }
}
