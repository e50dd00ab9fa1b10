// What text fields, combo boxes and list boxes show inside the widget frame:
// the value (masked, or formatted as a number by the field's format
// script), the chosen option, or the visible rows of the options with the
// selected ones highlighted.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "annotation/pdfjsnumberformat.h"
#include "annotation/pdfwidgetappearance.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsetextstream.h"
#include "zidive/color/pdfcolorspace.h"

namespace PDF {

namespace {

// A list box's rows are this many font sizes apart, its first baseline this
// many below the top inset, and its font size when DA gives none.
constexpr double kRowFactor = 1.156;
constexpr double kFirstBaselineFactor = 0.949;
constexpr double kDefaultListFontSize = 12;

CColor RgbColor(double red, double green, double blue) {
    return CColor().CreateRgbColor(red, green, blue);
}

void SetRgbFill(TWidgetDrawing& drawing, const CColor& color) {
    drawing.generator.SetFillColorSpace(drawing.widget.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    drawing.generator.SetFillColor(color, CObjectPtr());
}

CTextString TextOf(const CObjectPtr& value) {
    return value != nullptr && value->IsString() ? CTextString(CString(value->GetStringValue()))
                                                 : CTextString();
}

std::u16string Units(const CTextString& text) {
    const unsigned short* units = text;
    return units != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(units)) : std::u16string();
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One asterisk per character of the text, a surrogate pair counting once.
std::u16string Masked(const std::u16string& text) {
    std::u16string masked;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || !IsLowSurrogate(text[i]) || !IsHighSurrogate(text[i - 1])) masked += u'*';
    return masked;
}

const unsigned short* Terminated(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// The first line of the widget's own format action when it is a script;
// false when there is none or the script has no line.
bool FormatScriptLine(const CWidgetAnnotation& widget, std::u16string& line) {
    const ZAZ::CBasicMap& actions = widget.GetAdditionalActions();
    const int row = actions.GetIndex("F", 2);
    if (row < 0) return false;
    const CObjectPtr action = *static_cast<CObjectPtr*>(actions.GetValue(row));
    if (!NameIs(Entry(action, "S"), "JavaScript")) return false;
    const ZAZ::CObjectPtr<ZAZ::CTextInputStream> reader = CActionJavaScript(action).GetJavaScript();
    if (reader == nullptr) return false;
    const unsigned short* first = reader->OnReadLine();
    line = first != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(first)) : std::u16string();
    return !line.empty() || reader->GetLineEnd() != ZAZ::CTextInputStream::eNoLineEnd;
}

// Formats text by the field's number-format script: the colour code the
// format asks for, 0 without script; ok cleared when the script is refused.
int FormatNumber(TWidgetDrawing& drawing, std::u16string& text) {
    std::u16string line;
    if (!FormatScriptLine(drawing.widget, line)) return eNumberFormatPlain;
    ZAZ::CBasicString<unsigned short> formatted;
    const int result = JSNumberFormat(formatted, Terminated(text), Terminated(line));
    if (result < 0) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Unable to perform JavaScript formatting action for Widget annotation.");
        drawing.ok = false;
        return eNumberFormatPlain;
    }
    text.assign(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(formatted)),
                formatted.size());
    return result;
}

CRect Box(const TWidgetDrawing& drawing) {
    return CRect(0, 0, drawing.width, drawing.height);
}

CAnnotation::TQuadding Quadding(const TWidgetDrawing& drawing) {
    return static_cast<CAnnotation::TQuadding>(IntegerOf(InheritedValue(drawing, "Q")));
}

// A one-value field's text laid out in the box, inside "Tx" marked content.
TWidgetDrawn LayOutValue(TWidgetDrawing& drawing, const std::u16string& text, int colour) {
    CAPGenerator& generator = drawing.generator;
    generator.BeginMarkedContent("Tx", CObjectPtr());
    if (!generator.DefaultAppearance(drawing.da, Terminated(text))) return {false, false};
    if (colour == eNumberFormatRed)
        SetRgbFill(drawing, RgbColor(1, 0, 0));
    else if (colour == eNumberFormatBlack)
        SetRgbFill(drawing, RgbColor(0, 0, 0));
    const CObjectPtr maxLen = InheritedValue(drawing, "MaxLen");
    bool laidOut = true;
    if ((drawing.flags & CWidgetAnnotation::eComb) != 0 && maxLen != nullptr)
        generator.LayoutCombText(Box(drawing), Terminated(text), IntegerOf(maxLen));
    else
        laidOut =
            generator.LayoutText(Box(drawing), Terminated(text),
                                 (drawing.flags & CWidgetAnnotation::eMultiline) != 0, Quadding(drawing));
    generator.EndMarkedContent();
    return {true, drawing.ok && laidOut};
}

// An option: its display text and export value.
struct TOption {
    CTextString display;
    CTextString exported;
};

TOption OptionOf(const CObjectPtr& option) {
    if (option != nullptr && option->IsString()) return {TextOf(option), TextOf(option)};
    if (IsArray(option) && option->GetSize() == 2)
        return {TextOf(option->GetAt(1)), TextOf(option->GetAt(0))};
    return {};
}

// The rows selected by I, when every entry of I is an integer of a shown row.
bool SelectedByIndex(const CObjectPtr& indices, int top, int rows, std::vector<bool>& selected) {
    if (!IsArray(indices)) return false;
    for (int i = 0; i < indices->GetSize(); ++i) {
        const CObjectPtr index = indices->GetAt(i);
        if (!IsInteger(index) || index->GetIntegerValue() < top || index->GetIntegerValue() >= top + rows)
            return false;
    }
    for (int i = 0; i < indices->GetSize(); ++i) selected[indices->GetAt(i)->GetIntegerValue() - top] = true;
    return true;
}

