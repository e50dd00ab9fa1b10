// CFF fonts in memory: the byte blocks that hold every DICT, string and
// charstring, the INDEX structure with its reader and writer, the one decoder
// of the number encoding that DICT data and Type 2 charstrings share, the
// DICTs of a font with their reader and writers, and the font set with its
// strings.
//
// Every count, offset and number comes from untrusted fonts: a block holds at
// most kMaxBlockSize bytes, the operand stack kMaxOperands numbers, numbers
// beyond the ranges of int32 and double saturate, and a failed parse is
// recorded beside the parser, never in the data parsed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace PFB {
class CPFB;
}  // namespace PFB

namespace PFM {
class CPFM;
}  // namespace PFM

namespace CFF {

class CCFF;
class CDictionary;

// The common base of the CFF classes; it holds nothing.
class CTypes {};

// A block of bytes: owned, from the system allocator, or a view of bytes
// that its INDEX holds (View). When allocated it holds one byte more than its
// length, a 0, so that a name or string in it is also a terminated string; a
// view has no such byte.
class CData : public CTypes {
public:
    // No DICT, string or charstring needs more; a larger entry is refused
    // before anything is allocated for it.
    static constexpr unsigned long kMaxBlockSize = 0x10000;

    CData() = default;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;
    virtual ~CData();

    // Resizes to n bytes keeping the leading ones, a view becoming a block
    // of its own; throws the out-of-memory error.
    bool Alloc(unsigned long n);
    bool Free();
    // Frees what the block owns and makes it a view of length bytes at data,
    // which the caller keeps while the block views them.
    void View(unsigned char* data, std::uint64_t length);
    // Exchanges bytes, length and ownership with other.
    void Swap(CData& other) noexcept;
    // A view takes a block of its own with its bytes.
    void Own() {
        if (m_bView) Alloc(static_cast<unsigned long>(m_nLength));
    }
    // Reads size bytes found at the absolute position offset: false, logged,
    // for a size above kMaxBlockSize; false for a position the stream cannot
    // reach and when fewer bytes arrive.
    bool Read(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long size);
    // False when the stream is missing or does not take every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream) const;

    unsigned char* m_pData = nullptr;
    std::uint64_t m_nLength = 0;

private:
    bool m_bView = false;
};

// A counted array of blocks, the CFF INDEX. The entries an empty INDEX grows
// to are made in one array; those added later are allocated one by one.
class CIndex : public CTypes {
public:
    // The count of an INDEX takes 16 bits.
    static constexpr int kMaxCount = 0xFFFF;

    CIndex();
    CIndex(const CIndex&) = delete;
    CIndex& operator=(const CIndex&) = delete;
    virtual ~CIndex();

    // n entries: those from n on are deleted, new ones are empty; throws the
    // out-of-memory error. Entries below n stay where they are; with n 0 the
    // bytes the views of a block read hold are freed too.
    bool Alloc(int n);
    // The bytes Write produces.
    std::uint64_t GetSize() const;
    // Replaces the entries by the INDEX at the stream's position (its count
    // in the stream's byte order). False, logged, for a missing count, an
    // offset size outside 1 to 4, a decreasing offset or an entry that does
    // not read; the entries read before stay. With views the data are read
    // as one block that the entries view (charstrings and subroutines,
    // 65,535 of them in a CJK font); an INDEX whose block cannot be had (an
    // entry too large, data past the stream's end, no memory for the block)
    // is read entry by entry, with the same failures.
    bool Read(ZAZ::CBufferedInputStream* stream, bool views = false);
    // Reads the INDEX as Read with views does, its entries left in the
    // stream until asked for (Entry): the charstrings of a font of which a
    // few glyphs are used, 14 MB in a CJK font. The stream, which must be
    // owned by references (a CObject made with new), is kept while entries
    // wait. An INDEX that Read with views would read entry by entry is read
    // so at once, with its failures.
    bool ReadOnUse(ZAZ::CBufferedInputStream* stream);
    // Reads every entry still waiting as one block that they view: for
    // operations on every glyph, before they ask for each. False when the
    // stream no longer gives the bytes; the entries then read as empty.
    bool ReadWaitingEntries();
    // Entry i, which the caller found below m_nCount. An entry waiting in
    // the stream is read first; one the stream no longer gives is empty,
    // logged.
    CData& Entry(int i) const {
        CData* const slot = m_apData[i];
        return slot != nullptr ? *slot : ReadWaitingEntry(i);
    }
    // Exchanges entries a and b, each waiting one with its place; only one
    // moving to a slot added after the read is read first.
    void SwapEntries(int a, int b);
    // Frees the bytes of entry i, reading none.
    void FreeEntry(int i);
    // Gives every entry that views the block read a block of its own and
    // frees the block: for an INDEX that keeps a few of its entries (a
    // subset's charstrings), so that it no longer holds all of them. Entries
    // still waiting in the stream are read first.
    void OwnEntries();
    // Writes the INDEX at the stream's position and flushes the stream;
    // false, writing nothing, for more than kMaxCount entries, and false when
    // its target does not take every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream) const;

