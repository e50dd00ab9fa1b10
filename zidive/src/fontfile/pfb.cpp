/*
 * Holds a Type 1 font in memory and fills it from a font dictionary. Copy clears the object, then
 * a CFiller walks the dictionary: names and metrics first, then Private with its subroutines, then
 * the charstrings, and last the multiple-master data, whose masters are CPFB objects themselves.
 * The order matters, since decrypting needs lenIV and masters fall back on values already filled.
 * Charstrings are stored decrypted, in one block each; copied names live in a string pool that
 * Clear frees as a whole before Init restores the defaults.
 */
#include "zidive/fontfile/pfb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/pfbeexec.h"
#include "zidive/object/pdfstring.h"

namespace PFB {

using ZAZ::Logging::sz_Zidive;

// Both strings are shared by all fonts and stay outside the pool, so names may point at them and
// Clear leaves them alone.
char CPFB::s_szNotdef[] = ".notdef";
char CPFB::s_szEmpty[] = "";

namespace {

// The zeroing matters for arrays of pointers: a slot not yet filled is null and can be freed like
// the others. A count of 0 gives null, which std::free accepts.
template <class T>
T* AllocateZeroed(std::size_t count) {
    if (count == 0) return nullptr;
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    return static_cast<T*>(block);
}

double RealAt(const PDF::CObjectPtr& array, int index) {
    const PDF::CObjectPtr element = array.GetProxy()[index];
    return element ? element->GetRealValue() : 0.0;
}

double RealOf(const PDF::CObjectPtr& value) {
    return value ? value->GetRealValue() : 0.0;
}

bool BooleanOf(const PDF::CObjectPtr& value) {
    return value && value->GetBooleanValue();
}

// Fills up to capacity values of an array of reals; the count stays when
// the entry is no array. Values beyond the capacity are dropped.
void FillReals(const PDF::CObjectPtr& array, double* values, std::int32_t& count, int capacity) {
    if (!PDF::IsArray(array)) return;
    count = std::min(array->GetSize(), capacity);
    for (int i = 0; i < count; ++i) values[i] = RealAt(array, i);
}

// The same for one master m of a blended array whose elements hold one
// value per master.
void FillBlendedReals(const PDF::CObjectPtr& array, int m, double* values, std::int32_t& count,
                      int capacity) {
    // The caller must have checked that the entry is an array, as BlendArray does. The outer index
    // is the value and the inner one the master: [[-10 -12] [500 520]] with m = 1 gives -12 and
    // 520.
    count = std::min(array->GetSize(), capacity);
    for (int i = 0; i < count; ++i) values[i] = RealAt(array.GetProxy()[i], m);
}

// Removes the charstring encryption and the lenIV leading bytes; null for a
// charstring that holds no more than those bytes.
unsigned char* PlainCharString(const PDF::CString& cipher, int lenIV, std::int64_t& length) {
    // With lenIV 4 a string of 10 bytes yields 6 plain ones, and a string of 4 bytes or fewer
    // yields null with length 0. A negative lenIV means that nothing is encrypted and the string
    // is copied whole.
    const int n = cipher.GetLength();
    length = 0;
    if (lenIV >= 0 && n <= lenIV) return nullptr;
    const int skip = lenIV < 0 ? 0 : lenIV;
    // An empty string with a negative lenIV gets this far with n - skip at 0. Asking for at least
    // one byte makes a null from malloc mean failure and nothing else.
    auto* plain = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(std::max(n - skip, 1))));
    if (plain == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    const unsigned char* bytes = cipher.GetData();
    if (lenIV < 0) {
        if (n > 0) std::memcpy(plain, bytes, static_cast<std::size_t>(n));
    } else {
        unsigned short r = kCharStringKey;
        for (int i = 0; i < n; ++i) {
            const unsigned char c = bytes[i];
            if (i >= skip) plain[i - skip] = static_cast<unsigned char>(c ^ (r >> 8));
            // The key moves on with the cipher byte, not the plain one, and does so for the
            // skipped bytes too, since later bytes are decoded with the key they lead to. The
            // unsigned product is cut back to 16 bits.
            r = static_cast<unsigned short>((c + r) * 52845u + 22719u);
        }
    }
    length = n - skip;
    return plain;
}

}  // namespace

