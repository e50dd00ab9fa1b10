// Text objects of the assembly layer: an ordered list of fragments, each a
// run of UTF-16 text with one complete text state, written by text
// generators and painted later by a content generator of the document
// (gtl/gtlcontentgenerator.h), into any of its contents and as often as
// wanted.
//
// A fragment takes state changes while its text is empty; the first text
// shown into it fixes its state, and the next change opens a new fragment
// that starts with a copy of it. Fonts are the document's and are not
// counted: the document outlives its text objects. One thread at a time.
#pragma once

#include <vector>

#include "cvrndoc/docgraphics.h"
#include "radeze/bsegraphics.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace PDF {
class CFont;
}  // namespace PDF

namespace PDF::GTL {

class CPaint;
class CStrokeParams;

class CTextFragment : public ZAZ::CObject {
public:
    struct CTextState {
        CTextState() = default;
        CTextState(const CTextState&) = default;
        // Copies every member, then clears has position: a copy continues
        // where the text before it ends.
        CTextState& operator=(const CTextState& other);

        DOC::CPaint m_fill;
        // Painting finds neither a usable fill nor a stroke: fill black.
        bool m_bFillByDefault = true;
        DOC::CStrokeParams m_stroke;
        CFont* m_pFont = nullptr;
        // In unscaled text space units, added to every advance (and to a
        // space's).
        double m_dCharSpacing = 0;
        double m_dWordSpacing = 0;
        // 1 is 100 percent.
        double m_dHorizontalScaling = 1;
        double m_dLeading = 0;
        double m_dFontSize = 1;
        double m_dRise = 0;
        // Where the fragment starts, in the space of the content it is
        // painted into, when has position is set.
        double m_dX = 0;
        double m_dY = 0;
        bool m_bHasPosition = false;
    };

    bool OnIsValid() const override { return true; }

    ZAZ::CBasicString<unsigned short> m_text;
    CTextState m_state;
};

class CText : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    // The last fragment; a text without fragments first gets one of the
    // default state.
    CTextFragment& GetLast();
    // Appends a fragment whose state is a copy of the last one's.
    CTextFragment& Add();
    // A new fragment when the last one holds text already.
    void UpdateTS();

    const std::vector<ZAZ::CObjectPtr<CTextFragment>>& GetFragments() const { return m_fragments; }

private:
    std::vector<ZAZ::CObjectPtr<CTextFragment>> m_fragments;
};

class CTextGenerator : public ZAZ::CObject {
public:
    // Writes into text (referenced) from its last fragment on, with font,
    // size, the leading of 1.2 times the size and, when given, position.
    CTextGenerator(const ZAZ::CObjectPtr<CText>& text, CFont* font, double fontSize,
                   const ZAZ::CPoint* position);

    bool OnIsValid() const override { return true; }

    // The state of the text shown next.
    void SetFont(CFont* font);
    void SetFontSize(double size);
    void SetCharSpacing(double spacing);
    void SetWordSpacing(double spacing);
    // 1 is 100 percent.
    void SetHorizontalScaling(double factor);
    void SetLeading(double leading);
    void SetRise(double rise);
    // Null: no fill (the text is then invisible unless stroked).
    void SetFill(const CPaint* paint);
    // Null: no stroke.
    void SetStroke(const CStrokeParams* params);
    void MoveTo(const ZAZ::CPoint& point);

    // Terminated text, a new line at each CR, LF or CR LF; null shows
    // nothing.
    void Show(const unsigned short* text);
    // count units as they are.
    void Show(const unsigned short* text, unsigned long count);
    void ShowLine(const unsigned short* text);
    // A new fragment one leading lower, at the x of the last position.
    void EndLine();

    // The advance of count units of text in fragment's state, in the
    // content's units; 0 without font.
    static double GetWidth(const unsigned short* text, unsigned long count, const CTextFragment& fragment);
    // The advance of terminated text in the current state, divided into the
    // runs the fonts of a compound font show; the state stays as it was. 0
    // for null or empty text and without font.
    double GetWidthEx(const unsigned short* text);

private:
    // The fragment state changes go to.
    CTextFragment& Current();

    ZAZ::CObjectPtr<CText> m_pText;
};

}  // namespace PDF::GTL
