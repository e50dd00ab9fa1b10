#include "zidive/fontfile/ttfglyf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fontfile/ttfdata.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

}  // namespace

namespace {

// Simple glyph flag bits.
constexpr unsigned char kXShort = 0x02;
constexpr unsigned char kYShort = 0x04;
constexpr unsigned char kRepeat = 0x08;
constexpr unsigned char kXSame = 0x10;
constexpr unsigned char kYSame = 0x20;
constexpr unsigned char kKeptPointBits = 0xC1;  // on curve (bit 0), overlap and reserved
// Component flag bits written as the glyph's fields decide.
constexpr std::uint16_t kDerivedComponentBits = CGlyf::kHaveScale | CGlyf::kMoreComponents |
                                                CGlyf::kHaveXYScale | CGlyf::kHaveTwoByTwo |
                                                CGlyf::kHaveInstructions;
constexpr std::uint32_t kGlyphHeaderSize = 10;

bool FitsInByte(std::int16_t value, bool xyValues) {
    return xyValues ? value >= -128 && value <= 127 : value >= 0 && value <= 255;
}

// Reads bytes as CTableReader does, without its check of the end: for reads
// the caller found to lie within the data.
class CUncheckedReader {
public:
    explicit CUncheckedReader(const unsigned char* bytes) : m_pBytes(bytes) {}

    int Byte() { return *m_pBytes++; }
    std::int16_t Short() {
        const auto value = static_cast<std::int16_t>(m_pBytes[0] << 8 | m_pBytes[1]);
        m_pBytes += 2;
        return value;
    }
    const unsigned char* Here() const { return m_pBytes; }

private:
    const unsigned char* m_pBytes;
};

// Runs read on the bytes at in's position: unchecked when at most bound of
// them are read and that many are left, which covers a glyph's points but
// near the table's end; else through in, which checks each byte. The reads
// are the same either way.
template <typename TRead>
bool ReadWithin(CTableReader& in, std::size_t bound, TRead read) {
    if (bound > in.Left()) return read(in);
    CUncheckedReader bytes(in.Here());
    const bool result = read(bytes);
    in.Skip(static_cast<std::uint32_t>(bytes.Here() - in.Here()));
    return result;
}

}  // namespace

CGlyf::CGlyf() = default;

CGlyf::~CGlyf() = default;

void CGlyf::SetSource(ZAZ::CBufferedInputStream* stream, std::uint32_t offset, std::uint32_t length) {
    m_pSource = stream;
    m_nSourceOffset = offset;
    m_nSourceLength = length;
}

void CGlyf::ForgetSource() {
    SetSource(nullptr, 0, 0);
}

bool CGlyf::ReadFromSource(std::uint32_t offset, std::uint32_t length, unsigned char* into) const {
    if (length == 0) return true;
    return m_pSource != nullptr && offset <= m_nSourceLength && length <= m_nSourceLength - offset &&
           m_pSource->Seek(static_cast<long long>(m_nSourceOffset) + offset) &&
           m_pSource->ReadAll(into, length) == length;
}

void CGlyf::LoadFromSource() {
    if (!InSource()) return;
    AllocForRead(m_nSourceLength);
    m_nPos = 0;
    if (!ReadFromSource(0, m_nSourceLength, m_pData)) {
        CVRN_LOG_INFO(sz_Zidive, "TTF: Unable to read data of table {:#08x}", MakeTag('g', 'l', 'y', 'f'));
        Alloc(0);
    }
    ForgetSource();
}

void CGlyf::ResetGlyph() {
    numberOfContours = xMin = yMin = xMax = yMax = 0;
    instructionLength = 0;
    endPtsOfContours.clear();
    instructions.clear();
    flags.clear();
    x.clear();
    y.clear();
    components.clear();
}

int CGlyf::GetPointCount() const {
    return endPtsOfContours.empty() ? 0 : endPtsOfContours.back() + 1;
}

