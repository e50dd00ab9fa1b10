// Glyphs written without subroutines. A subset of a few glyphs of a large
// font would otherwise carry every subroutine of the font: the 40 glyphs of a
// line of Japanese, some 8 KB of charstrings, come with a megabyte of the
// subroutines the other 65,000 glyphs share.
#include <cstring>
#include <vector>

#include "zidive/fontfile/cff.h"

namespace CFF {
namespace {

// The operators the inliner has to know; every other one clears the stack.
constexpr unsigned char kHStem = 1;
constexpr unsigned char kVStem = 3;
constexpr unsigned char kCallSubr = 10;
constexpr unsigned char kReturn = 11;
constexpr unsigned char kEscape = 12;
constexpr unsigned char kEndChar = 14;
constexpr unsigned char kHStemHM = 18;
constexpr unsigned char kHintMask = 19;
constexpr unsigned char kCntrMask = 20;
constexpr unsigned char kVStemHM = 23;
constexpr unsigned char kShortInt = 28;
constexpr unsigned char kCallGSubr = 29;
constexpr unsigned char kFirstNumber = 32;
constexpr unsigned char kFixed = 255;

// Reserved one-byte operators: a charstring holding one is left as it is.
bool IsReserved(unsigned char op) {
    return op == 0 || op == 2 || op == 9 || op == 13 || op == 15 || op == 16 || op == 17;
}

// The escaped operators that draw (flex) or do nothing (dotsection); the
// arithmetic and storage ones could compute a subroutine number or leave
// values for later operators, which inlining cannot follow.
bool IsPlainEscape(unsigned char op) {
    return op == 0 || (op >= 34 && op <= 37);
}

// Copies a charstring with each subroutine call replaced by the body of the
// subroutine it calls, counting stems as an interpreter does so that hint
// masks keep their bytes. A call is inlined only when its subroutine number
// is the integer just before it, as compilers of fonts write them.
class CInliner {
public:
    CInliner(const CIndex& global, const CIndex& local) : m_global(global), m_local(local) {}

    // The glyph's charstring inlined into out; false when it cannot be (a
    // computed or missing subroutine number, calls nested deeper than
    // interpreters allow, a result longer than an INDEX entry may be, a
    // reserved or arithmetic operator, a truncated number or mask).
    bool Inline(const CData& charString, std::vector<unsigned char>& out) {
        m_pOut = &out;
        out.clear();
        return Run(charString.m_pData, charString.m_pData + charString.m_nLength, 0);
    }

private:
    static constexpr std::size_t kNoNumber = static_cast<std::size_t>(-1);

    bool Run(const unsigned char* p, const unsigned char* end, int depth) {
        while (p < end && !m_bEnded) {
            const unsigned char op = *p;
            if (op >= kFirstNumber || op == kShortInt) {
                if (!Number(p, end)) return false;
                continue;
            }
            ++p;
            if (op == kReturn) return depth > 0;
            if (op == kCallSubr || op == kCallGSubr) {
                if (!Call(op == kCallGSubr ? m_global : m_local, depth)) return false;
                continue;
            }
            if (IsReserved(op) || (op == kEscape && (p == end || !IsPlainEscape(*p)))) return false;
            Append(&op, 1);
            if (op == kEscape) Append(p++, 1);
            if (op == kHStem || op == kVStem || op == kHStemHM || op == kVStemHM) m_nStems += m_nStack / 2;
            if (op == kHintMask || op == kCntrMask) {
                // Values left before a first mask are vertical stems.
                m_nStems += m_nStack / 2;
                const std::size_t bytes = static_cast<std::size_t>(m_nStems + 7) / 8;
                if (static_cast<std::size_t>(end - p) < bytes) return false;
                Append(p, bytes);
                p += bytes;
            }
            m_bEnded = op == kEndChar;
            m_nStack = 0;
            m_nLastNumber = kNoNumber;
            if (m_pOut->size() > CData::kMaxBlockSize) return false;
        }
        return true;
    }

