// Writing a ToUnicode map as a ToUnicode CMap program for the keys a document
// uses.
#include "font/pdftounicodewriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

// Room for the longest kept text and its terminator.
constexpr unsigned long kTextBufferSize = CUcsRange::kMaxTextLength + 1;
// Keys are 16-bit.
constexpr int kMaxKeys = 0x10000;
// Readers take at most 100 entries between beginbfrange and endbfrange.
constexpr int kEntriesPerBlock = 100;
// The CMap name stays short enough for any reader's name limit.
constexpr std::size_t kMaxNameBytes = 255;
// Code bytes GetCharCode may write (CMap codes reach four bytes).
constexpr std::size_t kMaxCodeBytes = 4;

// Whether the text range gives at later's first code is later's text.
bool RunsOn(const CUcsRange& range, const CUcsRange& later) {
    unsigned short buffer[kTextBufferSize];
    const unsigned short* text = Get(buffer, kTextBufferSize, later.m_first, range);
    if (text == nullptr) return false;
    const auto length = static_cast<std::size_t>(buffer + kTextBufferSize - 1 - text);
    return length == later.m_length && std::equal(text, text + length, later.m_text);
}

// Whether range may be written as running on to last: readers expand a range
// only within one block of 256 codes and by raising the low byte of the last
// unit without carrying.
bool CanRunTo(const CUcsRange& range, unsigned short last) {
    if ((range.m_first >> 8U) != (last >> 8U)) return false;
    return (range.m_text[range.m_length - 1] & 0xFFU) + static_cast<unsigned>(last - range.m_first) <= 0xFFU;
}

// The text of the CMap, written through one buffered stream; a write that
// fails makes every later one a no-op.
class CCMapWriter {
public:
    explicit CCMapWriter(ZAZ::IByteStream* stream) : m_output(new ZAZ::CBufferedOutputStream(stream, true)) {}

    void Put(std::string_view text) {
        m_ok = m_ok && m_output->WriteAll(reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<unsigned long>(text.size()));
    }
    // One code or a code range bound as <XX> or <XXXX>.
    void PutCode(unsigned code, bool twoBytes) {
        char text[8];
        std::snprintf(text, sizeof text, twoBytes ? "<%04X>" : "<%02X>", code);
        Put(text);
    }
    void PutNumber(int value) { Put(std::to_string(value)); }

    void PutHeader(const std::string& name);
    void PutCodeSpace(int codeLength, const CCUcsRanges& oneByte, const CCUcsRanges& twoByte);
    void PutRanges(const CCUcsRanges& ranges, bool twoBytes);
    void PutTrailer() { Put("endcmap CMapName\ncurrentdict /CMap defineresource pop\nend\nend\n"); }
    void PutBfRanges(const std::vector<CBfRange>& ranges, bool twoBytes);

    bool Finish() { return m_output->Flush() && m_ok; }

private:
    void PutMixedCodeSpace(const CCUcsRanges& oneByte, const CCUcsRanges& twoByte);

    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_output;
    bool m_ok = true;
};

void CCMapWriter::PutHeader(const std::string& name) {
    Put("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (");
    // A literal string: its delimiters and the escape character are escaped,
    // so that a font name taken from a document cannot end it early.
    for (const char c : name) {
        if (c == '(' || c == ')' || c == '\\') Put("\\");
        Put(std::string_view(&c, 1));
    }
    Put(") /Ordering (UCS) /Supplement 0 >> def\n/CMapName ");
    std::string psName(CName::WritePSName(nullptr, 0, name.c_str()), '\0');
    CName::WritePSName(psName.data(), psName.size(), name.c_str());
    psName.pop_back();  // the terminator
    Put(psName);
    Put(" def\n/CMapType 2 def\n");
}

void CCMapWriter::PutCodeSpace(int codeLength, const CCUcsRanges& oneByte, const CCUcsRanges& twoByte) {
    // The whole one- or two-byte space: readers that match a range byte by
    // byte would drop codes outside a narrower one.
    if (codeLength == 1) {
        Put("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n");
    } else if (codeLength >= 2) {
        Put("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    } else {
        PutMixedCodeSpace(oneByte, twoByte);
    }
}

void CCMapWriter::PutMixedCodeSpace(const CCUcsRanges& oneByte, const CCUcsRanges& twoByte) {
    std::array<bool, 257> lead{};  // lead[256] ends every search
    lead[256] = true;
    for (int i = 0; i < twoByte.GetCount(); ++i) lead[twoByte[i].m_first >> 8U] = true;
    struct TSpace {
        unsigned first, last;
        bool twoBytes;
    };
    std::vector<TSpace> spaces;
    // One-byte spaces run over the entries up to the next lead byte.
    for (int i = 0; i < oneByte.GetCount();) {
        const unsigned first = oneByte[i].m_first;
        const auto nextLead =
            static_cast<unsigned>(std::find(lead.begin() + first + 1, lead.end(), true) - lead.begin());
        unsigned last = oneByte[i].m_last;
        for (++i; i < oneByte.GetCount() && oneByte[i].m_last < nextLead; ++i) last = oneByte[i].m_last;
        spaces.push_back({first, last, false});
    }
    // Two-byte spaces: whole blocks of 256 codes per lead byte, neighbours
    // joined.
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (!lead[byte]) continue;
        if (!spaces.empty() && spaces.back().twoBytes && spaces.back().last + 1 == byte * 256)
            spaces.back().last = byte * 256 + 0xFF;
        else
            spaces.push_back({byte * 256, byte * 256 + 0xFF, true});
    }
    PutNumber(static_cast<int>(spaces.size()));
    Put(" begincodespacerange\n");
    for (const TSpace& space : spaces) {
        Put("  ");
        PutCode(space.first, space.twoBytes);
        Put(" ");
        PutCode(space.last, space.twoBytes);
        Put("\n");
    }
    Put("endcodespacerange\n");
}

