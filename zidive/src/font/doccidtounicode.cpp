// The to-Unicode mapping of CID-keyed fonts without ToUnicode CMap: each
// code's CID through the character collection its CMap encoding names.
#include <algorithm>
#include <memory>
#include <string>

#include "cvrndoc/doctounicodedecoder.h"
#include "font/doccidwalk.h"
#include "font/doctexthelpershared.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"

namespace DOC {

using namespace TextHelper;

using CResult = CToUnicodeDecoder::CResult;

namespace {

// Where in a collection a CID lies: a Unicode range, an exception range of
// strings, or neither; and the first CID above it that either list holds.
struct TCollectionHit {
    // At most one of the two pointers is set; both stay null for a CID in a gap. With nothing
    // above the CID, next remains one past the largest CID.
    const PDF::CCodeRange* range = nullptr;
    const PDF::CCodeRange* exception = nullptr;
    std::int64_t next = kMaxCid + 1;
};

// The range holding cid, or the first range after it (end when none).
const PDF::CCodeRange* FindRange(const PDF::CCodeRange* ranges, int count, std::int64_t cid) {
    // The binary search needs ascending ranges that do not overlap. With 10..19 and 30..39, CIDs 5
    // and 15 both give the first range and CID 25 the second, so the caller must still compare
    // m_first to tell a hit.
    const PDF::CCodeRange* end = ranges + count;
    return std::lower_bound(ranges, end, cid,
                            [](const PDF::CCodeRange& range, std::int64_t c) { return range.m_last < c; });
}

TCollectionHit LookUp(const PDF::COrdering& ordering, std::int64_t cid) {
    const PDF::CCodeRange* rangesEnd = ordering.m_ranges + ordering.m_nRanges;
    const PDF::CCodeRange* stringsEnd = ordering.m_strings + ordering.m_nStrings;
    const PDF::CCodeRange* range = FindRange(ordering.m_ranges, ordering.m_nRanges, cid);
    const PDF::CCodeRange* strings = FindRange(ordering.m_strings, ordering.m_nStrings, cid);
    const bool inRange = range != rangesEnd && range->m_first <= cid;
    const bool inStrings = strings != stringsEnd && strings->m_first <= cid;
    TCollectionHit hit;
    if (inRange) {
        hit.range = range;
    } else if (inStrings) {
        hit.exception = strings;
    }
    // A list whose entry holds the CID goes on with the entry after it; otherwise the entry found
    // already lies above the CID. For CID 12 in an exception 10..19, with a plain range starting
    // at 15, next is 15.
    const PDF::CCodeRange* rangeAfter = inRange ? range + 1 : range;
    const PDF::CCodeRange* stringsAfter = inStrings ? strings + 1 : strings;
    if (rangeAfter != rangesEnd) hit.next = rangeAfter->m_first;
    if (stringsAfter != stringsEnd) hit.next = std::min<std::int64_t>(hit.next, stringsAfter->m_first);
    return hit;
}

}  // namespace

// Combines the encoding's collection with the font's and throws a CError when they disagree. An
// Identity ordering on either side gives way to the other: Identity in the encoding and Japan1 in
// the font give Japan1, and so does the reverse.
void CToUnicodeDecoder::GetCidSystemInfo(CCidSystemInfo& result, ICmapEncoding* encoding,
                                         const CCidSystemInfo& font) {
    encoding->GetCidSystemInfo(result);
    const auto conflict = [](const char* property, const std::string& encodingValue,
                             const std::string& fontValue) {
        ZAZ::CError error(kConflictingSystemInfo);
        error.GetProperties().Add("property", property);
        error.GetProperties().Add("encoding", encodingValue.c_str());
        error.GetProperties().Add("font", fontValue.c_str());
        return error;
    };
    // Compared before Identity is replaced, so differing registries are a conflict even for an
    // Identity encoding.
    if (result.m_registry != font.m_registry) throw conflict("registry", result.m_registry, font.m_registry);
    if (result.m_ordering == "Identity") result = font;
    if (font.m_ordering != "Identity" && font.m_ordering != result.m_ordering) {
        throw conflict("ordering", result.m_ordering, font.m_ordering);
    }
    result.m_nSupplement = std::min(result.m_nSupplement, font.m_nSupplement);
}

// The supplement plays no part in the search and goes only into the report. Callers go on with a
// null result: AddCidRange then turns to the font program's Unicodes or the replacement value.
const PDF::COrdering* CToUnicodeDecoder::GetOrdering(const CCidSystemInfo& info,
                                                     ZAZ::IErrorContext* context) {
    if (info.m_registry == "Adobe") {
        PDF::g_cjk.Load();
        for (int i = 0; i < PDF::g_cjk.m_nOrderings; ++i) {
            if (info.m_ordering == PDF::g_cjk.m_orderings[i].m_ordering) return &PDF::g_cjk.m_orderings[i];
        }
    }
    auto* error = new ZAZ::CError(kUnknownCidSystem);
    error->GetProperties().Add("registry", info.m_registry.c_str());
    error->GetProperties().Add("ordering", info.m_ordering.c_str());
    error->GetProperties().Add("supplement", static_cast<int>(info.m_nSupplement));
    Report(context, error);
    return nullptr;
}

// Turns a conflict into a report and a null ordering, so that loading goes on without a collection
// instead of ending in an exception.
const PDF::COrdering* CToUnicodeDecoder::GetOrdering(ICmapEncoding* encoding, const CCidSystemInfo& font,
                                                     ZAZ::IErrorContext* context) {
    CCidSystemInfo combined;
    try {
        GetCidSystemInfo(combined, encoding, font);
    } catch (const ZAZ::CError& error) {
        Report(context, error.Clone());
        return nullptr;
    }
    return GetOrdering(combined, context);
}

void CToUnicodeDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CCidSystemInfo& font,
                                         ZAZ::IErrorContext* context) {
    if (auto* standard = dynamic_cast<IStandardCmapEncoding*>(encoding)) {
        LoadStandardCmapEncoding(standard, font, context);
    } else if (auto* custom = dynamic_cast<ICustomCmapEncoding*>(encoding)) {
        LoadCustomCmapEncoding(custom, font, context);
    }
}

