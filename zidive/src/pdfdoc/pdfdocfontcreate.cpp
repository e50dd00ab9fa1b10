/*
 * Builds the dictionaries of new simple, composite and Type 3 fonts in the document's file, then
 * reads each font back through PDF::CFont::Create to get the object its adapter wraps. The
 * factories first refuse encodings and ToUnicode maps that the file does not own, then make the
 * descriptor, the font dictionary, its widths and, on request, the embedded program. Small helpers
 * turn metrics, names and glyph ranges into PDF objects. Entries must be in place before the
 * read-back, which works from the finished dictionary. Each adapter is handed to KeepUntilRelease
 * before it is returned.
 */
#include <cmath>
#include <memory>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"
#include "zidive/pdfdoc/pdfdoccmapencoding.h"
#include "zidive/pdfdoc/pdfdocencoding.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

// Font descriptor flags: the two are exclusive, and readers choose glyphs
// differently when both are set.
constexpr unsigned kSymbolic = 0x4;
constexpr unsigned kNonsymbolic = 0x20;
// Codes of a simple font are single bytes, so its width range has to end at 255 or before.
constexpr std::uint64_t kSimpleCodes = 256;
// The vertical metrics readers assume without DW2.
constexpr double kDefaultDisplacement = -1000;
constexpr double kDefaultPositionY = 880;
// Program adaptation modes of the font file.
constexpr int kCidMode = 1;
constexpr int kNonsymbolicMode = 2;
constexpr int kSymbolicMode = 4;
constexpr unsigned long kStreamBlockSize = 8192;

using TFormat = DOC::IStreamFont::TFormat;

PDF::CObjectPtr Name(const char* name) {
    return PDF::CObjectPtr(new PDF::CNameObject(name));
}

// Font and family names arrive as 16-bit text, while the fixed keys and values of the format use
// the overload above.
PDF::CObjectPtr Name(const unsigned short* text) {
    return PDF::CObjectPtr(new PDF::CNameObject(text));
}

PDF::CObjectPtr Real(double value) {
    return PDF::CObjectPtr(new PDF::CRealObject(value));
}

PDF::CObjectPtr Integer(long long value) {
    return PDF::CObjectPtr(new PDF::CIntegerObject(value));
}

// Tells the kind of outlines, not the container: OpenType with TrueType outlines takes the
// TrueType font subtypes, yet FontFileKey puts its program under FontFile3.
bool IsTrueTypeFormat(TFormat format) {
    return format == DOC::IStreamFont::eTrueType || format == DOC::IStreamFont::eOpenTypeTrueType;
}

// CreateFontFileEntry adds the entry under this key and EmbedFontProgram may delete it again, so
// both must be given the same format. Formats that share FontFile3 are told apart by the Subtype
// in the stream itself.
const char* FontFileKey(TFormat format) {
    if (format == DOC::IStreamFont::eType1) return "FontFile";
    if (format == DOC::IStreamFont::eTrueType) return "FontFile2";
    return "FontFile3";
}

// Symbolic wins when both bits are set and Nonsymbolic is added when neither is, so exactly one of
// them gets written: 0x24 becomes 0x4, and 0x2 becomes 0x22. The other bits pass through
// unchanged.
unsigned WrittenFlags(DOC::TFontFlags flags) {
    const auto bits = static_cast<unsigned>(flags);
    return (bits & kSymbolic) != 0 ? bits & ~kNonsymbolic : bits | kNonsymbolic;
}

// NaN counts as a coordinate that is there.
bool IsZero(const ZAZ::CRect& box) {
    return box.left == 0 && box.bottom == 0 && box.right == 0 && box.top == 0;
}

// PDF::CRect does both conversions: the assignment takes in the plain box, and the return hands
// out its PDF object.
PDF::CObjectPtr BoxArray(const ZAZ::CRect& box) {
    PDF::CRect written;
    written = box;
    return written;
}

// The whole stream, read to its end; empty for null.
std::string BytesOf(ZAZ::IBasicStream<unsigned char>* stream) {
    std::string bytes;
    if (stream == nullptr) return bytes;
    // Reading begins where the stream stands, without a rewind. A result of zero or less ends the
    // loop, and what was gathered until then is returned.
    unsigned char buffer[kStreamBlockSize];
    for (long long read; (read = stream->Read(buffer, sizeof buffer)) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(read));
    return bytes;
}