    int m_nCount = 0;

private:
    // Where the entries waiting to be read lie: the stream, the position of
    // the byte before the INDEX's data and, per slot, an entry's offset from
    // there and its length (0 for one freed unread).
    struct CWaiting;
    struct CPlace {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    // Reads the offsets of an INDEX of count entries from the stream's
    // position, checking that they ascend; false, logged, when not.
    static bool ReadOffsets(ZAZ::CBufferedInputStream* stream, int count,
                            std::vector<std::uint64_t>& offsets);
    // Whether one block can hold the entries at base with offsets: none
    // above kMaxBlockSize, and all of them within the stream.
    static bool HoldsBlock(ZAZ::CBufferedInputStream* stream, long long base,
                           const std::vector<std::uint64_t>& offsets);
    // Reads the m_nCount entries at base with offsets one by one.
    bool ReadEach(ZAZ::CBufferedInputStream* stream, long long base,
                  const std::vector<std::uint64_t>& offsets);
    // The offset size that holds offsets up to last.
    static int OffsetSize(std::uint64_t last);
    // Makes the entries views into one block read at base with offsets;
    // false, nothing read, when the block cannot be had.
    bool ReadViews(ZAZ::CBufferedInputStream* stream, long long base,
                   const std::vector<std::uint64_t>& offsets);
    // Entry i's slot filled from the stream, where it waits.
    CData& ReadWaitingEntry(int i) const;
    // Whether entry lies in m_pEntries, which frees it.
    bool InArray(const CData* entry) const;

    // The slots of m_apData; they grow by doubling, so that an INDEX built
    // one entry at a time costs linear time.
    int m_nCapacity = 0;
    // The entries made when the INDEX grew from empty, and the bytes that
    // views of a block read point into.
    std::unique_ptr<CData[]> m_pEntries;
    int m_nEntries = 0;
    std::shared_ptr<unsigned char[]> m_pBlock;
    // The slots, a null one waiting in the stream (m_pWaiting).
    CData** m_apData = nullptr;
    std::unique_ptr<CWaiting> m_pWaiting;
};

// Splits DICT data or a Type 2 charstring into operands, kept on a stack, and
// operators, handed to OnOperation. A failure ends the parse by throwing an
// int (the codes below), which the parse's caller catches; the code is also
// kept in m_nError.
class CCharStringParser : public CTypes {
public:
    // The argument-stack limit of DICT data and Type 2 charstrings.
    static constexpr int kMaxOperands = 48;

    enum TError {
        eNoError = 0,
        eEndOfData = 1,           // a number or operator cut short
        eStackUnderflow = 2,      // an operator took more operands than held
        eUnsupportedOperand = 3,  // a byte DICT data do not allow
        eStackOverflow = 4,       // a 49th operand
    };

    // Both readings of every number decoded.
    struct Operand {
        std::int32_t iValue;
        double dValue;
    };

    explicit CCharStringParser(CDictionary* dictionary) : m_pDictionary(dictionary) {}
    virtual ~CCharStringParser() = default;

    // The next byte of the data; throws eEndOfData at its end. Inline: a
    // glyph's interpretation takes most of its bytes through it.
    int Get() {
        if (m_nPos >= m_nCodeLength) [[unlikely]]
            EndOfData();
        return m_pCode[m_nPos++];
    }
    // Parses the block under the DICT rules (dict) or the charstring rules,
    // and returns the operands left. It may be called again from OnOperation:
    // the stack is shared and the caller's data and position come back.
    int Parse(CData& block, bool dict);
    // Called for each operator with its byte, the byte after an escape (12)
    // or 0, and the operands (0 the oldest); returns how many it consumed.
    // It may move m_nPos or shorten m_nCodeLength, which then becomes the
    // block's length.
    virtual int OnOperation(unsigned char op, unsigned char escOp, int nOperands, Operand* stack) = 0;

