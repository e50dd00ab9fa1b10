// The icons of sticky notes and file attachments: fixed drawings in the
// annotation's colour, one form per document for each colour and icon name
// (the opacity wrapper is made per annotation), stored as the normal
// appearance with the annotation's rectangle sized to the icon.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "annotation/pdfapgenerator.h"
#include "content/pdfcontentgeneratorex.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The drawings in a small path language: "m", "l" (x y), "c" (three
// points), "re" (x y w h), "h", and the painting operators "S", "f", "B".
constexpr const char* kCommentBubble =
    "m 19.62 7.52 c 19.62 5.72 18.12 4.26 16.28 4.26 l 9.07 4.25 l 4.93 0.32 l 6.03 4.26 l 3.7 4.26 c "
    "1.86 4.26 0.36 5.72 0.36 7.52 l 0.36 14.37 c 0.36 16.17 1.86 17.63 3.7 17.63 l 16.28 17.63 c "
    "18.12 17.63 19.62 16.17 19.62 14.37 l 19.62 7.52 h B";
// Three bars with rounded ends, the lowest one shorter. Each is closed and filled by its own "h
// f", so none depends on the next.
constexpr const char* kCommentBars =
    "m 3.87 14.41 c 3.7 14.41 3.57 14.28 3.57 14.11 c 3.57 13.95 3.7 13.81 3.87 13.81 l 16.1 13.81 c "
    "16.27 13.81 16.41 13.95 16.41 14.11 c 16.41 14.28 16.27 14.41 16.1 14.41 l 3.87 14.41 h f m 3.87 "
    "11.23 c 3.7 11.23 3.57 11.1 3.57 10.93 c 3.57 10.76 3.7 10.63 3.87 10.63 l 16.1 10.63 c 16.27 "
    "10.63 16.41 10.76 16.41 10.93 c 16.41 11.1 16.27 11.23 16.1 11.23 l 3.87 11.23 h f m 3.87 8.05 c "
    "3.7 8.05 3.57 7.91 3.57 7.75 c 3.57 7.58 3.7 7.45 3.87 7.45 l 12.84 7.45 c 13.01 7.45 13.15 7.58 "
    "13.15 7.75 c 13.15 7.91 13.01 8.05 12.84 8.05 l 3.87 8.05 h f";
// The folded corner at the lower right; y grows upwards, and the corner ends near y 7 in a box 20
// high.
constexpr const char* kNoteCorner =
    "m 11.28 0.54 c 11.7 0.88 11.65 7.15 11.65 7.15 c 11.65 7.15 17.69 6.79 17.53 6.54 c 17.44 6.41 "
    "11.07 0.36 11.28 0.54 h B";
// There is no "h" here: the last line ends at 10.97 0.42, only 0.01 from the starting point, so
// the outline meets itself without being closed.
constexpr const char* kNotePage =
    "m 10.97 0.41 c 11.48 0.41 11.8 1.25 11.79 2.3 c 11.78 3.98 11.79 5.98 11.79 5.98 c 11.79 5.98 "
    "14.71 5.98 16.36 6 c 17.11 6 17.61 6.41 17.62 6.84 c 17.62 8.26 17.62 19.65 17.62 19.65 l 0.38 "
    "19.65 l 0.38 0.4 l 10.97 0.42 B";
constexpr const char* kNoteBars =
    "m 4.36 15.91 c 4.23 15.91 4.12 15.75 4.12 15.55 c 4.12 15.36 4.23 15.2 4.36 15.2 l 13.79 15.2 c "
    "13.92 15.2 14.03 15.36 14.03 15.55 c 14.03 15.75 13.92 15.91 13.79 15.91 l 4.36 15.91 h f m 4.36 "
    "12.16 c 4.23 12.16 4.12 12 4.12 11.81 c 4.12 11.61 4.23 11.45 4.36 11.45 l 13.79 11.45 c 13.92 "
    "11.45 14.03 11.61 14.03 11.81 c 14.03 12 13.92 12.16 13.79 12.16 l 4.36 12.16 h f m 4.36 8.41 c "
    "4.23 8.41 4.12 8.25 4.12 8.06 c 4.12 7.86 4.23 7.7 4.36 7.7 l 11.27 7.7 c 11.41 7.7 11.51 7.86 "
    "11.51 8.06 c 11.51 8.25 11.41 8.41 11.27 8.41 l 4.36 8.41 h f";
