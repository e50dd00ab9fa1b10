// Texts and fonts of the C interface: empty text objects for documents being
// created, fonts made from font files and installed fonts under the
// conformance the document was made for, and their metrics.
#include "calvorin_gantrel_fonts.h"

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfencoding.h"

namespace {

constexpr CWideLiteral kStreamFontInPdfA("PDF/A file must not contain non-embedded fonts.");
constexpr CWideLiteral kSystemFontInPdfA("PDF/A files must not contain non-embedded fonts.");

// Core codes of a font creation that failed.
constexpr TPDFErrorCode kUnreadableProgram = 0x8A1A0001;  // "The font program cannot be read."
constexpr TPDFErrorCode kFontNotFound = 0x8A1A0002;       // "The font cannot be found."

// A subset tag: six letters and "+".
constexpr unsigned long kSubsetTagUnits = 7;
constexpr unsigned short kSubsetTagEnd = '+';

// The weights a font descriptor can name.
constexpr int kLightestWeight = 100;
constexpr int kBoldestWeight = 900;
constexpr int kWeightStep = 100;

template <class R>
R* Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return nullptr;
}

// The interface code of the core code a failed creation recorded.
TQlx_ErrorCode CreationFailure(TPDFErrorCode code) {
    if (code == kUnreadableProgram) return QLX_ERROR_UNKNOWN_FORMAT;
    if (code == kFontNotFound) return QLX_ERROR_NOT_FOUND;
    return QLX_ERROR_ILLEGAL_ARGUMENT;
}

// The writable document of a font creation, or null with the refusal stored:
// a missing document or argument is refused before a read-only document.
PDF::GTL::COutputDocument* FontTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document,
                                      bool argumentGiven) {
    if (!IsUsableHandle(document) || !argumentGiven)
        return Refuse<PDF::GTL::COutputDocument>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (document->GetOutputDocument() == nullptr)
        return Refuse<PDF::GTL::COutputDocument>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    return document->GetOutputDocument();
}

// A font left out of the file makes it plain PDF: a conformance becomes the
// version it implies, none becomes PDF 1.4. The change stays when the font
// cannot be made.
void LowerToPlain(PDF::GTL::COutputDocument& output) {
    const PDF::CCompliance current = output.GetCompliance();
    output.SetCompliance(current.IsUnset() ? PDF::ePDF14 : PDF::CCompliance(current.GetVersion()).GetCode());
}

// Makes the font with make, under the document's error handler, and hands it
// out; a failure gives the code the handler recorded.
template <class Make>
TQlxPdfContent_CreatedFont* MakeFont(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document,
                                     Make&& make) {
    document->GetErrorHandler().ResetLastCode();
    PDF::CFont* font = make();
    if (font == nullptr)
        return Refuse<TQlxPdfContent_CreatedFont>(lastError,
                                                  CreationFailure(document->GetErrorHandler().GetLastCode()));
    auto* handle = new TQlxPdfContent_CreatedFont(document, font);
    handle->OnAddRef();
    return handle;
}

// The font of a usable handle, or null with code 2 stored.
TQlxPdfContent_Font* UsableFont(ZAZ::CLastErrorSetter& lastError, TQlxPdfContent_Font* font) {
    if (IsUsableHandle(font)) return font;
    lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
    return nullptr;
}

// The base name of a usable font; null with code 2 stored for an unusable
// handle, with code 16 for a font without name.
const unsigned short* BaseNameOf(ZAZ::CLastErrorSetter& lastError, TQlxPdfContent_Font* font) {
    if (UsableFont(lastError, font) == nullptr) return nullptr;
    const unsigned short* name = font->GetBaseName();
    if (name != nullptr && name[0] != 0) return name;
    lastError = Failure(QLX_ERROR_CORRUPT);
    return nullptr;
}

// A metric of a usable font, else code 2 and 0.
template <class Metric>
double MetricOf(TQlxPdfContent_Font* font, Metric&& metric) {
    ZAZ::CLastErrorSetter lastError;
    return UsableFont(lastError, font) != nullptr ? metric(*font) : 0;
}

}  // namespace

