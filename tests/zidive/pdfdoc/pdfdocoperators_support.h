// What the tests of the adapter's operator switch share: a receiver that
// writes each call down as a line of text (paths with their vertices,
// paints, clip and smoothness; text with its matrix and operands), an error
// handler that keeps each code with its first property, and a run of the
// interpreter over some content.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocinterpreter.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC::Testing {

// Six significant digits, with trailing zeros dropped, let expected strings be written by hand:
// 0.5 prints as "0.5", 3.0 as "3", and rounding noise after the sixth digit doesn't show. Each
// number in the recorded lines goes through here, so a change of format touches the expected texts
// of all the cases.
inline std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// "-" for no paint; else the space's type, the components and P for a
// pattern, as "2(1,0,0)P".
inline std::string Describe(const CPaint& paint) {
    // A pattern space with no pattern chosen still has a space, so it prints as "9()" and not as
    // "-".
    if (paint.m_pColorSpace == nullptr && paint.m_pPattern == nullptr) return "-";
    // The number is the raw value of GetType(). The cases rely on 0 for DeviceGray, 1 for
    // DeviceRGB, 2 for DeviceCMYK, 7 for Indexed and 9 for Pattern, so renumbering that
    // enumeration changes their expected texts.
    std::string text = paint.m_pColorSpace != nullptr ? std::to_string(paint.m_pColorSpace->GetType()) : "?";
    text += "(";
    for (int i = 0; i < paint.m_color.m_count; ++i)
        text += (i > 0 ? "," : "") + Num(paint.m_color.m_components[i]);
    text += ")";
    if (paint.m_pPattern != nullptr) text += "P";
    // Alpha and overprint appear only when they differ from 1 and false, which keeps the lines of
    // the plain cases short.
    if (paint.m_dAlpha != 1) text += " a" + Num(paint.m_dAlpha);
    if (paint.m_bOverprint) text += " op";
    return text;
}

// The six values stand in the order of the operands of cm, so "2 0 0 2 5 5 cm" reads back as "[2 0
// 0 2 5 5]".
inline std::string Describe(const ZAZ::CTransformMatrix& m) {
    return "[" + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " +
           Num(m.f) + "]";
}

// Each vertex is "type:x,y", where m gives type 0, l type 1 and a curve three vertices of type 3.
// An "h" after a vertex says that the subpath closes there: "0 0 m 1 0 l h" gives "0:0,0 1:1,0h".
inline std::string Describe(const ZAZ::CPath& path) {
    std::string text;
    for (int i = 0; i < path.GetCount(); ++i) {
        const ZAZ::CVertex& v = path[i];
        // The close flag shares the type's byte, so it is masked off here and written as "h"
        // below; a closing line still prints as 1.
        text += (i > 0 ? " " : "") + std::to_string(v.type & 0x7F) + ":" + Num(v.x) + "," + Num(v.y);
        if ((v.type & ZAZ::CVertex::eClose) != 0) text += "h";
    }
    return text;
}

// Written in the order of the operators w, J, j, M and d, with the dash phase after the bracket:
// width 3, cap 1 and dash [2 1] 0.5 give "w3 J1 j0 M10 d[2 1]0.5".
inline std::string Describe(const DOC::CStrokeShape& shape) {
    std::string text = "w" + Num(shape.m_dLineWidth) + " J" + std::to_string(shape.m_nLineCap) + " j" +
                       std::to_string(shape.m_nLineJoin) + " M" + Num(shape.m_dMiterLimit) + " d[";
    for (std::size_t i = 0; i < shape.m_dashArray.size(); ++i)
        text += (i > 0 ? " " : "") + Num(shape.m_dashArray[i]);
    return text + "]" + Num(shape.m_dDashPhase) + (shape.m_bStrokeAdjustment ? " SA" : "");
}

// Writes down each receiver call; m_masks keeps the used-but-not-set mask
// of the interpreter after each painting call when m_pStack is set.
class CCallRecorder : public IGraphicsOperators {
public:
    std::vector<std::string> m_calls;
    // Borrowed, not owned: the parser whose stack this is must live as long as calls come in. Null
    // leaves m_masks empty.
    const CGraphicsStateStack* m_pStack = nullptr;
    // One entry for each PaintPath or PaintText, the two that go through Record(); the other calls
    // add a line to m_calls but no mask.
    std::vector<CGraphicsState::TParam> m_masks;