// The rows whose export value is one of the field's values.
void SelectedByValue(const CObjectPtr& value, const std::vector<TOption>& shown,
                     std::vector<bool>& selected) {
    std::unordered_set<std::u16string> values;
    if (IsArray(value))
        for (int i = 0; i < value->GetSize(); ++i) values.insert(Units(TextOf(value->GetAt(i))));
    else if (value != nullptr && value->IsString())
        values.insert(Units(TextOf(value)));
    for (std::size_t row = 0; row < shown.size(); ++row)
        if (values.count(Units(shown[row].exported)) != 0) selected[row] = true;
}

void HighlightRows(TWidgetDrawing& drawing, const std::vector<bool>& selected, double rowHeight) {
    if (std::find(selected.begin(), selected.end(), true) == selected.end()) return;
    SetRgbFill(drawing, RgbColor(153.0 / 255, 193.0 / 255, 218.0 / 255));
    for (std::size_t row = 0; row < selected.size(); ++row)
        if (selected[row])
            drawing.generator.Rectangle(1, drawing.height - 1 - static_cast<double>(row + 1) * rowHeight,
                                        drawing.width - 2, rowHeight);
    drawing.generator.FillPath();
}

void ShowRows(TWidgetDrawing& drawing, const std::vector<TOption>& shown, double size, double rowHeight) {
    CAPGenerator& generator = drawing.generator;
    const bool unicode = generator.IsUnicodeFont();
    generator.BeginText();
    double y = drawing.height - 1 - kFirstBaselineFactor * size;
    for (const TOption& option : shown) {
        const std::u16string text = Units(option.display);
        generator.SetTextPosition(2, y);
        generator.ShowTextEx(Terminated(text), nullptr, static_cast<int>(text.size()), unicode);
        y -= rowHeight;
    }
    generator.EndText();
}

// The number of rows the box shows from top on, at most the options left.
int VisibleRows(double height, double rowHeight, int options, int top) {
    const double rows =
        std::min(std::trunc((height - 1) / rowHeight) + 1, static_cast<double>(options - top));
    return rows > 0 ? static_cast<int>(rows) : 0;
}

}  // namespace

TWidgetDrawn DrawTextField(TWidgetDrawing& drawing) {
    std::u16string text = Units(TextOf(InheritedValue(drawing, "V")));
    if (text.empty()) return {true, drawing.ok};
    if ((drawing.flags & CWidgetAnnotation::ePassword) != 0) text = Masked(text);
    const int colour = FormatNumber(drawing, text);
    return LayOutValue(drawing, text, colour);
}

TWidgetDrawn DrawComboBox(TWidgetDrawing& drawing) {
    CObjectPtr value = InheritedValue(drawing, "V");
    if (IsArray(value)) {
        if (value->GetSize() == 0) return {true, drawing.ok};
        value = value->GetAt(0);
    }
    if (value == nullptr || !value->IsString() || value->GetStringValue().IsEmpty())
        return {true, drawing.ok};
    CTextString text = TextOf(value);
    const CObjectPtr options = drawing.widget.GetFieldAttr("Opt");
    for (int i = 0; IsArray(options) && i < options->GetSize(); ++i) {
        const CObjectPtr option = options->GetAt(i);
        if (!IsArray(option) || option->GetSize() != 2) continue;
        const CObjectPtr exported = option->GetAt(0);
        if (exported == nullptr || !exported->IsString() ||
            exported->GetStringValue() != value->GetStringValue())
            continue;
        text = TextOf(option->GetAt(1));
        break;
    }
    if (text.IsEmpty()) return {true, drawing.ok};
    return LayOutValue(drawing, Units(text), eNumberFormatPlain);
}

TWidgetDrawn DrawListBox(TWidgetDrawing& drawing) {
    const CObjectPtr options = drawing.widget.GetFieldAttr("Opt");
    if (!IsArray(options)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to create appearance for list box field: missing Opt.");
        return {true, drawing.ok};
    }
    CDAParser parser(&drawing.document, drawing.da);
    parser.Parse();
    double size = parser.m_gs.m_dFontSize;
    if (!(size > 0)) size = kDefaultListFontSize;
    const double rowHeight = kRowFactor * size;
    const int count = options->GetSize();
    // A top index from the file is kept among the options.
    const int top = std::clamp(IntegerOf(drawing.widget.GetFieldAttr("TI")), 0, std::max(count - 1, 0));
    const int rows = VisibleRows(drawing.height, rowHeight, count, top);
    std::vector<TOption> shown;
    shown.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) shown.push_back(OptionOf(options->GetAt(top + row)));
    std::vector<bool> selected(shown.size(), false);
    if (!SelectedByIndex(drawing.widget.GetFieldAttr("I"), top, rows, selected))
        SelectedByValue(InheritedValue(drawing, "V"), shown, selected);

    CAPGenerator& generator = drawing.generator;
    generator.BeginMarkedContent("Tx", CObjectPtr());
    HighlightRows(drawing, selected, rowHeight);
    if (!generator.DefaultAppearance(drawing.da, nullptr)) return {false, false};
    if (generator.GetFontSize() == 0) generator.SetFontSize(kDefaultListFontSize);
    ShowRows(drawing, shown, size, rowHeight);
    generator.EndMarkedContent();
    return {true, drawing.ok};
}

}  // namespace PDF