void CGlyf::Copy(CGlyf& other) {
    numberOfContours = other.numberOfContours;
    xMin = other.xMin;
    yMin = other.yMin;
    xMax = other.xMax;
    yMax = other.yMax;
    instructionLength = other.instructionLength;
    endPtsOfContours = std::move(other.endPtsOfContours);
    instructions = std::move(other.instructions);
    flags = std::move(other.flags);
    x = std::move(other.x);
    y = std::move(other.y);
    components = std::move(other.components);
    other.ResetGlyph();
}

bool CGlyf::OnLoad(CTTF*) {
    return Load(eAll);
}

bool CGlyf::LoadShape() {
    return Load(eShape);
}

bool CGlyf::LoadOutline() {
    return Load(eOutline);
}

bool CGlyf::Load(TParts parts) {
    ResetGlyph();
    if (m_nPos >= m_nLength) return true;
    if (m_nLength - m_nPos < kGlyphHeaderSize) return false;
    CTableReader in(*this);
    numberOfContours = in.Short();
    xMin = in.Short();
    yMin = in.Short();
    xMax = in.Short();
    yMax = in.Short();
    if (numberOfContours == 0) return true;
    if (numberOfContours < -1) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid numberOfContours.");
        ResetGlyph();
        return false;
    }
    if (numberOfContours == -1) {
        LoadComposite(in, parts != eOutline);
        return true;
    }
    // The end points must lie in the table: the count, not maxp, bounds them.
    if (2u * static_cast<std::uint32_t>(numberOfContours) > in.Left()) {
        CVRN_LOG_ERROR(sz_Zidive, "numberOfContours exceeds the glyph data.");
        ResetGlyph();
        return false;
    }
    if (LoadSimple(in, parts)) return true;
    ResetGlyph();
    return false;
}

bool CGlyf::LoadSimple(CTableReader& in, TParts parts) {
    endPtsOfContours.resize(static_cast<std::size_t>(numberOfContours));
    for (std::size_t i = 0; i < endPtsOfContours.size(); ++i) {
        endPtsOfContours[i] = in.UShort();
        if (i > 0 && endPtsOfContours[i] < endPtsOfContours[i - 1]) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid end points.");
            return false;
        }
    }
    LoadInstructions(in, parts != eOutline);
    const std::size_t points = static_cast<std::size_t>(GetPointCount());
    if (parts == eShape) return SkipPoints(in, points);
    if (!LoadFlags(in, points)) return false;
    LoadCoordinates(in, x, kXShort, kXSame);
    LoadCoordinates(in, y, kYShort, kYSame);
    return true;
}

void CGlyf::LoadInstructions(CTableReader& in, bool keep) {
    instructionLength = in.UShort();
    if (in.Position() > m_nLength || instructionLength > in.Left()) {
        CVRN_LOG_INFO(sz_Zidive, "Instruction length exceeds table length.");
        instructionLength = 0;
        return;
    }
    if (keep) instructions.assign(in.Here(), in.Here() + instructionLength);
    in.Skip(instructionLength);
}

bool CGlyf::LoadFlags(CTableReader& in, std::size_t points) {
    flags.resize(points);
    // A point's flag takes at most two bytes, a flag and a repeat count of 0.
    return ReadWithin(in, 2 * points, [&](auto& bytes) {
        for (std::size_t i = 0; i < points;) {
            const auto flag = static_cast<unsigned char>(bytes.Byte());
            const auto kept = static_cast<unsigned char>(flag & ~kRepeat);
            flags[i++] = kept;
            if (!(flag & kRepeat)) continue;
            const std::size_t repeats = static_cast<std::size_t>(bytes.Byte());
            if (repeats > points - i) {
                CVRN_LOG_ERROR(sz_Zidive, "Invalid repeat count");
                return false;
            }
            std::fill_n(flags.begin() + static_cast<std::ptrdiff_t>(i), repeats, kept);
            i += repeats;
        }
        return true;
    });
}

namespace {

// The bytes of both coordinates of a point that its flag stores: none for the
// same value, one for a short delta, two for a word.
constexpr std::uint32_t CoordinateBytes(unsigned flag) {
    const auto bytes = [flag](unsigned char shortBit, unsigned char sameBit) -> std::uint32_t {
        if (flag & shortBit) return 1;
        return flag & sameBit ? 0 : 2;
    };
    return bytes(kXShort, kXSame) + bytes(kYShort, kYSame);
}

constexpr auto kCoordinateBytes = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned flag = 0; flag < table.size(); ++flag)
        table[flag] = static_cast<unsigned char>(CoordinateBytes(flag));
    return table;
}();