    bool Number(const unsigned char*& p, const unsigned char* end) {
        const unsigned char b = *p;
        const std::size_t length = b == kShortInt ? 3 : b <= 246 ? 1 : b < kFixed ? 2 : 5;
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (b == kShortInt)
            m_nLastValue = static_cast<short>(p[1] << 8 | p[2]);
        else if (b <= 246)
            m_nLastValue = b - 139;
        else if (b <= 250)
            m_nLastValue = (b - 247) * 256 + p[1] + 108;
        else if (b < kFixed)
            m_nLastValue = -(b - 251) * 256 - p[1] - 108;
        m_nLastNumber = b == kFixed ? kNoNumber : m_pOut->size();
        Append(p, length);
        p += length;
        ++m_nStack;
        return true;
    }

    bool Call(const CIndex& subrs, int depth) {
        if (m_nLastNumber == kNoNumber || depth >= CType2Parser::kMaxSubrDepth) return false;
        const int index = m_nLastValue + CType2Parser::Bias(subrs.m_nCount);
        if (index < 0 || index >= subrs.m_nCount) return false;
        m_pOut->resize(m_nLastNumber);
        m_nLastNumber = kNoNumber;
        --m_nStack;
        const CData& body = subrs.Entry(index);
        return Run(body.m_pData, body.m_pData + body.m_nLength, depth + 1);
    }

    void Append(const unsigned char* bytes, std::size_t n) {
        m_pOut->insert(m_pOut->end(), bytes, bytes + n);
    }

    const CIndex& m_global;
    const CIndex& m_local;
    std::vector<unsigned char>* m_pOut = nullptr;
    int m_nStack = 0;
    int m_nStems = 0;
    bool m_bEnded = false;
    // Where the last token starts in the output when it is an integer, and
    // its value: the number a following call takes.
    std::size_t m_nLastNumber = kNoNumber;
    int m_nLastValue = 0;
};

std::uint64_t SubroutineBytes(const CDictionary& font) {
    std::uint64_t bytes = font.m_subrs.m_nCount > 0 ? font.m_subrs.GetSize() : 0;
    for (int fd = 0; font.m_apFDArray != nullptr && fd < font.m_nFDArray; ++fd)
        if (font.m_apFDArray[fd] != nullptr) bytes += SubroutineBytes(*font.m_apFDArray[fd]);
    return bytes;
}

void DropSubroutines(CDictionary& font) {
    font.m_subrs.Alloc(0);
    for (int fd = 0; font.m_apFDArray != nullptr && fd < font.m_nFDArray; ++fd)
        if (font.m_apFDArray[fd] != nullptr) DropSubroutines(*font.m_apFDArray[fd]);
}

}  // namespace

bool CCFF::InlineSubroutines() {
    CDictionary* font = m_apFonts[0];
    if (font == nullptr) return false;
    const std::uint64_t subroutines =
        SubroutineBytes(*font) + (m_globalSubrIndex.m_nCount > 0 ? m_globalSubrIndex.GetSize() : 0);
    if (subroutines == 0) return false;
    // The inlined glyphs must take less room than the glyphs and the
    // subroutines did; the walk stops as soon as they cannot, which also
    // bounds what it holds by the size of the font.
    const std::uint64_t room = font->m_charStrings.GetSize() + subroutines;
    const CType2Parser fontDicts(font);
    std::vector<std::vector<unsigned char>> glyphs(static_cast<std::size_t>(font->m_charStrings.m_nCount));
    std::uint64_t bytes = 0;
    for (int gid = 0; gid < font->m_charStrings.m_nCount; ++gid) {
        CInliner inliner(m_globalSubrIndex, fontDicts.FontDict(gid).m_subrs);
        std::vector<unsigned char>& glyph = glyphs[static_cast<std::size_t>(gid)];
        if (!inliner.Inline(font->m_charStrings.Entry(gid), glyph)) return false;
        // Each entry costs an offset of at most 4 bytes.
        if ((bytes += glyph.size() + 4) >= room) return false;
    }
    for (int gid = 0; gid < font->m_charStrings.m_nCount; ++gid) {
        const std::vector<unsigned char>& glyph = glyphs[static_cast<std::size_t>(gid)];
        CData& charString = font->m_charStrings.Entry(gid);
        charString.Alloc(glyph.size());
        if (!glyph.empty()) std::memcpy(charString.m_pData, glyph.data(), glyph.size());
    }
    m_globalSubrIndex.Alloc(0);
    DropSubroutines(*font);
    return true;
}

}  // namespace CFF
