/*
 * Gives fonts with 256 codes their encoding, text map, descriptor and glyph widths, building each
 * from the font dictionary when first asked and keeping it in the font. Widths come in layers: the
 * metrics of a standard font of the same base name, then the Widths array over them, or the
 * nearest standard font when neither is there. Standard metrics are listed by glyph, so they are
 * reached through the encoding's glyph names. The space width is sought in several sources in
 * turn, 0 meaning that a source has none. Type 3 fonts add the scale of their matrix and a cache
 * of decoded glyph streams.
 */
#include "zidive/font/pdfsimplefont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// A Type 3 font matrix may have a of 0, which would make every width in text
// space infinite; such a font is measured as if its glyph space were the
// usual thousandth of text space.
constexpr double kMinScale = 1e-9;
constexpr double kUsualScale = 0.001;
// Beyond the element count an array can have.
constexpr long long kMaxWidthsReach = 1LL << 32;

// The width of a glyph name in a standard font's metrics; false when the font
// has no such glyph.
bool FindGlyphWidth(const CStandardFont& standard, const char* glyphName, double& width) {
    // The metrics are keyed by position in the glyph list, so a name outside that list cannot
    // match. On false, width is left as it was, which lets SetStandardWidths pass a table entry
    // that already holds a default.
    const int listed = GlyphListIndex(glyphName);
    if (listed < 0) return false;
    const auto glyph = static_cast<unsigned short>(listed);
    for (int i = 0; i < standard.m_nWidths; ++i) {
        if (standard.m_widths[i].m_glyph == glyph) {
            width = standard.m_widths[i].m_width;
            return true;
        }
    }
    return false;
}

// A number's value, 0 for anything else.
double RealOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0;
}

}  // namespace

CSimpleFont::~CSimpleFont() = default;

CEncoding* CSimpleFont::GetEncoding() {
    if (m_pEncoding != nullptr) return m_pEncoding.get();
    const CObjectPtr entry = Entry(*this, "Encoding");
    if (entry != nullptr && !entry->NameIs("nullptr"))
        m_pEncoding.reset(CEncoding::Create(entry, this, false));
    if (m_pEncoding == nullptr) m_pEncoding.reset(CEncoding::Create(this));
    return m_pEncoding.get();
}

IToUnicode* CSimpleFont::GetToUnicode() {
    // The encoding is made first because it is itself the answer when the font has no ToUnicode
    // map.
    return m_toUnicode.Get(*this, GetEncoding());
}

CToUnicode* CSimpleFont::CreateToUnicode() {
    return m_toUnicode.Create(*this, GetEncoding());
}

CFontDescriptor* CSimpleFont::GetFontDescriptor() {
    // A descriptor that is not found is not remembered: the dictionary is asked again on the next
    // call.
    if (m_pDescriptor == nullptr) {
        const CObjectPtr entry = Entry(*this, "FontDescriptor");
        if (IsDictionary(entry)) m_pDescriptor = CFontDescriptor::Create(GetDocument(), this, entry);
    }
    return m_pDescriptor;
}

double CSimpleFont::GetW0(int code) {
    return code >= 0 && code < 256 ? GetWidths()[code] : 0;
}

double CSimpleFont::GetMissingWidth() {
    const CFontDescriptor* descriptor = GetFontDescriptor();
    return descriptor != nullptr ? descriptor->GetMissingWidth() : 0;
}

void CSimpleFont::SetStandardWidths(const CStandardFont& standard) {
    const CEncoding* encoding = GetEncoding();
    for (int code = 0; code < 256; ++code) {
        const char* name = encoding->Decode(code);
        if (name != nullptr && *name != '\0') FindGlyphWidth(standard, name, m_aWidths[code]);
    }
}

bool CSimpleFont::ReadWidthsArray() {
    const CObjectPtr widths = Entry(*this, "Widths");
    if (!IsArray(widths)) return false;
    const long long count = widths->GetSize();
    const CObjectPtr firstEntry = Entry(*this, "FirstChar");
    const CObjectPtr lastEntry = Entry(*this, "LastChar");
    // Codes are subtracted from FirstChar: any value beyond the reach of a
    // Widths array counts as that reach.
    const long long first =
        firstEntry != nullptr ? std::clamp(firstEntry->Tell(), -kMaxWidthsReach, kMaxWidthsReach) : 0;
    const long long last = lastEntry != nullptr ? lastEntry->Tell() : 255;
    const double missing = GetMissingWidth();
    for (int code = 0; code < 256; ++code) {
        // With FirstChar 32 and 95 widths, code 65 reads element 33, while code 127 would need
        // element 95 and gets the missing width. A negative FirstChar shifts the other way: with
        // -10, code 0 reads element 10.
        if (code < first || code > last || code - first >= count) {
            m_aWidths[code] = missing;
            continue;
        }
        const CObjectPtr element = widths->GetAt(static_cast<int>(code - first));
        m_aWidths[code] = RealOf(element);
    }
    return true;
}

