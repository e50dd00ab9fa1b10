// What buttons show inside the widget frame: a push button its caption, a
// check box its square frame and, in an on state, its check character, a
// radio button its ring with a bevel and, in an on state, its dot.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "annotation/pdfwidgetappearance.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffonttables.h"

namespace PDF {

namespace {

// The state name of a button that is not on. Such a button may still get its frame, but neither a
// check character nor a dot.
constexpr const char* kOffState = "Off";
// Gray of a pressed check box and of the light half of a bevel, and of its
// dark half.
constexpr double kLightGray = 0.75293;
constexpr double kDarkGray = 0.501953;
// The colour of a pressed radio button.
constexpr double kPressedRed = 0.749023, kPressedGreenBlue = 0.250977;
// cos 45° and the control-point factor of a quarter circle.
constexpr double kCos45 = 0.7071;
// This is 4/3·(√2 − 1), the control distance, in radii, at which one Bézier curve closely follows
// a quarter circle.
constexpr double kQuarterCircle = 0.5522847498307936;
// The check mark of ZapfDingbats.
constexpr unsigned short kCheckCharacter = '4';

// Compares each table entry by its full name and answers null when none matches.
const CStandardFont* ZapfDingbats() {
    for (const CStandardFont& standard : g_StandardFont)
        if (std::u16string_view(standard.m_name) == u"ZapfDingbats") return &standard;
    return nullptr;
}

CColor GrayColor(double gray) {
    CColor color;
    color.m_count = 1;
    color.m_components[0] = gray;
    return color;
}

// The colour space goes first: in PDF, choosing a space resets the colour to that space's initial
// value, so the opposite order would lose the gray. 0 is black and 1 is white.
void SetGrayFill(TWidgetDrawing& drawing, double gray) {
    drawing.generator.SetFillColorSpace(drawing.widget.CreateColorSpace(DOC::IColorSpace::eDeviceGray));
    drawing.generator.SetFillColor(GrayColor(gray), CObjectPtr());
}

void SetGrayStroke(TWidgetDrawing& drawing, double gray) {
    drawing.generator.SetStrokeColorSpace(drawing.widget.CreateColorSpace(DOC::IColorSpace::eDeviceGray));
    drawing.generator.SetStrokeColor(GrayColor(gray), CObjectPtr());
}

// Beveled and inset borders always frame a check box or radio button; the
// other styles when they have a width and, in which, the characteristics
// allow it.
bool DrawsFrame(const TWidgetDrawing& drawing, bool characteristicsAllow) {
    const CBaseAnnotBorder* border = drawing.widget.GetBorder();
    // A cast of a null border gives null too, so a missing border and one without a style both
    // count as solid here. The test of border in the last line tells them apart: a missing one
    // draws no frame.
    const auto* style = dynamic_cast<const CAnnotBorderStyle*>(border);
    const TPDFAnnotBorderStyle kind = style != nullptr ? style->m_eStyle : ePDFAnnotBorderSolid;
    if (kind == ePDFAnnotBorderBeveled || kind == ePDFAnnotBorderInset) return true;
    const bool plain =
        kind == ePDFAnnotBorderSolid || kind == ePDFAnnotBorderDashed || kind == ePDFAnnotBorderUnderline;
    // The null test has to come before the width is read. A solid border of width 1 is framed if
    // characteristicsAllow is set, one of width 0 is not, whereas a beveled one of width 0 has
    // already been accepted.
    return plain && border != nullptr && border->m_dWidth > 0 && characteristicsAllow;
}

bool IsOff(const char* state) {
    return std::strcmp(state, kOffState) == 0;
}

// Whether a state other than state and Off already has an appearance of key.
bool OtherStateHasAppearance(const TWidgetDrawing& drawing) {
    // The name comparison needs a non-null drawing.state, which DrawCheckBox tests before it calls
    // this. Off is skipped because it has no check character whose presence could matter.
    const CWidgetAnnotation& widget = drawing.widget;
    for (int position = widget.GetAppearanceNamesBegin(); position != widget.GetAppearanceNamesEnd();
         position = widget.GetAppearanceNamesNext(position)) {
        const char* name = widget.GetAppearanceNamesValue(position);
        if (name == nullptr || std::strcmp(name, drawing.state) == 0 || IsOff(name)) continue;
        if (widget.GetAppearance(drawing.key, name) != nullptr) return true;
    }
    return false;
}

unsigned short CheckCharacter(const TWidgetDrawing& drawing) {
    const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = drawing.widget.GetAppearanceCharacts();
    // The empty caption has to be ruled out before its first unit is read below. Of a longer
    // caption, only that first unit is used.
    if (characteristics == nullptr || characteristics->GetCaption().IsEmpty()) return kCheckCharacter;
    return characteristics->GetCaption().GetData()[0];
}

// The ring of radius r about the origin, filled, and its edge stroked.
void DrawRing(CAPGenerator& generator, double r) {
    // Both steps use the colours the caller has set. The edge runs at r - 0.5 so that a stroke one
    // unit wide covers r - 1 to r and does not reach outside the filled disc.
    generator.Circle(0, 0, r);
    generator.FillPath();
    generator.Circle(0, 0, r - 0.5);
    generator.CloseSubpath();
    generator.StrokePath();
}

// Half a circle of radius rho from (sign·rho, 0) through (0, sign·rho).
void DrawHalfCircle(CAPGenerator& generator, double rho, double sign) {
    // A negative sign negates every coordinate, which turns the half circle about the origin. With
    // rho 10 and sign 1, k is about 5.52 and the arc runs from (10, 0) over (0, 10) to (-10, 0);
    // with sign -1 it runs from (-10, 0) over (0, -10) to (10, 0).
    const double r = sign * rho, k = kQuarterCircle * r;
    generator.Move(r, 0);
    generator.Curve(r, k, k, r, 0, r);
    generator.Curve(-k, r, -r, k, -r, 0);
    generator.StrokePath();
}

void DrawBevel(TWidgetDrawing& drawing, double cx, double cy, double r) {
    CAPGenerator& generator = drawing.generator;
    const bool normal = drawing.key == eAnnotAPNormal;
    // Save and Restore bracket each matrix because CTM adds to the matrix in force; without them
    // the second move to (cx, cy) would start from the first one.
    generator.Save();
    generator.CTM(CTransformMatrix(1, 0, 0, 1, cx, cy));
    DrawRing(generator, r);
    generator.Restore();
    if (normal) SetGrayStroke(drawing, kDarkGray);
    generator.Save();
    // Besides moving to the centre, this turns by 45° counterclockwise, so the two halves meet on
    // the diagonal: sign 1 gives the upper left half, sign -1 the lower right one. Their radius is
    // one unit less than that of the ring's edge. For a pressed button the first half keeps the
    // stroke colour that the ring had.
    generator.CTM(CTransformMatrix(kCos45, kCos45, -kCos45, kCos45, cx, cy));
    DrawHalfCircle(generator, r - 1.5, 1);
    SetGrayStroke(drawing, normal ? kLightGray : 1);
    DrawHalfCircle(generator, r - 1.5, -1);
    generator.Restore();
}

}  // namespace

// Without a caption or an icon the frame alone is a complete appearance and is written. An icon
// without a caption is refused, so nothing is stored.
TWidgetDrawn DrawPushButton(TWidgetDrawing& drawing) {
    const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = drawing.widget.GetAppearanceCharacts();
    if (characteristics == nullptr) return {true, drawing.ok};
    const CTextString& caption = characteristics->GetCaption();
    if (caption.IsEmpty()) {
        if (characteristics->GetIcon() == nullptr) return {true, drawing.ok};
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to create appearance stream for button Widget annotation because of icon, "
                       "flags={:d}, obj={:d}.",
                       drawing.flags, WidgetObjectNumber(drawing.widget));
        return {false, false};
    }
    CAPGenerator& generator = drawing.generator;
    if (!generator.DefaultAppearance(drawing.da, caption)) return {false, false};
    // The false asks for a single line, the place where text fields pass their multiline flag. If
    // the layout fails, the appearance is still written but the answer becomes false.
    const bool laidOut = generator.LayoutText(CRect(0, 0, drawing.width, drawing.height), caption, false,
                                              CAnnotation::eQuaddingCentered);
    return {true, drawing.ok && laidOut};
}