// A block of flags read as one word (one flag a byte, in either byte order),
// and the repeat bit of each.
constexpr std::uint32_t kFlagBlock = 8;
constexpr std::uint64_t kEachFlag = 0x0101010101010101ULL;
constexpr std::uint64_t kRepeatInBlock = kEachFlag * kRepeat;

// CoordinateBytes summed over a block of flags, all at once: per flag and
// coordinate one byte when short, else two unless the same.
constexpr std::uint64_t BlockCoordinateBytes(std::uint64_t block) {
    const std::uint64_t shortBytes = ((block >> 1) & kEachFlag) + ((block >> 2) & kEachFlag);
    const std::uint64_t words =
        (~((block >> 1) | (block >> 4)) & kEachFlag) + (~((block >> 2) | (block >> 5)) & kEachFlag);
    // At most 4 bytes a flag: the byte sums carry into no other byte.
    return ((shortBytes + 2 * words) * kEachFlag) >> 56;
}

static_assert([] {
    for (unsigned flag = 0; flag < 256; ++flag)
        if (BlockCoordinateBytes(flag * kEachFlag) != kFlagBlock * kCoordinateBytes[flag]) return false;
    return true;
}());

}  // namespace

// Reads the flags as LoadFlags does, with its repeat check, and passes over
// the coordinates they give.
bool CGlyf::SkipPoints(CTableReader& in, std::size_t points) {
    const std::uint32_t left = in.Left();
    const unsigned char* const flagBytes = left != 0 ? in.Here() : nullptr;
    // Flags past the end read 0 and repeat nothing, so no error can follow:
    // the reads end past the end.
    const auto passEnd = [&in, left] {
        in.Skip(left);
        in.Byte();
        return true;
    };
    std::uint32_t read = 0;
    std::uint64_t coordinateBytes = 0;
    for (std::size_t i = 0; i < points;) {
        // Most flags of an outline repeat nothing: eight such at once.
        if (points - i >= kFlagBlock && left - read >= kFlagBlock) {
            std::uint64_t block = 0;
            std::memcpy(&block, flagBytes + read, kFlagBlock);
            if ((block & kRepeatInBlock) == 0) {
                coordinateBytes += BlockCoordinateBytes(block);
                read += kFlagBlock;
                i += kFlagBlock;
                continue;
            }
        }
        // Else flag by flag up to a repeated one, which ended the block.
        for (bool repeated = false; !repeated && i < points;) {
            if (read == left) return passEnd();
            const unsigned char flag = flagBytes[read++];
            std::size_t run = 1;
            repeated = (flag & kRepeat) != 0;
            if (repeated) {
                if (read == left) return passEnd();
                const std::size_t repeats = flagBytes[read++];
                if (repeats > points - i - 1) {
                    CVRN_LOG_ERROR(sz_Zidive, "Invalid repeat count");
                    in.Skip(read);
                    return false;
                }
                run += repeats;
            }
            coordinateBytes += run * kCoordinateBytes[flag];
            i += run;
        }
    }
    if (coordinateBytes > left - read) return passEnd();
    in.Skip(read + static_cast<std::uint32_t>(coordinateBytes));
    return true;
}

void CGlyf::LoadCoordinates(CTableReader& in, std::vector<std::int16_t>& values, unsigned char shortBit,
                            unsigned char sameBit) {
    values.resize(flags.size());
    // No point stores more than two bytes of a coordinate.
    ReadWithin(in, 2 * flags.size(), [&](auto& bytes) {
        std::int16_t value = 0;
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const unsigned char flag = flags[i];
            if (flag & shortBit) {
                const int delta = bytes.Byte();
                value = static_cast<std::int16_t>(flag & sameBit ? value + delta : value - delta);
            } else if (!(flag & sameBit)) {
                value = static_cast<std::int16_t>(value + bytes.Short());
            }
            values[i] = value;
        }
        return true;
    });
}