// Operators stand before their numbers, the reverse of a PDF content stream. This square spans
// 0.27 to 19.65 across the box of 20, which leaves room for the outline.
constexpr const char* kGraphFrame = "re 0.27 0.24 19.38 19.38 B";
// The four rectangles of kGraphBars moved 0.55 right and 0.55 down: 5.79 1.9 becomes 6.34 1.35. A
// change to one list needs the same change in the other. A single "B" paints all four.
constexpr const char* kGraphShadows =
    "re 6.34 1.35 3.09 8.89 re 1.89 1.35 3.09 13.18 re 10.79 1.35 3.09 16.25 re 15.24 1.35 3.1 11.81 "
    "B";
constexpr const char* kGraphBars =
    "re 5.79 1.9 3.1 8.88 re 1.34 1.9 3.1 13.17 re 10.25 1.9 3.09 16.24 re 14.7 1.9 3.09 11.8 B";
// One closed outline around the whole wire, not a centre line, so it can be filled with the
// annotation's colour and edged in black.
constexpr const char* kPaperclip =
    "m 0.51 13.63 c 0.51 13.25 0.48 4.38 0.48 3.74 c 0.48 3.29 0.49 1.93 1.38 1.05 c 1.89 0.55 2.59 "
    "0.31 3.45 0.32 c 5.46 0.36 6.6 1.61 6.57 3.76 c 6.56 4.66 6.57 10.39 6.57 10.45 c 6.57 10.7 6.36 "
    "10.9 6.11 10.9 c 5.86 10.9 5.65 10.7 5.65 10.44 c 5.65 10.21 5.64 4.66 5.65 3.75 c 5.67 2.09 "
    "4.95 1.27 3.44 1.24 c 2.83 1.23 2.35 1.39 2.03 1.71 c 1.4 2.32 1.4 3.39 1.4 3.75 c 1.4 4.37 1.43 "
    "13.24 1.43 13.63 c 1.43 13.97 1.52 15.65 3.03 15.65 c 3.91 15.65 4.29 15.09 4.29 13.77 l 4.29 "
    "13.63 c 4.3 13.3 4.28 9.3 4.27 7.24 c 4.27 7.23 4.27 7.22 4.27 7.21 c 4.28 7 4.25 6.32 3.96 6.03 "
    "c 3.87 5.94 3.76 5.89 3.6 5.9 c 2.85 5.91 2.86 7.23 2.86 7.24 l 2.84 10.81 c 2.83 11.07 2.63 "
    "11.27 2.37 11.27 c 2.12 11.27 1.92 11.06 1.92 10.81 l 1.94 7.24 c 1.93 6.47 2.26 5 3.59 4.98 c "
    "3.99 4.97 4.35 5.12 4.62 5.4 c 5.21 6.01 5.2 7.06 5.19 7.24 c 5.19 7.5 5.22 13.24 5.2 13.66 l "
    "5.2 13.77 c 5.21 14.92 4.92 15.61 4.51 16.03 c 4.08 16.45 3.53 16.57 3.03 16.57 c 1.05 16.57 "
    "0.52 14.72 0.51 13.63 h B";