TWidgetDrawn DrawCheckBox(TWidgetDrawing& drawing) {
    // A read-only field stores nothing, and that counts as success, unlike the refused rollover
    // below.
    if ((drawing.flags & CWidgetAnnotation::eReadOnly) != 0) return {false, true};
    if (drawing.key == eAnnotAPRollover) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Creation of rollover appearance stream for check box not supported, obj={:d}.",
                       WidgetObjectNumber(drawing.widget));
        return {false, false};
    }
    CAPGenerator& generator = drawing.generator;
    const double w = drawing.width, h = drawing.height;
    if (DrawsFrame(drawing, drawing.widget.GetAppearanceCharacts() == nullptr)) {
        SetGrayFill(drawing, drawing.key == eAnnotAPDown ? kLightGray : 1);
        generator.Rectangle(0, 0, w, h);
        generator.FillPath();
        // Inset by half a unit, so that a stroke one unit wide stays within the box instead of
        // being halved by the frame's clip.
        generator.Rectangle(0.5, 0.5, w - 1, h - 1);
        generator.StrokePath();
    }
    // The null test has to stay first, since both other tests compare the state as a string. Each
    // of the three cases leaves the box with its frame but no check character.
    if (drawing.state == nullptr || OtherStateHasAppearance(drawing) || IsOff(drawing.state))
        return {true, true};
    generator.Rectangle(1, 1, w - 2, h - 2);
    // The clip is taken from the rectangle just built, and ending the path without painting keeps
    // that rectangle invisible. From here on the character cannot cover the outer unit of the box.
    generator.SetClipPath();
    generator.EndNoPaintPath();
    SetGrayFill(drawing, 0);
    const unsigned short check = CheckCharacter(drawing);
    generator.DefaultAppearance(drawing.da, nullptr);
    // Set after the default appearance, so that ZapfDingbats is in force whatever font DA names;
    // the check character is a code of this font.
    if (generator.SetFont(ZapfDingbats(), nullptr, 0) == nullptr) return {false, false};
    generator.LayoutCheck(CRect(0, 0, w, h), check);
    return {true, true};
}

