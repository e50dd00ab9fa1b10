// The text and font handles: a generated text object, the generator that
// fills it, and the fonts text is shown in.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_handles.h"
#include "radeze/bsestring.h"
#include "zidive/content/pdfelement.h"
#include "zidive/gtl/gtltext.h"

namespace PDF {
class CFont;
}  // namespace PDF

// A text of a document: a generated text object of a document being
// created, filled by text generators and painted by content generators, or
// the text of an extracted text element, whose fragments are read.
//
// The handles below ask their document (a pointer of their own, which the
// document clears when it closes its children) whether it is open, without
// the type test a host's handle needs: text is laid out a call per run.
struct TQlxPdfContent_Text : CDocumentChild {
    TQlxPdfContent_Text(TQlxPdf_Document* document, PDF::GTL::CText* text)
        : CDocumentChild(document), m_pText(text) {}
    TQlxPdfContent_Text(TQlxPdf_Document* document, PDF::Edit::CTextElement* element)
        : CDocumentChild(document), m_pElement(element) {}

    bool OnIsValid() const override {
        return (m_pText != nullptr || m_pElement != nullptr) && m_pDocument != nullptr &&
               m_pDocument->OnIsValid();
    }
    bool DoClose() override {
        m_pText = nullptr;
        m_pElement = nullptr;
        m_pDocument = nullptr;
        return true;
    }
    // Of the generated text's address, else of the text element's, else of
    // the handle's.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfContent_Text* other) {
        if (m_pText != nullptr) return m_pText.Get() == other->m_pText.Get();
        return m_pElement != nullptr && m_pElement.Get() == other->m_pElement.Get();
    }

    // One of the two: a generated text, or an extracted text element.
    ZAZ::CObjectPtr<PDF::GTL::CText> m_pText;
    ZAZ::CObjectPtr<PDF::Edit::CTextElement> m_pElement;
};

// A font's base name without its subset tag: a name longer than six units
// whose seventh is "+" loses its first seven.
const unsigned short* WithoutSubsetTag(const ZAZ::CBasicString<unsigned short>& name);

// A font of a document and its metrics. Metrics scaled by the font's scale
// are in units of the font size.
struct TQlxPdfContent_Font : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // Whether text can be generated in it.
    virtual bool IsCreatedFont() const = 0;
    // Without subset tag; null when there is none.
    virtual const unsigned short* GetBaseName() = 0;
    virtual int GetWeight() = 0;
    // Degrees.
    virtual double GetItalicAngle() = 0;
    virtual double GetAscent() = 0;
    virtual double GetDescent() = 0;
    virtual double GetCapHeight() = 0;
    // Of a UTF-16 code unit.
    virtual double GetCharacterWidth(int character) = 0;
    // Writes the raw leading; true, the leading scaled, when it is above 0.
    virtual bool GetLeading(double& leading) = 0;
    virtual bool IsEmbedded() = 0;
};

// The base of a font class Self: handles over one font object are equal.
template <class Self>
using TFontOf = TComparedModelChild<Self, TEmptyEquality::eDiffer, TParentTest::eOpen, TQlxPdfContent_Font>;

// A font made for a document being created, which owns it.
struct TQlxPdfContent_CreatedFont : TFontOf<TQlxPdfContent_CreatedFont> {
    TQlxPdfContent_CreatedFont(TQlxPdf_Document* document, PDF::CFont* font)
        : TComparedModelChild(document), m_pFont(font) {}

    bool IsCreatedFont() const override { return true; }
    const unsigned short* GetBaseName() override;
    int GetWeight() override;
    double GetItalicAngle() override;
    double GetAscent() override;
    double GetDescent() override;
    double GetCapHeight() override;
    double GetCharacterWidth(int character) override;
    bool GetLeading(double& leading) override;
    bool IsEmbedded() override;

    // Not referenced: the document owns its fonts.
    PDF::CFont* m_pFont;
    static constexpr std::tuple kHeld{&TQlxPdfContent_CreatedFont::m_pFont};

private:
    ZAZ::CBasicString<unsigned short> m_baseName;
};

// A generator writing into a text, in created fonts of the text's document.
// Closing it, the text keeps what was shown.
struct TQlxPdfContent_TextGenerator : TModelChild<TQlxPdfContent_TextGenerator, TParentTest::eOpen> {
    TQlxPdfContent_TextGenerator(TQlxPdf_Document* document, PDF::GTL::CTextGenerator* generator)
        : TModelChild(document), m_pGenerator(generator) {}

    ZAZ::CObjectPtr<PDF::GTL::CTextGenerator> m_pGenerator;
    static constexpr std::tuple kHeld{&TQlxPdfContent_TextGenerator::m_pGenerator};
};
