// Fonts, images and ICC-based colour spaces the output document makes for new
// content.
#include <algorithm>
#include <string>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"

namespace PDF::GTL {

namespace {

constexpr TPDFErrorCode kFontNotFound = 0x8A1A0002;  // "The font cannot be found."

// Embedded fonts are asked for as CID-keyed ones; the creator settles the
// kind from the program.
const char* EncodingFor(bool embedded) {
    return embedded ? "Identity-H" : "WinAnsiEncoding";
}

std::u16string WithoutSpaces(const unsigned short* text) {
    std::u16string result;
    for (; text != nullptr && *text != 0; ++text)
        if (*text != u' ') result += static_cast<char16_t>(*text);
    return result;
}

// The family, and ",Style" for a style other than the regular one (compared
// as given, spaces included).
std::u16string LookupName(const unsigned short* family, const unsigned short* style) {
    std::u16string name = WithoutSpaces(family);
    if (style == nullptr || style[0] == 0) return name;
    const std::u16string given(reinterpret_cast<const char16_t*>(style));
    if (given == u"Regular" || given == u"Normal") return name;
    return name + u"," + WithoutSpaces(style);
}

CInstalledFont* Installed(CInstalledFontCollection& fonts, const std::u16string& name) {
    return fonts.GetFont(reinterpret_cast<const unsigned short*>(name.c_str()));
}

// The first installed font among the synonyms of the standard font name
// stands for, in table order.
CInstalledFont* InstalledSynonym(CInstalledFontCollection& fonts, const std::u16string& name) {
    const CStandardFontSynonym* begin = g_StandardFontSynonym;
    const CStandardFontSynonym* end = begin + g_nStandardFontSynonyms;
    const CStandardFontSynonym* row =
        std::lower_bound(begin, end, name, [](const CStandardFontSynonym& entry, const std::u16string& key) {
            return std::u16string_view(entry.m_name) < key;
        });
    if (row == end || std::u16string_view(row->m_name) != name) return nullptr;
    for (const CStandardFontSynonym* candidate = begin; candidate != end; ++candidate) {
        if (candidate->m_font != row->m_font) continue;
        if (CInstalledFont* font = Installed(fonts, candidate->m_name)) return font;
    }
    return nullptr;
}

// Per standard font (in the order of g_StandardFont) the installed fonts of
// the same metrics that embed in its place: the URW base-35 fonts, then the
// Liberation fonts.
constexpr const char16_t* kMetricCompatible[g_nStandardFonts][3] = {
    {u"NimbusMonoPS-Regular", u"LiberationMono", nullptr},
    {u"NimbusMonoPS-Bold", u"LiberationMono-Bold", nullptr},
    {u"NimbusMonoPS-BoldItalic", u"LiberationMono-BoldItalic", nullptr},
    {u"NimbusMonoPS-Italic", u"LiberationMono-Italic", nullptr},
    {u"NimbusSans-Regular", u"LiberationSans", nullptr},
    {u"NimbusSans-Bold", u"LiberationSans-Bold", nullptr},
    {u"NimbusSans-BoldItalic", u"LiberationSans-BoldItalic", nullptr},
    {u"NimbusSans-Italic", u"LiberationSans-Italic", nullptr},
    {u"StandardSymbolsPS", nullptr, nullptr},
    {u"NimbusRoman-Bold", u"LiberationSerif-Bold", nullptr},
    {u"NimbusRoman-BoldItalic", u"LiberationSerif-BoldItalic", nullptr},
    {u"NimbusRoman-Italic", u"LiberationSerif-Italic", nullptr},
    {u"NimbusRoman-Regular", u"LiberationSerif", nullptr},
    {u"D050000L", nullptr, nullptr},
};

// The first installed font of the standard font's metric-compatible list.
CInstalledFont* InstalledCompatible(CInstalledFontCollection& fonts, const CStandardFont& standard) {
    const auto index = static_cast<std::size_t>(&standard - g_StandardFont);
    for (const char16_t* name : kMetricCompatible[index]) {
        if (name == nullptr) break;
        if (CInstalledFont* font = Installed(fonts, name)) return font;
    }
    return nullptr;
}

// A standard font's own encoding for Symbol and ZapfDingbats, else
// WinAnsiEncoding.
const char* StandardEncodingOf(const CStandardFont& standard) {
    return standard.m_encoding == g_szStandardEncoding ? "WinAnsiEncoding" : nullptr;
}

// The font's file read-only, else the program held in memory; null when
// neither can be read.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OpenInstalled(const CInstalledFont& font) {
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream;
    if (!font.m_path.empty())
        stream =
            new ZAZ::CFileStream(static_cast<const char*>(font.m_path), ZAZ::CFileStream::eRead, nullptr);
    else if (!font.m_program.empty())
        stream =
            new ZAZ::CMemoryStream(font.m_program.data(), static_cast<unsigned long>(font.m_program.size()));
    if (stream == nullptr || !stream->IsValid()) return nullptr;
    return stream;
}

// Samples read from a file without filter are compressed without loss:
// Flate, except for one-bit images, which the image's own rule gives CCITT.
void CompressLosslessly(CImage& image) {
    if (Entry(image, "Filter") == nullptr && !image.IsImageMask() && !image.IsBitonal()) {
        IByteStream* samples = image.GetSamples();
        if (samples != nullptr && samples->Reset()) image.SetSamples(samples, "FlateDecode", CObjectPtr());
    }
    // The masks, and a one-bit image.
    image.Compress();
}

}  // namespace

