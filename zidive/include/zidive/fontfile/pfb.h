// A Type 1 font in memory: the values of its font dictionary, of FontInfo and
// Private, its subroutines and charstrings, the data of a multiple-master
// font, the three segment lengths of its file and a pool that owns its
// strings. It is a plain structure: readers, writers, converters and the font
// programs work on the public fields directly.
//
// Ownership: the model owns its pool strings, every charstring and
// subroutine (one block of the system allocator each, held decrypted and
// without their lenIV bytes), the pointer and length arrays, the sub-models
// and the multiple-master arrays, and frees them in Clear. A name ".notdef"
// is always the shared s_szNotdef and an empty name the shared s_szEmpty, so
// that callers compare them by pointer. A model converted from another font
// may hold strings of that font (see the converters), which must outlive it.
//
// Read fills the model from a PFB or PFA file. Its input is untrusted: every
// length is bounded by the bytes that hold it, the fixed arrays never take
// more than their capacities, and a multiple-master font has at most
// kMaxMasters masters and kMaxAxes axes. Allocation failures throw the
// static out-of-memory error; nothing else is thrown.
#pragma once

#include <cstdint>

#include "zidive/object/pdfobject.h"

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace PDF {
class CString;
}  // namespace PDF

namespace PFB {

class CPFB {
public:
    // Capacities of the fixed arrays and the limits of a multiple-master
    // font, as the Type 1 format defines them.
    static constexpr int kEncodingSize = 256;
    static constexpr int kMaxBlueValues = 14;
    static constexpr int kMaxOtherBlues = 10;
    static constexpr int kMaxStemSnaps = 12;
    static constexpr int kMaxAxes = 4;
    static constexpr int kMaxMasters = 16;

    static char s_szNotdef[];
    static char s_szEmpty[];

    CPFB();
    virtual ~CPFB();
    CPFB(const CPFB&) = delete;
    CPFB& operator=(const CPFB&) = delete;

    // Sets every field to its default without freeing anything; m_bHex stays.
    void Init();
    // Frees everything the model owns, then Init. Harmless twice.
    void Clear();

    // A copy the model owns: null for null, the shared literals for
    // ".notdef" and the empty text, otherwise a new pool string.
    char* Dup(const char* text);
    // The same for PDF string bytes, except that an empty string gives null.
    char* Dup(const PDF::CString& text);
    // Renames the font: the font name (when not null) becomes FontName and
    // FullName, and the CID font name of a CID-keyed model; the family name
    // (when not null) becomes FamilyName.
    void SetName(const char* familyName, const char* fontName);
    bool IsMultipleMaster() const { return m_aMasters != nullptr; }

    // Fills the model from a font dictionary of the PostScript parser, after
    // clearing it; charstrings and subroutines are decrypted with the
    // charstring key and lose their lenIV bytes. Absent or mistyped entries
    // give the defaults; a Blend with more than kMaxMasters masters or
    // kMaxAxes axes is logged and its multiple-master data left out.
    void Copy(const PDF::CObjectPtr& fontDictionary);

    // Reads a PFB or PFA file from the stream's start and records its three
    // segment lengths. False, logged, when the file holds no readable Type 1
    // font; with check, also when a glyph's own charstring calls a
    // subroutine that does not exist. With check, every glyph whose own
    // charstring cannot be interpreted gets length 0 (its bytes stay). The
    // stream is left little-endian.
    bool Read(ZAZ::CBufferedInputStream* stream, bool check);

    // Multiple-master instances. A design vector holds one coordinate per
    // design axis (index 0 weight, 1 width, then the further axes), then
    // the slant angle in degrees at SlantIndex(): index 2 for fonts of up to
    // two axes, so that callers always give at least three entries.
    std::int32_t SlantIndex() const { return m_nAxes > 2 ? m_nAxes : 2; }
    // Sets m_aWeightVector from the design coordinates of the m_nAxes axes,
    // each limited to its design map and normalised by the map's first two
    // points. A coordinate or map that gives no finite weight (equal design
    // or normalised points, a value that is not finite) gives the first
    // master weight 1 and the others 0. Nothing without masters.
    void ComputeWeightVector(const double* design);
    // The sum of one value per master, weighted by m_aWeightVector; 0 without
    // masters.
    double Blend(const double* values) const;
    // Fills target (cleared first) with the ordinary Type 1 font at the
    // design vector: named "<FontName>_<weight>wt_<width>wd", its values
    // blended over the masters, slanted by the angle, and every charstring
    // re-encoded with the blends resolved, subroutines in line, flex kept
    // and hint replacement dropped, so that the target needs no
    // subroutines. widths (null, or one advance per glyph) fits each glyph
    // whose entry is not 0 to that advance by moving along the width axis
    // from DesignVector's width. False, target untouched, when this model
    // is no multiple-master font or has more than kMaxMasters masters or
    // kMaxAxes axes. m_aWeightVector keeps the last vector computed.
    bool CreateInstance(CPFB& target, const double* design, const double* widths);