    const unsigned char* m_pCode = nullptr;
    std::uint64_t m_nCodeLength = 0;
    std::uint64_t m_nPos = 0;
    CDictionary* m_pDictionary;
    Operand m_aStack[kMaxOperands] = {};
    int m_nStack = 0;
    // The code of the last failure, eNoError while none happened.
    int m_nError = eNoError;

private:
    [[noreturn]] void Fail(TError error);
    // Get past the data's end: logs and fails with eEndOfData.
    [[noreturn]] void EndOfData();
    // Decodes the item at b, read already: pushes an operand or runs an
    // operator.
    void Step(int b, bool dict);
    void PushOperand(std::int32_t iValue, double dValue);
    void PushReal();
    std::int32_t GetBigEndian(int bytes);
};

// Appends operators and numbers to a block in one of three encodings: DICT
// data, Type 2 charstrings (type2) or Type 1 charstrings (neither flag). The
// block's length serves as the capacity, doubled when full; the bytes written
// are the first m_nPosition, to which the caller cuts the block.
class CCharStringGenerator {
public:
    // The first capacity of the target.
    static constexpr unsigned long kInitialCapacity = 8192;

    // Resizes target to kInitialCapacity.
    CCharStringGenerator(CData& target, bool dict, bool type2);
    virtual ~CCharStringGenerator() = default;

    // Appends the low byte of b: an operator byte or a ready-made operand.
    void PutOp(int b);
    // Append a number in the encoding of the mode. A Type 2 charstring holds
    // integers from -32768 to 32767 and reals from -32768 to below 32768:
    // any other number, and in every mode a number that is not finite,
    // writes nothing, is logged, and marks the generator failed, which the
    // caller must check before using what it wrote.
    void PutOpnd(int v);
    void PutOpnd(double v);
    bool HasFailed() const { return m_bFailed; }

    CData& m_target;
    std::uint64_t m_nPosition = 0;
    const bool m_bDict;
    const bool m_bType2;

private:
    void PutBigEndian(std::uint32_t value);
    void PutReal(double v);
    void Fail();

    bool m_bFailed = false;
};

// One Top DICT, or one Font DICT of a CID-keyed font's FDArray, with its
// Private DICT and the data of its font: encoding, charset, CharStrings,
// local subroutines and, CID-keyed, the FDArray and FDSelect. String IDs are
// resolved through the owning font set. Arrays given as deltas in DICT data
// (the blue zones, stem snaps, BaseFontBlend) hold absolute values here.
class CDictionary : public CTypes {
public:
    // The capacities of the array entries, the limits of DICT data.
    static constexpr int kMaxBlueValues = 14;  // also FamilyBlues
    static constexpr int kMaxOtherBlues = 10;  // also FamilyOtherBlues
    static constexpr int kMaxStemSnap = 12;
    static constexpr int kMaxXUID = 16;
    static constexpr int kMaxBaseFontBlend = 48;
    static constexpr int kDefaultCIDCount = 8720;

    explicit CDictionary(CCFF* owner);
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;
    virtual ~CDictionary();

    // Every field back to its default, the charset, FDArray and FDSelect
    // forgotten without freeing them, both INDEXes emptied.
    void Init();
    // Frees what the dictionary owns, then Init.
    void Clear();
    bool IsCIDKeyed() const { return m_nRegistry != 0; }

    // Replace the block's contents with the Top DICT (also the form of a Font
    // DICT) or the Private DICT data of the entries; entries at their
    // defaults are left out. False, the block emptied, when a value has no
    // DICT form (a number that is not finite).
    bool StoreTopDict(CData& block) const;
    bool StorePrivateDict(CData& block) const;
    // Takes over the entries the two DICT writers emit and the local
    // subroutines of source; everything else is cleared. False, this
    // dictionary unchanged, when the source's DICTs cannot be written; false
    // also when its subroutines do not copy.
    bool Set(const CDictionary& source);

    // The debug text of the dictionary: its DICT values, charset, encoding or
    // FDSelect and Font DICTs, and every glyph as CType2Dumper prints it.
    // Always true.
    bool DumpDictionary(FILE* file);
    // The same into the file at path. An empty or null path names the file
    // after the font's first name followed by ".txt", in the current
    // directory, every byte of the name that could steer a path or a shell
    // blanked; such a file is made only when none of its name exists. False
    // when the file cannot be made.
    bool DumpDictionary(const char* path);