void CToUnicodeDecoder::LoadStandardCmapEncoding(IStandardCmapEncoding* encoding, const CCidSystemInfo& font,
                                                 ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    std::string name;
    encoding->GetName(name);
    // The identity encodings take the font's collection as it stands, without comparing it to the
    // encoding's, so no conflict can arise here.
    if (name == "Identity-H" || name == "Identity-V") {
        CIdentityCmapExtractor identity;
        LoadCmapEncoding(identity, GetOrdering(font, context));
    } else {
        CStandardCmapExtractor predefined(name.c_str());
        LoadCmapEncoding(predefined, GetOrdering(encoding, font, context));
    }
}

void CToUnicodeDecoder::LoadCustomCmapEncoding(ICustomCmapEncoding* encoding, const CCidSystemInfo& font,
                                               ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    // The scope lasts while the base is loaded, which may come back to this method. A refused
    // encoding adds neither its base nor its own entries.
    const CChainScope chain(*this, encoding);
    if (!chain) return;
    // The base goes first, so that the CMap's own entries are added on top of it.
    if (const ZAZ::CObjectPtr<ICmapEncoding> base = encoding->GetBase()) {
        LoadCmapEncoding(base.Get(), font, context);
    }
    const PDF::COrdering* ordering = GetOrdering(encoding, font, context);
    CCmapParser parser(encoding->GetCMap().Get(), context);
    LoadCmapEncoding(parser, ordering);
}

void CToUnicodeDecoder::LoadCustomCmapEncoding(ZAZ::IBasicStream<unsigned char>* cmap,
                                               const CCidSystemInfo& font, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    const PDF::COrdering* ordering = GetOrdering(font, context);
    CCmapParser parser(cmap, context);
    LoadCmapEncoding(parser, ordering);
}

