// ToUnicode maps: the Unicode text of each character code (simple fonts) or
// CID (composite fonts) of a font, read from a ToUnicode CMap or built in code,
// falling back to the font's encoding for every key the map leaves out. Also
// the table of key ranges shared with the encodings, and the lookups in the
// predefined character collections.
#pragma once

#include <memory>
#include <vector>

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

class CFontProgram;

// Ranges of keys (first, last) with the value of the first key; key k of a
// range has the value + (k - first).
class CCodeRanges {
public:
    void Clear() { m_ranges.clear(); }
    // By first key, then last key; ranges that compare equal keep their order.
    void Sort();
    // Extends the last range when the new one continues it, else appends it.
    // With resolve, earlier ranges give way where they map the new range's
    // keys differently; false when any did.
    bool Add(unsigned short first, unsigned short last, unsigned short value, bool resolve);
    // Makes the ranges disjoint and sorted, a range added later keeping the
    // keys it shares with earlier ones; adjacent ranges that continue each
    // other become one. One pass, however many ranges overlap.
    void Resolve();
    // Sorts, then merges: of two ranges that map a key differently the longer
    // keeps it, of equally long ones the earlier. False when any conflicted.
    bool Simplify();

    int GetCount() const { return static_cast<int>(m_ranges.size()); }
    bool IsEmpty() const { return m_ranges.empty(); }
    const CCodeRange* GetData() const { return m_ranges.data(); }
    const CCodeRange& operator[](int index) const { return m_ranges[index]; }
    // The range holding key in a sorted table of disjoint ranges; null when none.
    const CCodeRange* Find(unsigned short key) const;

private:
    friend class CToUnicode;
    // Cuts every earlier range around the keys of the last one where it maps
    // them differently; true when none did.
    bool ResolveLast();
    // Joins neighbours of a sorted table that continue each other.
    void MergeAdjacent();

    std::vector<CCodeRange> m_ranges;
};

class CToUnicode : public IToUnicode {
public:
    // Bound of the entries of a map, against CMaps that repeat huge ranges:
    // no more than there are keys, so a map of distinct keys always fits.
    static constexpr int kMaxEntries = 65536;
    // Longer texts of one code are cut (and logged).
    static constexpr int kMaxTextLength = 32;

    // An empty map over encoding (not owned; it outlives the map).
    explicit CToUnicode(CEncoding* encoding) : m_pEncoding(encoding) {}

    // The map of a ToUnicode entry: a CMap stream, or a name beginning with
    // "Identity". Null without encoding or entry, for any other entry, and
    // for a CMap that cannot be read. The caller owns the result.
    static CToUnicode* Create(const CObjectPtr& entry, CEncoding* encoding, bool strict);
    // Reads a CMap program; null without encoding or valid stream, and when a
    // range's codes differ in length. Otherwise what could be read, with
    // problems logged; strict skips codes the encoding cannot take.
    static CToUnicode* Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                              CEncoding* encoding, bool strict);

    // Building: what is added later wins over what was added earlier for the
    // same keys once Invert has run, and lookups need Invert after building.
    // Each returns false when the map holds kMaxEntries already.
    bool AddUnicode(int key, unsigned short value);
    // Keys first to last get text, key first + i with its last unit raised by
    // i (carrying into the unit before it). U+0000 is no text: the key that a
    // one-unit text would give it is left out. False also when last < first.
    bool AddUnicodeRange(unsigned short first, unsigned short last, const unsigned short* text,
                         unsigned long length);
    // Replaces the text of one key; the map stays ready for lookups.
    bool SetUnicode(int key, const unsigned short* text, unsigned long length);
    // Replaces the whole map by values indexed by key (0 for none).
    void SetCIDToUnicodeMap(const unsigned short* map, int count);
    // Lets a font program fill the map both ways.
    void SetEncoding(CFontProgram* program);
    void Clear();
    // Resolves what was added and sorts the tables for lookups.
    void Invert();
    // Copies the one-unit key ranges; false when there are none.
    bool GetRanges(CCodeRanges& ranges) const;
    // True when key lies in a range of texts (more than one unit per key).
    bool HasTextRange(unsigned short key) const;
    // The character collection a "usecmap" selected, if any.
    const COrdering* GetOrdering() const { return m_pOrdering; }

    // Writes the map as a ToUnicode CMap program named name: the text of
    // every key below count (0: the encoding's CID count) that used (when
    // given) marks, at the key's code bytes in the encoding; filterPrivateUse
    // leaves out the private-use values a symbolic font gives its codes
    // (0xF000 or 0xE000 + the key). The map must be ready for lookups
    // (Invert). With a null stream nothing is written and the result tells
    // whether a map could be written. False without encoding, for an invalid
    // stream and when writing fails.
    bool WriteToUnicode(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* name,
                        const bool* used, int count, bool filterPrivateUse) const;

    bool HasUnicodes() const override;
    unsigned long GetUnicodes(unsigned short key, unsigned short* out, unsigned long size) const override;
    bool GetCIDToUnicodeMap(wchar_t* out, int count) const override;
    void GetUnicodeSubsets(unsigned int* subsets) const override;
    int EncodeEx(unsigned short unicode) const override;

