#include "radeze/jb2kit.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "jbig2decapi.h"
#include "jbig2segments.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TMemory {
    JB2_Callback_Alloc alloc;
    void* allocUser;
    JB2_Callback_Free release;
    void* releaseUser;

    void* Allocate(size_t size) const { return alloc(size, allocUser); }
    void Release(void* block) const {
        if (block) release(block, releaseUser);
    }
};

// Segment types and sizes of the coded page.
constexpr unsigned char kSegmentImmediateLosslessGenericRegion = 39;
constexpr unsigned char kSegmentPageInformation = 48;
constexpr unsigned char kSegmentEndOfPage = 49;
constexpr unsigned char kPageFlagEventuallyLossless = 0x01;
// Generic region flags: arithmetic coding, template 0, no typical prediction.
constexpr unsigned char kGenericRegionFlags = 0x00;
// The nominal adaptive pixels of template 0, (x, y) pairs A1 to A4.
constexpr signed char kNominalAdaptivePixels[8] = {3, -1, -3, -1, 2, -2, -2, -2};

// The probability estimation table of the arithmetic coder: Qe, next index
// after an MPS, next index after an LPS, whether an LPS switches the MPS.
struct TQeEntry {
    unsigned int qe;
    unsigned char nextMps;
    unsigned char nextLps;
    unsigned char switchMps;
};

constexpr TQeEntry kQeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The MQ arithmetic encoder with one adaptive state per context.
class CMQEncoder {
public:
    CMQEncoder(TBytes& out, size_t contexts) : m_out(out), m_index(contexts, 0), m_mps(contexts, 0) {
        // The byte before the first one only absorbs carries and is dropped.
        m_start = m_out.size();
        m_out.push_back(0);
    }

    void Encode(size_t context, int bit) {
        unsigned char& index = m_index[context];
        unsigned char& mps = m_mps[context];
        const TQeEntry& entry = kQeTable[index];
        m_a -= entry.qe;
        if (bit == mps) {
            if (m_a & 0x8000) {
                m_c += entry.qe;
                return;
            }
            if (m_a < entry.qe)
                m_a = entry.qe;
            else
                m_c += entry.qe;
            index = entry.nextMps;
        } else {
            if (m_a < entry.qe)
                m_c += entry.qe;
            else
                m_a = entry.qe;
            if (entry.switchMps) mps = static_cast<unsigned char>(1 - mps);
            index = entry.nextLps;
        }
        Renormalise();
    }

    // Ends the code with the 0xFF 0xAC marker and drops the carry byte.
    void Flush() {
        const unsigned int limit = m_c + m_a;
        m_c |= 0xFFFF;
        if (m_c >= limit) m_c -= 0x8000;
        m_c <<= m_ct;
        ByteOut();
        m_c <<= m_ct;
        ByteOut();
        if (m_out.back() != 0xFF) m_out.push_back(0xFF);
        m_out.push_back(0xAC);
        m_out.erase(m_out.begin() + static_cast<std::ptrdiff_t>(m_start));
    }

private:
    void Renormalise() {
        do {
            m_a <<= 1;
            m_c <<= 1;
            if (--m_ct == 0) ByteOut();
        } while ((m_a & 0x8000) == 0);
    }

    void ByteOut() {
        unsigned char& last = m_out.back();
        if (last != 0xFF && m_c >= 0x8000000) {
            ++last;
            m_c &= 0x7FFFFFF;
        }
        if (m_out.back() == 0xFF) {
            // A byte after 0xFF carries 7 bits so that no marker appears.
            m_out.push_back(static_cast<unsigned char>(m_c >> 20));
            m_c &= 0xFFFFF;
            m_ct = 7;
        } else {
            m_out.push_back(static_cast<unsigned char>(m_c >> 19));
            m_c &= 0x7FFFF;
            m_ct = 8;
        }
    }

    TBytes& m_out;
    size_t m_start;
    std::vector<unsigned char> m_index;
    std::vector<unsigned char> m_mps;
    unsigned int m_a = 0x8000;
    unsigned int m_c = 0;
    int m_ct = 12;
};

// Rows of a packed page, reading white outside it.
class CPageRows {
public:
    CPageRows(const unsigned char* page, uint32_t width, uint32_t height, size_t rowBytes)
        : m_page(page), m_width(width), m_height(height), m_rowBytes(rowBytes) {}

    int Pixel(long long y, long long x) const {
        if (y < 0 || x < 0 || x >= m_width || y >= m_height) return 0;
        const unsigned char byte = m_page[static_cast<size_t>(y) * m_rowBytes + static_cast<size_t>(x >> 3)];
        return (byte >> (7 - (x & 7))) & 1;
    }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }

private:
    const unsigned char* m_page;
    long long m_width;
    long long m_height;
    size_t m_rowBytes;
};

// Template 0 codes each pixel in the context of 4 pixels to its left, 7 in
// the row above (x-3 .. x+3, the outer two being A2 and A1) and 5 two rows up
// (x-2 .. x+2, the outer two being A4 and A3). The three windows shift along
// the row; any one-to-one packing of them into 16 bits is a valid numbering.
void CodeGenericRegion(const CPageRows& rows, TBytes& out) {
    CMQEncoder coder(out, 1u << 16);
    for (long long y = 0; y < rows.Height(); ++y) {
        unsigned int twoUp = 0, oneUp = 0, current = 0;
        for (long long x = -2; x <= 2; ++x) twoUp = (twoUp << 1) | rows.Pixel(y - 2, x);
        for (long long x = -3; x <= 3; ++x) oneUp = (oneUp << 1) | rows.Pixel(y - 1, x);
        for (long long x = 0; x < rows.Width(); ++x) {
            const int pixel = rows.Pixel(y, x);
            coder.Encode(current | (oneUp << 4) | (twoUp << 11), pixel);
            current = ((current << 1) | pixel) & 0xF;
            oneUp = ((oneUp << 1) | rows.Pixel(y - 1, x + 4)) & 0x7F;
            twoUp = ((twoUp << 1) | rows.Pixel(y - 2, x + 3)) & 0x1F;
        }
    }
    coder.Flush();
}

void PutUint32(TBytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// One segment of a coded page: its type and data. Segment numbers and page
// associations are given when the document is exported.
struct TCodedSegment {
    unsigned char type;
    TBytes data;
};
using TCodedPage = std::vector<TCodedSegment>;

constexpr unsigned char kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr unsigned char kFileSequential = 0x01;
constexpr unsigned char kFilePageCountUnknown = 0x02;
constexpr size_t kFileHeaderBytes = sizeof kFileId + 1;
// A segment header lists the earlier segments it refers to; 64 KiB hold
// thousands of references, far more than any encoder gives one segment.
constexpr size_t kMaxSegmentHeaderBytes = size_t{1} << 16;
// The smallest segment header: number, flags, count, page and length.
constexpr size_t kSegmentHeaderProbe = 64;
// The coded data of a page, with the global segments, are gathered whole
// before jbig2dec sees them; jbig2dec's blocks are bounded by the same size,
// so more coded data than that cannot be a page it could decode.
constexpr size_t kMaxPageCodedBytes = size_t{128} << 20;
constexpr size_t kMaxDecoderBlock = size_t{128} << 20;
// jbig2dec's memory for one page in all: the largest page the codecs decode
// (2^28 pixels, 32 MiB) with its regions, symbols and stripes many times over.
constexpr size_t kMaxDecoderMemory = size_t{512} << 20;
constexpr size_t kReadPiece = size_t{1} << 16;
// Segments indexed in a file: far more than files of thousands of pages with
// their dictionaries hold, and few enough that a file of empty segments costs
// no more than tens of megabytes.
constexpr size_t kMaxSegments = size_t{1} << 20;
// Width, height, the two resolutions, flags and striping.
constexpr size_t kPageInformationBytes = 19;

using ZAZ::JBIG2::ReadUint32;

// jbig2dec's allocator on the kit's memory callbacks. Each block carries its
// size in front, for reallocation and for the bound on the memory in use.
struct TDecoderAllocator {
    Jbig2Allocator functions;  // first, so jbig2dec's pointer leads back here
    TMemory memory;
    size_t inUse = 0;

    static constexpr size_t kPrefix = alignof(std::max_align_t);

    static TDecoderAllocator& Of(Jbig2Allocator* allocator) {
        return *reinterpret_cast<TDecoderAllocator*>(allocator);
    }
    static size_t& SizeOf(void* block) {
        return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kPrefix);
    }

    static void* Allocate(Jbig2Allocator* allocator, size_t size) {
        TDecoderAllocator& self = Of(allocator);
        if (size > kMaxDecoderBlock || size > kMaxDecoderMemory - self.inUse) return nullptr;
        char* block = static_cast<char*>(self.memory.Allocate(size + kPrefix));
        if (!block) return nullptr;
        self.inUse += size;
        *reinterpret_cast<size_t*>(block) = size;
        return block + kPrefix;
    }
    static void Free(Jbig2Allocator* allocator, void* block) {
        if (!block) return;
        TDecoderAllocator& self = Of(allocator);
        self.inUse -= SizeOf(block);
        self.memory.Release(static_cast<char*>(block) - kPrefix);
    }
    static void* Reallocate(Jbig2Allocator* allocator, void* block, size_t size) {
        void* moved = Allocate(allocator, size);
        if (!moved || !block) return moved;
        std::memcpy(moved, block, std::min(size, SizeOf(block)));
        Free(allocator, block);
        return moved;
    }

    explicit TDecoderAllocator(const TMemory& kitMemory)
        : functions{Allocate, Free, Reallocate}, memory(kitMemory) {}
};