CFont* COutputDocument::CreateFont(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* name,
                                   bool embedded) {
    return CreateEmbeddedFont(stream, name, EncodingFor(embedded), true, embedded);
}

// A font of the name installed is taken first, but for a standard font's
// name: it needs no program when it is not embedded, as the library has its
// metrics, and to embed one, an installed font of the same metrics stands
// in before any font of that name, so that every style of a family comes
// from one family of programs (a Courier of a TeX distribution lacks the
// euro and names no glyph for Unicode, where the compatible fonts do).
// Else one of the synonyms.
CFont* COutputDocument::CreateFont(const unsigned short* family, const unsigned short* style, bool embedded) {
    CLibrary* library = CLibrary::GetInstance();
    CInstalledFontCollection* fonts = library != nullptr ? library->GetInstalledFontCollection() : nullptr;
    const std::u16string name = LookupName(family, style);
    const CStandardFont* standard = name.empty() ? nullptr : FindStandardFontExactly(name);
    CInstalledFont* font = nullptr;
    if (fonts != nullptr && standard != nullptr && embedded) font = InstalledCompatible(*fonts, *standard);
    if (fonts != nullptr && !name.empty() && font == nullptr) font = Installed(*fonts, name);
    if (font == nullptr && standard != nullptr && !embedded)
        return CreateStandardFont(reinterpret_cast<const unsigned short*>(standard->m_name),
                                  StandardEncodingOf(*standard));
    if (fonts != nullptr && !name.empty() && font == nullptr) font = InstalledSynonym(*fonts, name);
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> data =
        font != nullptr ? OpenInstalled(*font) : ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>();
    if (data == nullptr) {
        ZAZ::IErrorContext::ReportError(GetErrorContextPlug().Get(), new ZAZ::CError(kFontNotFound));
        return nullptr;
    }
    return CreateFont(data.Get(),
                      font->m_name.empty() ? nullptr : static_cast<const unsigned short*>(font->m_name),
                      embedded);
}

CImage COutputDocument::Finish(CImage image) {
    if (!image) return image;
    const char* filter = image.GetFilterName();
    if (filter != nullptr && (std::string(filter) == "DCTDecode" || std::string(filter) == "JPXDecode"))
        image.SetInterpolate(true);
    CompressLosslessly(image);
    static_cast<const CObjectPtr&>(image)->Store(true);
    return image;
}

CImage COutputDocument::CreateImage(IByteStream* stream) {
    return Finish(PDF::CCreator::CreateImage(stream));
}

CImage COutputDocument::CreateImageMask(IByteStream* stream) {
    return Finish(PDF::CCreator::CreateImageMask(stream));
}

CICCBasedColorSpace* COutputDocument::CreateICCColorSpace(IByteStream* profile) {
    return PDF::CCreator::CreateICCColorSpace(profile, nullptr);
}

}  // namespace PDF::GTL
