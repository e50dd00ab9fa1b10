// Merging two CFF programs of one font: the slot list of the merged glyphs,
// worked out before anything changes, then this program grown by other's
// glyphs, Font DICTs and codes.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/pdffontprogramtype1c.h"
#include "radeze/bseerror.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

// Bit of the merge flags: glyph numbers must keep their meaning in the merged font. It is looked
// at for name-keyed fonts only; Run ignores it when the fonts are CID-keyed.
constexpr int kKeepGlyphNumbers = 1;
// Bit of the merge flags: a shared glyph must also be encoded without conflict in both fonts, see
// Agree.
constexpr int kMergeEncodings = 8;
constexpr int kCodes = 256;
// One entry for each value an unsigned short can hold, so a charset key indexes the CID table
// without a range check.
constexpr std::size_t kCIDs = 0x10000;

// Slots of the merged glyphs: this program's glyph g or other's.
constexpr int kThisGlyph = 0x10000;
// A slot is one of these marks plus a glyph number in the low 16 bits. Other's glyph 5 is 0x20005:
// the test with kOtherGlyph is nonzero and the mask kSlotGlyph gives back 5. This program's glyph
// 5 is 0x10005, for which that test gives 0.
constexpr int kOtherGlyph = 0x20000;
constexpr int kSlotGlyph = 0xFFFF;

// Font-DICT states of a CID-keyed merge.
enum TFontDictState : unsigned char { eUntested = 0, eEqual = 1, eTakeOther = 2 };

const CFF::CData& Charstring(const CFF::CDictionary& top, int gid) {
    return top.m_charStrings.Entry(gid);
}

// Equal bytes stand for equal drawings only because the subroutines they call by number are
// compared elsewhere: the global ones and the top DICT's in Compatible, those of Font DICTs in
// SameFontDict. Empty charstrings are equal without their data pointers being read.
bool SameCharstring(const CFF::CDictionary& a, int gidA, const CFF::CDictionary& b, int gidB) {
    const CFF::CData& x = Charstring(a, gidA);
    const CFF::CData& y = Charstring(b, gidB);
    return x.m_nLength == y.m_nLength &&
           (x.m_nLength == 0 ||
            std::memcmp(x.m_pData, y.m_pData, static_cast<std::size_t>(x.m_nLength)) == 0);
}

// Asks about the data, not the drawing: a charstring that holds just an endchar draws nothing but
// still has bytes.
bool NoBytes(const CFF::CDictionary& top, int gid) {
    return Charstring(top, gid).m_nLength == 0;
}

}  // namespace

// The work of one merge: the two fonts, the slot list and what the steps
// found.
class CFontProgramType1C::CMerge {
public:
    // Both dictionaries must exist, since they are dereferenced here; Compatible has to be asked
    // first. m_cid is read from m_top, so it must stay declared after it.
    CMerge(CFontProgramType1C& self, CFontProgramType1C& other, int flags, std::vector<int>& slots)
        : m_self(self),
          m_other(other),
          m_top(*self.Dictionary()),
          m_otherTop(*other.Dictionary()),
          m_flags(flags),
          m_slots(slots),
          m_cid(m_top.IsCIDKeyed()) {}

    // Gives 0 when the fonts can't be merged, 1 when this program was changed, and 2 when other
    // has nothing to add. The slot list describes the merged glyphs after a 1; after a 0 it may be
    // left half worked out.
    int Run() {
        Start();
        if (!m_cid && (m_flags & kKeepGlyphNumbers) != 0 && !MatchByNumber()) return 0;
        if (!MatchByName()) return 0;
        // A merge needs at least one glyph that both fonts draw alike. Without one it is refused,
        // except that two fonts of a single glyph each, this one's of key 0, count as having
        // nothing to add.
        if (!m_shared)
            return m_self.OnGetGlyphCount() == 1 && m_other.OnGetGlyphCount() == 1 && m_top.m_pCharset[0] == 0
                       ? 2
                       : 0;
        if (m_result == 2) return 2;
        // The merged font must stay within what an INDEX and glyph numbers
        // can count.
        if (m_slots.size() > static_cast<std::size_t>(kMaxCFFGlyphs)) return 0;
        // Each refusal has to come before this step, as Apply overwrites glyphs and Font DICTs and
        // keeps no copy to go back to.
        Apply();
        return 1;
    }

private:
    bool Empty(CFontProgramType1C& program, int gid) const { return program.IsEmptyGlyph(gid); }
    bool Space(CFontProgramType1C& program, int gid) const { return program.IsSpace(gid); }
    // A space puts no ink on the page but still counts as a glyph the font has, unlike one that is
    // merely empty.
    bool Drawn(CFontProgramType1C& program, int gid) const {
        return !Empty(program, gid) || Space(program, gid);
    }
    int OtherFontDict(int gid) const {
        return m_otherTop.m_pFDSelect != nullptr ? m_otherTop.m_pFDSelect[gid] : 0;
    }