// Where a segment of a file being read lies.
struct TSegmentPlace {
    uint64_t header;
    size_t headerSize;
    uint64_t data;
    uint64_t dataLength;
    unsigned type;
    uint32_t page;
};

struct TFilePage {
    uint32_t association;
    uint32_t width;
    // 0 for a striped page of open height without end-of-stripe segments.
    uint32_t height;
    uint32_t resolutionX;
    uint32_t resolutionY;
    bool openHeight;
    // The page's segments, by their index in the file.
    std::vector<size_t> segments;
};

// A JBIG2 file read through the read callback.
class CFileReader {
public:
    CFileReader(const TMemory& memory, JB2_Callback_Read read, void* readUser, JB2_Callback_Message message,
                void* messageUser)
        : m_memory(memory),
          m_read(read),
          m_readUser(readUser),
          m_message(message),
          m_messageUser(messageUser) {}

    // Reads the file header, every segment header and the pages' sizes.
    JB2_Error Start();
    size_t PageCount() const { return m_pages.size(); }
    JB2_Error SelectPage(unsigned long page) {
        if (page >= m_pages.size()) return Fail(cJB2_Error_Invalid_Parameter, "No such page.");
        m_selected = page;
        return cJB2_Error_OK;
    }
    const TFilePage& Page() const { return m_pages[m_selected]; }
    JB2_Error Decode(JB2_Callback_Output output, void* user);

    void Tell(const char* text, long level) const {
        if (m_message) m_message(text, level, m_messageUser);
    }
    JB2_Error Fail(JB2_Error code, const char* text) const {
        Tell(text, cJB2_Message_Error);
        return code;
    }
    // From jbig2dec: a fatal message fails the page being decoded.
    void Note(const char* text, Jbig2Severity severity) {
        if (severity == JBIG2_SEVERITY_FATAL) m_fatal = true;
        const long level = severity == JBIG2_SEVERITY_FATAL     ? cJB2_Message_Error
                           : severity == JBIG2_SEVERITY_WARNING ? cJB2_Message_Warning
                                                                : cJB2_Message_Information;
        Tell(text, level);
    }

private:
    size_t Read(uint64_t offset, size_t size, unsigned char* buffer) const {
        return offset > SIZE_MAX - size ? 0 : m_read(buffer, static_cast<size_t>(offset), size, m_readUser);
    }
    // Appends up to length bytes at offset (fewer where the file ends);
    // false when coded would pass limit.
    bool Append(TBytes& coded, uint64_t offset, uint64_t length, size_t limit) const;
    // The segment header at offset; false when the file ends inside it or it
    // is too long. read is the number of bytes found there.
    bool ReadSegmentHeader(uint64_t offset, ZAZ::JBIG2::TSegmentHeader& header, size_t& read) const;
    // False (told) beyond kMaxSegments.
    bool AddSegment(const TSegmentPlace& segment) {
        if (m_segments.size() == kMaxSegments) {
            Tell("The file holds too many segments.", cJB2_Message_Error);
            return false;
        }
        m_segments.push_back(segment);
        return true;
    }
    JB2_Error ReadSequential(uint64_t offset);
    JB2_Error ReadRandomAccess(uint64_t offset);
    // The length of an immediate generic region's data left open: up to the
    // end of its coding, or to the end of the file.
    uint64_t OpenLength(uint64_t data) const;
    // The pages of the page information segments, then the segments of
    // each page and the global ones.
    JB2_Error ReadPages();
    void TakePageInformation(const TSegmentPlace& segment);
    void TakeEndOfStripe(const TSegmentPlace& segment, TFilePage& page) const;
    // The global segments and the selected page's, headers and data, as the
    // embedded organisation holds them.
    JB2_Error GatherPage(TBytes& coded) const;

    TMemory m_memory;
    JB2_Callback_Read m_read;
    void* m_readUser;
    JB2_Callback_Message m_message;
    void* m_messageUser;
    bool m_pageCountStated = false;
    uint32_t m_statedPageCount = 0;
    std::vector<TSegmentPlace> m_segments;
    std::vector<TFilePage> m_pages;
    // The pages by their page association.
    std::unordered_map<uint32_t, size_t> m_pageOf;
    // The segments of no page but the end of file, by their index.
    std::vector<size_t> m_globals;
    size_t m_selected = 0;
    bool m_fatal = false;
};

