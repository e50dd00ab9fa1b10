// Writing content streams as text: one method per content operator, one
// operator per line ended by a line feed, operands separated by one space.
//
// The generator knows no resources or fonts: names come already chosen,
// colours as components, text as encoded strings. It keeps only what the
// syntax asks of a writer, so that every operator lands in a legal place: a
// path under construction is ended ("h", "W"/"W*" and "n" as pending) before
// an operator that may not stand inside a path, and an open text object is
// closed with "ET" before one that may not stand inside a text object. The
// closing "h" and the clipping "W"/"W*" are deferred to the end of the
// subpath or path, where they are folded into the painting operator.
//
// Numbers are plain decimals without exponent: zaz_ftoa with m_iPrecision as
// significant digits (-1: its default of 12); colour components with at most
// 7 fraction digits, or min(m_iPrecision, 3) when a precision is set. NaN
// writes "0" and magnitudes beyond 3.403e38 are clamped to it; a whole
// number beyond 32 bits keeps a point, as the file writer writes it.
//
// Without a stream (a null one, or after EndStream) nothing is written but
// every state changes as if it had been. The results of single writes are not
// checked: EndStream answers whether the content reached the caller's stream.
// A generator belongs to one thread at a time.
#pragma once

#include "cvrndoc/docgraphics.h"
#include "file/pdfgenerator.h"
#include "radeze/bsestream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CContentOperand;

class CContentGenerator : public CGenerator {
public:
    // Inline-image dictionaries are small; what a value's references expand
    // to is bounded so that a reference graph that shares its nodes (or runs
    // in a circle) cannot make the direct form grow without end.
    static constexpr int kMaxInlineValueDepth = 32;
    static constexpr int kMaxInlineValueEntries = 4096;
    // The largest palette an Indexed space uses: 256 entries of at most 32
    // components. A lookup stream is read no further.
    static constexpr int kMaxLookupBytes = 256 * 32;

    // Writes through a new buffered stream over stream (referenced until
    // EndStream or destruction); stream may be null.
    explicit CContentGenerator(IByteStream* stream);
    ~CContentGenerator() override;

    // The path-construction operations, virtual so that a subclass and the
    // objects that replay paths into any generator reach its versions.
    // Move and Rectangle start a subpath (ending a text object and writing a
    // pending "h" first); Line and Curve need an open path, else they write
    // nothing and give false.
    virtual bool Move(double x, double y);
    virtual bool Line(double x, double y);
    // Written as "v" when the first control point is the current point, as
    // "y" when the second is the end point, else as "c" (exact comparisons).
    virtual bool Curve(double x1, double y1, double x2, double y2, double x3, double y3);
    virtual bool Rectangle(double x, double y, double w, double h);
    // Marks the subpath to be closed when it ends; false without a path.
    virtual bool CloseSubpath();

    // Graphics state. Save closes a text object; Restore also ends a path;
    // CTM writes nothing for the identity, else ends both.
    bool Save();
    bool Restore();
    void CTM(const CTransformMatrix& matrix);
    void LineWidth(double width);
    void LineCap(int cap);
    void LineJoin(int join);
    void MiterLimit(double limit);
    // values may be null when count is 0.
    void DashPattern(const double* values, int count, double phase);
    // A null name writes nothing.
    void RenderingIntent(const char* name);
    void FlatnessTolerance(double flatness);
    void SetGraphicsStateParameters(const char* name);

    // Colour. A null name writes nothing, except in SetColorSpace, where it
    // stands for the Pattern space.
    void FillColorSpace(const char* name);
    void StrokeColorSpace(const char* name);
    // The components, then the pattern's name when there is one, then
    // "scn"/"SCN".
    void FillColor(const CColor& color, const char* pattern);
    void StrokeColor(const CColor& color, const char* pattern);
    void SetColorSpace(const char* name, bool stroke);
    void SetColor(const CColor& color, const char* pattern, bool stroke);
    // The device operators g/G, rg/RG and k/K; other types write nothing.
    void SetColorSpaceAndColor(DOC::IColorSpace::TType type, const double* components, bool stroke);
    // A null name writes nothing and gives false.
    bool FillWithShading(const char* name);

    // Path painting. The fill rule and the clip rule persist until changed;
    // SetClipPath marks the open path (false without one) to clip with the
    // clip rule when it ends. The painting operators give false, writing
    // nothing, without an open path.
    void SetFillMode(bool evenOdd);
    bool SetClipPath();
    void SetClipPathFillMode(bool evenOdd);
    bool StrokePath();
    bool FillPath();
    bool StrokeAndFillPath();
    bool EndNoPaintPath();

    // A null name writes nothing at all.
    void InvokeXObject(const char* name);

