// The entries of a ToUnicode CMap being written: one range of codes per
// entry with the text of its first code, merged into the fewest entries a
// reader expands back to the same texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "radeze/bsestream.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CFile;

// Codes first to last; code first + i has the text with its last unit raised
// by i (carrying into the units before it).
struct CUcsRange {
    // Longer texts keep their first units.
    static constexpr unsigned long kMaxTextLength = 11;

    unsigned short m_first = 0;
    unsigned short m_last = 0;
    unsigned short m_text[kMaxTextLength + 1] = {};
    std::size_t m_length = 0;
};

class CCUcsRanges {
public:
    // Appends the range of one code with its text; a text of 0 units adds
    // nothing.
    void Add(unsigned short code, const unsigned short* text, unsigned long length);
    // Sorts by first, then last code, and merges: entries whose texts run on
    // become one, of two entries that give a code different texts the longer
    // (of equal ones the earlier) keeps it. A merged entry stays within one
    // block of 256 codes and never carries its last unit past a low byte of
    // 0xFF, which readers need not expand.
    void Simplify();

    int GetCount() const { return static_cast<int>(m_ranges.size()); }
    bool IsEmpty() const { return m_ranges.empty(); }
    const CUcsRange& operator[](int index) const { return m_ranges[static_cast<std::size_t>(index)]; }

private:
    std::vector<CUcsRange> m_ranges;
};

// The text range gives code, built right-aligned in buffer (size units, at
// least 12) and ended by a 0 unit: the range's text with its last unit raised
// by the code's distance from the first code, the carry running into the
// units before it and, past the text's start, into a new unit. A pointer to
// its first unit; null when the buffer is too small, the code lies below the
// range, or the carry would run past the buffer's start.
const unsigned short* Get(unsigned short* buffer, unsigned long size, unsigned short code,
                          const CUcsRange& range);

// The ToUnicode CMap of a font the document makes, one Unicode unit per code:
// ranges of codes whose values run on, written in blocks of one high byte.
struct CBfRange {
    unsigned short m_first = 0;
    unsigned short m_last = 0;
    unsigned short m_unicode = 0;
};

class CNewFontCMap {
public:
    // What the Unicode value of a code becomes before it is mapped; 0 leaves
    // the code out.
    using TAdjust = unsigned short (*)(int code, unsigned short unicode);

    // The ranges of codes 0 to count - 1 (at most 65,536) in ascending order:
    // codes whose used flag is 0 (when used is given) or whose value is 0 are
    // left out and end a range; a range grows while its codes and values both
    // run on, within one block of 256 codes and without the low byte of its
    // value passing 0xFF, the only ranges every reader expands alike.
    CNewFontCMap(int count, const unsigned short* unicodes, const bool* used, TAdjust adjust = nullptr);

    // Writes the CMap named after registry (its Registry, escaped as a
    // literal string, and its CMapName as a name) over the code space 0 to
    // count - 1 of two-byte or one-byte codes, through one buffered stream
    // flushed at the end; false when a write fails.
    bool Write(ZAZ::IBasicStream<unsigned char>* stream, const std::string& registry,
               bool twoByteCodes) const;

    const std::vector<CBfRange>& GetRanges() const { return m_ranges; }

private:
    int m_count;
    std::vector<CBfRange> m_ranges;
};

// Registry texts are cut there: a new font's CMap carries its name in 127
// bytes.
inline constexpr std::size_t kNewFontRegistryBytes = 127;

// A name in PDFDocEncoding, "?" for a unit it cannot encode, cut to maxBytes.
std::string PDFDocBytes(const unsigned short* name, std::size_t maxBytes);

// The CMap, named after registry, as the Flate-encoded data of a new stream
// of file outside object streams; empty when the file makes no object.
CObjectPtr NewCMapStream(CFile* file, const CNewFontCMap& cmap, const std::string& registry,
                         bool twoByteCodes);

}  // namespace PDF