bool CFileReader::Append(TBytes& coded, uint64_t offset, uint64_t length, size_t limit) const {
    while (length > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(length, kReadPiece));
        if (coded.size() > limit - piece) return false;
        const size_t start = coded.size();
        coded.resize(start + piece);
        const size_t got = Read(offset, piece, coded.data() + start);
        coded.resize(start + std::min(got, piece));
        if (got < piece) return true;
        offset += piece;
        length -= piece;
    }
    return true;
}

bool CFileReader::ReadSegmentHeader(uint64_t offset, ZAZ::JBIG2::TSegmentHeader& header, size_t& read) const {
    TBytes bytes;
    for (size_t probe = kSegmentHeaderProbe; probe <= kMaxSegmentHeaderBytes; probe *= 2) {
        bytes.resize(probe);
        read = std::min(Read(offset, probe, bytes.data()), probe);
        if (header.Read(bytes.data(), read)) return true;
        if (read < probe) return false;
    }
    return false;
}

JB2_Error CFileReader::Start() {
    unsigned char head[kFileHeaderBytes + 4];
    const size_t got = Read(0, sizeof head, head);
    if (got < kFileHeaderBytes || std::memcmp(head, kFileId, sizeof kFileId) != 0)
        return Fail(cJB2_Error_Invalid_Data, "Not a JBIG2 file.");
    const unsigned char flags = head[sizeof kFileId];
    m_pageCountStated = !(flags & kFilePageCountUnknown);
    uint64_t offset = kFileHeaderBytes;
    if (m_pageCountStated) {
        if (got < sizeof head) return Fail(cJB2_Error_Invalid_Data, "The file header is cut short.");
        m_statedPageCount = ReadUint32(head + kFileHeaderBytes);
        offset += 4;
    }
    const JB2_Error read = flags & kFileSequential ? ReadSequential(offset) : ReadRandomAccess(offset);
    return read != cJB2_Error_OK ? read : ReadPages();
}

uint64_t CFileReader::OpenLength(uint64_t data) const {
    // The end of the coding is looked for in ever larger reads, so that the
    // whole search reads the data about twice.
    TBytes bytes;
    for (size_t want = kReadPiece;; want = std::min(want * 2, kMaxPageCodedBytes)) {
        bytes.clear();
        Append(bytes, data, want, kMaxPageCodedBytes);
        if (const size_t end = ZAZ::JBIG2::GenericRegionLength(bytes.data(), bytes.size())) return end;
        if (bytes.size() < want || want == kMaxPageCodedBytes) return bytes.size();
    }
}

JB2_Error CFileReader::ReadSequential(uint64_t offset) {
    for (;;) {
        ZAZ::JBIG2::TSegmentHeader header;
        size_t read = 0;
        if (!ReadSegmentHeader(offset, header, read)) {
            if (read > 0) Tell("The last segment header is cut short.", cJB2_Message_Warning);
            return cJB2_Error_OK;
        }
        TSegmentPlace place{offset,      header.size, offset + header.size, header.dataLength,
                            header.type, header.page};
        if (header.dataLength == ZAZ::JBIG2::kUnknownLength) {
            if (header.type != ZAZ::JBIG2::kImmediateGenericRegion)
                return Fail(cJB2_Error_Invalid_Data, "A segment leaves its length open.");
            place.dataLength = OpenLength(place.data);
        }
        if (!AddSegment(place)) return cJB2_Error_Invalid_Data;
        if (header.type == ZAZ::JBIG2::kEndOfFile) return cJB2_Error_OK;
        offset = place.data + place.dataLength;
    }
}

JB2_Error CFileReader::ReadRandomAccess(uint64_t offset) {
    bool ended = false;
    while (!ended) {
        ZAZ::JBIG2::TSegmentHeader header;
        size_t read = 0;
        if (!ReadSegmentHeader(offset, header, read))
            return Fail(cJB2_Error_Invalid_Data, "The segment headers end without an end-of-file segment.");
        if (header.dataLength == ZAZ::JBIG2::kUnknownLength)
            return Fail(cJB2_Error_Invalid_Data, "A segment leaves its length open.");
        if (!AddSegment({offset, header.size, 0, header.dataLength, header.type, header.page}))
            return cJB2_Error_Invalid_Data;
        offset += header.size;
        ended = header.type == ZAZ::JBIG2::kEndOfFile;
    }
    // The data follow the headers in the same order.
    for (TSegmentPlace& segment : m_segments) {
        segment.data = offset;
        offset += segment.dataLength;
    }
    return cJB2_Error_OK;
}