// The same outline twice, first filled, then stroked; an edit has to be made in both halves. The
// hole around 3.73 7.98 runs clockwise and the body counterclockwise, so the hole stays open under
// the nonzero winding rule as well as the even-odd one. Turning one of them round would fill it
// under the nonzero rule.
constexpr const char* kTagBody =
    "m 18.32 15.63 l 5.48 15.63 c 4.78 15.63 4.41 15.03 4.41 15.03 l 1.75 9.23 c 1.54 8.89 1.44 8.44 "
    "1.44 8 l 1.44 7.97 c 1.44 7.54 1.54 7.09 1.75 6.75 l 4.42 0.94 c 4.42 0.94 4.78 0.35 5.48 0.35 l "
    "18.32 0.35 c 19.02 0.35 19.58 0.95 19.58 1.69 l 19.58 14.29 c 19.58 15.03 19.02 15.63 18.32 "
    "15.63 m 3.73 7 c 3.18 7 2.74 7.44 2.74 7.98 c 2.74 8.52 3.18 8.96 3.73 8.96 c 4.28 8.96 4.72 "
    "8.52 4.72 7.98 c 4.72 7.44 4.28 7 3.73 7 h f m 18.32 15.63 l 5.48 15.63 c 4.78 15.63 4.41 15.03 "
    "4.41 15.03 l 1.75 9.23 c 1.54 8.89 1.44 8.44 1.44 8 l 1.44 7.97 c 1.44 7.54 1.54 7.09 1.75 6.75 "
    "l 4.42 0.94 c 4.42 0.94 4.78 0.35 5.48 0.35 l 18.32 0.35 c 19.02 0.35 19.58 0.95 19.58 1.69 l "
    "19.58 14.29 c 19.58 15.03 19.02 15.63 18.32 15.63 m 3.73 7 c 3.18 7 2.74 7.44 2.74 7.98 c 2.74 "
    "8.52 3.18 8.96 3.73 8.96 c 4.28 8.96 4.72 8.52 4.72 7.98 c 4.72 7.44 4.28 7 3.73 7 h S";
constexpr const char* kTagBars =
    "m 7.52 11.86 c 7.4 11.86 7.3 11.71 7.3 11.53 c 7.3 11.34 7.4 11.19 7.52 11.19 l 16.28 11.19 c "
    "16.4 11.19 16.5 11.34 16.5 11.53 c 16.5 11.71 16.4 11.86 16.28 11.86 l 7.52 11.86 h f m 7.52 8.3 "
    "c 7.4 8.3 7.3 8.15 7.3 7.96 c 7.3 7.78 7.4 7.63 7.52 7.63 l 16.28 7.63 c 16.4 7.63 16.5 7.78 "
    "16.5 7.96 c 16.5 8.15 16.4 8.3 16.28 8.3 l 7.52 8.3 h f m 7.52 4.74 c 7.4 4.74 7.3 4.59 7.3 4.4 "
    "c 7.3 4.21 7.4 4.06 7.52 4.06 l 13.94 4.06 c 14.06 4.06 14.16 4.21 14.16 4.4 c 14.16 4.59 14.06 "
    "4.74 13.94 4.74 l 7.52 4.74 h f";
// Two open curves and a small ring, all ending in "S": the string is only stroked, so the current
// fill colour has no effect on it.
constexpr const char* kTagString =
    "m 3.03 8.77 c 3.03 8.77 3.47 8.41 3.32 7.89 c 3.17 7.36 1.16 7.29 0.68 6.3 c 0.2 5.3 0.68 2.9 "
    "0.68 2.9 S m 2.45 1.9 c 2.45 1.9 1.08 5.77 0.68 7.47 c 0.33 8.96 1.71 9.16 1.71 9.16 S m 1.28 "
    "6.43 c 1.28 6.32 1.08 6.24 0.83 6.24 c 0.58 6.24 0.38 6.32 0.38 6.43 c 0.38 6.54 0.58 6.63 0.83 "
    "6.63 c 1.08 6.63 1.28 6.54 1.28 6.43 h S";
// The needle is painted first, so that the head covers its open top edge. The control point at x
// -0.51 lies outside the box, but the curve only bends towards it and stays inside.
constexpr const char* kPinNeedleAndHead =
    "m 6.63 6.35 l 7.04 0.36 l 7.4 6.35 B m 11.95 19.58 c 12.63 19.53 9.78 16.31 9.78 16.31 l 9.78 "
    "10.26 c 9.78 10.26 14.37 7.11 13.51 6.42 c 12.74 6.16 1.4 6.22 0.52 6.41 c -0.51 7.17 4.33 10.25 "
    "4.33 10.25 l 4.33 16.31 c 4.33 16.31 1.42 19.58 2.16 19.58 c 2.91 19.58 11.27 19.63 11.95 19.58 "
    "h B";