    void Save() override { m_calls.push_back("q"); }
    void Restore() override { m_calls.push_back("Q"); }
    void ModifyTransform(const ZAZ::CTransformMatrix& m) override { m_calls.push_back("cm " + Describe(m)); }
    void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr& mask, const CGraphicsState&) override {
        m_calls.push_back(mask != nullptr ? "SMask" : "SMask none");
    }
    // Values at their defaults are left out: flatness 1 and a negative smoothness add nothing. A
    // "*" marks a nonzero rule, after the fill for f* or B* and after "clip" for W*.
    void PaintPath(PDF::CResources&, const ZAZ::CPath& path, const CPaint& fill, TPDFFillRule fillRule,
                   const CPaint& stroke, const DOC::CStrokeShape& shape, bool clip, TPDFFillRule clipRule,
                   double flatness, const CColorParams&, double smoothness) override {
        // An empty path describes as an empty string, which is why expected lines such as "path
        // fill 0(0)" have two spaces.
        std::string text = "path " + Describe(path) + " fill " + Describe(fill) + (fillRule ? "*" : "") +
                           " stroke " + Describe(stroke);
        // The shape matters only to a stroke, so a path that is only filled doesn't show the line
        // width and the rest.
        if (stroke.m_pColorSpace != nullptr) text += " " + Describe(shape);
        if (clip) text += std::string(" clip") + (clipRule ? "*" : "");
        if (flatness != 1) text += " i" + Num(flatness);
        if (smoothness >= 0) text += " sm" + Num(smoothness);
        Record(text);
    }
    void PaintImage(PDF::CResources&, PDF::CImage&, bool, const CColorParams&, double, bool) override {
        m_calls.push_back("image");
    }
    void PaintImageMask(PDF::CResources&, PDF::CImage&, const CPaint&, const CColorParams&, double,
                        bool) override {
        m_calls.push_back("imagemask");
    }
    // The form is noted but not entered, so operators in its content add no calls.
    void PaintForm(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&) override {
        m_calls.push_back("form");
    }
    void PaintGroup(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&, bool,
                    const CColorParams&, double) override {
        m_calls.push_back("group");
    }
    void PaintShading(PDF::CResources&, const PDF::CObjectPtr&, bool, const CColorParams&, double,
                      double) override {
        m_calls.push_back("shading");
    }
    void BeginText(bool knockout) override { m_calls.push_back(knockout ? "BT" : "BT noKO"); }
    void EndText() override { m_calls.push_back("ET"); }
    // The count after "n" covers all operands, but only the first is written out, and only if it
    // is a string. For a TJ array that starts with a number, the count alone speaks for the text.
    void PaintText(PDF::CResources&, const CGraphicsState&, PDF::CContentOperand* operands, int count,
                   const ZAZ::CTransformMatrix& textMatrix, const CTextParams& params, const CPaint& fill,
                   const CPaint& stroke, const DOC::CStrokeShape&, bool clip, double, const CColorParams&,
                   double) override {
        std::string text = "text " + Describe(textMatrix) + " size" + Num(params.m_dFontSize) + " n" +
                           std::to_string(count) + " fill " + Describe(fill) + " stroke " + Describe(stroke);
        if (clip) text += " clip";
        // The string is built from pointer and length, as codes may include zero bytes.
        if (count > 0 && operands[0].m_kind == PDF::CScanner::eTokenString)
            text += " (" +
                    std::string(reinterpret_cast<const char*>(operands[0].m_string.GetData()),
                                operands[0].m_string.GetLength()) +
                    ")";
        Record(text);
    }
    void End(const CGraphicsStateStack& stack) override {
        char mask[16];
        // "%#x" writes zero without a prefix, hence "End 0" when no parameter was used unset;
        // other masks read as "0x...".
        std::snprintf(mask, sizeof mask, "%#x", stack.GetUsedButNotSet());
        m_calls.push_back(std::string("End ") + mask);
    }

private:
    // The mask is read during the receiver call, so it shows what the interpreter marked before
    // calling, not what it might mark afterwards.
    void Record(const std::string& text) {
        m_calls.push_back(text);
        if (m_pStack != nullptr) m_masks.push_back(m_pStack->GetUsedButNotSet());
    }
};

// Keeps each code reported with the text of its first property, as
// "0x8041050a 150".
class CErrorRecorder : public ZAZ::CErrorHandler {
public:
    CErrorRecorder() { SetReportThreshold(kReportAll); }
    std::vector<std::string> m_errors;

protected:
    // Empty because the codes are collected in DoReportError(), where the properties are at hand.
    void OnReport(TPDFErrorCode, va_list) override {}
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        char code[16];
        std::snprintf(code, sizeof code, "%#x", error->GetErrorCode());
        std::string text = code;
        const ZAZ::CErrorProperties& properties = error->GetProperties();
        if (properties.GetBegin() != properties.GetEnd()) {
            text += " ";
            // The property text has 16-bit characters and each is cut to its low byte, which is
            // enough for the ASCII names and numbers of the cases.
            for (const unsigned short* c = properties.GetProperty(properties.GetBegin())->GetString();
                 *c != 0; ++c)
                text += static_cast<char>(*c);
        }
        m_errors.push_back(text);
        keep = false;
    }
};

// Runs content through an interpreter over resources, from initial (null:
// every parameter set, as for a page); the calls, with the errors in
// errors when given.
inline std::vector<std::string> Interpret(CDocument* document, const std::string& content,
                                          const PDF::CResources& resources, CErrorRecorder* errors = nullptr,
                                          const CGraphicsState* initial = nullptr, bool colored = true,
                                          std::vector<CGraphicsState::TParam>* masks = nullptr) {
    // Takes the reports when the caller wants none. It is declared before the guard, so it is
    // destroyed after the guard has gone.
    CErrorRecorder ignored;
    ZAZ::CErrorContextPlugGuard plugged(document->GetErrorContextPlug().Get(),
                                        errors != nullptr ? errors : &ignored);
    // Made after the guard, so that reports from the parser's construction reach the recorder too.
    CContentStreamParser parser(document, PDF::Testing::Memory(content).Get(), resources, initial, colored,
                                ZAZ::CTransformMatrix());
    CCallRecorder recorder;
    if (masks != nullptr) recorder.m_pStack = &parser.GetStack();
    // The result is dropped: a pass that ended early shows in the calls by its missing "End" line.
    parser.ParseContent(&recorder, CContentStreamParser::eDefaultTextState);
    if (masks != nullptr) *masks = recorder.m_masks;
    return recorder.m_calls;
}

}  // namespace PDFDOC::Testing