const double* CSimpleFont::GetWidths() {
    if (m_bWidthsLoaded) return m_aWidths.data();
    if (const CStandardFont* standard = FindStandardFontExactly(std::u16string_view(
            reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(GetBaseFont())),
            GetBaseFont().size()))) {
        // The first listed width stands in for codes whose glyph name is absent or unknown to the
        // metrics, as SetStandardWidths skips those.
        m_aWidths.fill(standard->m_widths[0].m_width);
        SetStandardWidths(*standard);
        m_bWidthsLoaded = true;
    } else {
        GetEncoding();
    }
    // A Widths array replaces the standard metrics for all 256 codes, since codes outside it are
    // set to the missing width too.
    if (ReadWidthsArray()) {
        m_bWidthsLoaded = true;
        return m_aWidths.data();
    }
    if (!m_bWidthsLoaded) {
        SetStandardWidths(*GetNearestStandardFont());
        m_bWidthsLoaded = true;
    }
    return m_aWidths.data();
}

double CSimpleFont::GetSpaceGlyphWidth() {
    // A space glyph of width 0 and an encoding without a space give the same result, and callers
    // go on to their next source in both cases.
    const int code = GetEncoding()->Encode("space");
    return code != -1 ? GetW0(code) : 0;
}

double CSimpleFont::DefaultSpaceWidth() {
    const CFontDescriptor* descriptor = GetFontDescriptor();
    const bool fixedPitch = descriptor != nullptr && (descriptor->GetFlags() & 0x1) != 0;
    double scale = GetScale();
    if (std::fabs(scale) < kMinScale) scale = kUsualScale;
    // Dividing by the scale turns text space into glyph space: at a scale of 0.001 the result is
    // 600 for a fixed-pitch font and 278 for others.
    return (fixedPitch ? 0.6 : 0.278) / scale;
}

double CSimpleFont::GetLegacySpaceWidth() {
    if (const double width = GetSpaceGlyphWidth(); width != 0) return width;
    if (const double width = GetW0(32); width != 0) return width;
    if (const double width = GetMissingWidth(); width != 0) return width;
    return DefaultSpaceWidth();
}

double CSimpleFont::OnGetSpaceWidth() {
    if (const double width = GetSpaceGlyphWidth(); width != 0) return width;
    const CObjectPtr widths = Entry(*this, "Widths");
    double sum = 0;
    int count = 0;
    for (int i = 0; IsArray(widths) && i < widths->GetSize(); ++i) {
        const double width = RealOf(widths.GetProxy()[i]);
        // Zero widths are left out of the mean, so that unused codes do not pull it down: 0, 500
        // and 600 give 550.
        if (width == 0) continue;
        sum += width;
        ++count;
    }
    if (count > 0 && sum / count != 0) return sum / count;
    if (const double width = GetMissingWidth(); width != 0) return width;
    return DefaultSpaceWidth();
}

double CType3Font::GetScale() const {
    CTransformMatrix matrix;
    GetFontMatrix(matrix);
    if (std::fabs(matrix.a) >= kMinScale) return matrix.a;
    // The message is logged once per font, however often the scale is asked for.
    if (!m_bZeroScaleLogged) {
        m_bZeroScaleLogged = true;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Type 3 font matrix scales by 0; {} is used.", kZeroScale);
    }
    return kZeroScale;
}

IByteStream* CType3Font::GetCharProc(const char* glyphName) {
    if (glyphName == nullptr) return nullptr;
    // A name whose entry gave no stream is cached as well, so it returns null here without another
    // look into CharProcs.
    if (const auto found = m_charProcs.find(std::string_view(glyphName)); found != m_charProcs.end())
        return found->second.Get();
    const CObjectPtr charProcs = Entry(*this, "CharProcs");
    if (charProcs == nullptr || !charProcs->IsDictionary()) return nullptr;
    return StoreCharProc(glyphName, charProcs->GetEntry(glyphName));
}

IByteStream* CType3Font::StoreCharProc(const char* name, const CObjectPtr& entry) {
    CByteStreamPtr stream = entry != nullptr ? entry->GetDecodedStream() : CByteStreamPtr();
    // The pointer is taken before the move empties stream. The map then holds the reference, so
    // callers get a pointer they do not own.
    IByteStream* result = stream.Get();
    m_charProcs[name] = std::move(stream);
    return result;
}

void CType3Font::GetFontMatrix(CTransformMatrix& matrix) const {
    matrix = Entry(*this, "FontMatrix");
}

}  // namespace PDF