constexpr const char* kPinLines =
    "m 4.31 16.39 c 4.31 16.39 6.08 16.21 7.08 16.22 c 8.02 16.23 9.65 16.39 9.65 16.39 S m 4.53 "
    "10.11 c 4.53 10.11 6.16 10.28 7.29 10.28 c 8.4 10.29 9.86 10.11 9.86 10.11 S";

// Replays one of the paths above on the generator: reads an operator, then as many numbers as it
// takes, and makes the matching call. The path must be well formed, with all the numbers an
// operator needs, and must not end in a space, since the loop tests for the end before it skips
// blanks and would then step over the terminator.
void Trace(CContentGeneratorEx& generator, const char* path) {
    // Six is the most an operator takes, for the three points of "c".
    double v[6];
    // The paths are written with a decimal point: read without the process
    // locale, which may use a comma.
    auto numbers = [&path, &v](int count) {
        // Blanks are skipped by hand because from_chars accepts no leading space. It returns the
        // first character it did not use, and since path is captured by reference, the main loop
        // goes on from there: after "l 4.93 0.32" v starts with 4.93 and 0.32 and path stands
        // behind the 2.
        for (int i = 0; i < count; ++i) {
            while (*path == ' ') ++path;
            path = std::from_chars(path, path + std::strlen(path), v[i]).ptr;
        }
    };
    while (*path != '\0') {
        while (*path == ' ') ++path;
        const char op = *path++;
        // The only operator of two letters; the "e" is dropped here, so that the switch can test a
        // single character.
        if (op == 'r') ++path;  // "re"
        switch (op) {
            case 'm':
                numbers(2);
                generator.Move(v[0], v[1]);
                break;
            case 'l':
                numbers(2);
                generator.Line(v[0], v[1]);
                break;
            case 'c':
                numbers(6);
                generator.Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            case 'r':
                numbers(4);
                generator.Rectangle(v[0], v[1], v[2], v[3]);
                break;
            case 'h':
                generator.CloseSubpath();
                break;
            case 'S':
                generator.StrokePath();
                break;
            case 'f':
                generator.FillPath();
                break;
            case 'B':
                generator.StrokeAndFillPath();
                break;
            // An unknown character draws nothing, and the loop goes on with the next one.
            default:
                break;
        }
    }
}

// The colours an icon is drawn with, in the space of the annotation colour.
struct TIconPaint {
    // Differs from the annotation's own colour when that has no colour space: IconSpace then
    // supplies black gray.
    CColor colour;
    CColor black;
    CColor white;
};

// Black and white need as many components as the colour, because all three are used in the one
// colour space set by IconForm. Four components are inks: white is 0 0 0 0 and black is 0 0 0 1.
// With one or three components light is added, so white is all ones, and black keeps the zeros
// expected in a new CColor.
TIconPaint PaintIn(const CColor& colour) {
    TIconPaint paint{colour, CColor(), CColor()};
    paint.black.m_count = paint.white.m_count = colour.m_count;
    for (int i = 0; i < colour.m_count; ++i) paint.white.m_components[i] = colour.m_count == 4 ? 0 : 1;
    if (colour.m_count == 4) paint.black.m_components[3] = 1;
    return paint;
}

// The components are read in the colour spaces current in the generator, so these must be set
// before a drawing function runs.
void Paint(CContentGeneratorEx& generator, const CColor& fill, const CColor& stroke) {
    generator.SetFillColor(fill, CObjectPtr());
    generator.SetStrokeColor(stroke, CObjectPtr());
}

// The bubble comes first, in the annotation's colour with a black edge; then the fill turns black
// for the bars. In the opposite order the bubble would cover them.
void DrawComment(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.colour, paint.black);
    generator.LineJoin(1);
    generator.LineWidth(0.6);
    Trace(generator, kCommentBubble);
    generator.SetFillColor(paint.black, CObjectPtr());
    Trace(generator, kCommentBars);
}

void DrawNote(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.colour, paint.black);
    generator.LineJoin(0);
    generator.LineWidth(0.61);
    Trace(generator, kNoteCorner);
    Trace(generator, kNotePage);
    // Only the fill changes, since the bars are filled and not stroked.
    generator.SetFillColor(paint.black, CObjectPtr());
    Trace(generator, kNoteBars);
}

