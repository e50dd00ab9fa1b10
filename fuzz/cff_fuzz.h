// The CFF paths that cff_fuzzer feeds and the regression test replays. The
// data are read as a font set whose 4-byte header the input leaves out: the
// INDEXes of names, Top DICTs, strings and global subroutines one after the
// other, each written and read back, the entries of the others parsed under
// the charstring rules. Each Top DICT is parsed into a font, with its Private
// DICT and local subroutines and, CID-keyed, its Font DICTs with theirs, found
// at the offsets the DICTs give (counted from the left-out header). Every
// dictionary is written, its written DICTs parsed again and copied with Set;
// every custom string is put and got again. The reader takes the same data
// as a whole set, its glyphs interpreted, a first font of few glyphs dumped as
// text, and the set written and read again.
//
// Aborts on a broken promise: a parse that changes the bytes it parses, a
// stack beyond its limit, a written INDEX of another size than announced or
// one that reads back different, written DICTs that do not parse or lose an
// integer entry, a copy that fails where writing succeeded, a string not found
// again under its ID, a hint mask beyond its room, a written set that does not
// read back with the same glyphs; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF::Fuzzing {

// Offsets in DICT data count from the start of the font set, before the
// header the inputs leave out.
constexpr long long kHeaderSize = 4;
// Font DICT indexes are bytes: a font addresses no more.
constexpr int kMaxFontDicts = 256;

// Takes every operand an operator sees.
class CConsumingParser : public CCharStringParser {
public:
    CConsumingParser() : CCharStringParser(nullptr) {}
    int OnOperation(unsigned char, unsigned char, int nOperands, Operand*) override { return nOperands; }
};

inline void ExpectUnchanged(const CData& entry, const std::vector<unsigned char>& before) {
    if (entry.m_nLength != before.size() ||
        (!before.empty() && std::memcmp(entry.m_pData, before.data(), before.size())))
        std::abort();
}

inline std::vector<unsigned char> BytesOf(const CData& entry) {
    return std::vector<unsigned char>(entry.m_pData, entry.m_pData + entry.m_nLength);
}

// Runs a parser over the entry; false when the parse threw.
inline bool ParseEntry(CCharStringParser& parser, CData& entry, bool dict) {
    const std::vector<unsigned char> before = BytesOf(entry);
    bool parsed = true;
    try {
        parser.Parse(entry, dict);
    } catch (int) {
        parsed = false;
    }
    if (parser.m_nStack < 0 || parser.m_nStack > CCharStringParser::kMaxOperands) std::abort();
    ExpectUnchanged(entry, before);
    return parsed;
}

inline void WriteAndReadBack(const CIndex& index) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        if (!index.Write(output)) std::abort();
    }
    if (static_cast<std::uint64_t>(memory->GetLength()) != index.GetSize()) std::abort();
    memory->Reset();
    CIndex again;
    if (!again.Read(ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), true))) ||
        again.m_nCount != index.m_nCount)
        std::abort();
    for (int i = 0; i < index.m_nCount; ++i) ExpectUnchanged(again.Entry(i), BytesOf(index.Entry(i)));
}

// The entries the DICT writers emit as integers, which survive writing and
// parsing exactly.
inline std::vector<long long> IntegerEntries(const CDictionary& d) {
    const auto cut = [](long long offset) {
        return static_cast<long long>(static_cast<std::int32_t>(offset));
    };
    std::vector<long long> entries = {
        d.IsCIDKeyed(),
        d.m_nVersion,
        d.m_nNotice,
        d.m_nCopyright,
        d.m_nFullName,
        d.m_nFamilyName,
        d.m_nWeight,
        d.m_bIsFixedPitch,
        d.m_nPaintType,
        d.m_nCharstringType,
        d.m_bFontMatrix,
        d.m_nUniqueID,
        d.m_nPostScript,
        cut(d.m_nCharsetOffset),
        cut(d.m_nEncodingOffset),
        cut(d.m_nCharStringsOffset),
        d.m_nBlueShift,
        d.m_nBlueFuzz,
        d.m_bForceBold,
        d.m_nLanguageGroup,
        d.m_nInitialRandomSeed,
        cut(d.m_nSubrsOffset),
    };
    const std::vector<long long> cidKeyed = {
        d.m_nRegistry,    d.m_nOrdering, d.m_nSupplement, d.m_nCIDFontVersion,     d.m_nCIDFontRevision,
        d.m_nCIDFontType, d.m_nCIDCount, d.m_nUIDBase,    cut(d.m_nFDArrayOffset), cut(d.m_nFDSelectOffset)};
    const std::vector<long long> nameKeyed = {d.m_nSyntheticBase, cut(d.m_nPrivateSize),
                                              cut(d.m_nPrivateOffset), d.m_nFontName};
    const std::vector<long long>& kind = d.IsCIDKeyed() ? cidKeyed : nameKeyed;
    entries.insert(entries.end(), kind.begin(), kind.end());
    return entries;
}