CPFB::CPFB() {
    Init();
}

CPFB::~CPFB() {
    Clear();
}

// Overwrites the pointers without freeing anything, so it fits a new object or one whose blocks
// Clear has just released. The values are defaults for entries a dictionary may leave out, such as
// lenIV 4 or a matrix that maps 1000 glyph units to 1.
void CPFB::Init() {
    m_szFontName = nullptr;
    std::fill(std::begin(m_aszEncoding), std::end(m_aszEncoding), static_cast<char*>(s_szEmpty));
    m_iPaintType = 0;
    m_iFontType = 1;
    const double matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    std::copy(std::begin(matrix), std::end(matrix), m_aFontMatrix);
    std::fill(std::begin(m_aFontBBox), std::end(m_aFontBBox), 0.0);
    m_iUniqueID = 0;
    m_dStrokeWidth = 0;

    m_aszGlyphNames = nullptr;
    m_apCharStrings = nullptr;
    m_anCharStringLengths = nullptr;
    m_nGlyphs = 0;
    m_iFID = 0;

    m_szVersion = m_szNotice = m_szCopyright = m_szFullName = m_szFamilyName = m_szWeight = nullptr;
    m_dItalicAngle = 0;
    m_bIsFixedPitch = false;
    m_dUnderlinePosition = -100;
    m_dUnderlineThickness = 50;

    m_apSubrs = nullptr;
    m_anSubrLengths = nullptr;
    m_nSubrs = 0;
    for (double* values : {m_aBlueValues, m_aFamilyBlues}) std::fill(values, values + kMaxBlueValues, 0.0);
    for (double* values : {m_aOtherBlues, m_aFamilyOtherBlues})
        std::fill(values, values + kMaxOtherBlues, 0.0);
    for (double* values : {m_aStemSnapH, m_aStemSnapV}) std::fill(values, values + kMaxStemSnaps, 0.0);
    m_nBlueValues = m_nOtherBlues = m_nFamilyBlues = m_nFamilyOtherBlues = m_nStemSnapH = m_nStemSnapV = 0;
    m_dBlueScale = 0.039625;
    m_iBlueShift = 7;
    m_iBlueFuzz = 1;
    m_dStdHW = m_dStdVW = 0;
    m_bForceBold = false;
    m_iLanguageGroup = 0;
    m_iLenIV = 4;
    m_dExpansionFactor = 0.06;

    m_szCIDFontName = m_szRegistry = m_szOrdering = nullptr;
    m_iSupplement = m_iCIDFontVersion = m_iCIDFontRevision = m_iCIDFontType = 0;
    m_iCIDCount = 8720;
    m_iUIDBase = 0;
    m_nFDArray = 0;
    m_aFDArray = nullptr;
    m_pFDSelect = nullptr;

    m_nAxes = m_nMasters = 0;
    m_aMasters = nullptr;
    m_aWeightVector = m_aBlendDesignPositions = m_aBlendDesignMap = nullptr;
    m_aszBlendAxisTypes = nullptr;
    m_dForceBoldThreshold = 0;
    std::fill(std::begin(m_aDesignVector), std::end(m_aDesignVector), 0.0);

    m_nLength1 = m_nLength2 = m_nLength3 = 0;

    // An empty pool has no array yet; the first realloc in AddToPool gets null and then acts as
    // malloc.
    m_aszStrings = nullptr;
    m_nStrings = 0;
    m_nStringCapacity = 0;
}

// Of the glyph names just the array is freed: the strings belong to the pool or are the shared
// ones. The pointers are left dangling, which is why Clear ends with Init.
void CPFB::FreeCharStrings() {
    for (int i = 0; m_apCharStrings != nullptr && i < m_nGlyphs; ++i) std::free(m_apCharStrings[i]);
    std::free(m_apCharStrings);
    std::free(m_anCharStringLengths);
    std::free(m_aszGlyphNames);
    for (int i = 0; m_apSubrs != nullptr && i < m_nSubrs; ++i) std::free(m_apSubrs[i]);
    std::free(m_apSubrs);
    std::free(m_anSubrLengths);
}