TWidgetDrawn DrawRadioButton(TWidgetDrawing& drawing) {
    const int object = WidgetObjectNumber(drawing.widget);
    if ((drawing.flags & CWidgetAnnotation::eReadOnly) != 0) return {false, true};
    if (drawing.key == eAnnotAPRollover) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Creation of rollover appearance stream for radio button not supported, obj={:d}.",
                       object);
        return {false, false};
    }
    if (drawing.state == nullptr) {
        CVRN_LOG_ERROR(
            ZAZ::Logging::sz_Zidive,
            "Appearance stream for radio button cannot be created without appearance state, obj={:d}",
            object);
        return {false, false};
    }
    const CRect rect = drawing.widget.GetRect();
    // The absolute values allow corners in either order. A rectangle of 20 by 12 gives the centre
    // (10, 6) and the radius 6, the largest circle that fits.
    const double cx = std::fabs(rect.right - rect.left) / 2, cy = std::fabs(rect.top - rect.bottom) / 2;
    const double r = std::min(cx, cy);
    // The fill has to be chosen before DrawBevel, whose ring is filled with the current colour.
    if (drawing.key == eAnnotAPDown) {
        drawing.generator.SetFillColorSpace(drawing.widget.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
        drawing.generator.SetFillColor(
            CColor().CreateRgbColor(kPressedRed, kPressedGreenBlue, kPressedGreenBlue), CObjectPtr());
    } else {
        SetGrayFill(drawing, 1);
    }
    const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = drawing.widget.GetAppearanceCharacts();
    if (DrawsFrame(drawing, characteristics == nullptr || characteristics->GetBorderColor() != nullptr))
        DrawBevel(drawing, cx, cy, r);
    if (!IsOff(drawing.state)) {
        SetGrayFill(drawing, 0);
        // This move is not enclosed in Save and Restore, so it stays in force afterwards and the
        // dot has to be the last thing drawn here. With r = 6 the dot's radius is 2.
        drawing.generator.CTM(CTransformMatrix(1, 0, 0, 1, cx, cy));
        drawing.generator.Circle(0, 0, r / 2 - 1);
        drawing.generator.FillPath();
    }
    return {true, true};
}

}  // namespace PDF
