// OpenType font programs of CFF outlines: subsetting, merging, glyph copies,
// fingerprints and the conversion into a plain program. The glyph set is lent
// to the part that works on it.
#include <algorithm>
#include <memory>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

// Merge flags of a simple font: the glyphs are kept at their codes.
constexpr int kMergeSimpleFont = 2 | 4;
// The sfnt version of a font of TrueType outlines.
constexpr std::uint32_t kTrueTypeVersion = 0x00010000;

// Converted programs are written in blocks of this size.
constexpr unsigned long kBlockSize = 8192;

}  // namespace

bool CFontProgramOpenType::HasVerticalOrigins() const {
    return m_trueType.m_ttf.GetTable(TTF::MakeTag('V', 'O', 'R', 'G')) != nullptr;
}

bool CFontProgramOpenType::OnPrepareSubsetting() {
    if (GlyphSet().empty()) return false;
    const CGlyphSetLoan loan(GlyphSet(), m_cff);
    m_cff.OnPrepareSubsetting();
    return true;
}

bool CFontProgramOpenType::OnDoSubsetting(int mode) {
    if (GlyphSet().empty()) return false;
    // The CFF part numbers the kept glyphs anew in the set it is lent; the
    // sfnt needs the set as it was.
    std::vector<unsigned char> kept = GlyphSet();
    bool changed = false;
    {
        const CGlyphSetLoan loan(GlyphSet(), m_cff);
        changed = m_cff.OnDoSubsetting(mode);
    }
    if (!changed) return false;
    {
        const CGlyphSetLoan loan(kept, m_trueType);
        m_trueType.OnDoSubsetting(mode);
    }
    m_aWidthCache = {};
    return true;
}

int CFontProgramOpenType::OnDoMerge(CFontProgram* otherProgram, int flags) {
    auto* other = dynamic_cast<CFontProgramOpenType*>(otherProgram);
    if (other == nullptr || other == this || other->m_bCFFOutlines != m_bCFFOutlines ||
        HasVerticalOrigins() || other->HasVerticalOrigins())
        return 0;
    if (!m_bCFFOutlines) {
        const CGlyphSetLoan mine(GlyphSet(), m_trueType), theirs(other->GlyphSet(), other->m_trueType);
        return m_trueType.OnDoMerge2(&other->m_trueType, flags, nullptr);
    }
    if ((m_cff.OnIsCID() || other->m_cff.OnIsCID()) && (flags & kMergeSimpleFont) != 0) return 0;
    // The sfnt tables follow the merged CFF font once that has changed: what
    // would refuse them refuses the merge before.
    if (!SfntCoversGlyphs() || !other->SfntCoversGlyphs() || !m_trueType.MergesWith(other->m_trueType))
        return 0;
    std::vector<int> slots;
    {
        const CGlyphSetLoan mine(GlyphSet(), m_cff), theirs(other->GlyphSet(), other->m_cff);
        if (const int result = m_cff.OnDoMerge2(&other->m_cff, flags, slots); result != 1) return result;
    }
    // The sfnt tables indexed by glyph follow the merged CFF font's order.
    const CGlyphSetLoan mine(GlyphSet(), m_trueType), theirs(other->GlyphSet(), other->m_trueType);
    return m_trueType.OnDoMerge2(&other->m_trueType, flags, &slots) != 0 ? 1 : 0;
}

int CFontProgramOpenType::OnDuplicateGlyph(int gid, int code, const char* name) {
    if (!m_bCFFOutlines) return m_trueType.OnDuplicateGlyph(gid, code, name);
    if (code == 0 || gid < 0 || gid >= OnGetGlyphCount()) return 0;
    int added = 0;
    {
        const CGlyphSetLoan loan(GlyphSet(), m_cff);
        added = m_cff.OnDuplicateGlyph(gid, code, name);
    }
    // Both parts keep the same glyph count.
    if (added != 0) m_trueType.OnDuplicateGlyph(gid, code, name);
    m_aWidthCache = {};
    return added;
}

bool CFontProgramOpenType::OnComputeFingerprint(ZAZ::CHashFunction& hash) {
    const bool cff = !m_bCFFOutlines || m_cff.OnComputeFingerprint(hash);
    return m_trueType.OnComputeFingerprint(hash) && cff;
}

bool CFontProgramOpenType::OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool hinted) {
    const bool cff = !m_bCFFOutlines || m_cff.OnComputeGlyphFingerprint(hash, gid, hinted);
    const bool sfnt = m_trueType.OnComputeGlyphFingerprint(hash, gid, hinted);
    return cff && sfnt;
}

CFontProgram* CFontProgramOpenType::ConvertToCFForTTF() {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream(0UL, kBlockSize));
    bool written = false;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true, kBlockSize));
        if (m_bCFFOutlines) {
            written = m_cff.OnWrite(output);
        } else {
            TTF::CTTF& sfnt = m_trueType.m_ttf;
            const std::uint32_t version = sfnt.m_iWriteVersion;
            sfnt.m_iWriteVersion = kTrueTypeVersion;
            written = sfnt.Write(output);
            sfnt.m_iWriteVersion = version;
        }
        written = written && output->Flush();
    }
    if (!written || !memory->Reset()) return nullptr;
    std::unique_ptr<CFontProgram> program(Create(memory, nullptr, false));
    // Writing interpreted every glyph of the CFF font; the copy holds the
    // same glyphs and takes that over rather than interpret them again.
    if (auto* copy = dynamic_cast<CFontProgramType1C*>(program.get()); copy != nullptr && m_bCFFOutlines)
        copy->m_cff.TakeGlyphRepairs(m_cff.m_cff);
    const std::vector<unsigned char>& set = GlyphSet();
    if (program != nullptr && !set.empty()) {
        if (unsigned char* target = program->GetGIDSet()) {
            const std::size_t count =
                std::min(set.size(), static_cast<std::size_t>(program->OnGetGlyphCount()));
            std::copy_n(set.begin(), count, target);
        }
    }
    return program.release();
}

}  // namespace PDF