// bytes Flate-encoded into stream now, so that what reads the stream before
// the file is written (a font looking at its program) leaves it whole.
bool WriteFlate(const PDF::CObjectPtr& stream, const std::string& bytes) {
    // The result is false when no Flate encoder can be had or the write fails; callers that add
    // entries describing the data depend on it.
    const PDF::CByteStreamPtr encoder = stream->GetEncodeFilter("FlateDecode", PDF::CObjectPtr());
    return encoder != nullptr &&
           encoder->WriteAll(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

ZAZ::CObjectPtr<ZAZ::CMemoryStream> MemoryOf(const std::string& bytes) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream(bytes.size(), kStreamBlockSize);
    memory->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The write leaves the stream behind its last byte, and the parser has to start at the first.
    memory->Reset();
    return memory;
}

// The program's bytes as they came, where the font file key lets a reader
// take them so: TrueType with its length, CFF and OpenType with the
// Subtype of the format.
void EmbedUnparsed(const PDF::CObjectPtr& fontFile, TFormat format, const std::string& bytes, int mode) {
    // The entries below describe the data, so they are added only once the data is in the stream.
    if (!WriteFlate(fontFile, bytes)) return;
    if (format == DOC::IStreamFont::eTrueType) {
        // Length1 is the length before compression: a program of 50000 bytes gets 50000 here,
        // however short its Flate data is.
        fontFile->AddEntry("Length1", Integer(static_cast<long long>(bytes.size())));
    } else if (format == DOC::IStreamFont::eCFF) {
        // The Subtype has to fit the font dictionary that uses the program: CIDFontType0C below a
        // composite font, Type1C below a simple one.
        fontFile->AddEntry("Subtype", Name(mode == kCidMode ? "CIDFontType0C" : "Type1C"));
    } else {
        // EmbedFontProgram has already turned away Type 1 and eNone, so neither of them can be
        // labelled OpenType here.
        fontFile->AddEntry("Subtype", Name("OpenType"));
    }
}

// Writes both forms the W array knows. An explicit range from 10 with widths 500 and 600 becomes
// 10 [500 600]; a range of five glyphs from 20 that share the width 250 becomes 20 24 250.
void AddWidthGroups(const PDF::CObjectPtr& array, const DOC::CGlyphMetrics<double>& widths) {
    for (const auto& range : widths.GetRanges()) {
        array->Add(Integer(static_cast<long long>(range.m_nFirst)));
        if (range.m_eKind == DOC::CGlyphMetrics<double>::TRange::eExplicit) {
            const PDF::CObjectPtr group = new PDF::CArrayObject();
            for (const double width : range.m_metrics) group->Add(Real(width));
            array->Add(group);
        } else {
            // The last code is inclusive, hence the minus one: first 20 and count 5 give 20 + 5 -
            // 1 = 24.
            array->Add(Integer(static_cast<long long>(range.m_nFirst + range.m_nCount - 1)));
            array->Add(Real(range.m_metric));
        }
    }
}

// W2 wants the displacement first and then the position vector, x before y. DW2 has another order,
// so SetCidGlyphMetrics does not use this helper for it.
void AddVerticalMetric(const PDF::CObjectPtr& array, const DOC::CVerticalGlyphMetric& metric) {
    array->Add(Real(metric.m_dDisplacement));
    array->Add(Real(metric.m_dX));
    array->Add(Real(metric.m_dY));
}

// Same two forms as AddWidthGroups, but with three numbers for each metric. Three glyphs from 7
// sharing displacement -1000 and position (500, 880) become 7 9 -1000 500 880; in an explicit
// group the triples follow each other in one flat array.
void AddVerticalGroups(const PDF::CObjectPtr& array,
                       const DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& metrics) {
    for (const auto& range : metrics.GetRanges()) {
        array->Add(Integer(static_cast<long long>(range.m_nFirst)));
        if (range.m_eKind == DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>::TRange::eExplicit) {
            const PDF::CObjectPtr group = new PDF::CArrayObject();
            for (const DOC::CVerticalGlyphMetric& metric : range.m_metrics) AddVerticalMetric(group, metric);
            array->Add(group);
        } else {
            array->Add(Integer(static_cast<long long>(range.m_nFirst + range.m_nCount - 1)));
            AddVerticalMetric(array, range.m_metric);
        }
    }
}

// A numbered object of another file would be written as a reference into it;
// a direct one is copied with what refers to it.
bool IsOwnObject(const PDF::CObjectPtr& object, const PDF::CFile* file) {
    // Null counts as not owned, so a caller that allows a missing object has to test for that case
    // itself.
    return object != nullptr && (object->GetFile() == nullptr || object->GetFile() == file);
}

}  // namespace

