// The frame every widget appearance shares: the refusals, the clip, the
// background and border of MK, the default appearance with the repair of the
// document's form, and the form XObject stored for the key and state. What
// each field kind draws inside is pdfwidgettextappearance.cpp's and
// pdfwidgetbuttonappearance.cpp's.
#include "annotation/pdfwidgetappearance.h"

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The content is collected before it is known whether it is stored.
constexpr unsigned long kContentBlockSize = 8192;
constexpr const char* kDefaultDA = "/Helv 0 Tf 0 g";

CColorSpace* SpaceOfCount(CWidgetAnnotation& widget, int count) {
    switch (count) {
        case 1:
            return widget.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
        case 3:
            return widget.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        case 4:
            return widget.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        default:
            return nullptr;
    }
}

// Text fields with both Comb and Multiline, or with rich text, are refused
// when they hold a value.
bool RefusesTextField(const CWidgetAnnotation& widget, int flags, const CObjectPtr& value) {
    if (value == nullptr || !value->IsString() || value->GetStringValue().IsEmpty()) return false;
    const int combAndMultiline = CWidgetAnnotation::eComb | CWidgetAnnotation::eMultiline;
    if ((flags & combAndMultiline) == combAndMultiline) return true;
    if ((flags & CWidgetAnnotation::eRichText) == 0) return false;
    const CObjectPtr rich = widget.GetFieldAttr("RV");
    return rich != nullptr && rich->IsString() && !rich->GetStringValue().IsEmpty();
}

bool HasFormatAction(const CWidgetAnnotation& widget) {
    return widget.GetAdditionalActions().GetIndex("F", 2) >= 0;
}

// The "may be faulty" notes of choice and button fields; false when one
// applies.
bool WarnBeforeDrawing(const CWidgetAnnotation& widget, CWidgetAnnotation::TFieldType type, int flags) {
    bool ok = true;
    if (type == CWidgetAnnotation::eFieldChoice && (flags & CWidgetAnnotation::eMultiSelect) != 0) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Appearance for Widget annotation of type Ch may be faulty because MultiSelect "
                      "field-flag is set.");
        ok = false;
    }
    if (type != CWidgetAnnotation::eFieldText && HasFormatAction(widget)) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Appearance for Widget annotation of type {:d} may be faulty because AA contains F "
                      "(JavaScript formatting action).",
                      static_cast<int>(type));
        ok = false;
    }
    return ok;
}

// MK's background fills and its border strokes the box; radio buttons draw
// their own round frame. The line width stays the content's default.
void DrawCharacteristics(TWidgetDrawing& drawing) {
    const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = drawing.widget.GetAppearanceCharacts();
    if (characteristics == nullptr) return;
    CAPGenerator& generator = drawing.generator;
    const CColor* background = characteristics->GetBackgroundColor();
    const CColor* border = characteristics->GetBorderColor();
    if (background != nullptr) {
        if (CColorSpace* space = SpaceOfCount(drawing.widget, background->m_count))
            generator.SetFillColorSpace(space);
        generator.SetFillColor(*background, CObjectPtr());
    }
    if (border != nullptr) {
        if (CColorSpace* space = SpaceOfCount(drawing.widget, border->m_count))
            generator.SetStrokeColorSpace(space);
        generator.SetStrokeColor(*border, CObjectPtr());
    }
    if (background == nullptr && border == nullptr) return;
    generator.Rectangle(0, 0, drawing.width, drawing.height);
    if (background != nullptr && border != nullptr)
        generator.StrokeAndFillPath();
    else if (background != nullptr)
        generator.FillPath();
    else
        generator.StrokePath();
}

CObjectPtr NewString(const char* text) {
    return CObjectPtr(new CStringObject(CString(text)));
}

// The entry of dictionary under key, made an empty dictionary when missing.
CObjectPtr DictionaryEntry(const CObjectPtr& dictionary, const char* key) {
    CObjectPtr entry = Entry(dictionary, key);
    if (IsDictionary(entry)) return entry;
    if (entry == nullptr) {
        entry = CObjectPtr(new CDictionaryObject());
        dictionary->AddEntry(key, entry);
        return entry;
    }
    return CObjectPtr();
}

// A form without DA of its own is given the default and the resources it
// names, so that viewers that regenerate appearances find its font.
// The changed dictionaries are marked for writing, the catalog too, as it
// may hold the form directly.
void RepairForm(CDocument& document, const CObjectPtr& form) {
    form->AddEntry("DA", NewString(kDefaultDA));
    const CObjectPtr resources = DictionaryEntry(form, "DR");
    const CObjectPtr fonts = DictionaryEntry(resources, "Font");
    if (fonts != nullptr && fonts->GetEntry("Helv") == nullptr) {
        if (CFont* helvetica = document.GetDefaultFont())
            fonts->AddEntry("Helv", static_cast<const CObjectPtr&>(*helvetica));
    }
    for (const CObjectPtr& changed : {document.GetCatalog(), form, resources, fonts})
        if (changed != nullptr) changed->SetDirty(true);
}