    // Starts from the list that changes nothing: slot g holds this program's glyph g. For a
    // name-keyed font m_fontDicts stays empty, which turns off the Font DICT steps in Take and
    // Apply.
    void Start() {
        const int count = m_self.OnGetGlyphCount();
        m_slots.clear();
        m_slots.reserve(static_cast<std::size_t>(count));
        for (int gid = 0; gid < count; ++gid) m_slots.push_back(kThisGlyph + gid);
        m_taken.assign(static_cast<std::size_t>(m_other.OnGetGlyphCount()), false);
        m_fontDicts.assign(static_cast<std::size_t>(m_cid ? std::max(m_top.m_nFDArray, 0) : 0), eUntested);
    }

    // Puts other's glyph into an existing slot or appends it. A slot past the end is not filled at
    // that number but pushed at the back, so callers pass the list's size to append.
    void Take(int slot, int otherGid) {
        if (slot < static_cast<int>(m_slots.size()))
            m_slots[static_cast<std::size_t>(slot)] = kOtherGlyph + otherGid;
        else
            m_slots.push_back(kOtherGlyph + otherGid);
        m_taken[static_cast<std::size_t>(otherGid)] = true;
        m_result = 1;
        // The glyph brings its Font DICT along, unless a shared glyph has already shown this one
        // to be equal. If the comparison comes later, SameFontDict either turns eTakeOther into
        // eEqual or refuses the merge.
        const std::size_t fd = static_cast<std::size_t>(OtherFontDict(otherGid));
        if (m_cid && fd < m_fontDicts.size() && m_fontDicts[fd] == eUntested) m_fontDicts[fd] = eTakeOther;
    }

    // Glyph g of one program may only be glyph g of the other: an empty
    // glyph here takes other's drawing at its number, glyphs both draw must
    // be the same.
    bool MatchByNumber() {
        const int count = m_self.OnGetGlyphCount(), otherCount = m_other.OnGetGlyphCount();
        for (int gid = 0; gid < std::min(count, otherCount); ++gid) {
            if (Empty(m_self, gid) && Drawn(m_other, gid)) {
                if (Space(m_self, gid)) {
                    if (!SameCharstring(m_top, gid, m_otherTop, gid)) return false;
                    m_shared = true;
                } else {
                    Take(gid, gid);
                }
            } else if (!Empty(m_self, gid)) {
                // This program draws the glyph. If other has no data for it, the drawing here
                // stays, but a space there contradicts it and ends the merge.
                if (NoBytes(m_otherTop, gid)) {
                    if (Space(m_other, gid)) return false;
                } else if (Drawn(m_other, gid)) {
                    if (!SameCharstring(m_top, gid, m_otherTop, gid)) return false;
                    m_shared = true;
                }
            }
        }
        // Other's glyphs beyond this program's count are appended in order, empty ones too, so
        // that each lands on its own number. With 3 glyphs here and 5 there, other's glyphs 3 and
        // 4 go to slots 3 and 4.
        for (int gid = count; gid < otherCount; ++gid) Take(static_cast<int>(m_slots.size()), gid);
        return true;
    }

    // The first glyph of this program keyed as other's glyph: by CID, or by
    // name; -1 for none. Glyphs of key 0 are never matched.
    int Find(int otherGid) const {
        const unsigned short key = m_otherTop.m_pCharset[otherGid];
        if (m_cid) return m_firstByCID[key];
        // Names are compared, not string IDs: beyond the standard strings an ID counts into the
        // font's own String INDEX, so the same ID can mean different names in the two fonts.
        const auto found = m_firstByName.find(GlyphName(m_other.m_cff, key));
        return found != m_firstByName.end() ? found->second : -1;
    }

    void IndexKeys() {
        if (m_cid) m_firstByCID.assign(kCIDs, -1);
        // Runs from the last glyph to the first so that the lowest number is written last and
        // stays. If glyphs 3 and 7 both have CID 40, the entry ends up as 3.
        for (int gid = m_self.OnGetGlyphCount() - 1; gid >= 0; --gid) {
            const unsigned short key = m_top.m_pCharset[gid];
            if (key == 0) continue;
            if (m_cid)
                m_firstByCID[key] = gid;
            else
                m_firstByName[GlyphName(m_self.m_cff, key)] = gid;
        }
    }