// ------------------------------------------------------------ shared work

PDF::CObjectPtr CDocument::CreateFontDescriptor(const unsigned short* name,
                                                const DOC::CFontMetrics& metrics) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr descriptor =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : nullptr;
    // A document without a file ends here too. The factories use the file pointer without a test
    // of their own after this method has given them a descriptor.
    if (descriptor == nullptr) return descriptor;
    descriptor->AddEntry("Type", Name("FontDescriptor"));
    descriptor->AddEntry("FontName", Name(name));
    // The family is written as a text string, while the stretch below is a name; the format asks
    // for these different types.
    if (!metrics.m_family.empty())
        descriptor->AddEntry("FontFamily", PDF::CObjectPtr(new PDF::CStringObject(PDF::CTextString(
                                               static_cast<const unsigned short*>(metrics.m_family)))));
    if (!metrics.m_stretch.empty())
        descriptor->AddEntry("FontStretch", Name(static_cast<const unsigned short*>(metrics.m_stretch)));
    // From here on, optional values that are zero or negative count as unknown and are left out,
    // so that readers do not take a 0 for a measured value. Flags, ItalicAngle, Ascent, Descent
    // and StemV are written whatever they hold.
    if (metrics.m_nWeight > 0) descriptor->AddEntry("FontWeight", Integer(metrics.m_nWeight));
    descriptor->AddEntry("Flags", Integer(WrittenFlags(metrics.m_eFlags)));
    // A box of four zeros stands for one that was not given and is left out.
    if (!IsZero(metrics.m_boundingBox)) descriptor->AddEntry("FontBBox", BoxArray(metrics.m_boundingBox));
    descriptor->AddEntry("ItalicAngle", Real(metrics.m_dItalicAngle));
    descriptor->AddEntry("Ascent", Real(metrics.m_dAscent));
    descriptor->AddEntry("Descent", Real(metrics.m_dDescent));
    if (metrics.m_dLeading > 0) descriptor->AddEntry("Leading", Real(metrics.m_dLeading));
    // Unlike the other optional heights, a CapHeight of 0 is written; negative, infinite and NaN
    // values are dropped.
    if (std::isfinite(metrics.m_dCapHeight) && metrics.m_dCapHeight >= 0)
        descriptor->AddEntry("CapHeight", Real(metrics.m_dCapHeight));
    if (metrics.m_dXHeight > 0) descriptor->AddEntry("XHeight", Real(metrics.m_dXHeight));
    descriptor->AddEntry("StemV", Real(metrics.m_dStemV));
    if (metrics.m_dStemH > 0) descriptor->AddEntry("StemH", Real(metrics.m_dStemH));
    if (metrics.m_dAverageWidth > 0) descriptor->AddEntry("AvgWidth", Real(metrics.m_dAverageWidth));
    if (metrics.m_dMaximumWidth > 0) descriptor->AddEntry("MaxWidth", Real(metrics.m_dMaximumWidth));
    return descriptor;
}