void CGlyf::LoadComposite(CTableReader& in, bool keepInstructions) {
    bool instructed = false;
    CComponent component;
    do {
        component = CComponent{};
        component.flags = in.UShort();
        component.glyphIndex = in.UShort();
        const bool xyValues = component.flags & kArgsAreXYValues;
        if (component.flags & kArgsAreWords) {
            component.argument1 = in.Short();
            component.argument2 = in.Short();
        } else {
            // Offsets are signed bytes, point numbers unsigned ones.
            const int first = in.Byte(), second = in.Byte();
            component.argument1 =
                static_cast<std::int16_t>(xyValues ? static_cast<signed char>(first) : first);
            component.argument2 =
                static_cast<std::int16_t>(xyValues ? static_cast<signed char>(second) : second);
        }
        if (component.flags & kHaveScale) {
            component.a = component.d = in.Short();
        } else if (component.flags & kHaveXYScale) {
            component.a = in.Short();
            component.d = in.Short();
        } else if (component.flags & kHaveTwoByTwo) {
            component.a = in.Short();
            component.b = in.Short();
            component.c = in.Short();
            component.d = in.Short();
        }
        instructed = instructed || (component.flags & kHaveInstructions);
        components.push_back(component);
        // Past the table's end flags read 0, which ends the list.
    } while (component.flags & kMoreComponents);
    if (instructed) LoadInstructions(in, keepInstructions);
}

bool CGlyf::OnStore(CTTF*) {
    const bool composite = numberOfContours < 0;
    if (numberOfContours == 0 || (composite && components.empty())) return true;
    const std::uint64_t worst = composite ? 15 + 16 * std::uint64_t{components.size()} + instructionLength
                                          : 20 + std::uint64_t{instructionLength} +
                                                2 * std::uint64_t(numberOfContours) +
                                                5 * std::uint64_t(GetPointCount());
    const std::uint32_t lengthBefore = m_nLength;
    if (std::uint64_t{m_nPos} + worst > 0xFFFFFFFF) {
        CVRN_LOG_ERROR(sz_Zidive, "glyf table would exceed 4 GB.");
        return false;
    }
    if (m_nLength < m_nPos + worst) Alloc(static_cast<std::uint32_t>(m_nPos + worst));
    PutShort(*this, numberOfContours);
    PutShort(*this, xMin);
    PutShort(*this, yMin);
    PutShort(*this, xMax);
    PutShort(*this, yMax);
    if (composite) {
        StoreComposite();
    } else {
        StoreSimple();
    }
    while (m_nPos % 4 != 0) PutByte(0);
    // The table ends after this glyph when the glyph ends past its old end.
    if (m_nLength != lengthBefore) Alloc(std::max(lengthBefore, m_nPos));
    return true;
}

void CGlyf::StoreInstructions() {
    PutUShort(instructionLength);
    for (std::size_t i = 0; i < instructionLength; ++i)
        PutByte(i < instructions.size() ? instructions[i] : 0);
}

void CGlyf::StoreComposite() {
    for (std::size_t i = 0; i < components.size(); ++i) {
        CComponent& component = components[i];
        // Flags stay as read but for those the fields decide: the transform's
        // form, more components, instructions, and words for arguments that
        // do not fit in bytes.
        std::uint16_t flags = component.flags & ~kDerivedComponentBits;
        const bool xyValues = flags & kArgsAreXYValues;
        if (!FitsInByte(component.argument1, xyValues) || !FitsInByte(component.argument2, xyValues))
            flags |= kArgsAreWords;
        if (component.b != 0 || component.c != 0) {
            flags |= kHaveTwoByTwo;
        } else if (component.a != component.d) {
            flags |= kHaveXYScale;
        } else if (component.a != 0x4000) {
            flags |= kHaveScale;
        }
        if (i + 1 < components.size()) flags |= kMoreComponents;
        if (i + 1 == components.size() && instructionLength != 0) flags |= kHaveInstructions;
        component.flags = flags;
        PutUShort(flags);
        PutUShort(component.glyphIndex);
        if (flags & kArgsAreWords) {
            PutShort(*this, component.argument1);
            PutShort(*this, component.argument2);
        } else {
            PutByte(static_cast<unsigned char>(component.argument1));
            PutByte(static_cast<unsigned char>(component.argument2));
        }
        if (flags & kHaveTwoByTwo) {
            for (std::int16_t value : {component.a, component.b, component.c, component.d})
                PutShort(*this, value);
        } else if (flags & kHaveXYScale) {
            PutShort(*this, component.a);
            PutShort(*this, component.d);
        } else if (flags & kHaveScale) {
            PutShort(*this, component.a);
        }
    }
    if (instructionLength != 0) StoreInstructions();
}