// ---- Handle classes ------------------------------------------------------------

std::uint32_t TQlxPdfContent_Text::GetHashCode() const {
    const void* text = m_pText != nullptr ? static_cast<const void*>(m_pText.Get()) : m_pElement.Get();
    if (text == nullptr) return CApiObject::GetHashCode();
    return Crc32(0, &text, sizeof text);
}

const unsigned short* WithoutSubsetTag(const ZAZ::CBasicString<unsigned short>& name) {
    const bool tagged = name.size() > kSubsetTagUnits - 1 && name[kSubsetTagUnits - 1] == kSubsetTagEnd;
    return static_cast<const unsigned short*>(name) + (tagged ? kSubsetTagUnits : 0);
}

const unsigned short* TQlxPdfContent_CreatedFont::GetBaseName() {
    m_baseName.Set(WithoutSubsetTag(m_pFont->GetBaseFont()));
    return m_baseName;
}

int TQlxPdfContent_CreatedFont::GetWeight() {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr ? static_cast<int>(descriptor->GetFontWeight()) : 0;
}

double TQlxPdfContent_CreatedFont::GetItalicAngle() {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetItalicAngle() : 0;
}

double TQlxPdfContent_CreatedFont::GetAscent() {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetAscent() * m_pFont->GetScale() : 0;
}

double TQlxPdfContent_CreatedFont::GetDescent() {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetDescent() * m_pFont->GetScale() : 0;
}

double TQlxPdfContent_CreatedFont::GetCapHeight() {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetCapHeight() * m_pFont->GetScale() : 0;
}

// A value that is no UTF-16 code unit, like a character without code, is
// measured as code 0.
double TQlxPdfContent_CreatedFont::GetCharacterWidth(int character) {
    constexpr int kLastCodeUnit = 0xFFFF;
    const PDF::IToUnicode* map = m_pFont->GetToUnicode();
    int code = character >= 0 && character <= kLastCodeUnit && map != nullptr
                   ? map->Encode(static_cast<unsigned short>(character))
                   : -1;
    if (code < 0) code = 0;
    return m_pFont->GetW0(code) * m_pFont->GetScale();
}

bool TQlxPdfContent_CreatedFont::GetLeading(double& leading) {
    const PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    leading = descriptor != nullptr ? descriptor->GetLeading() : 0;
    if (!(leading > 0)) return false;
    leading *= m_pFont->GetScale();
    return true;
}

bool TQlxPdfContent_CreatedFont::IsEmbedded() {
    PDF::CFontDescriptor* descriptor = m_pFont->GetFontDescriptor();
    return descriptor != nullptr && descriptor->GetFontFile(m_pFont) != nullptr;
}

// ---- Texts ---------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Text* QlxPdfContent_Text_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfContent_Text* {
        ZAZ::CLastErrorSetter lastError;
        if (FontTarget(lastError, document, true) == nullptr) return nullptr;
        auto* text = new TQlxPdfContent_Text(document, new PDF::GTL::CText());
        text->OnAddRef();
        return text;
    });
}

// ---- Font creation -------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Font* QlxPdfContent_Font_Create(TQlxPdf_Document* document,
                                                          const TQlxSys_StreamDescriptor* stream,
                                                          bool embedded) {
    return Barrier([&]() -> TQlxPdfContent_Font* {
        using R = TQlxPdfContent_Font;
        CHandedDescriptor handed(stream);
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = FontTarget(lastError, document, stream != nullptr);
        if (output == nullptr) return nullptr;
        if (!embedded && output->GetRequestedCompliance().IsPDFA())
            return Refuse<R>(lastError, QLX_ERROR_CONFORMANCE, kStreamFontInPdfA.units);
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(handed.Wrap());
        if (!adapter->IsValid() || !adapter->CanRead()) return Refuse<R>(lastError, QLX_ERROR_IO);
        if (!embedded) LowerToPlain(*output);
        return MakeFont(lastError, document,
                        [&] { return output->CreateFont(adapter.Get(), nullptr, embedded); });
    });
}