// A table without ranges is one whose every width is the default: the
// adapters read such a font so, and its range of no codes cannot be held.
bool CDocument::SetSimpleFontWidths(const DOC::CGlyphMetrics<double>& widths, PDF::CObject* font,
                                    PDF::CObject* descriptor) {
    // Written before the ranges are checked, so the descriptor has its MissingWidth even when the
    // method then returns false.
    if (descriptor != nullptr) descriptor->AddEntry("MissingWidth", Real(widths.GetDefault()));
    const auto& ranges = widths.GetRanges();
    if (ranges.size() > 1) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "simple fonts must have exactly one width range");
        return false;
    }
    const PDF::CObjectPtr array = new PDF::CArrayObject();
    std::uint64_t first = 0, last = 0;
    if (ranges.empty()) {
        // One width for code 0 is enough, with FirstChar and LastChar both 0: the other codes fall
        // outside the array and take MissingWidth, which is the same default.
        array->Add(Real(widths.GetDefault()));
    } else {
        const auto& range = ranges.front();
        // The start is tested first so that the subtraction after it cannot wrap below zero. A
        // range from 32 may hold up to 256 - 32 = 224 codes, which ends it at 255; 225 codes are
        // refused.
        if (range.m_eKind != DOC::CGlyphMetrics<double>::TRange::eExplicit || range.m_nFirst > kSimpleCodes ||
            range.m_nCount > kSimpleCodes - range.m_nFirst) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "simple fonts must have explicit width range and must not exceed 255");
            return false;
        }
        for (const double width : range.m_metrics) array->Add(Real(width));
        first = range.m_nFirst;
        // LastChar is inclusive: 224 widths from code 32 give 32 + 224 - 1 = 255, and Widths then
        // holds LastChar - FirstChar + 1 numbers, as readers expect.
        last = range.m_nFirst + range.m_nCount - 1;
    }
    // Without a font the call only checks the ranges and sets MissingWidth.
    if (font == nullptr) return true;
    font->AddEntry("Widths", array);
    font->AddEntry("FirstChar", Integer(static_cast<long long>(first)));
    font->AddEntry("LastChar", Integer(static_cast<long long>(last)));
    return true;
}

bool CDocument::SetCidGlyphMetrics(PDF::CObject* cidFont, const DOC::CGlyphMetrics<double>& widths,
                                   const DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& verticalMetrics) {
    cidFont->AddEntry("DW", Real(widths.GetDefault()));
    const PDF::CObjectPtr w = new PDF::CArrayObject();
    AddWidthGroups(w, widths);
    cidFont->AddEntry("W", w);
    const DOC::CVerticalGlyphMetric& byDefault = verticalMetrics.GetDefault();
    // DW2 can be left out when it would repeat what readers assume anyway. The default's x is not
    // compared because DW2 has no place for it; readers take half the glyph's width.
    if (byDefault.m_dDisplacement != kDefaultDisplacement || byDefault.m_dY != kDefaultPositionY) {
        const PDF::CObjectPtr dw2 = new PDF::CArrayObject();
        // DW2 holds the vertical position first and the displacement second, so the usual values
        // would read [880 -1000].
        dw2->Add(Real(byDefault.m_dY));
        dw2->Add(Real(byDefault.m_dDisplacement));
        cidFont->AddEntry("DW2", dw2);
    }
    if (!verticalMetrics.GetRanges().empty()) {
        const PDF::CObjectPtr w2 = new PDF::CArrayObject();
        AddVerticalGroups(w2, verticalMetrics);
        cidFont->AddEntry("W2", w2);
    }
    return true;
}

PDF::CObjectPtr CDocument::CreateCidSystemInfo(const DOC::CCidSystemInfo& info) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr dictionary =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : nullptr;
    if (dictionary == nullptr) return dictionary;
    // Registry and Ordering are byte strings, not text strings, so the bytes go in unconverted and
    // with an explicit length.
    const auto bytes = [](const std::string& text) {
        return PDF::CObjectPtr(new PDF::CStringObject(reinterpret_cast<const unsigned char*>(text.data()),
                                                      static_cast<int>(text.size())));
    };
    dictionary->AddEntry("Registry", bytes(info.m_registry));
    dictionary->AddEntry("Ordering", bytes(info.m_ordering));
    dictionary->AddEntry("Supplement", Integer(info.m_nSupplement));
    return dictionary;
}

PDF::CObjectPtr CDocument::CreateCidToGidMap(ZAZ::CSlice<const unsigned short> cidToGid) {
    // An empty slice means that each CID is its own glyph index, which the format expresses by a
    // name instead of a stream.
    if (cidToGid.size() == 0) return Name("Identity");
    std::string bytes;
    bytes.reserve(2 * cidToGid.size());
    // The map is an array indexed by CID with two bytes for each glyph, high byte first. Glyph
    // 0x0123 for CID 5 puts 0x01 at offset 10 and 0x23 at offset 11.
    for (const unsigned short glyph : cidToGid) {
        bytes += static_cast<char>(glyph >> 8);
        bytes += static_cast<char>(glyph & 0xFF);
    }
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr stream = file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : nullptr;
    if (stream != nullptr) WriteFlate(stream, bytes);
    return stream;
}

