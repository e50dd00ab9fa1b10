// Stamp annotations: a rubber-stamp picture on the page, either one of the
// eighteen predefined stamps (a name, an English text and a colour set each)
// or a custom stamp of any name, turned by quarter turns. The predefined
// stamps are drawn as their text in a rounded frame filled with a diagonal
// gradient (pdfstampappearance.cpp); a document shares each such form among
// the stamps of one text, colour set, opacity and rotation.
#pragma once

#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CStampAnnotation : public CMarkupAnnotation {
public:
    // The predefined stamps, indexing the tables below; eCustom for any
    // other stamp.
    enum TPredefinedName : int {
        eApproved = 0,
        eExperimental = 1,
        eNotApproved = 2,
        eAsIs = 3,
        eExpired = 4,
        eNotForPublicRelease = 5,
        eConfidential = 6,
        eFinal = 7,
        eSold = 8,
        eDepartmental = 9,
        eForComment = 10,
        eTopSecret = 11,
        eDraft = 12,
        eForPublicRelease = 13,
        eCompleted = 14,
        eVoid = 15,
        ePreliminaryResults = 16,
        eInformationOnly = 17,
        eCustom = 127,
    };
    static constexpr int kPredefinedStamps = 18;
    // The colour sets: green, red and blue tones.
    enum TStampColor : int { eStampGreen = 0, eStampRed = 1, eStampBlue = 2 };
    static constexpr int kStampColors = 3;
    // The colours of a set, in DeviceRGB.
    enum TStampPaint : int { eGradientStart = 0, eGradientEnd = 1, eFrame = 2, eText = 3 };
    static constexpr int kStampPaints = 4;

    static const char* const m_aPredefinedStampNames[kPredefinedStamps];
    // Upper-case, zero-terminated UTF-16.
    static const unsigned short* const m_aPredefinedStampTextsEn[kPredefinedStamps];
    static const TStampColor m_aPredefinedStampColors[kPredefinedStamps];
    // The frame colour of a set is the annotation colour of its stamps.
    static const CColor g_aStampColors[kStampColors][kStampPaints];
    // The font the stamp texts are drawn with, UTF-16.
    static const unsigned short* const m_szFontName;

    CStampAnnotation() : CMarkupAnnotation("Stamp") {}
    ~CStampAnnotation() override = default;

    bool IsStamp() const override { return true; }
    TPDFAnnotation GetType() const override { return eStamp; }

    // The table's name for a predefined stamp, else the stamp name (empty
    // for a custom stamp without one).
    const char* GetStampName() const;
    bool HasPredefinedName() const { return m_ePredefinedName < eCustom; }
    TPredefinedName GetPredefinedStampName() const { return m_ePredefinedName; }
    // Null for a custom stamp.
    const unsigned short* GetPredefinedStampTextEn() const;
    // A name ending in a predefined stamp's name without its "SB" (the
    // longest such ending wins, so "SBNotApproved" is not "Approved")
    // selects that stamp and keeps the stamp name as it is; any other name
    // (null is empty) makes a custom stamp of that name.
    void SetStampName(const char* name);
    // The stamp, its table name and its set's frame colour; a value outside
    // the table makes the stamp custom and keeps its name and colour. Not a
    // change that Store notices by itself.
    void SetPredefinedStampName(TPredefinedName name);
    // The annotation colour becomes the set's frame colour; other values
    // change nothing. Not marked.
    void SetCustomColor(TStampColor color);

    // 0, 90, 180 or 270.
    int GetRotate() const { return m_nRotate; }
    // Any multiple of 90 (brought into 0 to 359); the stateless normal
    // appearance's Matrix turns along. Other angles are logged and change
    // nothing. Not a user change.
    void SetRotate(int angle);
    // Moves and scales the rectangle and adds the matrix's quarter turns to
    // the rotation; false, logged and nothing changed, for skew or another
    // angle, false for a singular matrix. Not a user change.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;

    // A predefined stamp gets its stamp appearance as the normal appearance
    // under state, whatever key is asked for; false for a custom stamp,
    // whose appearance stays. An existing appearance is kept (only its
    // opacity follows the annotation's).
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;
    // The same for a given predefined stamp; false for eCustom.
    bool CreateStampAppearancePredefined(TAnnotAPKey key, TPredefinedName name, const char* state);
    // The stamp appearance of text in set, made or taken from the document's
    // shared forms; false without document or when no form or font can be
    // made. key and object number are not used.
    bool CreateStampAppearanceCustom(TAnnotAPKey key, const unsigned short* text, TStampColor set,
                                     const char* state, int objectNumber);
    // Width over height of the stamp form of text (null is empty) in
    // document, measured with the standard font; 0 without document or font.
    static double GetAspectRatio(CDocument* document, const unsigned short* text);

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean stamp with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    // The normal appearance for an existing one: its opacity updated, or
    // the shared form of the new look when it is one of the shared forms.
    CObjectPtr UpdatedAppearance(CObjectPtr appearance, const unsigned short* text, TStampColor set);
    // The shared form of this look, made when there is none yet; empty
    // when none can be made.
    CObjectPtr SharedForm(const unsigned short* text, TStampColor set);
    // Turns the stateless normal appearance by turn degrees: its Matrix, or
    // for a shared form the shared form of the new rotation.
    void TurnAppearance(int turn);

    TPredefinedName m_ePredefinedName = eCustom;
    CName m_stampName;
    int m_nRotate = 0;
};

}  // namespace PDF