void CToUnicodeDecoder::LoadIdentityCmapEncoding(const CCidSystemInfo& font, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    CIdentityCmapExtractor identity;
    LoadCmapEncoding(identity, GetOrdering(font, context));
}

void CToUnicodeDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const PDF::COrdering* ordering) {
    // Notdef ranges bypass the collection. The true sets their codes apart from those that have a
    // CID without Unicode, for which AddCidRange passes false.
    ReadEncodingEntries(
        entries,
        [&](const CCmapEntry& entry) { AddCidRange(entry.m_low, entry.m_high, entry.m_nCid, ordering); },
        [&](const CCmapEntry& entry) { AddUndecodable(entry.m_low, entry.m_high, true); });
}

// Fills m_cidUnicodes, indexed by CID, with 0 for no Unicode. AddCidRange reads the table, so this
// must run before the code ranges are loaded. When the program cannot help, the table is left
// empty rather than holding an earlier font's values.
void CToUnicodeDecoder::LoadProgramCidUnicodes(ICidKeyedFont* font) {
    m_cidUnicodes.clear();
    auto* stream = dynamic_cast<IStreamFont*>(font);
    if (stream == nullptr || !font->IsEmbedded()) return;
    const IStreamFont::TFormat format = stream->GetFontFileFormat();
    const bool trueType = format == IStreamFont::eTrueType || format == IStreamFont::eOpenTypeTrueType;
    const bool cff = format == IStreamFont::eCFF || format == IStreamFont::eOpenTypeCFF;
    if (!trueType && !cff) return;
    ZAZ::CBasicString<unsigned short> name;
    font->GetName(name);
    const std::unique_ptr<PDF::CFontProgram> program(
        PDF::CFontProgram::Create(stream->GetFontFile(), name, false));
    if (program == nullptr) return;
    // A CID-keyed CFF program names no glyph; a bare one under a CID font
    // is reached with its glyph indices as CIDs, and its names give the text.
    if (cff && program->OnIsCID()) return;
    const unsigned short* unicodes = program->OnGetGIDToUnicodeMap();
    const int glyphs = program->OnGetGlyphCount();
    if (unicodes == nullptr || glyphs <= 0) return;
    // The call with an empty span asks for the number of CIDs in the map. A negative answer, like
    // the -1 set for CFF, means that CIDs serve as glyph indices, so the program's table is copied
    // unchanged.
    const int cids = cff ? -1 : font->GetCidToGidMap({});
    if (cids < 0) {
        m_cidUnicodes.assign(unicodes, unicodes + glyphs);
        return;
    }
    // A map longer than the CIDs a code can name serves no code.
    std::vector<unsigned short> cidToGid(static_cast<std::size_t>(std::min<std::int64_t>(cids, kMaxCid + 1)));
    font->GetCidToGidMap({cidToGid.data(), cidToGid.size()});
    m_cidUnicodes.resize(cidToGid.size());
    for (std::size_t c = 0; c < cidToGid.size(); ++c) {
        // Glyph numbers past the end of the program keep 0: with 500 glyphs, a CID mapped to glyph
        // 700 has no Unicode.
        if (cidToGid[c] < glyphs) m_cidUnicodes[c] = unicodes[cidToGid[c]];
    }
}

void CToUnicodeDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                    const PDF::COrdering* ordering) {
    if (!TakeCidCodes(low, high)) return;
    // With neither a collection nor program Unicodes no CID can be resolved, so the whole range
    // becomes one entry with the same value for every code.
    if (ordering == nullptr && m_cidUnicodes.empty()) {
        AddUnicode(low, high, CResult::Unit(kReplacement), false);
        return;
    }
    // Runs of CIDs in one Unicode or exception range are added at once;
    // the CIDs the collection leaves out are taken in runs from the program;
    // codes whose CID has no Unicode go to the fallback table.
    ForEachRow(low, high, cid, [&](CRow& row, std::int64_t rowCid) {
        // Takes the longest run that one entry can express: Unicodes rising by one, or all 0. With
        // CIDs 5 to 8 holding 0041, 0042, 0043 and 0050, the call for CID 5 adds three codes from
        // 0041 on and leaves CID 8 to the next call.
        const auto fromProgram = [&](unsigned code, std::int64_t c, std::int64_t codes) -> TSpan {
            const auto held = static_cast<std::int64_t>(m_cidUnicodes.size());
            if (c >= held) return {static_cast<std::uint32_t>(codes), false};
            const unsigned short first = m_cidUnicodes[static_cast<std::size_t>(c)];
            std::int64_t count = 1;
            while (count < codes && c + count < held &&
                   m_cidUnicodes[static_cast<std::size_t>(c + count)] ==
                       (first == 0 ? 0 : static_cast<unsigned short>(first + count)))
                ++count;
            if (first == 0) return {static_cast<std::uint32_t>(count), false};
            const bool added = AddUnicode(row.Low(code), row.High(code + static_cast<unsigned>(count) - 1),
                                          CResult::Unit(first), true);
            return {static_cast<std::uint32_t>(count), true, !added};
        };
        const auto find = [&](unsigned code, std::int64_t c, unsigned left) -> TSpan {
            const std::int64_t codes = std::int64_t{left} + 1;
            if (c < 0 || c > kMaxCid) return {static_cast<std::uint32_t>(codes), false};
            if (ordering == nullptr) return fromProgram(code, c, codes);
            const TCollectionHit hit = LookUp(*ordering, c);
            if (hit.range == nullptr && hit.exception == nullptr) {
                // Cut at the next CID the collection holds, so that the collection keeps
                // precedence over the program: for CID 100 with next 105 and 20 codes left, at
                // most 5 go to the program.
                return fromProgram(code, c, std::min(codes, hit.next - c));
            }
            const PDF::CCodeRange& found = hit.range != nullptr ? *hit.range : *hit.exception;
            // The run ends with the row or the collection range, whichever comes first: for CID 40
            // in 34..59 with 100 codes left, 20 are taken.
            std::int64_t count = std::min<std::int64_t>(codes, found.m_last - c + 1);
            // A plain range that starts inside an exception takes over from there, as LookUp
            // prefers it; next marks that point.
            if (hit.exception != nullptr) count = std::min(count, hit.next - c);
            const CBytes first = row.Low(code), last = row.High(code + static_cast<unsigned>(count) - 1);
            const std::int64_t offset = c - found.m_first;
            bool added;
            if (hit.range != nullptr) {
                added = AddUnicode(first, last,
                                   CResult::Unit(static_cast<unsigned short>(found.m_cid + offset)), true);
            } else {
                // For an exception range, m_cid is the position in the shared text where the
                // string of its first CID begins; later CIDs raise the last unit. The string 0066
                // 0069 becomes 0066 006B for the CID two further on.
                ZAZ::CBasicString<unsigned short> text(ordering->m_text + found.m_cid);
                if (!text.empty()) {
                    text[text.size() - 1] = static_cast<unsigned short>(text[text.size() - 1] + offset);
                }
                added = AddDestination(first, last, text, text.size());
            }
            return {static_cast<std::uint32_t>(count), true, !added};
        };
        const auto missing = [&](unsigned from, unsigned to) {
            const CBytes first = row.Low(from), last = row.High(to);
            // An earlier entry, such as one from the base CMap, would otherwise go on decoding
            // these codes. Removing part of a wider range splits cells and can need new tables, so
            // it can fail as adding does.
            if (!m_codes.RemoveRange(first, last)) {
                ReportLimit(eTables);
                return false;
            }
            return AddUndecodable(first, last, false);
        };
        return WalkRow(row, rowCid, find, missing);
    });
}

}  // namespace DOC