bool CDocument::GetOwnFontObjects(DOC::IResource* encoding, DOC::IToUnicode* toUnicode,
                                  PDF::CObjectPtr& encodingObject, PDF::CObjectPtr& toUnicodeObject) {
    const PDF::CFile* file = GetFile();
    // An adapter that is not of the expected class leaves its object null, and the test below then
    // refuses it. An argument that is null itself is accepted and leaves its output as the caller
    // passed it.
    if (encoding != nullptr) {
        const auto* adapter = dynamic_cast<const CEncodingBase*>(encoding);
        encodingObject = adapter != nullptr ? adapter->GetObject() : nullptr;
    }
    if (toUnicode != nullptr) {
        const auto* adapter = dynamic_cast<const CToUnicode*>(toUnicode);
        toUnicodeObject = adapter != nullptr ? adapter->GetObject() : nullptr;
    }
    if ((encoding == nullptr || IsOwnObject(encodingObject, file)) &&
        (toUnicode == nullptr || IsOwnObject(toUnicodeObject, file)))
        return true;
    ReportNotImplemented(m_pPlug.Get(), "encoding or ToUnicode map of another document");
    return false;
}

PDF::CObjectPtr CDocument::CreateFontFileEntry(const PDF::CObjectPtr& descriptor, TFormat format) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr fontFile =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : nullptr;
    if (fontFile == nullptr) return fontFile;
    // Its data and entries are written when the program is embedded.
    fontFile->GetEncodeFilter(nullptr, PDF::CObjectPtr());
    // The descriptor refers to the stream before it has any data. EmbedFontProgram must follow,
    // either to fill the stream or to take this entry out again.
    descriptor->AddEntry(FontFileKey(format), fontFile);
    return fontFile;
}

// A program that does not parse would lose the font, and every text in it,
// although its source showed it: it is kept as it came where the font file
// can say what it holds. A Type 1 file needs the lengths of its parts, which
// only a parse gives, so the font is made without it.
void CDocument::EmbedFontProgram(const PDF::CObjectPtr& descriptor, const PDF::CObjectPtr& fontFile,
                                 TFormat format, TStream* program, int mode) {
    // The program is read into memory once because it may be needed twice: for the parser and, if
    // that fails, for embedding the bytes as they are.
    const std::string bytes = BytesOf(program);
    std::unique_ptr<PDF::CFontProgram> parsed(
        bytes.empty() ? nullptr : PDF::CFontProgram::Create(MemoryOf(bytes), nullptr, true));
    if (parsed != nullptr) {
        // The program adapts itself to the font that embeds it, as the
        // descriptor's font file would adapt it.
        parsed->OnUpdateForPdf(mode);
        // A failure to encode is treated like a failure to parse: control falls through to the log
        // record and the fallback below.
        if (PDF::CFontFile::EncodeFontProgram(fontFile, parsed.get(), mode == kCidMode, "FlateDecode"))
            return;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The font program of {} bytes could not be read; {}.",
                   bytes.size(),
                   format == DOC::IStreamFont::eType1 || format == DOC::IStreamFont::eNone || bytes.empty()
                       ? "the font is made without it"
                       : "it is embedded as it came");
    if (format == DOC::IStreamFont::eType1 || format == DOC::IStreamFont::eNone || bytes.empty()) {
        // The key must not stay behind, or the descriptor would point to a stream without a
        // program in it.
        descriptor->DeleteEntry(FontFileKey(format));
        return;
    }
    EmbedUnparsed(fontFile, format, bytes, mode);
}

// ------------------------------------------------------------- factories