// Painted from back to front: white frame, black shadows, coloured bars. The bars cover most of
// the shadows and leave a strip of 0.55 at the right and bottom.
void DrawGraph(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.white, paint.black);
    generator.LineWidth(0.39);
    Trace(generator, kGraphFrame);
    generator.SetFillColor(paint.black, CObjectPtr());
    Trace(generator, kGraphShadows);
    generator.SetFillColor(paint.colour, CObjectPtr());
    Trace(generator, kGraphBars);
}

void DrawPaperclip(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.colour, paint.black);
    generator.LineWidth(0.59);
    Trace(generator, kPaperclip);
}

void DrawTag(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.colour, paint.black);
    generator.LineWidth(0.59);
    Trace(generator, kTagBody);
    // Black for the bars; the string drawn last uses the stroke colour, which has been black from
    // the start.
    generator.SetFillColor(paint.black, CObjectPtr());
    Trace(generator, kTagBars);
    Trace(generator, kTagString);
}

void DrawPushPin(CContentGeneratorEx& generator, const TIconPaint& paint) {
    Paint(generator, paint.colour, paint.black);
    generator.LineWidth(0.61);
    Trace(generator, kPinNeedleAndHead);
    // The contour lines on the head are finer than its outline. The width has to change between
    // the two paths, as it applies when a path is stroked.
    generator.LineWidth(0.2);
    Trace(generator, kPinLines);
}

using TDrawing = void (*)(CContentGeneratorEx&, const TIconPaint&);

// The key of an icon in the document's shared appearances: the kind, each
// colour component and the icon name.
std::string IconKey(const char* kind, const CColor& colour, const CName& name) {
    // A yellow comment gets "SN_1.000000_1.000000_0.000000_Comment". The kind keeps notes and
    // attachments with equal names apart. The opacity is not part of the key because the shared
    // form does not contain it; whatever else changes the drawing must be added here, or an icon
    // drawn earlier would be returned.
    std::string key = kind;
    char component[64];
    for (int i = 0; i < colour.m_count; ++i) {
        std::snprintf(component, sizeof component, "%f_", colour.m_components[i]);
        key += component;
    }
    return key += name.ToStringView();
}

// The icon form of colour (in space) drawn by draw, shared through the
// document; empty when no form can be made.
CObjectPtr IconForm(CDocument& document, const std::string& key, const CRect& box, CColorSpace* space,
                    const CColor& colour, bool roundJoins, TDrawing draw) {
    ZAZ::CIObjectMap<char*>& shared = document.GetAppearanceObjects();
    // A null entry, or one that is not a PDF object, fails the cast and leads to a new drawing.
    if (auto* cached = dynamic_cast<PDF::CObject*>(shared[key.c_str()])) return CObjectPtr(cached);
    const CObjectPtr form = document.CreateForm(box);
    // Returned before anything is entered in the map, so a later call with this key tries again.
    if (form == nullptr) return form;
    const CObjectPtr resources(new CDictionaryObject());
    // The form and the generator share this one dictionary, so resources added while drawing
    // belong to the form.
    form->AddEntry("Resources", resources);
    {
        // The encoder completes its data when the last reference to it goes.
        const CByteStreamPtr encoder = form->GetEncodeFilter("FlateDecode", CObjectPtr());
        // Gets only a plain pointer to the encoder. Being declared after it, the generator is
        // destroyed first and does not outlive it.
        CContentGeneratorEx generator(&document, resources, encoder.Get());
        generator.m_iPrecision = 6;
        // A form inherits the graphics state of the place where it is painted, so the settings the
        // drawings depend on are written into the stream itself.
        generator.FlatnessTolerance(0);
        generator.MiterLimit(4);
        generator.LineCap(0);
        generator.DashPattern(nullptr, 0, 0);
        // Must come before draw, which sets only colour components and relies on the space being
        // chosen.
        generator.SetStrokeColorSpace(space);
        generator.SetFillColorSpace(space);
        // The attachment icons ask for round joins here; the drawings for notes set their own
        // join.
        if (roundJoins) generator.LineJoin(1);
        draw(generator, PaintIn(colour));
        generator.EndStream();
    }
    // Entered only after the block above has ended and the encoder reference is gone, so that
    // later annotations share a finished form.
    shared.AddEntry(key.c_str(), static_cast<ZAZ::CObject*>(form.Get()));
    return form;
}