private:
    // Reads ToUnicode CMap programs into a map.
    friend class CToUnicodeReader;
    // Adds its guesses where the ranges leave gaps.
    friend class CToUnicodeGuesser;

    // Keys first to last with a text of m_unicodes, raised by each key's
    // distance from first.
    struct TStringRange {
        unsigned short m_first;
        unsigned short m_last;
        unsigned m_offset;
    };
    // A range added since the last Invert: of one-unit values (value), or of
    // texts (offset).
    struct TPending {
        unsigned short first;
        unsigned short last;
        unsigned value;
        bool text;
    };

    bool IsFull() const;
    bool AddPending(unsigned short first, unsigned short last, unsigned value, bool text);
    bool AddUnitRange(unsigned short first, unsigned short last, unsigned short value);
    // The offset of a new copy of the text at offset raised by distance.
    unsigned AppendRaisedText(unsigned offset, unsigned distance);
    // The values of key range `range`, last beyond 0xFFFF where they wrap.
    struct TValueRange {
        unsigned first;
        unsigned last;
        int range;
    };

    // Turns the pending ranges and the tables into disjoint tables, later
    // ranges winning.
    void Resolve();
    void MergeKeyRanges();
    // Indexes the key ranges by their values for EncodeEx.
    void IndexValues();
    // The first key range (in key order) whose values hold value; -1 when none.
    int FindValue(unsigned value) const;

    CEncoding* m_pEncoding;
    CCodeRanges m_unicodeToKey;
    CCodeRanges m_keyToUnicode;
    std::vector<TStringRange> m_stringRanges;
    std::vector<TPending> m_pending;
    // The texts of the string ranges, each ended by a 0 unit.
    std::vector<unsigned short> m_unicodes;
    const COrdering* m_pOrdering = nullptr;
    // The key ranges sorted by first value, with the largest last value up
    // to each; valid while m_bIndexed (else EncodeEx walks the key ranges).
    std::vector<TValueRange> m_byValue;
    std::vector<unsigned> m_reach;
    bool m_bIndexed = false;
};

// A font's ToUnicode map, read from its dictionary on first use and owned by
// the font.
class CFontToUnicode {
public:
    // The map of the dictionary's ToUnicode entry over encoding; encoding
    // itself when there is none.
    IToUnicode* Get(const CObjectPtr& dictionary, CEncoding* encoding);
    // The map, made empty over encoding when the dictionary has none.
    CToUnicode* Create(const CObjectPtr& dictionary, CEncoding* encoding);

private:
    std::unique_ptr<CToUnicode> m_pMap;
    bool m_bRead = false;
};

// The character collection of an ordering name ("Identity" or a predefined
// collection's); null when there is none.
const COrdering* GetOrdering(const char* name);
// The text of a CID in a collection (logged when it has none).
unsigned long GetUnicodes(const COrdering* ordering, unsigned short cid, unsigned short* out,
                          unsigned long size);
// The text of key in sorted, disjoint string ranges over text: the range's
// text with its last unit raised by the key's distance from the range's first
// key. 0 when no range holds the key.
unsigned long GetException(const CCodeRange* ranges, int count, const unsigned short* text,
                           unsigned short key, unsigned short* out, unsigned long size);
// Whether the map gives key more than one unit, or one unit that is printable
// (U+0020 to U+FFF8, but not U+FEFF, a surrogate or private use).
bool IsMeaningfulUnicode(const IToUnicode* map, int key);

}  // namespace PDF