JB2_Error CFileReader::ReadPages() {
    for (const TSegmentPlace& segment : m_segments)
        if (segment.type == ZAZ::JBIG2::kPageInformation) TakePageInformation(segment);
    if (m_pages.empty()) return Fail(cJB2_Error_Invalid_Data, "The file holds no page.");
    if (m_pageCountStated && m_statedPageCount != m_pages.size())
        Tell("The file header states another number of pages than the file holds.", cJB2_Message_Warning);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const TSegmentPlace& segment = m_segments[i];
        if (segment.page == 0) {
            if (segment.type != ZAZ::JBIG2::kEndOfFile) m_globals.push_back(i);
            continue;
        }
        // Segments of a page without page information are no page's.
        const auto found = m_pageOf.find(segment.page);
        if (found == m_pageOf.end()) continue;
        TFilePage& page = m_pages[found->second];
        page.segments.push_back(i);
        if (segment.type == ZAZ::JBIG2::kEndOfStripe) TakeEndOfStripe(segment, page);
    }
    return cJB2_Error_OK;
}

void CFileReader::TakePageInformation(const TSegmentPlace& segment) {
    unsigned char data[kPageInformationBytes];
    if (m_pageOf.count(segment.page) || segment.dataLength < sizeof data ||
        Read(segment.data, sizeof data, data) < sizeof data) {
        Tell("A page information segment is damaged or repeated; it is left out.", cJB2_Message_Warning);
        return;
    }
    const uint32_t height = ReadUint32(data + 4);
    const bool open = height == ZAZ::JBIG2::kUnknownPageHeight;
    m_pageOf.emplace(segment.page, m_pages.size());
    m_pages.push_back({segment.page,
                       ReadUint32(data),
                       open ? 0 : height,
                       ReadUint32(data + 8),
                       ReadUint32(data + 12),
                       open,
                       {}});
}

void CFileReader::TakeEndOfStripe(const TSegmentPlace& segment, TFilePage& page) const {
    // A page of open height ends with the last row its last stripe gives.
    unsigned char row[4];
    if (page.openHeight && Read(segment.data, sizeof row, row) == sizeof row && ReadUint32(row) < UINT32_MAX)
        page.height = ReadUint32(row) + 1;
}

JB2_Error CFileReader::GatherPage(TBytes& coded) const {
    // The page's segments and, in file order, the global segments before its
    // last one.
    const std::vector<size_t>& own = Page().segments;
    auto global = m_globals.begin();
    for (auto next = own.begin(); next != own.end();) {
        const bool takeGlobal = global != m_globals.end() && *global < *next;
        const TSegmentPlace& segment = m_segments[takeGlobal ? *global++ : *next++];
        if (!Append(coded, segment.header, segment.headerSize, kMaxPageCodedBytes) ||
            !Append(coded, segment.data, segment.dataLength, kMaxPageCodedBytes))
            return Fail(cJB2_Error_Invalid_Data, "The page's coded data are too large.");
    }
    return cJB2_Error_OK;
}

void OnDecoderMessage(void* reader, const char* text, Jbig2Severity severity, uint32_t) {
    static_cast<CFileReader*>(reader)->Note(text ? text : "", severity);
}

JB2_Error CFileReader::Decode(JB2_Callback_Output output, void* user) {
    const TFilePage& page = Page();
    if (page.height == 0) return Fail(cJB2_Error_Invalid_Data, "The page's height is unknown.");
    TBytes coded;
    if (const JB2_Error gathered = GatherPage(coded); gathered != cJB2_Error_OK) return gathered;
    const auto bound = [](uint32_t size) { return static_cast<int>(std::min<uint32_t>(size, INT_MAX)); };
    if (const char* refusal =
            ZAZ::JBIG2::ScreenSegments(coded.data(), coded.size(), bound(page.width), bound(page.height)))
        return Fail(cJB2_Error_Invalid_Data, refusal);
    m_fatal = false;
    // Before the session, which releases what it made into it.
    TDecoderAllocator allocator(m_memory);
    ZAZ::JBIG2::TDecoderSession session;
    if (!session.jbig2dec) return Fail(cJB2_Error_Unsupported, "The decoder cannot be loaded.");
    const ZAZ::JBIG2::TJbig2dec& jbig2dec = *session.jbig2dec;
    session.context =
        jbig2dec.jbig2_ctx_new_imp(&allocator.functions, JBIG2_OPTIONS_EMBEDDED, nullptr, OnDecoderMessage,
                                   this, JBIG2_VERSION_MAJOR, JBIG2_VERSION_MINOR);
    if (!session.context) return Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the decoder.");
    if (jbig2dec.jbig2_data_in(session.context, coded.data(), coded.size()) < 0 || m_fatal ||
        jbig2dec.jbig2_complete_page(session.context) < 0 || m_fatal ||
        !(session.page = jbig2dec.jbig2_page_out(session.context)) || m_fatal)
        return Fail(cJB2_Error_Invalid_Data, "The page cannot be decoded.");
    const Jbig2Image& image = *session.page;
    // jbig2dec keeps a striped page of open height as tall as its stripes
    // reached; the page ends with the last row its end of stripe gives.
    const uint32_t height = std::min(image.height, page.height);
    for (uint32_t y = 0; y < height; ++y) {
        const JB2_Error result =
            output(image.data + static_cast<size_t>(y) * image.stride, y, image.width, 1, user);
        if (result != cJB2_Error_OK) return result;
    }
    return cJB2_Error_OK;
}