CString DefaultAppearance(TWidgetDrawing& drawing) {
    const CObjectPtr da = InheritedValue(drawing, "DA");
    if (da != nullptr && da->IsString()) return da->GetStringValue();
    if (drawing.form != nullptr) RepairForm(drawing.document, drawing.form);
    return CString(kDefaultDA);
}

TWidgetDrawn DrawField(TWidgetDrawing& drawing, CWidgetAnnotation::TFieldType type) {
    const int flags = drawing.flags;
    switch (type) {
        case CWidgetAnnotation::eFieldText:
            return DrawTextField(drawing);
        case CWidgetAnnotation::eFieldChoice:
            return (flags & CWidgetAnnotation::eCombo) != 0 ? DrawComboBox(drawing) : DrawListBox(drawing);
        default:
            if ((flags & CWidgetAnnotation::eRadio) != 0) return DrawRadioButton(drawing);
            if ((flags & CWidgetAnnotation::ePushbutton) != 0) return DrawPushButton(drawing);
            return DrawCheckBox(drawing);
    }
}

// The form of the box holding content, turned back by MK's rotation.
CObjectPtr StoredForm(CDocument& document, const TWidgetDrawing& drawing, const CObjectPtr& resources,
                      ZAZ::CMemoryStream& content, int rotation) {
    const CObjectPtr form = document.CreateForm(CRect(0, 0, drawing.width, drawing.height));
    if (form == nullptr) return form;
    form->AddEntry("Resources", resources);
    content.Reset();
    form->Encode(&content, "FlateDecode", CObjectPtr());
    if (rotation == 90)
        form->AddEntry("Matrix", static_cast<CObjectPtr>(CTransformMatrix(0, 1, -1, 0, 0, 0)));
    else if (rotation == 180)
        form->AddEntry("Matrix", static_cast<CObjectPtr>(CTransformMatrix(-1, 0, 0, -1, 0, 0)));
    else if (rotation == 270)
        form->AddEntry("Matrix", static_cast<CObjectPtr>(CTransformMatrix(0, -1, 1, 0, 0, 0)));
    return form;
}

// Draws the field into a new form of the box and stores it for key and
// state, when the field kind asks for it; the kind's answer.
bool DrawAppearance(CWidgetAnnotation& widget, CDocument& document, const CObjectPtr& form,
                    CWidgetAnnotation::TFieldType type, int flags, TAnnotAPKey key, const char* state,
                    bool force, bool ok) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream(0ul, kContentBlockSize));
    const CObjectPtr resources(new CDictionaryObject());
    CAPGenerator generator(&document, resources, content.Get(), force);
    const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = widget.GetAppearanceCharacts();
    const int rotation = characteristics != nullptr ? characteristics->GetRotation() : 0;
    const CRect rect = widget.GetRect();
    const bool turned = rotation == 90 || rotation == 270;
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    TWidgetDrawing drawing{widget,
                           generator,
                           document,
                           form,
                           key,
                           state,
                           flags,
                           turned ? height : width,
                           turned ? width : height,
                           CString(),
                           ok};
    generator.Rectangle(0, 0, drawing.width, drawing.height);
    generator.SetClipPath();
    generator.EndNoPaintPath();
    if (type != CWidgetAnnotation::eFieldButton || (flags & CWidgetAnnotation::eRadio) == 0)
        DrawCharacteristics(drawing);
    drawing.da = DefaultAppearance(drawing);

    const TWidgetDrawn drawn = DrawField(drawing, type);
    if (!drawn.write) return drawn.result;
    generator.EndStream();
    const CObjectPtr stored = StoredForm(document, drawing, resources, *content, rotation);
    if (stored == nullptr) return false;
    widget.SetAppearance(key, state, stored);
    return drawn.result;
}

}  // namespace

int WidgetObjectNumber(const CWidgetAnnotation& widget) {
    return widget.GetObject() != nullptr ? widget.GetObject()->GetObjNumber() : 0;
}

CObjectPtr InheritedValue(const TWidgetDrawing& drawing, const char* key) {
    return drawing.widget.GetInheritedAttr(key, drawing.form.Get());
}

bool CWidgetAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool force) {
    const TFieldType type = GetFieldType();
    CDocument* document = GetDocument();
    if (type == eFieldOther || document == nullptr) return false;
    const CObjectPtr form = Entry(document->GetCatalog(), "AcroForm");
    const int flags = GetFieldFlags();
    const CObjectPtr value = GetInheritedAttr("V", form.Get());
    if ((GetFlags() & (eFlagHidden | eFlagNoView)) != 0 || type == eFieldSignature) {
        SetAppearance(key, state, CObjectPtr());
        return true;
    }
    if (type == eFieldText && RefusesTextField(*this, flags, value)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to create appearance stream for text field Widget annotation, flags={:d}, "
                       "obj={:d}.",
                       flags, WidgetObjectNumber(*this));
        return false;
    }
    const bool ok = WarnBeforeDrawing(*this, type, flags);
    return DrawAppearance(*this, *document, form, type, flags, key, state, force, ok);
}

}  // namespace PDF