void CCMapWriter::PutRanges(const CCUcsRanges& ranges, bool twoBytes) {
    for (int start = 0; start < ranges.GetCount(); start += kEntriesPerBlock) {
        const int end = std::min(ranges.GetCount(), start + kEntriesPerBlock);
        PutNumber(end - start);
        Put(" beginbfrange\n");
        for (int i = start; i < end; ++i) {
            const CUcsRange& range = ranges[i];
            PutCode(range.m_first, twoBytes);
            Put(" ");
            PutCode(range.m_last, twoBytes);
            Put(" <");
            for (std::size_t unit = 0; unit < range.m_length; ++unit) {
                char text[8];
                std::snprintf(text, sizeof text, "%04X", range.m_text[unit]);
                Put(text);
            }
            Put(">\n");
        }
        Put("endbfrange\n");
    }
}

// Blocks of ranges whose first codes share a high byte, kEntriesPerBlock at
// most; the value always takes four digits.
void CCMapWriter::PutBfRanges(const std::vector<CBfRange>& ranges, bool twoBytes) {
    for (std::size_t start = 0, end = 0; start < ranges.size(); start = end) {
        const unsigned high = ranges[start].m_first >> 8U;
        for (end = start + 1;
             end < ranges.size() && end - start < static_cast<std::size_t>(kEntriesPerBlock) &&
             (ranges[end].m_first >> 8U) == high;
             ++end) {
        }
        PutNumber(static_cast<int>(end - start));
        Put(" beginbfrange\n");
        for (std::size_t i = start; i < end; ++i) {
            PutCode(ranges[i].m_first, twoBytes);
            Put(" ");
            PutCode(ranges[i].m_last, twoBytes);
            char value[16];
            std::snprintf(value, sizeof value, " <%04X>\n", ranges[i].m_unicode);
            Put(value);
        }
        Put("endbfrange\n");
    }
}

}  // namespace