// Writes the dictionary, parses what was written and copies it with Set.
inline void WriteAndCopy(CCFF& font, const CDictionary& dictionary) {
    CData topDict, privateDict;
    const bool written = dictionary.StoreTopDict(topDict) && dictionary.StorePrivateDict(privateDict);
    CDictionary copy(&font);
    copy.m_nWeight = 1;
    if (copy.Set(dictionary) != written) std::abort();
    if (!written) {
        if (copy.m_nWeight != 1) std::abort();
        return;
    }
    CDictionary parsed(&font);
    CDictParser parser(&parsed);
    if (!ParseEntry(parser, topDict, true) || !ParseEntry(parser, privateDict, true)) std::abort();
    const std::vector<long long> entries = IntegerEntries(dictionary);
    if (IntegerEntries(parsed) != entries || IntegerEntries(copy) != entries) std::abort();
    if (copy.m_subrs.m_nCount != dictionary.m_subrs.m_nCount) std::abort();
}

// Reads the Private DICT and the local subroutines of a dictionary where its
// offsets place them, the font set starting at start in the stream; false
// when the Private DICT does not read or parse.
inline bool ReadPrivate(ZAZ::CBufferedInputStream* input, CDictionary& dictionary, long long start) {
    if (dictionary.m_nPrivateSize == 0) return true;
    CData privateDict;
    if (!privateDict.Read(input, start + dictionary.m_nPrivateOffset,
                          static_cast<unsigned long>(dictionary.m_nPrivateSize)))
        return false;
    CDictParser parser(&dictionary);
    if (!ParseEntry(parser, privateDict, true)) return false;
    if (dictionary.m_nSubrsOffset != 0 &&
        input->Seek(start + dictionary.m_nPrivateOffset + dictionary.m_nSubrsOffset))
        dictionary.m_subrs.Read(input);
    return true;
}

// The Font DICTs of a CID-keyed font, each with its Private DICT; false when
// one does not read or parse.
inline bool ReadFontDicts(ZAZ::CBufferedInputStream* input, CCFF& font, CDictionary& top, long long start) {
    CIndex fontDicts;
    if (!input->Seek(start + top.m_nFDArrayOffset) || !fontDicts.Read(input)) return false;
    const int count = std::min(fontDicts.m_nCount, kMaxFontDicts);
    top.m_apFDArray =
        static_cast<CDictionary**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(CDictionary*)));
    bool read = true;
    for (; top.m_nFDArray < count; ++top.m_nFDArray) {
        CDictionary* fontDict = top.m_apFDArray[top.m_nFDArray] = new CDictionary(&font);
        CDictParser parser(fontDict);
        read = ParseEntry(parser, fontDicts.Entry(top.m_nFDArray), true) &&
               ReadPrivate(input, *fontDict, start) && read;
    }
    return read;
}

// Parses the Top DICTs of the set into its fonts, with their Private DICTs
// or Font DICTs; false when one does not read or parse.
inline bool ReadFonts(ZAZ::CBufferedInputStream* input, CCFF& font, long long start) {
    bool read = true;
    for (int i = 0; i < std::min(font.m_topDictIndex.m_nCount, CCFF::kMaxFonts); ++i) {
        CDictionary* top = font.m_apFonts[i] = new CDictionary(&font);
        CDictParser parser(top);
        if (!ParseEntry(parser, font.m_topDictIndex.Entry(i), true)) {
            read = false;
            continue;
        }
        read =
            (top->IsCIDKeyed() ? ReadFontDicts(input, font, *top, start) : ReadPrivate(input, *top, start)) &&
            read;
    }
    return read;
}

inline void CheckStrings(CCFF& font) {
    const int count = font.m_stringIndex.m_nCount;
    // String IDs beyond kMaxSID are invalid.
    const int named = std::min(count, CCFF::kMaxSID + 1 - nStandardStrings);
    for (int i = 0; i < named; ++i) {
        const CData& entry = font.m_stringIndex.Entry(i);
        const std::string text(reinterpret_cast<const char*>(entry.m_pData), entry.m_nLength);
        if (text.empty() || text.find('\0') != std::string::npos) continue;
        const int sid = font.PutString(text.c_str());
        const char* found = font.GetString(static_cast<unsigned short>(sid));
        if (sid <= 0 || found == nullptr || text != found) std::abort();
    }
    if (font.m_stringIndex.m_nCount != count) std::abort();
}