    // Fills this fresh dictionary from a Type 1 font: its DICT values, its
    // strings (added to the owning set), encoding, charset (.notdef first)
    // and every glyph converted to Type 2, with defaultWidthX and
    // nominalWidthX 600. False, changing nothing, for a CID-keyed or
    // multiple-master font.
    bool ConvertFromType1(PFB::CPFB& font);
    // Copies the DICT values and FontInfo strings of this Top or Font DICT
    // into a Type 1 model, and the glyph count; glyphs, encoding and CID
    // data stay as they are.
    void ConvertToPFB(PFB::CPFB& font);
    // Makes the whole font a Type 1 model (fresh) with its glyph names (in a
    // CID-keyed font "cid<n>" after each glyph's CID, ".notdef" for CID 0),
    // encoding, CID data and Type 1 charstrings, and fills the metrics
    // (fresh) with its names, widths by code and vertical metrics, reals
    // truncated and held within 32 bits. Strings are copied into the model.
    // Always true.
    bool ConvertToType1(PFB::CPFB& font, PFM::CPFM& metrics);

    unsigned short m_aEncoding[256];  // string ID by code, 0: not encoded
    unsigned short* m_pCharset;       // one SID (or CID) per glyph; malloc'd, owned
    int m_nPaintType;
    int m_nFontType;
    int m_nCharstringType;
    double m_aFontMatrix[6];
    bool m_bFontMatrix;  // the DICT gave a FontMatrix
    double m_aFontBBox[4];
    int m_nUniqueID;
    double m_dStrokeWidth;
    int m_aXUID[kMaxXUID];
    int m_nXUID;
    int m_nFID;
    unsigned short m_nVersion;
    unsigned short m_nNotice;
    unsigned short m_nCopyright;
    unsigned short m_nFullName;
    unsigned short m_nFamilyName;
    unsigned short m_nWeight;
    double m_dItalicAngle;
    bool m_bIsFixedPitch;
    double m_dUnderlinePosition;
    double m_dUnderlineThickness;
    unsigned short m_nPostScript;
    int m_nInitialRandomSeed;
    double m_aBlueValues[kMaxBlueValues];
    int m_nBlueValues;
    double m_aOtherBlues[kMaxOtherBlues];
    int m_nOtherBlues;
    double m_aFamilyBlues[kMaxBlueValues];
    int m_nFamilyBlues;
    double m_aFamilyOtherBlues[kMaxOtherBlues];
    int m_nFamilyOtherBlues;
    double m_dBlueScale;
    int m_nBlueShift;
    int m_nBlueFuzz;
    double m_dStdHW;
    double m_dStdVW;
    double m_aStemSnapH[kMaxStemSnap];
    int m_nStemSnapH;
    double m_aStemSnapV[kMaxStemSnap];
    int m_nStemSnapV;
    bool m_bForceBold;
    int m_nLanguageGroup;
    int m_nLenIV;
    double m_dExpansionFactor;
    double m_dDefaultWidthX;
    double m_dNominalWidthX;
    unsigned short m_nRegistry;  // not 0: the font is CID-keyed
    unsigned short m_nOrdering;
    int m_nSupplement;
    int m_nCIDFontVersion;
    int m_nCIDFontRevision;
    int m_nCIDFontType;
    int m_nCIDCount;
    int m_nUIDBase;
    int m_nFDArray;              // the number of Font DICTs
    CDictionary** m_apFDArray;   // m_nFDArray owned Font DICTs; malloc'd array
    unsigned char* m_pFDSelect;  // the Font DICT of each glyph; malloc'd, owned
    unsigned short m_nFontName;
    int m_nSyntheticBase;
    unsigned short m_nBaseFontName;
    int m_aBaseFontBlend[kMaxBaseFontBlend];
    int m_nBaseFontBlend;
    long long m_nPrivateOffset;
    long long m_nPrivateSize;
    long long m_nSubrsOffset;  // from the start of the Private DICT
    long long m_nCharsetOffset;
    long long m_nEncodingOffset;
    long long m_nCharStringsOffset;
    long long m_nFDArrayOffset;
    long long m_nFDSelectOffset;
    CIndex m_charStrings;
    CIndex m_subrs;  // the local subroutines
    CCFF* const m_pFont;

private:
    void FreeOwned();
    // The parts of ConvertToType1.
    void ConvertCIDEntries(PFB::CPFB& font);
    void ConvertNames(PFB::CPFB& font, PFM::CPFM& metrics);
    void ConvertCharStrings(PFB::CPFB& font);
};

// The glyph each code of the standard encoding names in a name-keyed font:
// the first glyph whose charset string ID is the code's. Accented characters
// (seac) name their components by these codes; the table is made in one
// pass over the charset, since a search of the font for each accented glyph
// costs time quadratic in the glyph count.
class CStandardCodeGlyphs {
public:
    explicit CStandardCodeGlyphs(const CDictionary& font);

