// Text fields (FT Tx): the value V as UTF-16 text, the maximum length MaxLen
// in UTF-16 code units (-1: none) and the alignment Q. General text fields
// and comb fields, whose value is laid out in MaxLen equal cells, share the
// model. Setters that change what the widgets show also mark the field as
// needing new appearances.
#pragma once

#include "zidive/annotation/pdfannotation.h"
#include "zidive/forms/pdfformfield.h"

namespace PDF {

class CTextField : public CTerminalFormField {
public:
    // From this many encoded bytes on, V is written as a Flate stream in
    // PDF 1.5 and later, as long strings are costly for readers; below it,
    // and in every earlier version, as a string.
    static constexpr int kValueStreamBytes = 32768;
    // A V stream is decoded no further than this, so that a small Flate
    // bomb cannot expand in memory; no real form value comes near it.
    static constexpr long long kMaxValueBytes = 16LL << 20;

    CTextField(CSubForm* parent, PDF::CObject* dictionary) : CTerminalFormField(parent, dictionary) {}
    explicit CTextField(CDocument* document) : CTerminalFormField(document) {}
    // A copy into document with the source's text, limit and alignment (a
    // value left unread at the source's load is not copied).
    CTextField(CDocument* document, const CTextField& source)
        : CTerminalFormField(document, source),
          m_text(source.m_text),
          m_nMaxLen(source.m_nMaxLen),
          m_quadding(source.m_quadding) {}

    // The widgets, then the own V, the inherited MaxLen and Q; sets up the
    // effective DA. A V stream decoding to more than kMaxValueBytes is
    // logged and loads as an empty text that is written back only after a
    // SetText.
    bool Load() override;
    // FT, V, MaxLen and Q, then the terminal field's entries.
    PDF::CObject* Commit() override;

    // Never null.
    const unsigned short* GetText() const { return m_text; }
    // Null clears the text. False, with nothing changed, for a text of more
    // code units than the maximum length.
    bool SetText(const unsigned short* text);
    CAnnotation::TQuadding GetQuadding() const { return m_quadding; }
    void SetQuadding(CAnnotation::TQuadding quadding);
    int GetMaxLen() const { return m_nMaxLen; }
    // -1 removes the limit; below -1 changes nothing. A shorter limit cuts
    // the text at the last code point that ends within it.
    void SetMaxLen(int length);
    // The size of the own DA; 0 for a field that only inherits one.
    double GetFontSize() const { return GetOwnFontSize(); }
    // False, with nothing changed, for a negative or non-finite size, and
    // when no default font can be had (see SetOwnFontSize).
    bool SetFontSize(double size) { return SetOwnFontSize(size); }

protected:
    // What the constructors of new fields and copies end with.
    void CommitNew();

private:
    void LoadValue();
    CObjectPtr ValueObject() const;

    TFieldText m_text;
    int m_nMaxLen = -1;
    CAnnotation::TQuadding m_quadding = CAnnotation::eQuaddingLeft;
    // V was too large to read: it stays in the file as it is until a
    // SetText replaces it.
    bool m_bValueKept = false;
};

class CGeneralTextField : public CTextField {
public:
    CGeneralTextField(CSubForm* parent, PDF::CObject* dictionary) : CTextField(parent, dictionary) {}
    // A new field, and a copy into document, each committed at once and
    // needing appearances.
    explicit CGeneralTextField(CDocument* document);
    CGeneralTextField(CDocument* document, const CGeneralTextField& source);

    int GetFieldType() const override { return eFormGeneralText; }
    // As the node's; a change of the Multiline bit (for SetFlag and
    // ClearFlag, given alone) also asks for new appearances.
    void SetFlag(CWidgetAnnotation::TFieldFlag flag) override;
    void ClearFlag(CWidgetAnnotation::TFieldFlag flag) override;
    void SetFlags(int flags) override;
};

class CCombTextField : public CTextField {
public:
    CCombTextField(CSubForm* parent, PDF::CObject* dictionary) : CTextField(parent, dictionary) {}
    // A new field with the Comb flag and combs cells (no MaxLen when
    // negative), and a copy into document (the flag comes with the copied
    // flags), each committed at once and needing appearances.
    CCombTextField(CDocument* document, int combs);
    CCombTextField(CDocument* document, const CCombTextField& source);

    int GetFieldType() const override { return eFormCombText; }
};

}  // namespace PDF