void CCUcsRanges::Add(unsigned short code, const unsigned short* text, unsigned long length) {
    if (length == 0) return;
    CUcsRange range;
    range.m_first = range.m_last = code;
    range.m_length = std::min(length, CUcsRange::kMaxTextLength);
    std::copy(text, text + range.m_length, range.m_text);
    try {
        m_ranges.push_back(range);
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

void CCUcsRanges::Simplify() {
    std::stable_sort(m_ranges.begin(), m_ranges.end(), [](const CUcsRange& a, const CUcsRange& b) {
        return a.m_first != b.m_first ? a.m_first < b.m_first : a.m_last < b.m_last;
    });
    // Entries are single codes until merged, so an entry that overlaps the
    // one kept before it repeats one of its codes: the kept one, longer or
    // earlier, keeps it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        const CUcsRange& range = m_ranges[i];
        if (kept > 0) {
            CUcsRange& last = m_ranges[kept - 1];
            if (range.m_first <= last.m_last) continue;
            if (range.m_first == last.m_last + 1 && CanRunTo(last, range.m_last) && RunsOn(last, range)) {
                last.m_last = range.m_last;
                continue;
            }
        }
        if (kept != i) m_ranges[kept] = range;
        ++kept;
    }
    m_ranges.resize(kept);
}

const unsigned short* Get(unsigned short* buffer, unsigned long size, unsigned short code,
                          const CUcsRange& range) {
    if (size < kTextBufferSize || code < range.m_first) return nullptr;
    unsigned short* const end = buffer + size - 1;
    *end = 0;
    unsigned short* start = end - range.m_length;
    std::copy(range.m_text, range.m_text + range.m_length, start);
    unsigned carry = static_cast<unsigned>(code - range.m_first);
    for (unsigned short* unit = end; carry != 0;) {
        if (unit == start) {
            // The carry passes the first unit: the text grows to the left.
            if (start == buffer) return nullptr;
            *--start = 0;
        }
        --unit;
        const unsigned sum = *unit + carry;
        *unit = static_cast<unsigned short>(sum);
        carry = sum >> 16U;
    }
    return start;
}

std::string PDFDocBytes(const unsigned short* name, std::size_t maxBytes) {
    std::string bytes;
    const IToUnicode& pdfdoc = CEncoding::m_pdfdoc;
    for (const unsigned short* unit = name; unit != nullptr && *unit != 0 && bytes.size() < maxBytes;
         ++unit) {
        const int code = pdfdoc.Encode(*unit);
        bytes.push_back(code > 0 ? static_cast<char>(code) : '?');
    }
    return bytes;
}

CNewFontCMap::CNewFontCMap(int count, const unsigned short* unicodes, const bool* used, TAdjust adjust)
    : m_count(std::clamp(count, 0, kMaxKeys)) {
    bool mayExtend = false;
    unsigned high = 0;
    for (int code = 0; code < m_count; ++code) {
        unsigned short unicode = used == nullptr || used[code] ? unicodes[code] : 0;
        if (unicode != 0 && adjust != nullptr) unicode = adjust(code, unicode);
        if (unicode == 0) {
            mayExtend = false;
            continue;
        }
        const auto first = static_cast<unsigned short>(code);
        // The value's high byte stays: readers raise only the low byte.
        if (mayExtend && unicode - code == m_ranges.back().m_unicode - m_ranges.back().m_first &&
            (unicode >> 8U) == (m_ranges.back().m_unicode >> 8U)) {
            m_ranges.back().m_last = first;
        } else {
            try {
                m_ranges.push_back({first, first, unicode});
            } catch (const std::bad_alloc&) {
                throw ZAZ::CError::GetMemoryAllocateError();
            }
            high = first >> 8U;
        }
        mayExtend = static_cast<unsigned>(code + 1) >> 8U == high;
    }
}

bool CNewFontCMap::Write(ZAZ::IBasicStream<unsigned char>* stream, const std::string& registry,
                         bool twoByteCodes) const {
    if (m_count < 1) return false;
    CCMapWriter writer(stream);
    writer.PutHeader(registry);
    writer.Put("1 begincodespacerange\n");
    writer.PutCode(0, twoByteCodes);
    writer.Put(" ");
    writer.PutCode(static_cast<unsigned>(m_count - 1), twoByteCodes);
    writer.Put("\nendcodespacerange\n");
    writer.PutBfRanges(m_ranges, twoByteCodes);
    writer.PutTrailer();
    return writer.Finish();
}

bool CToUnicode::WriteToUnicode(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* name,
                                const bool* used, int count, bool filterPrivateUse) const {
    if (m_pEncoding == nullptr) return false;
    if (stream == nullptr) return true;
    if (!stream->IsValid()) return false;

    CCUcsRanges oneByte, twoByte;
    const int keys = std::min(count > 0 ? count : m_pEncoding->GetCIDCount(), kMaxKeys);
    for (int key = 0; key < keys; ++key) {
        if (used != nullptr && !used[key]) continue;
        unsigned short text[kTextBufferSize];
        const unsigned long length =
            std::min(GetUnicodes(static_cast<unsigned short>(key), text, kTextBufferSize), kTextBufferSize);
        if (length == 0) continue;
        // Symbolic fonts give codes without text their private-use value.
        if (filterPrivateUse && length == 1 &&
            (text[0] == static_cast<unsigned short>(key + 0xF000) ||
             text[0] == static_cast<unsigned short>(key + 0xE000)))
            continue;
        unsigned char bytes[kMaxCodeBytes] = {};
        const int codeLength = m_pEncoding->GetCharCode(static_cast<unsigned short>(key), bytes);
        if (codeLength == 1)
            oneByte.Add(bytes[0], text, length);
        else if (codeLength == 2)
            twoByte.Add(static_cast<unsigned short>(bytes[0] << 8U | bytes[1]), text, length);
    }
    oneByte.Simplify();
    twoByte.Simplify();

    CCMapWriter writer(stream);
    writer.PutHeader(PDFDocBytes(name, kMaxNameBytes));
    writer.PutCodeSpace(m_pEncoding->GetCodeLength(), oneByte, twoByte);
    writer.PutRanges(oneByte, false);
    writer.PutRanges(twoByte, true);
    writer.PutTrailer();
    return writer.Finish();
}

CObjectPtr NewCMapStream(CFile* file, const CNewFontCMap& cmap, const std::string& registry,
                         bool twoByteCodes) {
    const CObjectPtr stream = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (stream == nullptr) return {};
    {
        // Released, the encoder writes the end of the compressed data.
        const CByteStreamPtr encoder = stream->GetEncodeFilter("FlateDecode", CObjectPtr());
        if (encoder != nullptr) cmap.Write(encoder, registry, twoByteCodes);
    }
    return stream;
}

}  // namespace PDF