namespace {

// A coordinate delta's flag bits: the same value, a byte (with its sign in
// the same bit), or a word.
unsigned char DeltaBits(int delta, unsigned char shortBit, unsigned char sameBit) {
    if (delta == 0) return sameBit;
    if (delta >= -255 && delta <= 255)
        return static_cast<unsigned char>(shortBit | (delta > 0 ? sameBit : 0));
    return 0;
}

}  // namespace

void CGlyf::StoreSimple() {
    const std::size_t points = static_cast<std::size_t>(GetPointCount());
    const auto coordinate = [](const std::vector<std::int16_t>& values, std::size_t i) {
        return i < values.size() ? values[i] : std::int16_t{0};
    };
    std::vector<unsigned char> packed(points);
    for (std::size_t i = 0; i < points; ++i) {
        const int dx = coordinate(x, i) - (i ? coordinate(x, i - 1) : 0);
        const int dy = coordinate(y, i) - (i ? coordinate(y, i - 1) : 0);
        packed[i] =
            static_cast<unsigned char>(((i < flags.size() ? flags[i] : 0) & kKeptPointBits) |
                                       DeltaBits(dx, kXShort, kXSame) | DeltaBits(dy, kYShort, kYSame));
    }
    flags = packed;
    for (std::uint16_t end : endPtsOfContours) PutUShort(end);
    StoreInstructions();
    // Runs of three or more equal flags are written once with a repeat count
    // of at most 255.
    for (std::size_t i = 0; i < points;) {
        std::size_t run = 1;
        while (i + run < points && run < 256 && flags[i + run] == flags[i]) ++run;
        if (run >= 3) {
            PutByte(flags[i] | kRepeat);
            PutByte(static_cast<unsigned char>(run - 1));
        } else {
            for (std::size_t k = 0; k < run; ++k) PutByte(flags[i]);
        }
        i += run;
    }
    for (auto [values, shortBit] : {std::pair{&x, kXShort}, std::pair{&y, kYShort}}) {
        for (std::size_t i = 0; i < points; ++i) {
            const int delta = coordinate(*values, i) - (i ? coordinate(*values, i - 1) : 0);
            if (flags[i] & shortBit) {
                PutByte(static_cast<unsigned char>(delta < 0 ? -delta : delta));
            } else if (delta != 0) {
                PutShort(*this, static_cast<std::int16_t>(delta));
            }
        }
    }
}

std::uint32_t CTTF_loca::GetOffset(const CTTF& font, std::uint16_t gid) {
    const bool longEntries = font.m_head.indexToLocFormat != 0;
    const std::uint32_t width = longEntries ? 4 : 2;
    std::uint32_t position = width * gid;
    if (position >= m_nLength) {
        // Past the end: the last whole entry (none in a table shorter than
        // one entry, which reads 0).
        if (m_nLength < width) return 0;
        position = (m_nLength & ~(width - 1)) - width;
    }
    m_nPos = position;
    CTableReader in(*this);
    return longEntries ? in.ULong() : 2u * in.UShort();
}

std::uint32_t CTTF_loca::GetLength(const CTTF& font, std::uint16_t gid) {
    const std::uint32_t start = GetOffset(font, gid);
    return GetOffset(font, static_cast<std::uint16_t>(gid + 1)) - start;
}

void CTTF_loca::PutOffset(const CTTF& font, std::uint32_t offset) {
    if (font.m_head.indexToLocFormat != 0) {
        PutULong(offset);
    } else {
        PutUShort(static_cast<std::uint16_t>(offset / 2));
    }
}

}  // namespace TTF