CDocument::Ptr<DOC::ISimpleFont> CDocument::CreateSimpleFont(
    const unsigned short* name, const DOC::CFontMetrics& metrics, DOC::ISimpleEncoding* encoding,
    DOC::IToUnicode* toUnicode, TFormat format, TStream* program, const DOC::CGlyphMetrics<double>& widths,
    bool embed) {
    PDF::CObjectPtr encodingObject, toUnicodeObject;
    // Checked before anything is created, so a refused encoding or map adds no objects to the
    // file.
    if (!GetOwnFontObjects(encoding, toUnicode, encodingObject, toUnicodeObject)) return nullptr;
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr descriptor = CreateFontDescriptor(name, metrics);
    if (descriptor == nullptr) return nullptr;
    const PDF::CObjectPtr fontFile = embed ? CreateFontFileEntry(descriptor, format) : nullptr;
    const PDF::CObjectPtr font = file->CreateObject(0, 0, PDF::kNoObjectStream);
    // A null font file is an error only when embedding was asked for; otherwise it is null on
    // purpose.
    if (font == nullptr || (embed && fontFile == nullptr)) return nullptr;
    font->AddEntry("Type", Name("Font"));
    if (encodingObject != nullptr) font->AddEntry("Encoding", encodingObject);
    if (toUnicodeObject != nullptr) font->AddEntry("ToUnicode", toUnicodeObject);
    font->AddEntry("Subtype", Name(IsTrueTypeFormat(format) ? "TrueType" : "Type1"));
    font->AddEntry("BaseFont", Name(name));
    font->AddEntry("FontDescriptor", descriptor);
    // Widths the dictionary cannot express end the call before the program is read and embedded.
    if (!SetSimpleFontWidths(widths, font.Get(), descriptor.Get())) return nullptr;
    if (embed) {
        // The mode comes from the same bit that WrittenFlags lets win, so the adapted program and
        // the Flags entry agree on whether the font is symbolic.
        const bool symbolic = (static_cast<unsigned>(metrics.m_eFlags) & kSymbolic) != 0;
        EmbedFontProgram(descriptor, fontFile, format, program, symbolic ? kSymbolicMode : kNonsymbolicMode);
    }
    // The font is read back only now because its class is chosen from the entries written above;
    // the cast confirms that they describe a simple font.
    auto* pdfFont = dynamic_cast<PDF::CSimpleFont*>(PDF::CFont::Create(this, font));
    if (pdfFont == nullptr) ThrowFatal("A new simple font could not be read back.");
    const ZAZ::CObjectPtr<CSimpleFont> made = new CSimpleFont(pdfFont, this, encoding);
    // The document takes its own reference in the list of made fonts, and ForgetFonts later goes
    // through that list to cut the adapters off from the document.
    KeepUntilRelease(made.Get());
    return made.Get();
}

CDocument::Ptr<DOC::ICidKeyedFont> CDocument::CreateCidFont(
    const unsigned short* name, const DOC::CFontMetrics& metrics, DOC::ICmapEncoding* encoding,
    DOC::IToUnicode* toUnicode, TFormat format, TStream* program, const DOC::CGlyphMetrics<double>& widths,
    const DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& verticalMetrics, DOC::CCidSystemInfo& info,
    ZAZ::CSlice<const unsigned short> cidToGid, bool embed) {
    PDF::CObjectPtr unused, toUnicodeObject;
    // Only the ToUnicode map is checked here, since a CMap encoding gets its object from
    // CreateCmapEncoding below.
    if (!GetOwnFontObjects(nullptr, toUnicode, unused, toUnicodeObject)) return nullptr;
    const PDF::CObjectPtr encodingObject = encoding != nullptr ? CreateCmapEncoding(encoding) : nullptr;
    // A missing encoding is refused as well, because IsOwnObject is false for null. Simple fonts
    // may go without an Encoding entry, but a composite font needs one.
    if (!IsOwnObject(encodingObject, GetFile())) {
        ReportNotImplemented(m_pPlug.Get(), "CMap encoding of another document");
        return nullptr;
    }
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr descriptor = CreateFontDescriptor(name, metrics);
    if (descriptor == nullptr) return nullptr;
    const PDF::CObjectPtr fontFile = embed ? CreateFontFileEntry(descriptor, format) : nullptr;
    const PDF::CObjectPtr font = file->CreateObject(0, 0, PDF::kNoObjectStream);
    const PDF::CObjectPtr descendant = file->CreateObject(0, 0, PDF::kNoObjectStream);
    const PDF::CObjectPtr systemInfo = CreateCidSystemInfo(info);
    if (font == nullptr || descendant == nullptr || systemInfo == nullptr || (embed && fontFile == nullptr))
        return nullptr;
    font->AddEntry("Type", Name("Font"));
    font->AddEntry("Encoding", encodingObject);
    if (toUnicodeObject != nullptr) font->AddEntry("ToUnicode", toUnicodeObject);
    descendant->AddEntry("Type", Name("Font"));
    // A composite font is split in two: the descendant carries the outline kind, descriptor,
    // metrics and glyph map, while the Type0 dictionary carries the encoding, the ToUnicode map
    // and a one-element array that leads to the descendant.
    descendant->AddEntry("Subtype", Name(IsTrueTypeFormat(format) ? "CIDFontType2" : "CIDFontType0"));
    descendant->AddEntry("BaseFont", Name(name));
    descendant->AddEntry("CIDSystemInfo", systemInfo);
    descendant->AddEntry("FontDescriptor", descriptor);
    // The map leads from CIDs to glyph indices of an embedded TrueType program; the format has no
    // use for it with other outlines or without a program.
    if (embed && IsTrueTypeFormat(format)) {
        const PDF::CObjectPtr map = CreateCidToGidMap(cidToGid);
        if (map == nullptr) return nullptr;
        descendant->AddEntry("CIDToGIDMap", map);
    }
    SetCidGlyphMetrics(descendant.Get(), widths, verticalMetrics);
    font->AddEntry("Subtype", Name("Type0"));
    font->AddEntry("BaseFont", Name(name));
    const PDF::CObjectPtr descendants = new PDF::CArrayObject();
    descendants->Add(descendant);
    font->AddEntry("DescendantFonts", descendants);
    // Composite fonts use the CID mode whatever the symbolic flag says; it also selects the
    // CIDFontType0C subtype if the program has to be embedded unparsed.
    if (embed) EmbedFontProgram(descriptor, fontFile, format, program, kCidMode);
    auto* pdfFont = dynamic_cast<PDF::CType0Font*>(PDF::CFont::Create(this, font));
    if (pdfFont == nullptr) ThrowFatal("A new composite font could not be read back.");
    const ZAZ::CObjectPtr<CCidKeyedFont> made = new CCidKeyedFont(pdfFont, this, encoding);
    KeepUntilRelease(made.Get());
    return made.Get();
}

