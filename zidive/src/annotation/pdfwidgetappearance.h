// What the widget appearance frame (pdfwidgetappearance.cpp) hands to the
// drawing of each field kind: text fields, combo boxes and list boxes
// (pdfwidgettextappearance.cpp), push buttons, check boxes and radio
// buttons (pdfwidgetbuttonappearance.cpp). The frame has clipped to the box
// and drawn the background and border; a kind draws the field inside and
// says whether the appearance is written and what the call answers.
#pragma once

#include "annotation/pdfapgenerator.h"
#include "zidive/annotation/pdfwidgetannotation.h"

namespace PDF {

struct TWidgetDrawing {
    CWidgetAnnotation& widget;
    CAPGenerator& generator;
    CDocument& document;
    // The catalog's AcroForm, the fallback of inherited lookups; may be
    // empty.
    CObjectPtr form;
    TAnnotAPKey key;
    const char* state;
    int flags;
    // The box: the rectangle's size, turned with MK's rotation.
    double width;
    double height;
    CString da;
    // The answer so far; the frame's warnings clear it.
    bool ok;
};

// A kind's verdict: whether the appearance is stored, and the answer.
struct TWidgetDrawn {
    bool write;
    bool result;
};

// The object number of the widget's dictionary, 0 without one.
int WidgetObjectNumber(const CWidgetAnnotation& widget);
// A value inherited from the widget's dictionary, AcroForm the fallback.
CObjectPtr InheritedValue(const TWidgetDrawing& drawing, const char* key);

TWidgetDrawn DrawTextField(TWidgetDrawing& drawing);
TWidgetDrawn DrawComboBox(TWidgetDrawing& drawing);
TWidgetDrawn DrawListBox(TWidgetDrawing& drawing);
TWidgetDrawn DrawPushButton(TWidgetDrawing& drawing);
TWidgetDrawn DrawCheckBox(TWidgetDrawing& drawing);
TWidgetDrawn DrawRadioButton(TWidgetDrawing& drawing);

}  // namespace PDF