// Writes an exported document piece by piece at growing offsets.
class CExportWriter {
public:
    CExportWriter(JB2_Callback_Write write, void* user) : m_write(write), m_user(user) {}

    void Put(const TBytes& bytes) {
        if (!m_written || bytes.empty()) return;
        m_written = m_write(bytes.data(), m_offset, bytes.size(), m_user) == bytes.size();
        m_offset += bytes.size();
    }
    bool Written() const { return m_written; }

private:
    JB2_Callback_Write m_write;
    void* m_user;
    size_t m_offset = 0;
    bool m_written = true;
};

// A segment header without referred-to segments; the page association takes
// four bytes beyond page 255.
TBytes SegmentHeader(uint32_t number, unsigned char type, uint32_t page, size_t length) {
    constexpr unsigned char kLongPageAssociation = 0x40;
    TBytes out;
    PutUint32(out, number);
    out.push_back(page > 255 ? type | kLongPageAssociation : type);
    out.push_back(0);
    if (page > 255)
        PutUint32(out, page);
    else
        out.push_back(static_cast<unsigned char>(page));
    PutUint32(out, static_cast<uint32_t>(length));
    return out;
}

}  // namespace

struct JB2_Compress_Context {
    TMemory memory;
    JB2_Callback_Message message;
    void* messageUser;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t resolutionX = 0;
    uint32_t resolutionY = 0;
    unsigned char* page = nullptr;
    size_t rowBytes = 0;
    uint32_t rowsGiven = 0;

    void Tell(const char* text, long level) const {
        if (message) message(text, level, messageUser);
    }
    JB2_Error Fail(JB2_Error code, const char* text) const {
        Tell(text, cJB2_Message_Error);
        return code;
    }
};

struct JB2_Document_Context {
    TMemory memory;
    // The pages of a document coded or assembled here.
    std::vector<TCodedPage> pages;
    // The file of a document being read.
    std::optional<CFileReader> reader;
};

namespace {

JB2_Error AllocatePage(JB2_Compress_Context& context) {
    if (context.width == 0 || context.height == 0)
        return context.Fail(cJB2_Error_Invalid_State, "The page size has not been set.");
    context.rowBytes = (static_cast<size_t>(context.width) + 7) / 8;
    const size_t size = context.rowBytes * context.height;
    context.page = static_cast<unsigned char*>(context.memory.Allocate(size));
    if (!context.page) return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the page.");
    std::memset(context.page, 0, size);
    return cJB2_Error_OK;
}

TBytes PageInformation(const JB2_Compress_Context& context) {
    TBytes data;
    PutUint32(data, context.width);
    PutUint32(data, context.height);
    PutUint32(data, context.resolutionX);
    PutUint32(data, context.resolutionY);
    data.push_back(kPageFlagEventuallyLossless);
    data.push_back(0);  // not striped
    data.push_back(0);
    return data;
}

TBytes GenericRegion(const JB2_Compress_Context& context) {
    TBytes data;
    PutUint32(data, context.width);
    PutUint32(data, context.height);
    PutUint32(data, 0);  // x and y of the region on the page
    PutUint32(data, 0);
    data.push_back(0);  // combined with the page by OR
    data.push_back(kGenericRegionFlags);
    for (const signed char offset : kNominalAdaptivePixels)
        data.push_back(static_cast<unsigned char>(offset));
    CodeGenericRegion(CPageRows(context.page, context.width, context.height, context.rowBytes), data);
    return data;
}

TCodedPage CodePage(const JB2_Compress_Context& context) {
    return {{kSegmentPageInformation, PageInformation(context)},
            {kSegmentImmediateLosslessGenericRegion, GenericRegion(context)},
            {kSegmentEndOfPage, {}}};
}

JB2_Error FinishCompression(JB2_Compress_Context& context, JB2_Handle_Document* document) {
    if (!context.page) {
        if (const JB2_Error result = AllocatePage(context); result != cJB2_Error_OK) return result;
    }
    void* block = context.memory.Allocate(sizeof(JB2_Document_Context));
    if (!block) return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the document.");
    try {
        *document = new (block) JB2_Document_Context{context.memory, {CodePage(context)}, std::nullopt};
    } catch (const std::bad_alloc&) {
        context.memory.Release(block);
        return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the coded page.");
    }
    return cJB2_Error_OK;
}

}  // namespace