CDocument::Ptr<DOC::IType3Font> CDocument::CreateType3Font(
    const unsigned short* name, const DOC::CFontMetrics& metrics, DOC::ISimpleEncoding* encoding,
    DOC::IToUnicode* toUnicode, const DOC::CGlyphMetrics<double>& widths, const ZAZ::CRect& boundingBox,
    const ZAZ::CTransformMatrix& matrix) {
    PDF::CObjectPtr encodingObject, toUnicodeObject;
    if (!GetOwnFontObjects(encoding, toUnicode, encodingObject, toUnicodeObject)) return nullptr;
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr descriptor = CreateFontDescriptor(name, metrics);
    if (descriptor == nullptr) return nullptr;
    const PDF::CObjectPtr font = file->CreateObject(0, 0, PDF::kNoObjectStream);
    if (font == nullptr) return nullptr;
    font->AddEntry("Type", Name("Font"));
    font->AddEntry("Subtype", Name("Type3"));
    if (encodingObject != nullptr) font->AddEntry("Encoding", encodingObject);
    if (toUnicodeObject != nullptr) font->AddEntry("ToUnicode", toUnicodeObject);
    // Type 3 fonts have no BaseFont, so the name goes into Name. No program is embedded either, as
    // the glyphs are content streams.
    font->AddEntry("Name", Name(name));
    font->AddEntry("FontDescriptor", descriptor);
    if (!SetSimpleFontWidths(widths, font.Get(), descriptor.Get())) return nullptr;
    font->AddEntry("FontBBox", BoxArray(boundingBox));
    font->AddEntry("FontMatrix", PDF::CTransformMatrix(matrix));
    // The font refers to the resources shared by the document's glyphs, and without them it is not
    // made.
    const PDF::CResources& resources = SharedGlyphResources();
    if (resources == nullptr) return nullptr;
    font->AddEntry("Resources", resources);
    auto* pdfFont = dynamic_cast<PDF::CType3Font*>(PDF::CFont::Create(this, font));
    if (pdfFont == nullptr) ThrowFatal("A new Type 3 font could not be read back.");
    // No content has shown the font yet, so it starts from the document's own graphics state and
    // without knockout. It goes to the list of made fonts, not among the variants
    // CResources::CreateType3Font looks up by state.
    const ZAZ::CObjectPtr<CType3Font> made =
        new CType3Font(pdfFont, this, encoding, CGraphicsState(this), false);
    KeepUntilRelease(made.Get());
    return made.Get();
}

}  // namespace PDFDOC