    // Writes the font program at the stream's position: as a PFB file when
    // segmented, else as the three parts of a PDF font file stream, whose
    // lengths (the segment bodies of a PFB file) go to m_nLength1 to
    // m_nLength3. The model is first made writable, and stays so: encoding
    // entries naming no glyph become ".notdef"; a glyph reached by more than
    // five codes is copied ("name_1", ...) for the codes beyond each five;
    // a glyph whose name cannot stand as a PostScript name literal (empty,
    // white space, a delimiter, % or a byte outside printable ASCII) is
    // renamed "g<n>" in the glyph list and the encoding alike (so is every
    // glyph of a model without a name list). The Private dictionary always
    // holds Subrs, an empty array for a font without them. Strings are
    // written escaped, the font name without the characters a name cannot
    // hold ("Untitled" when none is left); charstrings are encrypted with
    // four leading bytes whatever lenIV the font was read with. False, writing nothing, for a
    // null or invalid stream; false, logged, when the stream does not take
    // every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream, bool segmented);

    // The encrypted part of the file last read was hexadecimal text.
    bool m_bHex = false;

    // Font dictionary.
    char* m_szFontName;
    char* m_aszEncoding[kEncodingSize];
    std::int32_t m_iPaintType;
    std::int32_t m_iFontType;
    double m_aFontMatrix[6];
    double m_aFontBBox[4];
    std::int32_t m_iUniqueID;
    double m_dStrokeWidth;

    // CharStrings, in file order; index = glyph index. Length 0 marks a
    // glyph whose charstring was rejected.
    char** m_aszGlyphNames;
    unsigned char** m_apCharStrings;
    std::int64_t* m_anCharStringLengths;
    std::int32_t m_nGlyphs;
    std::int32_t m_iFID;

    // FontInfo.
    char* m_szVersion;
    char* m_szNotice;
    char* m_szCopyright;
    char* m_szFullName;
    char* m_szFamilyName;
    char* m_szWeight;
    double m_dItalicAngle;
    bool m_bIsFixedPitch;
    double m_dUnderlinePosition;
    double m_dUnderlineThickness;

    // Private.
    unsigned char** m_apSubrs;
    std::int64_t* m_anSubrLengths;
    std::int32_t m_nSubrs;
    double m_aBlueValues[kMaxBlueValues];
    std::int32_t m_nBlueValues;
    double m_aOtherBlues[kMaxOtherBlues];
    std::int32_t m_nOtherBlues;
    double m_aFamilyBlues[kMaxBlueValues];
    std::int32_t m_nFamilyBlues;
    double m_aFamilyOtherBlues[kMaxOtherBlues];
    std::int32_t m_nFamilyOtherBlues;
    double m_dBlueScale;
    std::int32_t m_iBlueShift;
    std::int32_t m_iBlueFuzz;
    double m_dStdHW;  // 0: absent
    double m_dStdVW;  // 0: absent
    double m_aStemSnapH[kMaxStemSnaps];
    std::int32_t m_nStemSnapH;
    double m_aStemSnapV[kMaxStemSnaps];
    std::int32_t m_nStemSnapV;
    bool m_bForceBold;
    std::int32_t m_iLanguageGroup;
    std::int32_t m_iLenIV;
    double m_dExpansionFactor;

    // CID-keyed data of a model converted from a CID-keyed CFF font;
    // m_szRegistry set marks the model CID-keyed.
    char* m_szCIDFontName;
    char* m_szRegistry;
    char* m_szOrdering;
    std::int32_t m_iSupplement;
    std::int32_t m_iCIDFontVersion;
    std::int32_t m_iCIDFontRevision;
    std::int32_t m_iCIDFontType;
    std::int32_t m_iCIDCount;
    std::int32_t m_iUIDBase;
    std::int32_t m_nFDArray;
    CPFB* m_aFDArray;            // new[] of m_nFDArray models
    unsigned char* m_pFDSelect;  // one font-dictionary index per glyph

    // Multiple-master data.
    std::int32_t m_nAxes;
    std::int32_t m_nMasters;
    CPFB* m_aMasters;                 // new[] of m_nMasters models; set marks the font
    double* m_aWeightVector;          // m_nMasters weights
    double* m_aBlendDesignPositions;  // m_nMasters x m_nAxes, master by master
    double* m_aBlendDesignMap;        // per axis: design, normalised, design, normalised
    char** m_aszBlendAxisTypes;       // m_nAxes pool strings
    double m_dForceBoldThreshold;
    double m_aDesignVector[kMaxAxes];

    // Segment lengths of the font file (Length1 to Length3 of a PDF font
    // file stream); -1 for a length the file does not give.
    std::int64_t m_nLength1;
    std::int64_t m_nLength2;
    std::int64_t m_nLength3;

    // The string pool: every string copied by Dup or SetName.
    char** m_aszStrings;
    std::int32_t m_nStrings;

private:
    char* AddToPool(const char* bytes, std::size_t length);
    void FreeCharStrings();
    void FreeMultipleMaster();

    // Room in m_aszStrings; the pool grows geometrically.
    std::int32_t m_nStringCapacity = 0;
};

}  // namespace PFB