    bool MatchByName() {
        IndexKeys();
        for (int otherGid = 0; otherGid < m_other.OnGetGlyphCount(); ++otherGid) {
            // Key 0 is .notdef or CID 0. IndexKeys leaves it out as well, so such glyphs are
            // neither matched nor added here.
            if (m_otherTop.m_pCharset[otherGid] == 0) continue;
            const int gid = Find(otherGid);
            if (gid < 0) {
                // Matched by number already, it is not added twice.
                if (!m_taken[static_cast<std::size_t>(otherGid)])
                    Take(static_cast<int>(m_slots.size()), otherGid);
            } else if (Empty(m_self, gid) && !Space(m_self, gid)) {
                // The slot here has the right key but no drawing, so other's glyph fills it in
                // place and the font doesn't grow. When both are empty the slot is left alone.
                if (!Empty(m_other, otherGid)) Take(gid, otherGid);
            } else if (Drawn(m_other, otherGid)) {
                // Both programs have this glyph, so one difference in its bytes, codes or Font
                // DICT refuses the whole merge, not just the glyph.
                if (!SameCharstring(m_top, gid, m_otherTop, otherGid) || !Agree(gid, otherGid)) return false;
                m_shared = true;
            }
        }
        return true;
    }

    // Shared glyphs: encoded at the same codes (when the encodings are to be
    // merged), or drawn through equal Font DICTs.
    bool Agree(int gid, int otherGid) {
        if (m_cid) return SameFontDict(gid, otherGid);
        if ((m_flags & kMergeEncodings) == 0) return true;
        // Compared as text with each name of other's encoding, because the string IDs belong to
        // different fonts.
        const std::string name = GlyphName(m_self.m_cff, m_top.m_pCharset[gid]);
        for (int code = 0; code < kCodes; ++code) {
            const unsigned short otherSid = m_otherTop.m_aEncoding[code];
            if (otherSid == 0 || name != GlyphName(m_other.m_cff, otherSid)) continue;
            // The code is free here, so other's use of it can be added. That alone makes the
            // result 1, even when no glyph is copied.
            if (m_top.m_aEncoding[code] == 0) {
                m_combineEncodings = true;
                // If other has this glyph at code 66 and code 66 is unused here, the merge goes
                // on; if code 66 already shows another glyph here, the next branch refuses.
                m_result = 1;
            } else if (m_top.m_aEncoding[code] != m_top.m_pCharset[gid]) {
                return false;
            }
        }
        return true;
    }

    // The Font DICTs must have the same number and equal values, as a merged glyph keeps its
    // FDSelect entry unchanged. A number past the array passes when both fonts use it, since there
    // is no Font DICT to compare.
    bool SameFontDict(int gid, int otherGid) {
        const int fd = m_top.m_pFDSelect != nullptr ? m_top.m_pFDSelect[gid] : 0;
        if (fd != OtherFontDict(otherGid)) return false;
        if (static_cast<std::size_t>(fd) >= m_fontDicts.size()) return true;
        // Each Font DICT is compared until it is found equal once; later glyphs that use it skip
        // the costly look at its subroutines.
        if (m_fontDicts[static_cast<std::size_t>(fd)] != eEqual) {
            if (!CompareFontDICTdata(*m_top.m_apFDArray[fd], *m_otherTop.m_apFDArray[fd])) return false;
            m_fontDicts[static_cast<std::size_t>(fd)] = eEqual;
        }
        return true;
    }

    void Apply() {
        const int count = static_cast<int>(m_slots.size());
        // Must come first: CopyGlyph writes charstrings, keys and FDSelect entries at slots up to
        // count - 1.
        GrowGlyphArrays(m_top, count);
        std::vector<unsigned char>& set = m_self.GlyphSet();
        const std::vector<unsigned char>& otherSet = m_other.GlyphSet();
        // Marks are carried over only when both programs keep a glyph set. New entries of this set
        // start at 0 through the resize.
        const bool sets = !set.empty() && !otherSet.empty();
        if (!set.empty()) set.resize(static_cast<std::size_t>(count));
        for (int slot = 0; slot < count; ++slot) {
            if ((m_slots[static_cast<std::size_t>(slot)] & kOtherGlyph) == 0) continue;
            const int otherGid = m_slots[static_cast<std::size_t>(slot)] & kSlotGlyph;
            CopyGlyph(slot, otherGid);
            if (sets && otherSet[static_cast<std::size_t>(otherGid)] != 0)
                set[static_cast<std::size_t>(slot)] = 1;
        }
        for (std::size_t fd = 0; fd < m_fontDicts.size(); ++fd)
            if (m_fontDicts[fd] == eTakeOther) m_top.m_apFDArray[fd]->Set(*m_otherTop.m_apFDArray[fd]);
        if (m_combineEncodings) CombineEncodings();
        double* box = m_top.m_aFontBBox;
        const double* otherBox = m_otherTop.m_aFontBBox;
        // The box becomes the union of both: {0, -200, 1000, 800} and {-50, -100, 900, 950} give
        // {-50, -200, 1000, 950}.
        box[0] = std::min(box[0], otherBox[0]);
        box[1] = std::min(box[1], otherBox[1]);
        box[2] = std::max(box[2], otherBox[2]);
        box[3] = std::max(box[3], otherBox[3]);
        if (m_cid) m_top.m_nCIDCount = std::max(m_top.m_nCIDCount, m_otherTop.m_nCIDCount);
    }