// Stores icon (wrapped for the annotation's opacity) as the normal
// appearance and gives the rectangle the icon's size, keeping its top-left
// corner.
void PlaceIcon(CMarkupAnnotation& annotation, CObjectPtr icon, const char* state) {
    CObjectPtr appearance = icon;
    // The wrapper goes into a variable of its own, and the form in the document's map remains the
    // plain icon for annotations with another opacity.
    if (annotation.GetOpacity() != 1)
        appearance = MakeAS(annotation.GetDocument()->GetFile(), icon, annotation.GetOpacity());
    annotation.SetAppearance(eAnnotAPNormal, state, appearance);
    CRect box;
    // Taken from the appearance actually stored, which is the wrapper if there is one.
    box = Entry(appearance, "BBox");
    CRect rect = annotation.GetRect();
    const double width = box.right - box.left, height = box.top - box.bottom;
    // Only the right and bottom edges move. With an icon of 20 by 18, a rectangle from 100 to 150
    // across and 650 to 700 upwards becomes 100 to 120 and 682 to 700.
    if (rect.right - rect.left != width) rect.right = rect.left + width;
    if (rect.top - rect.bottom != height) rect.bottom = rect.top - height;
    annotation.SetRect(rect);
}

// The annotation's colour and its device space; a colour without one is
// drawn in black gray.
CColorSpace* IconSpace(CMarkupAnnotation& annotation, CColor& colour) {
    // Fills colour for the caller as well as returning the space, so the two always match in
    // component count. The fallback has one component left at its initial value and does not
    // change the annotation's own colour.
    colour = annotation.GetColor();
    if (CColorSpace* space = annotation.GetColorSpace()) return space;
    colour = CColor();
    colour.m_count = 1;
    return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
}

bool CreateIcon(CMarkupAnnotation& annotation, const char* kind, const CName& name, const CRect& box,
                bool roundJoins, TDrawing draw, const char* state) {
    CDocument* document = annotation.GetDocument();
    if (document == nullptr) return false;
    CColor colour;
    // Has to run before IconForm, because it also fills colour. The key below uses the
    // annotation's own colour instead: with no components, it consists of just kind and name.
    CColorSpace* space = IconSpace(annotation, colour);
    const CObjectPtr icon =
        IconForm(*document, IconKey(kind, annotation.GetColor(), name), box, space, colour, roundJoins, draw);
    if (icon == nullptr) return false;
    PlaceIcon(annotation, icon, state);
    return true;
}

}  // namespace

// The key and the last flag are ignored: the result is always stored as the normal appearance,
// under state. Names other than "Comment" get the note drawing, whose box is 18 by 20 instead of
// 20 by 18.
bool CTextAnnotation::CreateAppearance(TAnnotAPKey, const char* state, bool) {
    const bool comment = m_iconName == "Comment";
    // Changes the annotation itself, not just the drawing: without a colour a comment becomes
    // yellow, 1 1 0, and a note white, 1 1 1. It has to happen before CreateIcon, which reads the
    // colour for both the key and the paint.
    if (GetColor().m_count == 0) SetColor(CColor().CreateRgbColor(1, 1, comment ? 0 : 1));
    return CreateIcon(*this, "SN_", m_iconName, comment ? CRect(0, 0, 20, 18) : CRect(0, 0, 18, 20), false,
                      comment ? DrawComment : DrawNote, state);
}

bool CFileAttachmentAnnotation::CreateAppearance(TAnnotAPKey, const char* state, bool) {
    // A name not listed here is drawn as a push pin but keeps its own name in the key, so it gets
    // a form of its own. No default colour is set on the annotation; without a colour space,
    // IconSpace provides black.
    const TDrawing draw = m_iconName == "Graph"       ? DrawGraph
                          : m_iconName == "Paperclip" ? DrawPaperclip
                          : m_iconName == "Tag"       ? DrawTag
                                                      : DrawPushPin;
    return CreateIcon(*this, "FA_", m_iconName, CRect(0, 0, 20, 20), true, draw, state);
}

}  // namespace PDF