    // The glyph of code; -1 for a code outside 0 to 255, without a standard
    // string or whose string no glyph has.
    int operator[](int code) const;

private:
    static constexpr int kCodes = 256;
    int m_aGlyphs[kCodes];
};

// Fills a dictionary from Top DICT, Font DICT or Private DICT data (parsed
// with the DICT rules). An operator finding fewer operands than it takes
// changes nothing and ends the parse with the stack underflow; overfull or
// odd arrays are cut and unknown operators skipped, each logged.
class CDictParser : public CCharStringParser {
public:
    explicit CDictParser(CDictionary* dictionary) : CCharStringParser(dictionary) {}

    int OnOperation(unsigned char op, unsigned char op2, int count, Operand* operands) override;

    // Store the first n operands, at most capacity, into an array entry as
    // the running sums of the operands (always for reals, for integers with
    // delta) or as they are.
    static void StoreDoubleArray(const char* name, double* values, int& count, int capacity, int n,
                                 Operand* operands);
    static void StoreIntArray(const char* name, int* values, int& count, int capacity, bool delta, int n,
                              Operand* operands);

private:
    // The blue zones come in pairs: an odd count loses its last value.
    static int StoreBlues(const char* name, double* values, int& count, int capacity, int n,
                          Operand* operands);
    void Apply(int key, const Operand* top);
};

// Interprets the Type 2 charstring of one glyph of a dictionary into calls of
// the handlers below, in this slot order, which subclasses override to build
// outlines, measure or check glyphs: OnOperation, OnWidth, OnVStem, OnHStem,
// OnHintMask, OnCntrMask, OnLineTo, OnMoveTo, OnCurveTo, OnClosePath,
// OnCallGSubr, OnCallSubr, OnReturn, OnEndChar, OnSeac, OnFlex. Segment
// handlers get deltas and are called with the current point (m_dX, m_dY)
// still at the segment's start. Local and global subroutines are followed.
//
// A drawing or hint operator short of its operands reports the complete
// groups it has (often none) and drops the rest, and the glyph goes on, as
// FreeType reads such glyphs: real fonts end a contour with an empty
// rlineto. Glyph data are untrusted: a subroutine call without number, more
// than kMaxHints stems, subroutines nested beyond kMaxSubrDepth and more
// than kMaxOperators operators end the glyph, with the code in m_nError,
// before any handler sees the offending operator.
class CType2Parser : public CCharStringParser {
public:
    // The nesting limit of Type 2 subroutine calls.
    static constexpr int kMaxSubrDepth = 10;
    // The stem-hint limit of Type 2 charstrings, and the room of the masks.
    static constexpr int kMaxHints = 96;
    static constexpr int kMaskBytes = (kMaxHints + 7) / 8;
    // Operators one glyph may run, its subroutines' included. Real glyphs run
    // a few hundred; subroutines calling the next one several times would
    // otherwise cost work exponential in their nesting.
    static constexpr int kMaxOperators = 65536;

    enum TType2Error {
        eBadIndex = 5,      // a glyph or subroutine outside its INDEX
        eTooManyHints = 6,  // a stem beyond kMaxHints
        eTooDeep = 7,       // a subroutine call beyond kMaxSubrDepth
        eTooLong = 8,       // an operator beyond kMaxOperators
    };

    explicit CType2Parser(CDictionary* dictionary);

    // Interprets CharStrings entry glyph: returns the operands left, or 0 when
    // the parse ended early, its code then in m_nError (0 when a handler
    // stopped it). Resets the width to defaultWidthX of the glyph's Font DICT,
    // the hints, the path state and the current point first.
    int Parse(int glyph);

