#include "zidive/forms/pdftextfield.h"

#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfboundedstream.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

bool AtLeastPdf15(const CFile* file) {
    return file->GetVersion() >= ZAZ::CMajorMinorVersion(1, 5);
}

bool IsHighSurrogate(unsigned short unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned short unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// ------------------------------------------------------------------ text field

bool CTextField::Load() {
    if (!CTerminalFormField::Load()) return false;
    LoadValue();
    const CObjectPtr maxLen = GetInheritedAttr("MaxLen");
    if (IsInteger(maxLen)) m_nMaxLen = maxLen->GetIntegerValue() >= 0 ? maxLen->GetIntegerValue() : -1;
    const CObjectPtr quadding = GetInheritedAttr("Q");
    if (IsInteger(quadding)) m_quadding = static_cast<CAnnotation::TQuadding>(quadding->GetIntegerValue());
    // A field that inherits its DA sets up the document-wide one.
    GetDA();
    SetModified(false);
    return true;
}

// Only the own V counts: a value is never inherited from a parent here.
void CTextField::LoadValue() {
    const CObjectPtr value = GetObject()->GetEntry("V");
    CTextString bytes;
    if (value != nullptr && value->IsString()) {
        bytes = value->GetStringValue();
    } else if (value != nullptr && value->IsStream()) {
        CString decoded;
        if (!ReadBoundedBytes(*value, kMaxValueBytes, decoded)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Text field value is larger than {:d} bytes; kept unread.", kMaxValueBytes);
            m_bValueKept = true;
            return;
        }
        bytes = decoded;
    }
    m_text = TFieldText(static_cast<const unsigned short*>(bytes));
}

// PDFDocEncoding when it holds the text, else UTF-16BE; long values become
// a Flate stream of their own, kept out of object streams.
CObjectPtr CTextField::ValueObject() const {
    const CTextString bytes(static_cast<const unsigned short*>(m_text));
    CFile* file = GetDocument() != nullptr ? GetDocument()->GetFile() : nullptr;
    if (file != nullptr && AtLeastPdf15(file) && bytes.GetLength() >= kValueStreamBytes) {
        const CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
        if (stream != nullptr) {
            // The encoder completes its data when the last reference to it goes.
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(
                stream->GetEncodeFilter("FlateDecode", CObjectPtr()).Get(), true));
            if (output->IsValid() &&
                output->WriteAll(bytes.GetData(), static_cast<unsigned long>(bytes.GetLength())))
                return stream;
        }
    }
    return new CStringObject(bytes);
}

PDF::CObject* CTextField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    dictionary->AddEntry("FT", new CNameObject("Tx"));
    if (!m_bValueKept) dictionary->AddEntry("V", ValueObject());
    if (m_nMaxLen >= 0)
        dictionary->AddEntry("MaxLen", new CIntegerObject(m_nMaxLen));
    else
        dictionary->DeleteEntry("MaxLen");
    // Q 0 is written where an ancestor or AcroForm has another Q, which it
    // would otherwise inherit.
    const CObjectPtr inherited = GetParent() != nullptr ? GetParent()->GetInheritedAttr("Q") : CObjectPtr();
    if (m_quadding != CAnnotation::eQuaddingLeft || IntegerOf(inherited) != 0)
        dictionary->AddEntry("Q", new CIntegerObject(m_quadding));
    else
        dictionary->DeleteEntry("Q");
    return CTerminalFormField::Commit();
}

// The limit counts UTF-16 code units, as MaxLen does.
bool CTextField::SetText(const unsigned short* text) {
    const TFieldText value = text != nullptr ? TFieldText(text) : TFieldText();
    if (!m_bValueKept && value == m_text) return true;
    if (m_nMaxLen >= 0 && value.size() > static_cast<unsigned long>(m_nMaxLen)) return false;
    m_text = value;
    m_bValueKept = false;
    MarkChanged();
    return true;
}

void CTextField::SetQuadding(CAnnotation::TQuadding quadding) {
    if (quadding == m_quadding) return;
    m_quadding = quadding;
    MarkChanged();
}

// The cut never splits a surrogate pair, which would leave V ill-formed.
void CTextField::SetMaxLen(int length) {
    if (length < -1 || length == m_nMaxLen) return;
    if (length >= 0 && m_text.size() > static_cast<unsigned long>(length)) {
        unsigned long cut = static_cast<unsigned long>(length);
        if (cut > 0 && IsHighSurrogate(m_text[cut - 1]) && IsLowSurrogate(m_text[cut])) --cut;
        m_text = TFieldText(m_text, cut);
        SetNeedsAppearanceCreation();
    }
    m_nMaxLen = length;
    SetModified(true);
}

// ------------------------------------------------------------------ kinds

// New and copied fields are marked as needing appearances, as their widgets
// have none yet or show another document's value.
void CTextField::CommitNew() {
    MarkChanged();
    Commit();
}

CGeneralTextField::CGeneralTextField(CDocument* document) : CTextField(document) {
    CommitNew();
}

CGeneralTextField::CGeneralTextField(CDocument* document, const CGeneralTextField& source)
    : CTextField(document, source) {
    CommitNew();
}

void CGeneralTextField::SetFlag(CWidgetAnnotation::TFieldFlag flag) {
    const bool changes = flag == CWidgetAnnotation::eMultiline && FlagIsClear(flag);
    CTextField::SetFlag(flag);
    if (changes) SetNeedsAppearanceCreation();
}

void CGeneralTextField::ClearFlag(CWidgetAnnotation::TFieldFlag flag) {
    const bool changes = flag == CWidgetAnnotation::eMultiline && FlagIsSet(flag);
    CTextField::ClearFlag(flag);
    if (changes) SetNeedsAppearanceCreation();
}

void CGeneralTextField::SetFlags(int flags) {
    const bool changes = ((flags ^ GetFlags()) & CWidgetAnnotation::eMultiline) != 0;
    CTextField::SetFlags(flags);
    if (changes) SetNeedsAppearanceCreation();
}

CCombTextField::CCombTextField(CDocument* document, int combs) : CTextField(document) {
    SetMaxLen(combs);
    SetFlag(CWidgetAnnotation::eComb);
    CommitNew();
}

CCombTextField::CCombTextField(CDocument* document, const CCombTextField& source)
    : CTextField(document, source) {
    CommitNew();
}

}  // namespace PDF