    void CopyGlyph(int slot, int otherGid) {
        const CFF::CData& source = Charstring(m_otherTop, otherGid);
        CFF::CData& target = m_top.m_charStrings.Entry(slot);
        // The bytes are copied into memory of the target's own, so the merged glyph doesn't lean
        // on other's data.
        target.Alloc(static_cast<unsigned long>(source.m_nLength));
        if (source.m_nLength != 0)
            std::memcpy(target.m_pData, source.m_pData, static_cast<std::size_t>(source.m_nLength));
        const unsigned short key = m_otherTop.m_pCharset[otherGid];
        if (m_cid) {
            m_top.m_pCharset[slot] = key;
            if (m_top.m_pFDSelect != nullptr)
                m_top.m_pFDSelect[slot] = static_cast<unsigned char>(OtherFontDict(otherGid));
        } else {
            // Other's string ID means nothing in this font. The name is looked up there and put
            // into this font's strings, and the ID it gets here goes into the charset.
            m_top.m_pCharset[slot] =
                static_cast<unsigned short>(m_self.m_cff.PutString(GlyphName(m_other.m_cff, key)));
            // A copied glyph brings its codes along whether or not kMergeEncodings is set.
            m_combineEncodings = true;
        }
    }

    void CombineEncodings() {
        for (int code = 0; code < kCodes; ++code) {
            const unsigned short otherSid = m_otherTop.m_aEncoding[code];
            // Codes already used here win; other's fill the gaps only.
            if (m_top.m_aEncoding[code] == 0 && otherSid != 0)
                m_top.m_aEncoding[code] =
                    static_cast<unsigned short>(m_self.m_cff.PutString(GlyphName(m_other.m_cff, otherSid)));
        }
    }

    CFontProgramType1C& m_self;
    CFontProgramType1C& m_other;
    CFF::CDictionary& m_top;
    CFF::CDictionary& m_otherTop;
    const int m_flags;
    std::vector<int>& m_slots;
    const bool m_cid;
    // Stays 2 until a glyph is taken or a code is found to be added.
    int m_result = 2;
    bool m_shared = false;
    bool m_combineEncodings = false;
    // Other's glyphs already in the slot list.
    std::vector<bool> m_taken;
    std::vector<unsigned char> m_fontDicts;
    // This program's first glyph of each CID or name.
    std::vector<int> m_firstByCID;
    std::unordered_map<std::string, int> m_firstByName;
};

int CFontProgramType1C::OnDoMerge(CFontProgram* other, int flags) {
    std::vector<int> slots;
    return OnDoMerge2(other, flags, slots);
}

int CFontProgramType1C::OnDoMerge2(CFontProgram* other, int flags, std::vector<int>& slots) {
    auto* cff = dynamic_cast<CFontProgramType1C*>(other);
    // The order matters: the cast gives null for a null pointer or another kind of program,
    // Compatible rules out missing dictionaries and charsets, and both fonts are repaired before
    // CMerge compares their charstrings.
    if (cff == nullptr || !Compatible(*cff) || !GlyphsRepaired() || !cff->GlyphsRepaired()) return 0;
    int result = 0;
    try {
        result = CMerge(*this, *cff, flags, slots).Run();
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
    if (result == 1) {
        // Cached outlines and codes may belong to glyphs the merge has just replaced or encoded
        // anew.
        DropGlyphCaches();
        m_aEncodingCache = {};
    }
    return result;
}

bool CFontProgramType1C::Compatible(const CFontProgramType1C& other) const {
    const CFF::CDictionary* top = Dictionary();
    const CFF::CDictionary* otherTop = other.Dictionary();
    if (top == nullptr || otherTop == nullptr || top->m_pCharset == nullptr ||
        otherTop->m_pCharset == nullptr || top->IsCIDKeyed() != otherTop->IsCIDKeyed() ||
        !CompareFontDICTdata(*top, *otherTop) || !SameGlobalSubrs(m_cff, other.m_cff))
        return false;
    // SameFontDict and Apply use one Font DICT number in both arrays, so the arrays must exist and
    // be equally long. FDSelect may be missing; Font DICT 0 is then used.
    return !top->IsCIDKeyed() || (top->m_nFDArray == otherTop->m_nFDArray && top->m_apFDArray != nullptr &&
                                  otherTop->m_apFDArray != nullptr);
}

}  // namespace PDF