    int OnOperation(unsigned char op, unsigned char escOp, int nOperands, Operand* stack) override;
    // Base: m_dWidth = nominalWidthX of the glyph's Font DICT + w.
    virtual void OnWidth(double w);
    // x, dx: left edge and width; y, dy: bottom edge and height (absolute).
    virtual void OnVStem(double x, double dx);
    virtual void OnHStem(double y, double dy);
    virtual void OnHintMask(const unsigned char* mask, int bytes);
    virtual void OnCntrMask(const unsigned char* mask, int bytes);
    virtual void OnLineTo(double dx, double dy);
    virtual void OnMoveTo(double dx, double dy);
    // Each delta relative to the point before it.
    virtual void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    virtual void OnClosePath();
    // The index with the bias applied.
    virtual void OnCallGSubr(int index);
    virtual void OnCallSubr(int index);
    // Never called: a subroutine's data simply end.
    virtual void OnReturn();
    virtual void OnEndChar();
    // An endchar with the four operands of an accented character.
    virtual void OnSeac(double asb, double adx, double ady, int bchar, int achar);
    // Base: the flex as two curves, the current point back where it was.
    virtual void OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                        double dy4, double dx5, double dy5, double dx6, double dy6, double fd);

    // The Font DICT that glyph uses: the dictionary itself unless CID-keyed.
    const CDictionary& FontDict(int glyph) const;
    // The operators the last Parse ran, its subroutines' included.
    int OperatorsRun() const { return m_nOperators; }
    // The number an INDEX of count entries adds to a subroutine number.
    static int Bias(int count);

    double m_dWidth = 0;
    int m_nGlyph = 0;
    unsigned char m_aHintMask[kMaskBytes] = {};
    unsigned char m_aCntrMask[kMaskBytes] = {};
    int m_nHints = 0;
    bool m_bPathOpen = false;
    double m_dX = 0;
    double m_dY = 0;

private:
    // Each answers the operands it consumed: more than n when too few came
    // for the operator to run at all.
    int Stems(bool horizontal, int n, const Operand* stack);
    int Mask(bool hint, int n, const Operand* stack);
    int MoveTo(int n, const Operand* stack, int args, bool vertical);
    int AlternatingLines(bool horizontal, int n, const Operand* stack);
    int CurveLine(bool curvesFirst, int n, const Operand* stack);
    int SameDirectionCurves(bool horizontal, int n, const Operand* stack);
    int AlternatingCurves(bool horizontal, int n, const Operand* stack);
    int EndChar(int n, const Operand* stack);
    int CallSubr(bool global, int n, const Operand* stack);
    void LineTo(double dx, double dy);
    void CurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    void Flex(const double (&d)[12], double fd);
    int EscapedOperator(unsigned char escOp, int n, const Operand* stack);
    void DeclareStems(bool horizontal, int n, const Operand* stack);
    [[noreturn]] void End(int code);
    void ClosePathIfOpen();

    int m_nDepth = 0;
    int m_nOperators = 0;
    // An endchar was met: the data around it end too.
    bool m_bEnded = false;
    // The subroutines the glyph's calls reach (null for none) and the bias
    // of each, found once a glyph rather than at every call.
    const CIndex* m_pLocalSubrs = nullptr;
    const CIndex* m_pGlobalSubrs = nullptr;
    int m_nLocalBias = 0;
    int m_nGlobalBias = 0;
};

// Interprets a glyph only as far as its width: up to the first hint, mask,
// moveto, endchar or seac, with which a width operand comes.
class CType2WidthParser : public CType2Parser {
public:
    explicit CType2WidthParser(CDictionary* dictionary) : CType2Parser(dictionary) {}

    // Always 0; m_dWidth then holds the glyph's advance width.
    int Parse(int glyph);

    void OnWidth(double w) override;
    void OnVStem(double, double) override { Stop(); }
    void OnHStem(double, double) override { Stop(); }
    void OnHintMask(const unsigned char*, int) override { Stop(); }
    void OnCntrMask(const unsigned char*, int) override { Stop(); }
    void OnMoveTo(double, double) override { Stop(); }
    void OnEndChar() override { Stop(); }
    void OnSeac(double, double, double, int, int) override { Stop(); }

private:
    [[noreturn]] static void Stop() { throw 0; }
};

// Prints every width, stem, segment and end a glyph's interpretation reports
// as a line of text, segments with absolute coordinates: the debug form of a
// charstring, for DumpDictionary.
class CType2Dumper : public CType2Parser {
public:
    CType2Dumper(CDictionary* dictionary, FILE* file) : CType2Parser(dictionary), m_pFile(file) {}

