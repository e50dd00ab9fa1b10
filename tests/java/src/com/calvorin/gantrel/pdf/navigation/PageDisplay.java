package com.calvorin.gantrel.pdf.navigation;

public class PageDisplay {
    public final PageLayout layout;
    public final boolean continuous;

    public PageDisplay(PageLayout layout, boolean continuous) {
        this.layout = layout;
        this.continuous = continuous;
    }
}
