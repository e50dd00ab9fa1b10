// The small models an annotation holds beside its common entries: its border
// in the two PDF forms (the Border array and the border-style dictionary
// BS), the border effect (BE) and the appearance characteristics of a widget
// (MK). A border belongs to one annotation for its whole life and marks it
// changed on every change; the effect is a plain value; the characteristics
// are a semantic object of their own dictionary.
#pragma once

#include "radeze/bseobject.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CAnnotation;
class CDocument;

enum TPDFAnnotBorderStyle : int {
    ePDFAnnotBorderSolid = 0,
    ePDFAnnotBorderDashed = 1,
    ePDFAnnotBorderBeveled = 2,
    ePDFAnnotBorderInset = 3,
    ePDFAnnotBorderUnderline = 4,
};
constexpr int kPDFAnnotBorderStyles = 5;
// The style names, indexed by TPDFAnnotBorderStyle.
extern const char* const g_aszPDFAnnotBorderStyle[kPDFAnnotBorderStyles];

// Width and dash pattern, and the annotation it belongs to (not owned).
class CBaseAnnotBorder : public ZAZ::CObject {
public:
    // A pattern holds this many values at most; longer ones are cut.
    static constexpr int kMaxDashes = 16;

    explicit CBaseAnnotBorder(CAnnotation* owner) : m_pOwner(owner) {}

    // Reads the PDF form; false when it is malformed (see the subclasses).
    virtual bool Load(const CObjectPtr& object) = 0;
    // A new direct object of the PDF form.
    virtual operator CObjectPtr() const = 0;
    virtual bool IsDashed() = 0;
    // Width exactly 1 and no dash: the form written when nothing is stored.
    virtual bool IsDefault() const;
    // No dash for count 0 or for values none of which is positive (with an
    // information message); else the first kMaxDashes values.
    virtual void SetDashPattern(const double* values, unsigned long count);

    explicit operator bool() const { return !IsDefault(); }
    void SetWidth(double width);
    // Marks the owner changed (the argument is not used).
    void SetModified(bool);

    double m_dWidth = 0;
    double m_aDashes[kMaxDashes] = {};
    int m_nDashes = 0;

protected:
    CAnnotation* m_pOwner;
};

// The Border array [horizontal-radius vertical-radius width dash-array].
class CAnnotBorder : public CBaseAnnotBorder {
public:
    explicit CAnnotBorder(CAnnotation* owner) : CBaseAnnotBorder(owner) {}
    // Loads array; a malformed dash array leaves no dash.
    CAnnotBorder(CAnnotation* owner, CObjectPtr& array);

    // No object: width 1. The width is element 2 (1 when missing) and the
    // radii elements 0 and 1 (0 when missing), kept as read. A dash array
    // (element 3 of exactly four) needs non-negative numbers with one
    // positive; otherwise the border has no dash and the answer is false,
    // the width kept.
    bool Load(const CObjectPtr& array) override;
    operator CObjectPtr() const override;
    bool IsDashed() override { return m_nDashes > 0; }

    double m_dHorizontalRadius = 0;
    double m_dVerticalRadius = 0;
};

// The border-style dictionary BS.
class CAnnotBorderStyle : public CBaseAnnotBorder {
public:
    explicit CAnnotBorderStyle(CAnnotation* owner) : CBaseAnnotBorder(owner) {}
    CAnnotBorderStyle(CAnnotation* owner, CObjectPtr& dictionary);

    // W (1 when absent), S (solid for an unknown name), D (dashed style
    // without D: the single value 3). Always true.
    bool Load(const CObjectPtr& dictionary) override;
    // W when not 1, S when not solid, D for the dashed style unless it is
    // the single value 3.
    operator CObjectPtr() const override;
    bool IsDashed() override { return m_eStyle == ePDFAnnotBorderDashed && m_nDashes > 0; }
    bool IsDefault() const override;
    // The base's, then the style follows: dashed with values, else solid.
    void SetDashPattern(const double* values, unsigned long count) override;
    void SetBorderStyle(TPDFAnnotBorderStyle style);

    TPDFAnnotBorderStyle m_eStyle = ePDFAnnotBorderSolid;
};

// The border effect BE: none (S) or cloudy (C) with an intensity in 0 to 2.
class CAnnotBorderEffect {
public:
    enum BorderEffect : int { eNone = 0, eCloudy = 1 };
    static constexpr double kMaxIntensity = 2;

    CAnnotBorderEffect() = default;
    // An intensity outside 0 to 2 becomes 0.
    CAnnotBorderEffect(BorderEffect effect, double intensity);
    explicit CAnnotBorderEffect(const CObjectPtr& dictionary) { Load(dictionary); }

    // False without dictionary or without a name S. I may be any number;
    // one outside 0 to 2 gives 0 with an information message.
    bool Load(const CObjectPtr& dictionary);
    // A new direct dictionary with S and I.
    CObjectPtr Store() const;
    bool operator==(const CAnnotBorderEffect& other) const {
        return m_eEffect == other.m_eEffect && m_dIntensity == other.m_dIntensity;
    }

    BorderEffect m_eEffect = eNone;
    double m_dIntensity = 0;
};

// The appearance characteristics MK of a widget.
class CAppearanceCharacts : public CSemanticObject {
public:
    CAppearanceCharacts() = default;

    // False for anything but a dictionary.
    bool Load(PDF::CObject* dictionary) override;
    // Rewrites the entries this model owns, leaving the others; a new
    // numbered dictionary in document when there is none yet (null without
    // document). Unchanged: the dictionary as it is.
    PDF::CObject* Store(CDocument* document) override;

    int GetRotation() const { return m_nRotation; }
    const CTextString& GetCaption() const { return m_caption; }
    // A new reference; empty without icon.
    CObjectPtr GetIcon() const { return m_pIcon; }
    int GetTextPosition() const { return m_nTextPosition; }
    // Null for a colour without components.
    const CColor* GetBackgroundColor() const { return m_background ? &m_background : nullptr; }
    const CColor* GetBorderColor() const { return m_border ? &m_border : nullptr; }
    void SetBackgroundColor(const CColor& color);
    void SetBorderColor(const CColor& color);

private:
    int m_nRotation = 0;
    CTextString m_caption;
    CObjectPtr m_pIcon;
    int m_nTextPosition = 0;
    CColor m_background;
    CColor m_border;
};

}  // namespace PDF