    void OnWidth(double w) override;
    void OnVStem(double x, double dx) override;
    void OnHStem(double y, double dy) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnClosePath() override;
    void OnEndChar() override;
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;

    FILE* m_pFile;

private:
    // The h, v or r form of a move or line to the point the delta reaches.
    void PrintSegment(const char* name, double dx, double dy);
};

// Writes zero bytes until the stream stands at position. False, logged, when
// it stands beyond it already or does not take the bytes.
bool FillToPosition(ZAZ::CBufferedOutputStream* stream, unsigned long position);

// A CFF font set: its header, the four INDEXes that follow it, and the Top
// DICT of each font. String IDs below nStandardStrings name the standard
// strings, the others the entries of the String INDEX.
class CCFF : public CTypes {
public:
    static constexpr int kMaxFonts = 16;
    // String IDs above this are invalid.
    static constexpr unsigned short kMaxSID = 64999;

    CCFF();
    CCFF(const CCFF&) = delete;
    CCFF& operator=(const CCFF&) = delete;
    virtual ~CCFF();

    // The header 1 0 4 1 and no fonts, forgetting the fonts held.
    void Init();
    // Deletes the fonts, then Init; the INDEXes stay.
    void Clear();
    // A font addresses its Font DICTs by a byte.
    static constexpr int kMaxFontDicts = 256;
    // Operators the repairing read may run over all glyphs of the first font.
    // Each glyph has its own budget (CType2Parser::kMaxOperators), but 65,535
    // glyphs each spending it would cost some 4 billion operators. Noto Sans
    // CJK, 65,535 glyphs, runs about 3 million (46 a glyph); this allows 256 a
    // glyph over the largest glyph count.
    static constexpr long long kMaxRepairOperators = 1LL << 24;

    // Replaces the model by the CFF data at the start of the stream, whose
    // offsets are positions in the stream. With repair, string IDs of the Top
    // DICT without a string are cleared (a CID-keyed font's registry and
    // ordering replaced) and every glyph of the first font is interpreted
    // once. False, logged, when the data hold no usable font set: more than
    // kMaxFonts names, more Font DICTs than kMaxFontDicts or none, a broken
    // structure, or with repair a glyph that does not interpret or glyphs
    // running more than kMaxRepairOperators operators together; the model
    // then holds what was read before and must be cleared or read again.
    // Top DICTs beyond the names have no font and are dropped. With
    // deferGlyphs a read, repairing or not, leaves the glyphs uninterpreted
    // for RepairGlyph and RepairGlyphs, so that an operation on a few glyphs
    // of a font of 65,535 interprets only those; it then fails only for a
    // broken structure. Without repair the glyphs are then only counted
    // against the same budget, a glyph that does not interpret kept as it is.
    // With glyphsOnUse the charstrings and local subroutines stay in the
    // stream until a glyph needs them (CIndex::ReadOnUse); the stream must
    // then be owned by references and stay unchanged while the font is kept.
    bool Read(ZAZ::CBufferedInputStream* stream, bool repair, bool deferGlyphs = false,
              bool glyphsOnUse = false);
    // Whether the read in progress leaves them in its stream.
    bool ReadsGlyphsOnUse() const { return m_bGlyphsOnUse; }
    // Reads the charstrings and local subroutines still in the stream, each
    // INDEX's at once: for operations on every glyph.
    void ReadWaitingGlyphData();
    // Interprets glyph gid of the first font once, if a deferring read left
    // it, emptying it when it fails and the read repaired; false once the
    // glyphs so interpreted run more than kMaxRepairOperators operators
    // together (and from then on). True for a glyph out of range and when no
    // glyph is left.
    bool RepairGlyph(int gid);
    // RepairGlyph with parser as the interpretation (Parse(gid)), for a
    // caller that interprets the glyph anyway and so does it once:
    // interpreted tells whether parser ran on the glyph as it stays (not
    // when the repair emptied it, nor when none was due).
    bool RepairGlyph(int gid, CType2Parser& parser, bool& interpreted);
    // The same for the glyphs kept marks (all glyphs when null).
    bool RepairGlyphs(const std::vector<unsigned char>* kept = nullptr);
    // Called when the glyphs a deferring read left are gone from the font
    // (a subset keeps only glyphs RepairGlyphs has seen): none is left.
    void ForgetUnrepairedGlyphs() { m_aUnrepaired = {}; }
    // Takes over which glyphs source has interpreted and the operators they
    // ran, for a set read back from what source wrote (the same glyphs), so
    // that the copy does not interpret them again. Nothing changes when the
    // first fonts' glyph counts differ.
    void TakeGlyphRepairs(const CCFF& source);
    // Writes the font set at the stream's position, which must be 0: the
    // header with the four INDEXes, then the data of each font, at offsets
    // laid out before anything is written and stored into the DICTs. False,
    // logged, when the stream is missing or invalid (nothing written), when
    // PutString refused a string (nothing written), when there is no font
    // for a name, a font has no glyph or more than 255 supplementary codes,
    // a structure cannot land at its offset, or the stream does not take the
    // bytes.
    bool Write(ZAZ::CBufferedOutputStream* stream);