QLX_EXPORT TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemW(TQlxPdf_Document* document,
                                                                     const unsigned short* family,
                                                                     const unsigned short* style,
                                                                     bool embedded) {
    return Barrier([&]() -> TQlxPdfContent_Font* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output =
            FontTarget(lastError, document, family != nullptr && family[0] != 0);
        if (output == nullptr) return nullptr;
        if (!embedded && output->GetRequestedCompliance().IsPDFA())
            return Refuse<TQlxPdfContent_Font>(lastError, QLX_ERROR_CONFORMANCE, kSystemFontInPdfA.units);
        if (!embedded) LowerToPlain(*output);
        return MakeFont(lastError, document, [&] { return output->CreateFont(family, style, embedded); });
    });
}

QLX_EXPORT TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemA(TQlxPdf_Document* document,
                                                                     const char* family, const char* style,
                                                                     bool embedded) {
    return Barrier([&]() -> TQlxPdfContent_Font* {
        return QlxPdfContent_Font_CreateFromSystemW(document, CWideArgument(family), CWideArgument(style),
                                                    embedded);
    });
}

// ---- Font metrics --------------------------------------------------------------

QLX_EXPORT size_t QlxPdfContent_Font_GetBaseFontW(TQlxPdfContent_Font* font, unsigned short* buffer,
                                                  size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const unsigned short* name = BaseNameOf(lastError, font);
        if (name == nullptr) return 0;
        const std::size_t length = WriteTextW(name, buffer, size);
        if (length == 0) lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return length;
    });
}

QLX_EXPORT size_t QlxPdfContent_Font_GetBaseFontA(TQlxPdfContent_Font* font, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const unsigned short* name = BaseNameOf(lastError, font);
        return name != nullptr ? WriteTextA(name, buffer, size) : 0;
    });
}

QLX_EXPORT bool QlxPdfContent_Font_GetWeight(TQlxPdfContent_Font* font, int32_t* weight) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (UsableFont(lastError, font) == nullptr) return false;
        if (weight == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        const int value = font->GetWeight();
        if (value < kLightestWeight || value > kBoldestWeight || value % kWeightStep != 0) return false;
        *weight = value;
        return true;
    });
}

QLX_EXPORT double QlxPdfContent_Font_GetItalicAngle(TQlxPdfContent_Font* font) {
    return Barrier([&]() -> double {
        return MetricOf(font, [](TQlxPdfContent_Font& f) { return f.GetItalicAngle(); });
    });
}

QLX_EXPORT double QlxPdfContent_Font_GetAscent(TQlxPdfContent_Font* font) {
    return Barrier(
        [&]() -> double { return MetricOf(font, [](TQlxPdfContent_Font& f) { return f.GetAscent(); }); });
}

QLX_EXPORT double QlxPdfContent_Font_GetDescent(TQlxPdfContent_Font* font) {
    return Barrier(
        [&]() -> double { return MetricOf(font, [](TQlxPdfContent_Font& f) { return f.GetDescent(); }); });
}

QLX_EXPORT double QlxPdfContent_Font_GetCapHeight(TQlxPdfContent_Font* font) {
    return Barrier(
        [&]() -> double { return MetricOf(font, [](TQlxPdfContent_Font& f) { return f.GetCapHeight(); }); });
}

QLX_EXPORT double QlxPdfContent_Font_GetCharacterWidth(TQlxPdfContent_Font* font, int character) {
    return Barrier([&]() -> double {
        return MetricOf(font, [&](TQlxPdfContent_Font& f) { return f.GetCharacterWidth(character); });
    });
}

QLX_EXPORT bool QlxPdfContent_Font_GetLeading(TQlxPdfContent_Font* font, double* leading) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (UsableFont(lastError, font) == nullptr) return false;
        if (leading == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        return font->GetLeading(*leading);
    });
}

QLX_EXPORT bool QlxPdfContent_Font_IsEmbedded(TQlxPdfContent_Font* font) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        return UsableFont(lastError, font) != nullptr && font->IsEmbedded();
    });
}