    // Text objects: BeginText ends a path (and writes "BT" even inside a
    // text object); the text-showing operators write only inside one.
    void BeginText();
    void EndText();
    void CharacterSpacing(double spacing);
    void WordSpacing(double spacing);
    // factor 1 is 100 percent.
    void HorizontalScaling(double factor);
    void TextLeading(double leading);
    void TextRise(double rise);
    void TextRenderingMode(int mode);
    void Font(const char* name, double size);
    void MoveToNextLine(double tx, double ty);
    void TextMatrix(const CTransformMatrix& matrix);
    // An operand alone, without operator.
    void Text(const CString& text);
    void Adjustment(double adjustment);
    void ShowText(const CString& text);
    void ShowTextQuote(const CString& text);
    void ShowTextDblQuote(double wordSpacing, double characterSpacing, const CString& text);
    // The elements of a "TJ" array as the content parser gives them: strings
    // and numbers (anything but a string counts as its number), written
    // alternating and starting with a string ("<>" or "0" fill in).
    bool ShowTextWithAdjustment(const CContentOperand* elements, int count);

    // Type 3 glyph metrics.
    void GlyphWidth(double wx, double wy);
    void BoundingBox(double wx, double wy, double llx, double lly, double urx, double ury);

    // Marked content: a property list given as operands (flat, as the parser
    // gives them: count below 1 for none) or as a value (empty for none).
    void BeginMarkedContent(const char* tag, const CContentOperand* properties, int count);
    void BeginMarkedContent(const char* tag, const CObjectPtr& properties);
    void DesignateMarkedContentPoint(const char* tag, const CContentOperand* properties, int count);
    void EndMarkedContent();

    // Any text as an operator line.
    void Operator(const char* text);

    // "BI", the dictionary's entries as it holds them, "ID", all of data from
    // its start, "EI". Content holds no references: an indirect "CS" is
    // written as "DeviceGray" (logged); every other reference is written as
    // its value, an Indexed space's lookup stream as a string of its decoded
    // bytes; a subclass that keeps resources names the colour space instead
    // (OnInlineColorSpaceName). A value that cannot be written directly (any other stream, a
    // reference graph beyond the bounds above), and data holding "EI" after
    // white space and before white space or a delimiter, which a reader
    // could take for the end of the data, are logged and the image refused:
    // nothing is written and the result is false, so that the caller can
    // write an image XObject instead.
    bool InlineImage(const CObjectPtr& dictionary, IByteStream* data);
    // Whether InlineImage would write the image rather than refuse it; data
    // are read to their end.
    static bool TakesInlineImage(const CObjectPtr& dictionary, IByteStream* data);

    // Ends the path and the text object, flushes and lets go of the stream:
    // the flush's result, false without a stream. Nothing is written after.
    bool EndStream();

    int m_iPrecision = -1;

protected:
    // The resource name of an inline image's indirect colour space; null
    // (the base keeps no resources) writes "DeviceGray" instead.
    virtual const char* OnInlineColorSpaceName(const CObjectPtr& colorSpace);

    // The pending "h", "W"/"W*" and "n" of an open path; ends the path.
    void EndPendingPath();
    // The pending "h" alone; the path stays open.
    void WritePendingClose();
    // "ET" when a text object is open.
    void CloseText();

    bool IsPathOpen() const { return m_bPathOpen; }
    bool IsInTextObject() const { return m_bInTextObject; }

    // Text written as it stands, for operators a subclass composes.
    void WriteText(const char* text);

private:
    void WriteSpace();
    // A number in the number form, and in the colour number form.
    void WriteNumber(double value);
    void WriteColorNumber(double value);
    // Numbers separated by one space each, followed by the operator text,
    // which starts with its own space.
    void WriteNumbers(const double* values, int count, const char* op);
    void WriteColor(const CColor& color, const char* pattern, const char* op);
    void WriteClip();
    // Paints the open path with op, or with closingOp when a close is
    // pending (null: "h" first, then op), the pending clip in front.
    bool Paint(const char* op, const char* closingOp);
    void WriteMarkedContentOperands(const CContentOperand* operands, int count, bool point);
    // A subpath starts: the pending "h" of the one before.
    void StartSubpath();
    bool HasStream() const { return m_bHasStream; }

    double m_dCurrentX = 0.0;
    double m_dCurrentY = 0.0;
    bool m_bEvenOddFill = false;
    bool m_bClosePending = false;
    bool m_bClipPending = false;
    bool m_bEvenOddClip = false;
    bool m_bInTextObject = false;
    bool m_bPathOpen = false;
    bool m_bHasStream;
};

}  // namespace PDF