    // The Top DICT of font i, null when there is none.
    CDictionary* GetDictionary(int i);
    // The string of a string ID, owned by the set; null for 0 and, logged, for
    // an ID that names none.
    const char* GetString(unsigned short sid) const;
    // The string ID of s, a new String INDEX entry when it is neither a
    // standard string nor an entry already; 0 for a null or empty string.
    // A new string whose ID would pass kMaxSID is refused (0, logged) and
    // the set is no longer written (StringsRefused).
    int PutString(const char* s);
    // Whether PutString refused a string since the last Init.
    bool StringsRefused() const { return m_bStringsRefused; }

    // Makes every name-keyed font CID-keyed, ordering Adobe-Identity with
    // CID = glyph index, one Font DICT and the local subroutines copied to
    // it; accented endchars are replaced by their components' outlines.
    // usedGlyphs is not read. False, nothing changed, when the glyphs a
    // deferring read left run past kMaxRepairOperators (the conversion
    // interprets every glyph).
    bool ConvertToCID(const bool* usedGlyphs);
    // Fills this fresh set with one font made from a Type 1 font, named by
    // its FontName, else FullName, else FamilyName; the result of
    // CDictionary::ConvertFromType1.
    bool ConvertFromType1(PFB::CPFB& font);
    // Writes every glyph of the first font with each subroutine call
    // replaced by the body it calls and drops the subroutines, when the
    // glyphs then take less room than glyphs and subroutines did. False,
    // nothing changed, when the font has no subroutines, a glyph cannot be
    // so written (a subroutine number computed rather than given, a missing
    // subroutine, calls nested beyond CType2Parser::kMaxSubrDepth, an
    // arithmetic operator, a result above CData::kMaxBlockSize) or nothing
    // would be saved.
    bool InlineSubroutines();

    unsigned char m_header[4];  // major, minor, hdrSize, offSize
    CDictionary* m_apFonts[kMaxFonts];
    CIndex m_nameIndex;
    CIndex m_topDictIndex;
    CIndex m_stringIndex;
    CIndex m_globalSubrIndex;

private:
    // The position of each custom string's first entry, for PutString. It
    // covers the first m_nIndexedStrings entries and is checked against an
    // entry before it is trusted, so that entries changed in place are seen.
    std::unordered_map<std::string, int> m_customStrings;
    int m_nIndexedStrings = 0;
    bool m_bStringsRefused = false;

    // The glyphs of the first font a deferring repairing read has not
    // interpreted yet, by glyph number; empty when none is left.
    std::vector<bool> m_aUnrepaired;
    // The operators the repaired glyphs ran together, and whether they
    // passed kMaxRepairOperators.
    long long m_nRepairOperators = 0;
    bool m_bRepairRefused = false;
    // Whether the deferring read repaired: a glyph that does not interpret
    // is then emptied.
    bool m_bRepairEmpties = false;

    // Whether the read in progress leaves glyph data in its stream.
    bool m_bGlyphsOnUse = false;

    int FindCustomString(const std::string& s);
    bool ReadFont(ZAZ::CBufferedInputStream* stream, int i);
    void RepairStrings(CDictionary& font);
    // Interprets glyph gid of the first font with parser, emptying it when
    // it fails under repair, and counts its operators; false past the
    // budget.
    bool RepairWith(CType2Parser& parser, int gid);
    // Whether glyph gid of the first font waits for its repairing read.
    bool RepairDue(int gid) const;
    void IndexCustomStrings();
};

}  // namespace CFF