JB2_Error JB2_Compress_Start(JB2_Handle_Compress* handle, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Message message,
                             void* messageUser) {
    if (!handle) return cJB2_Error_Invalid_Pointer;
    *handle = nullptr;
    if (!alloc || !release) return cJB2_Error_Invalid_Pointer;
    const TMemory memory{alloc, allocUser, release, releaseUser};
    void* block = memory.Allocate(sizeof(JB2_Compress_Context));
    if (!block) return cJB2_Error_Failure_Malloc;
    *handle = new (block) JB2_Compress_Context{memory, message, messageUser};
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_Set_Property(JB2_Handle_Compress handle, unsigned long property, long long value) {
    if (!handle) return cJB2_Error_Invalid_Pointer;
    uint32_t* target = nullptr;
    switch (property) {
        case cJB2_Prop_Page_Width:
            target = &handle->width;
            break;
        case cJB2_Prop_Page_Height:
            target = &handle->height;
            break;
        case cJB2_Prop_Page_Resolution_X:
            target = &handle->resolutionX;
            break;
        case cJB2_Prop_Page_Resolution_Y:
            target = &handle->resolutionY;
            break;
        case cJB2_Prop_Symbol_Threshold:
        case cJB2_Prop_Symbol_Refinement:
        case cJB2_Prop_Symbol_Refinement_Template:
        case cJB2_Prop_Text_Region:
        case cJB2_Prop_Text_Region_Strip:
        case cJB2_Prop_Generic_Template:
            return cJB2_Error_OK;
        default:
            return handle->Fail(cJB2_Error_Invalid_Parameter, "Unknown property.");
    }
    if (handle->page)
        return handle->Fail(cJB2_Error_Invalid_State, "The page cannot change after the first row.");
    if (value < 0 || value > UINT32_MAX)
        return handle->Fail(cJB2_Error_Invalid_Parameter, "Property value out of range.");
    *target = static_cast<uint32_t>(value);
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_Line(JB2_Handle_Compress handle, const unsigned char* row) {
    if (!handle || !row) return cJB2_Error_Invalid_Pointer;
    if (!handle->page) {
        if (const JB2_Error result = AllocatePage(*handle); result != cJB2_Error_OK) return result;
    }
    if (handle->rowsGiven >= handle->height)
        return handle->Fail(cJB2_Error_Invalid_State, "More rows than the page height.");
    std::memcpy(handle->page + handle->rowsGiven++ * handle->rowBytes, row, handle->rowBytes);
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_End(JB2_Handle_Compress* handle, JB2_Handle_Document* document) {
    if (!handle || !*handle || !document) return cJB2_Error_Invalid_Pointer;
    *document = nullptr;
    JB2_Compress_Context* context = *handle;
    const JB2_Error result = FinishCompression(*context, document);
    const TMemory memory = context->memory;
    memory.Release(context->page);
    context->~JB2_Compress_Context();
    memory.Release(context);
    *handle = nullptr;
    return result;
}

namespace {

// Writes the segments of the pages, numbered from 0 and associated with the
// pages counted from 1: each header followed by its data, or every header
// first. A file ends with an end-of-file segment.
void PutSegments(const std::vector<TCodedPage>& pages, bool headersFirst, bool file, CExportWriter& writer) {
    uint32_t number = 0, page = 0;
    for (const TCodedPage& coded : pages) {
        ++page;
        for (const TCodedSegment& segment : coded) {
            writer.Put(SegmentHeader(number++, segment.type, page, segment.data.size()));
            if (!headersFirst) writer.Put(segment.data);
        }
    }
    if (file) writer.Put(SegmentHeader(number, ZAZ::JBIG2::kEndOfFile, 0, 0));
    for (const TCodedPage& coded : pages)
        for (const TCodedSegment& segment : coded)
            if (headersFirst) writer.Put(segment.data);
}

TBytes FileHeader(bool sequential, size_t pages) {
    TBytes header(std::begin(kFileId), std::end(kFileId));
    header.push_back(sequential ? kFileSequential : 0);
    PutUint32(header, static_cast<uint32_t>(pages));
    return header;
}

}  // namespace

JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write, void* user,
                                       long organisation) {
    if (!document || !write) return cJB2_Error_Invalid_Pointer;
    const bool embedded = organisation == cJB2_Export_Embedded;
    if (document->reader ||
        (!embedded && organisation != cJB2_Export_Sequential && organisation != cJB2_Export_Random_Access))
        return cJB2_Error_Unsupported;
    if (document->pages.empty() || (embedded && document->pages.size() != 1)) return cJB2_Error_Invalid_State;
    try {
        CExportWriter writer(write, user);
        if (!embedded) writer.Put(FileHeader(organisation == cJB2_Export_Sequential, document->pages.size()));
        PutSegments(document->pages, organisation == cJB2_Export_Random_Access, !embedded, writer);
        return writer.Written() ? cJB2_Error_OK : cJB2_Error_Missing_Data;
    } catch (const std::bad_alloc&) {
        return cJB2_Error_Failure_Malloc;
    }
}

JB2_Error JB2_Document_Insert_Page(JB2_Handle_Document document, unsigned long index,
                                   JB2_Handle_Document source, unsigned long sourcePage) {
    if (!document || !source) return cJB2_Error_Invalid_Pointer;
    if (document->reader || source->reader) return cJB2_Error_Invalid_State;
    if (sourcePage >= source->pages.size() || index > document->pages.size())
        return cJB2_Error_Invalid_Parameter;
    try {
        document->pages.insert(document->pages.begin() + static_cast<std::ptrdiff_t>(index),
                               source->pages[sourcePage]);
    } catch (const std::bad_alloc&) {
        return cJB2_Error_Failure_Malloc;
    }
    return cJB2_Error_OK;
}

JB2_Error JB2_Document_Start(JB2_Handle_Document* document, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Read read,
                             void* readUser, JB2_Callback_Message message, void* messageUser) {
    if (!document) return cJB2_Error_Invalid_Pointer;
    *document = nullptr;
    if (!alloc || !release || !read) return cJB2_Error_Invalid_Pointer;
    const TMemory memory{alloc, allocUser, release, releaseUser};
    void* block = memory.Allocate(sizeof(JB2_Document_Context));
    if (!block) return cJB2_Error_Failure_Malloc;
    JB2_Handle_Document started = new (block) JB2_Document_Context{memory, {}, std::nullopt};
    JB2_Error result;
    try {
        result = started->reader.emplace(memory, read, readUser, message, messageUser).Start();
    } catch (const std::bad_alloc&) {
        result = cJB2_Error_Failure_Malloc;
    }
    if (result != cJB2_Error_OK) {
        JB2_Document_End(&started);
        return result;
    }
    *document = started;
    return cJB2_Error_OK;
}

JB2_Error JB2_Document_Get_Property(JB2_Handle_Document document, unsigned long property, uint64_t* value) {
    if (!document || !value) return cJB2_Error_Invalid_Pointer;
    if (property == cJB2_Prop_Page_Count) {
        *value = document->reader ? document->reader->PageCount() : document->pages.size();
        return cJB2_Error_OK;
    }
    if (!document->reader) return cJB2_Error_Invalid_State;
    const TFilePage& page = document->reader->Page();
    switch (property) {
        case cJB2_Prop_Page_Width:
            *value = page.width;
            return cJB2_Error_OK;
        case cJB2_Prop_Page_Height:
            *value = page.height;
            return cJB2_Error_OK;
        case cJB2_Prop_Page_Resolution_X:
            *value = page.resolutionX;
            return cJB2_Error_OK;
        case cJB2_Prop_Page_Resolution_Y:
            *value = page.resolutionY;
            return cJB2_Error_OK;
        default:
            return cJB2_Error_Invalid_Parameter;
    }
}

JB2_Error JB2_Document_Set_Page(JB2_Handle_Document document, unsigned long page) {
    if (!document) return cJB2_Error_Invalid_Pointer;
    return document->reader ? document->reader->SelectPage(page) : cJB2_Error_Invalid_State;
}

JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document document, long reductionX, long reductionY,
                                       JB2_Callback_Output output, void* user, long left, long top,
                                       long width, long height) {
    if (!document || !output) return cJB2_Error_Invalid_Pointer;
    if (!document->reader) return cJB2_Error_Invalid_State;
    if (reductionX != 1 || reductionY != 1 || left != 0 || top != 0 || width != 0 || height != 0)
        return document->reader->Fail(cJB2_Error_Unsupported,
                                      "Only whole pages at full resolution are decoded.");
    try {
        return document->reader->Decode(output, user);
    } catch (const std::bad_alloc&) {
        return cJB2_Error_Failure_Malloc;
    }
}

JB2_Error JB2_Document_End(JB2_Handle_Document* document) {
    if (!document || !*document) return cJB2_Error_Invalid_Pointer;
    const TMemory memory = (*document)->memory;
    (*document)->~JB2_Document_Context();
    memory.Release(*document);
    *document = nullptr;
    return cJB2_Error_OK;
}
