// Sticky notes (Text annotations): an icon at a point of the page whose
// comment opens in a pop-up, with the icon name, whether the note starts
// open, and its review state in a state model. Notes neither zoom nor turn
// with the page (NoZoom and NoRotate are always set).
#pragma once

#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CTextAnnotation : public CMarkupAnnotation {
public:
    CTextAnnotation();
    ~CTextAnnotation() override = default;

    bool IsText() const override { return true; }
    TPDFAnnotation GetType() const override { return eText; }

    bool IsOpen() const { return m_bOpen; }
    void SetOpen(bool open);
    const CName& GetIconName() const { return m_iconName; }
    // Null sets "Note", and is always a change.
    void SetIconName(const char* name);
    const CString& GetState() const { return m_state; }
    void SetState(const CString& state);
    const CString& GetStateModel() const { return m_stateModel; }
    void SetStateModel(const CString& model);

    // Puts the icon's top-left corner at point.
    void SetPosition(const ZAZ::CPoint& point);
    // Puts the icon at the corner of rect that is top-left on the displayed
    // page; always true.
    bool Resize(const CRect& rect) override;
    // Draws the icon of the name as the normal appearance under state,
    // whatever key is asked for, and sizes the rectangle to it; false only
    // without document or when no form can be made (pdfannoticons.cpp).
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean note with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    void PlaceIcon(double left, double top);

    bool m_bOpen = false;
    CName m_iconName{"Note"};
    CString m_state;
    CString m_stateModel;
};

}  // namespace PDF