void CPFB::FreeMultipleMaster() {
    // Each master is a CPFB of its own, so delete[] runs its destructor and with it Clear. The
    // axis type names belong to this font's pool, so their array alone is freed.
    delete[] m_aMasters;
    std::free(m_aWeightVector);
    std::free(m_aBlendDesignPositions);
    std::free(m_aBlendDesignMap);
    std::free(m_aszBlendAxisTypes);
}

// The counts steer the freeing and are reset by Init, which must therefore come last. With nothing
// filled the pointers are null and the loops do not run.
void CPFB::Clear() {
    FreeCharStrings();
    for (int i = 0; i < m_nStrings; ++i) std::free(m_aszStrings[i]);
    std::free(m_aszStrings);
    delete[] m_aFDArray;
    std::free(m_pFDSelect);
    FreeMultipleMaster();
    Init();
}

// Copies length bytes, adds a terminating zero and records the copy for Clear to free. The
// returned pointer stays valid while the pool grows, because realloc moves the array of pointers
// and not the strings.
char* CPFB::AddToPool(const char* bytes, std::size_t length) {
    if (m_nStrings == m_nStringCapacity) {
        // The capacity goes 16, 32, 64 and so on. The slot is secured before the copy is made, so
        // a failed growth leaves no string without an owner.
        const std::int32_t capacity = std::max(16, m_nStringCapacity * 2);
        void* grown = std::realloc(m_aszStrings, static_cast<std::size_t>(capacity) * sizeof(char*));
        if (grown == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        m_aszStrings = static_cast<char**>(grown);
        m_nStringCapacity = capacity;
    }
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    std::memcpy(copy, bytes, length);
    copy[length] = 0;
    m_aszStrings[m_nStrings++] = copy;
    return copy;
}

// Null stays null while an empty text becomes the shared empty string, so a missing name can be
// told from an empty one.
char* CPFB::Dup(const char* text) {
    if (text == nullptr) return nullptr;
    if (*text == 0) return s_szEmpty;
    if (text == s_szNotdef || std::strcmp(text, s_szNotdef) == 0) return s_szNotdef;
    return AddToPool(text, std::strlen(text));
}

// Here an empty string gives null, unlike the overload above. The length comes from the object, so
// the bytes need no terminator; 7 is the length of .notdef.
char* CPFB::Dup(const PDF::CString& text) {
    const int length = text.GetLength();
    if (length <= 0) return nullptr;
    const auto* bytes = reinterpret_cast<const char*>(text.GetData());
    if (length == 7 && std::memcmp(bytes, s_szNotdef, 7) == 0) return s_szNotdef;
    return AddToPool(bytes, static_cast<std::size_t>(length));
}

// A null argument leaves its names unchanged. Names replaced here stay in the pool until Clear, so
// older pointers to them remain valid. The CID font name follows when the font has a registry.
void CPFB::SetName(const char* familyName, const char* fontName) {
    if (fontName != nullptr) {
        m_szFontName = m_szFullName = Dup(fontName);
        if (m_szRegistry != nullptr) m_szCIDFontName = m_szFontName;
    }
    if (familyName != nullptr) m_szFamilyName = Dup(familyName);
}

// Filling from a font dictionary.

namespace {

// Writes a font dictionary's entries straight into the fields of a CPFB. It keeps references to
// both, so it must not outlive them; Copy uses it as a temporary within one statement. The font
// must have been cleared before, since arrays are allocated here without freeing old ones.
class CFiller {
public:
    CFiller(CPFB& font, const PDF::CObjectPtr& fontDictionary) : m_font(font), m_dict(fontDictionary) {}

    void Fill() {
        FillFontEntries();
        const PDF::CObjectPtr fontInfo = PDF::Entry(m_dict, "FontInfo");
        if (PDF::IsDictionary(fontInfo)) FillFontInfo(fontInfo);
        // Private goes before CharStrings because it sets the lenIV that FillGlyphs decrypts with.
        const PDF::CObjectPtr priv = PDF::Entry(m_dict, "Private");
        if (PDF::IsDictionary(priv)) FillPrivate(priv);
        const PDF::CObjectPtr charStrings = PDF::Entry(m_dict, "CharStrings");
        if (PDF::IsDictionary(charStrings)) FillGlyphs(charStrings);
        // Blend goes last because a master can take over the font's own values, which must be in
        // place by then.
        const PDF::CObjectPtr blend = PDF::Entry(m_dict, "Blend");
        if (PDF::IsDictionary(blend)) FillMultipleMaster(blend, fontInfo, priv);
    }

private:
    void FillFontEntries() {
        m_font.m_szFontName = m_font.Dup(PDF::NameOf(PDF::Entry(m_dict, "FontName")));
        const PDF::CObjectPtr encoding = PDF::Entry(m_dict, "Encoding");
        if (PDF::IsArray(encoding)) {
            // An encoding longer than the table is cut; codes past the end of a shorter one keep
            // the empty name from Init.
            const int count = std::min(encoding->GetSize(), CPFB::kEncodingSize);
            for (int code = 0; code < count; ++code) {
                const char* name = PDF::NameOf(encoding.GetProxy()[code]);
                m_font.m_aszEncoding[code] = name != nullptr ? m_font.Dup(name) : CPFB::s_szEmpty;
            }
        }
        const PDF::CObjectPtr paintType = PDF::Entry(m_dict, "PaintType");
        m_font.m_iPaintType = PDF::IntegerOf(paintType);
        const PDF::CObjectPtr fontType = PDF::Entry(m_dict, "FontType");
        // Tested first so that a missing FontType leaves the default 1. The same pattern keeps
        // other defaults in FillPrivate.
        if (fontType) m_font.m_iFontType = PDF::IntegerOf(fontType);
        const PDF::CObjectPtr matrix = PDF::Entry(m_dict, "FontMatrix");
        if (PDF::IsArray(matrix))
            for (int i = 0; i < 6; ++i) m_font.m_aFontMatrix[i] = RealAt(matrix, i);
        const PDF::CObjectPtr box = PDF::Entry(m_dict, "FontBBox");
        if (PDF::IsArray(box))
            for (int i = 0; i < 4; ++i) m_font.m_aFontBBox[i] = RealAt(box, i);
        // Provisional: a UniqueID in the Private dictionary replaces it later.
        m_font.m_iUniqueID = PDF::IntegerOf(PDF::Entry(m_dict, "UniqueID"));
        m_font.m_dStrokeWidth = RealOf(PDF::Entry(m_dict, "StrokeWidth"));
        m_font.m_iFID = PDF::IntegerOf(PDF::Entry(m_dict, "FID"));
    }

    void FillFontInfo(const PDF::CObjectPtr& info) {
        m_font.m_szVersion = m_font.Dup(PDF::StringOf(PDF::Entry(info, "version")));
        m_font.m_szNotice = m_font.Dup(PDF::StringOf(PDF::Entry(info, "Notice")));
        m_font.m_szCopyright = m_font.Dup(PDF::StringOf(PDF::Entry(info, "Copyright")));
        m_font.m_szFullName = m_font.Dup(PDF::StringOf(PDF::Entry(info, "FullName")));
        m_font.m_szFamilyName = m_font.Dup(PDF::StringOf(PDF::Entry(info, "FamilyName")));
        m_font.m_szWeight = m_font.Dup(PDF::StringOf(PDF::Entry(info, "Weight")));
        m_font.m_dItalicAngle = RealOf(PDF::Entry(info, "ItalicAngle"));
        m_font.m_bIsFixedPitch = BooleanOf(PDF::Entry(info, "isFixedPitch"));
        // Assigned without a test, and a null entry reads as 0, so Init's underline values of -100
        // and 50 last just when the font has no FontInfo dictionary.
        m_font.m_dUnderlinePosition = RealOf(PDF::Entry(info, "UnderlinePosition"));
        m_font.m_dUnderlineThickness = RealOf(PDF::Entry(info, "UnderlineThickness"));
    }

    void FillPrivate(const PDF::CObjectPtr& priv) {
        // lenIV has to be known before FillSubrs runs, as each subroutine is decrypted with it.
        const PDF::CObjectPtr lenIV = PDF::Entry(priv, "lenIV");
        if (lenIV) m_font.m_iLenIV = PDF::IntegerOf(lenIV);
        const PDF::CObjectPtr subrs = PDF::Entry(priv, "Subrs");
        if (PDF::IsArray(subrs)) FillSubrs(subrs);
        const PDF::CObjectPtr uniqueID = PDF::Entry(priv, "UniqueID");
        if (uniqueID) m_font.m_iUniqueID = PDF::IntegerOf(uniqueID);
        FillReals(PDF::Entry(priv, "BlueValues"), m_font.m_aBlueValues, m_font.m_nBlueValues,
                  CPFB::kMaxBlueValues);
        FillReals(PDF::Entry(priv, "OtherBlues"), m_font.m_aOtherBlues, m_font.m_nOtherBlues,
                  CPFB::kMaxOtherBlues);
        FillReals(PDF::Entry(priv, "FamilyBlues"), m_font.m_aFamilyBlues, m_font.m_nFamilyBlues,
                  CPFB::kMaxBlueValues);
        FillReals(PDF::Entry(priv, "FamilyOtherBlues"), m_font.m_aFamilyOtherBlues,
                  m_font.m_nFamilyOtherBlues, CPFB::kMaxOtherBlues);
        const PDF::CObjectPtr blueScale = PDF::Entry(priv, "BlueScale");
        if (blueScale) m_font.m_dBlueScale = RealOf(blueScale);
        const PDF::CObjectPtr blueShift = PDF::Entry(priv, "BlueShift");
        if (blueShift) m_font.m_iBlueShift = PDF::IntegerOf(blueShift);
        const PDF::CObjectPtr blueFuzz = PDF::Entry(priv, "BlueFuzz");
        if (blueFuzz) m_font.m_iBlueFuzz = PDF::IntegerOf(blueFuzz);
        m_font.m_dStdHW = RealAt(PDF::Entry(priv, "StdHW"), 0);
        m_font.m_dStdVW = RealAt(PDF::Entry(priv, "StdVW"), 0);
        FillReals(PDF::Entry(priv, "StemSnapH"), m_font.m_aStemSnapH, m_font.m_nStemSnapH,
                  CPFB::kMaxStemSnaps);
        FillReals(PDF::Entry(priv, "StemSnapV"), m_font.m_aStemSnapV, m_font.m_nStemSnapV,
                  CPFB::kMaxStemSnaps);
        m_font.m_bForceBold = BooleanOf(PDF::Entry(priv, "ForceBold"));
        m_font.m_iLanguageGroup = PDF::IntegerOf(PDF::Entry(priv, "LanguageGroup"));
        const PDF::CObjectPtr expansion = PDF::Entry(priv, "ExpansionFactor");
        if (expansion) m_font.m_dExpansionFactor = RealOf(expansion);
    }

    // The array index is the number that callsubr uses, so a subroutine that decrypts to nothing
    // keeps its slot, as null with length 0.
    void FillSubrs(const PDF::CObjectPtr& subrs) {
        const int count = subrs->GetSize();
        m_font.m_apSubrs = AllocateZeroed<unsigned char*>(static_cast<std::size_t>(count));
        m_font.m_anSubrLengths = AllocateZeroed<std::int64_t>(static_cast<std::size_t>(count));
        // Set before the loop so that, if an allocation inside it fails, Clear can still free the
        // subroutines made so far.
        m_font.m_nSubrs = count;
        for (int i = 0; i < count; ++i)
            m_font.m_apSubrs[i] =
                PlainCharString(PDF::StringAt(subrs, i), m_font.m_iLenIV, m_font.m_anSubrLengths[i]);
    }

    // Glyph 0 is reserved for .notdef wherever the dictionary lists it, and the others are
    // numbered in iteration order. Keys A, .notdef, B give .notdef 0, A 1 and B 2; keys A, B give
    // the same numbers, with a glyph 0 made up here.
    void FillGlyphs(const PDF::CObjectPtr& charStrings) {
        bool hasNotdef = false;
        for (int p = charStrings->GetBegin(); p != charStrings->GetEnd(); p = charStrings->GetNext(p))
            hasNotdef = hasNotdef || std::strcmp(charStrings->GetKey(p), CPFB::s_szNotdef) == 0;
        // At least 1 in either case, so slot 0 exists even for an empty dictionary.
        const int count = charStrings->GetSize() + (hasNotdef ? 0 : 1);
        m_font.m_aszGlyphNames = AllocateZeroed<char*>(static_cast<std::size_t>(count));
        m_font.m_apCharStrings = AllocateZeroed<unsigned char*>(static_cast<std::size_t>(count));
        m_font.m_anCharStringLengths = AllocateZeroed<std::int64_t>(static_cast<std::size_t>(count));
        m_font.m_aszGlyphNames[0] = CPFB::s_szNotdef;
        int next = 1;
        for (int p = charStrings->GetBegin(); p != charStrings->GetEnd() && next <= count;
             p = charStrings->GetNext(p)) {
            const char* key = charStrings->GetKey(p);
            const int index = std::strcmp(key, CPFB::s_szNotdef) == 0 ? 0 : next++;
            // Reached when the iteration yields more keys than GetSize announced; it keeps the
            // arrays from being overrun.
            if (index >= count) break;
            m_font.m_aszGlyphNames[index] = m_font.Dup(key);
            // Slot 0 already holds a charstring if .notdef comes up twice; for a fresh slot this
            // frees null.
            std::free(m_font.m_apCharStrings[index]);
            m_font.m_apCharStrings[index] =
                PlainCharString(PDF::StringOf(charStrings->GetValue(p)), m_font.m_iLenIV,
                                m_font.m_anCharStringLengths[index]);
        }
        // After the break above next is one past count, for example 4 with count 3, so it is cut
        // back.
        m_font.m_nGlyphs = std::min(next, count);
        if (!hasNotdef) {
            // The substitute is a single unencrypted byte, since the array holds plain
            // charstrings. It gets its own block because FreeCharStrings frees each slot.
            m_font.m_apCharStrings[0] = AllocateZeroed<unsigned char>(1);
            m_font.m_apCharStrings[0][0] = 14;  // endchar
            m_font.m_anCharStringLengths[0] = 1;
        }
    }

    // Takes the number of axes from BlendAxisTypes and that of masters from BlendDesignPositions.
    // Both are in FontInfo, so without that dictionary both numbers are 0.
    void FillMultipleMaster(const PDF::CObjectPtr& blend, const PDF::CObjectPtr& fontInfo,
                            const PDF::CObjectPtr& priv) {
        const bool hasInfo = PDF::IsDictionary(fontInfo);
        const PDF::CObjectPtr axisTypes = hasInfo ? PDF::Entry(fontInfo, "BlendAxisTypes") : nullptr;
        const PDF::CObjectPtr positions = hasInfo ? PDF::Entry(fontInfo, "BlendDesignPositions") : nullptr;
        const PDF::CObjectPtr designMap = hasInfo ? PDF::Entry(fontInfo, "BlendDesignMap") : nullptr;
        const PDF::CObjectPtr designVector = PDF::Entry(m_dict, "DesignVector");
        const int axes = axisTypes ? axisTypes->GetSize() : 0;
        const int masters = positions ? positions->GetSize() : 0;
        // Checked before anything is allocated: the limits bound the index into the fixed
        // m_aDesignVector and the product masters * axes. A font beyond them gets no masters but
        // keeps what was filled before.
        if (axes > CPFB::kMaxAxes || masters > CPFB::kMaxMasters) {
            CVRN_LOG_ERROR(sz_Zidive, "Too many masters ({:d}) or design axes ({:d}).", masters, axes);
            return;
        }
        m_font.m_dForceBoldThreshold = RealOf(PDF::Entry(priv, "ForceBoldThreshold"));
        m_font.m_nAxes = axes;
        m_font.m_nMasters = masters;
        // new rather than calloc, because each master needs its constructor to set the defaults;
        // FreeMultipleMaster matches it with delete[].
        m_font.m_aMasters = new CPFB[static_cast<std::size_t>(std::max(masters, 0))];
        m_font.m_aWeightVector = AllocateZeroed<double>(static_cast<std::size_t>(masters));
        m_font.m_aBlendDesignPositions = AllocateZeroed<double>(static_cast<std::size_t>(masters * axes));
        m_font.m_aBlendDesignMap = AllocateZeroed<double>(static_cast<std::size_t>(4 * axes));
        m_font.m_aszBlendAxisTypes = AllocateZeroed<char*>(static_cast<std::size_t>(axes));
        for (int a = 0; a < axes; ++a) {
            m_font.m_aszBlendAxisTypes[a] = m_font.Dup(PDF::NameOf(axisTypes.GetProxy()[a]));
            m_font.m_aDesignVector[a] = RealAt(designVector, a);
            const PDF::CObjectPtr axisMap = designMap.GetProxy()[a];
            // Each axis takes four numbers, two points of two coordinates: the first coordinate of
            // point 1 on axis 1 lands at 4 + 2 + 0 = 6. Further points of the map are not kept.
            for (int point = 0; point < 2; ++point)
                for (int k = 0; k < 2; ++k)
                    m_font.m_aBlendDesignMap[4 * a + 2 * point + k] = RealAt(axisMap.GetProxy()[point], k);
        }
        for (int m = 0; m < masters; ++m) {
            // One row of axis values per master: with 2 axes, master 2 and axis 1 go to index 2 *
            // 2 + 1 = 5.
            for (int a = 0; a < axes; ++a)
                m_font.m_aBlendDesignPositions[m * axes + a] = RealAt(positions.GetProxy()[m], a);
            FillMaster(m_font.m_aMasters[m], m, blend);
        }
    }

    // The Blend dictionary mirrors the font dictionary, with an array of one number per master in
    // place of a single number. For the FontInfo values the fallback is decided by the dictionary
    // as a whole, not by each entry. Fields set neither here nor in FillMasterPrivate stay at
    // Init's defaults.
    void FillMaster(CPFB& master, int m, const PDF::CObjectPtr& blend) const {
        const PDF::CObjectPtr box = PDF::Entry(blend, "FontBBox");
        for (int k = 0; k < 4; ++k)
            master.m_aFontBBox[k] = PDF::IsArray(box) ? RealAt(box.GetProxy()[k], m) : m_font.m_aFontBBox[k];
        const PDF::CObjectPtr info = PDF::Entry(blend, "FontInfo");
        const bool blendedInfo = PDF::IsDictionary(info);
        master.m_dItalicAngle =
            blendedInfo ? RealAt(PDF::Entry(info, "ItalicAngle"), m) : m_font.m_dItalicAngle;
        master.m_dUnderlinePosition =
            blendedInfo ? RealAt(PDF::Entry(info, "UnderlinePosition"), m) : m_font.m_dUnderlinePosition;
        master.m_dUnderlineThickness =
            blendedInfo ? RealAt(PDF::Entry(info, "UnderlineThickness"), m) : m_font.m_dUnderlineThickness;
        const PDF::CObjectPtr priv = PDF::Entry(blend, "Private");
        if (PDF::IsDictionary(priv)) FillMasterPrivate(master, m, priv);
    }

    // One blended array for master m, or the font's own values.
    static void BlendArray(const PDF::CObjectPtr& entry, int m, const double* own, std::int32_t ownCount,
                           double* values, std::int32_t& count, int capacity) {
        if (PDF::IsArray(entry)) {
            FillBlendedReals(entry, m, values, count, capacity);
        } else {
            // ownCount fits the target, because FillReals capped it with the same limit that is
            // passed here as capacity.
            count = ownCount;
            std::copy(own, own + ownCount, values);
        }
    }

    // Each entry falls back by itself here, unlike the FontInfo values: a Private that blends
    // BlueScale alone still gets the font's own ForceBold.
    void FillMasterPrivate(CPFB& master, int m, const PDF::CObjectPtr& priv) const {
        const CPFB& f = m_font;
        BlendArray(PDF::Entry(priv, "BlueValues"), m, f.m_aBlueValues, f.m_nBlueValues, master.m_aBlueValues,
                   master.m_nBlueValues, CPFB::kMaxBlueValues);
        BlendArray(PDF::Entry(priv, "OtherBlues"), m, f.m_aOtherBlues, f.m_nOtherBlues, master.m_aOtherBlues,
                   master.m_nOtherBlues, CPFB::kMaxOtherBlues);
        BlendArray(PDF::Entry(priv, "FamilyBlues"), m, f.m_aFamilyBlues, f.m_nFamilyBlues,
                   master.m_aFamilyBlues, master.m_nFamilyBlues, CPFB::kMaxBlueValues);
        BlendArray(PDF::Entry(priv, "FamilyOtherBlues"), m, f.m_aFamilyOtherBlues, f.m_nFamilyOtherBlues,
                   master.m_aFamilyOtherBlues, master.m_nFamilyOtherBlues, CPFB::kMaxOtherBlues);
        BlendArray(PDF::Entry(priv, "StemSnapH"), m, f.m_aStemSnapH, f.m_nStemSnapH, master.m_aStemSnapH,
                   master.m_nStemSnapH, CPFB::kMaxStemSnaps);
        BlendArray(PDF::Entry(priv, "StemSnapV"), m, f.m_aStemSnapV, f.m_nStemSnapV, master.m_aStemSnapV,
                   master.m_nStemSnapV, CPFB::kMaxStemSnaps);
        const auto element = [&](const char* key) { return PDF::Entry(priv, key).GetProxy()[m]; };
        const PDF::CObjectPtr blueScale = element("BlueScale");
        master.m_dBlueScale = blueScale ? RealOf(blueScale) : f.m_dBlueScale;
        const PDF::CObjectPtr forceBold = element("ForceBold");
        master.m_bForceBold = forceBold ? BooleanOf(forceBold) : f.m_bForceBold;
        const PDF::CObjectPtr blueShift = element("BlueShift");
        master.m_iBlueShift = blueShift ? PDF::IntegerOf(blueShift) : f.m_iBlueShift;
        const PDF::CObjectPtr blueFuzz = element("BlueFuzz");
        master.m_iBlueFuzz = blueFuzz ? PDF::IntegerOf(blueFuzz) : f.m_iBlueFuzz;
        // One level deeper than the scalars, as StdHW is itself an array: in [[80 120]] index 0
        // picks the inner array and m = 1 picks 120.
        const PDF::CObjectPtr stdHW = PDF::Entry(priv, "StdHW").GetProxy()[0].GetProxy()[m];
        master.m_dStdHW = stdHW ? RealOf(stdHW) : f.m_dStdHW;
        const PDF::CObjectPtr stdVW = PDF::Entry(priv, "StdVW").GetProxy()[0].GetProxy()[m];
        master.m_dStdVW = stdVW ? RealOf(stdVW) : f.m_dStdVW;
    }

    CPFB& m_font;
    const PDF::CObjectPtr& m_dict;
};

}  // namespace

// Clearing first lets one object be filled repeatedly and gives the filler the empty state it
// needs.
void CPFB::Copy(const PDF::CObjectPtr& fontDictionary) {
    Clear();
    CFiller(*this, fontDictionary).Fill();
}

}  // namespace PFB