inline ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> InputOf(const std::vector<unsigned char>& bytes) {
    return new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                             bytes.data(), static_cast<unsigned long>(bytes.size()))),
                                         true);
}

// Glyphs interpreted per font: each may run the interpreter's whole operator
// budget, so that a few keep every run fast.
constexpr int kMaxGlyphs = 64;

// Hint and counter masks stay within their room.
class CCheckingInterpreter : public CType2Parser {
public:
    using CType2Parser::CType2Parser;
    void OnHintMask(const unsigned char*, int bytes) override {
        if (bytes < 0 || bytes > kMaskBytes) std::abort();
    }
    void OnCntrMask(const unsigned char*, int bytes) override {
        if (bytes < 0 || bytes > kMaskBytes) std::abort();
    }
};

inline void InterpretGlyphs(CDictionary& font) {
    CCheckingInterpreter interpreter(&font);
    CType2WidthParser widths(&font);
    for (int g = 0; g < std::min(font.m_charStrings.m_nCount, kMaxGlyphs); ++g) {
        interpreter.Parse(g);
        if (interpreter.m_nHints > CType2Parser::kMaxHints) std::abort();
        widths.Parse(g);
    }
}

// The debug text of a font of few glyphs, dropped: a dump interprets every
// glyph.
inline void DumpSmallFont(CDictionary* font) {
    if (font == nullptr || font->m_charStrings.m_nCount > kMaxGlyphs) return;
    FILE* const sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) return;
    font->DumpDictionary(sink);
    std::fclose(sink);
}

// The input, behind a 4-byte header, read as a font set; every font's glyphs
// are interpreted, and what the writer makes of the set must read back with
// the same glyphs.
inline void ReadInterpretWrite(const std::uint8_t* data, std::size_t size, bool repair) {
    std::vector<unsigned char> bytes = {1, 0, static_cast<unsigned char>(kHeaderSize), 1};
    bytes.insert(bytes.end(), data, data + size);
    CCFF cff;
    if (!cff.Read(InputOf(bytes), repair)) return;
    for (CDictionary* font : cff.m_apFonts)
        if (font != nullptr) InterpretGlyphs(*font);
    DumpSmallFont(cff.m_apFonts[0]);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        if (!cff.Write(output)) return;
    }
    std::vector<unsigned char> written(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    memory->Read(written.data(), static_cast<unsigned long>(written.size()));
    CCFF again;
    if (!again.Read(InputOf(written), false)) std::abort();
    for (int i = 0; i < CCFF::kMaxFonts; ++i) {
        if ((cff.m_apFonts[i] == nullptr) != (again.m_apFonts[i] == nullptr)) std::abort();
        if (cff.m_apFonts[i] == nullptr) continue;
        const CIndex& glyphs = cff.m_apFonts[i]->m_charStrings;
        if (again.m_apFonts[i]->m_charStrings.m_nCount != glyphs.m_nCount) std::abort();
        for (int g = 0; g < glyphs.m_nCount; ++g)
            ExpectUnchanged(again.m_apFonts[i]->m_charStrings.Entry(g), BytesOf(glyphs.Entry(g)));
    }
}

inline int FuzzCFF(const std::uint8_t* data, std::size_t size) {
    ReadInterpretWrite(data, size, size % 2 == 1);
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size))),
        true);
    CCFF font;
    CIndex* const indexes[] = {&font.m_nameIndex, &font.m_topDictIndex, &font.m_stringIndex,
                               &font.m_globalSubrIndex};
    int read = 0;
    for (CIndex* index : indexes) {
        if (!index->Read(input)) break;
        ++read;
        CConsumingParser parser;
        // The Top DICTs are parsed into fonts below.
        if (index != &font.m_topDictIndex)
            for (int j = 0; j < index->m_nCount; ++j) ParseEntry(parser, index->Entry(j), false);
        WriteAndReadBack(*index);
    }
    if (read < 2) return 0;
    ReadFonts(input, font, -kHeaderSize);
    for (CDictionary* top : font.m_apFonts) {
        if (top == nullptr) continue;
        WriteAndCopy(font, *top);
        for (int j = 0; j < top->m_nFDArray; ++j) WriteAndCopy(font, *top->m_apFDArray[j]);
        for (const unsigned short sid : {top->m_nFullName, top->m_nRegistry, top->m_nFontName})
            font.GetString(sid);
    }
    CheckStrings(font);
    return 0;
}

}  // namespace CFF::Fuzzing
