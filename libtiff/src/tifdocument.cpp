/*
 * Follows the chain of directories in a TIFF file to find its pages, and links new directories
 * into that chain when writing. While reading, m_currentNumber and m_currentOffset form a cursor
 * that only moves forward or restarts at the first page, and m_pageMap records which page each
 * offset belongs to, so that loops are noticed. The page count stays 0, meaning unknown, until the
 * end of the chain has been reached. While writing, m_patchPosition marks the offset field that
 * the next directory's position has to fill.
 */
#include "cvrntiff/tifdocument.h"

namespace TIFF {
namespace {

constexpr int kVersion = 42;
constexpr int kLittleEndianMark = 0x49;  // "II"
constexpr int kBigEndianMark = 0x4D;     // "MM"
constexpr long long kFirstOffsetField = 4;
constexpr unsigned long kInputBufferSize = 8192;
// A chain is cut after this many pages: a thousand times the pages of the
// largest scanned documents, it keeps the page map (some 64 bytes a page)
// within 64 MiB however many tiny overlapping directories a hostile file
// chains together.
constexpr int kMaxPages = 1 << 20;
// Entry count, entries and next offset of a directory.
constexpr long long kCountSize = 2;
constexpr long long kEntrySize = 12;

}  // namespace

CDocument::CDocument(ZAZ::IByteStream* stream, ZAZ::IErrorContext* context, bool forWriting)
    : m_forWriting(forWriting), m_context(context) {
    if (!ZAZ::IsValidPointer(stream)) return;
    if (forWriting)
        StartForWriting(stream);
    else
        OpenForReading(stream);
}

CDocument::~CDocument() = default;

// Any mismatch in the header returns before m_firstOffset is set, and OnIsValid judges a document
// opened for reading by that field.
void CDocument::OpenForReading(ZAZ::IByteStream* stream) {
    stream->Reset();
    m_stream = stream;
    m_input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(stream), false, kInputBufferSize);
    const int first = m_input->ReadChar();
    const int second = m_input->ReadChar();
    if (first != second || (first != kLittleEndianMark && first != kBigEndianMark)) return;
    // Must precede the version check, as every later number depends on the byte order.
    m_input->SetBigEndian(first == kBigEndianMark);
    if (m_input->ReadShort() != kVersion) return;
    const long long offset = static_cast<std::uint32_t>(m_input->ReadLong());
    m_firstOffset = offset < m_input->GetLength() ? offset : 0;
    m_currentOffset = m_firstOffset;
    m_currentNumber = 1;
    // Registers the first page so that a later directory linking back to it is recognised.
    if (m_firstOffset != 0) m_pageMap.emplace(m_firstOffset, 1);
}

// The last four header bytes are a zero placeholder for the first directory's offset, which
// UpdateIFDOffset fills in later.
void CDocument::StartForWriting(ZAZ::IByteStream* stream) {
    m_output = new ZAZ::CBufferedOutputStream(stream, false);
    static const unsigned char kHeader[] = {kLittleEndianMark, kLittleEndianMark, kVersion, 0, 0, 0, 0, 0};
    m_output->Write(kHeader, sizeof kHeader);
    m_patchPosition = kFirstOffsetField;
}

bool CDocument::OnIsValid() const {
    if (m_forWriting) return m_output && m_output->IsValid();
    return m_firstOffset != 0;
}

// Finds the next directory without decoding the entries. Returns its offset, 0 at the end of the
// chain or -1 when the directory cannot be read. For 10 entries at offset 8 the link is at 8 + 2 +
// 120 = 130.
long long CDocument::SkipDictionary(long long offset) {
    if (offset == 0) return 0;
    if (!m_input || !m_input->Seek(offset)) return -1;
    const int count = m_input->ReadShort();
    if (count <= 0 || count > CDictionary::kMaxEntries) return -1;
    // A directory cut off by the end of the input has no next offset.
    if (!m_input->Seek(offset + kCountSize + kEntrySize * count)) return 0;
    const long long next = static_cast<std::uint32_t>(m_input->ReadLong());
    const long long length = m_input->GetLength();
    return length > 0 && next <= length ? next : 0;
}

// The constant false lets callers record the count and report the failed move in one statement.
bool CDocument::EndChain(int pages) {
    m_pageCount = pages;
    return false;
}

// Moves the cursor to the next page. At the end it stands one past the last page with offset 0,
// hence the count of m_currentNumber - 1.
bool CDocument::Advance(long long next) {
    ++m_currentNumber;
    m_currentOffset = next;
    if (next == 0) return EndChain(m_currentNumber - 1);
    const auto [known, added] = m_pageMap.try_emplace(static_cast<std::uint64_t>(next), m_currentNumber);
    // A known offset is fine under the same number, as happens after SetPage has gone back to the
    // start. Under another number it is a loop: if page 3 links to page 1, the offset is known as
    // 1 while the cursor says 4, and the chain ends with 3 pages.
    if ((!added && known->second != m_currentNumber) || m_currentNumber > kMaxPages) {
        m_currentOffset = 0;
        return EndChain(m_currentNumber - 1);
    }
    return true;
}

// An unreadable directory ends the chain and is not counted: if the third is damaged, the count is
// 2.
bool CDocument::Step() {
    const long long next = SkipDictionary(m_currentOffset);
    if (next >= 0) return Advance(next);
    m_currentOffset = 0;
    return EndChain(m_currentNumber - 1);
}

// Directories link forward only, so an earlier page is reached by starting over. On success
// m_currentOffset is the directory of the requested page.
bool CDocument::SetPage(int number) {
    if (number <= 0 || (m_pageCount != 0 && m_pageCount < number)) return false;
    if (number < m_currentNumber) {
        m_currentNumber = 1;
        m_currentOffset = m_firstOffset;
    }
    while (m_currentNumber < number) {
        if (m_currentOffset == 0) return EndChain(m_currentNumber - 1);
        if (!Step()) return false;
    }
    return m_currentOffset != 0 || EndChain(m_currentNumber - 1);
}

// Walks to the end of the chain once and keeps the result. This moves the cursor, which the next
// SetPage corrects. A document whose header was not accepted gives -1.
int CDocument::GetPageCount() {
    if (m_pageCount != 0) return m_pageCount;
    if (m_currentNumber == 0) {
        m_pageCount = -1;
        return m_pageCount;
    }
    while (m_currentOffset != 0 && Step()) {
    }
    if (m_currentOffset == 0 && m_pageCount == 0) m_pageCount = m_currentNumber - 1;
    return m_pageCount;
}

CPage* CDocument::GetPage(int number) {
    if (m_firstOffset == 0 || number <= 0 || (m_pageCount != 0 && m_pageCount < number) || !SetPage(number))
        return nullptr;
    m_currentPage = new CPage(this);
    if (!m_currentPage->Read(m_currentOffset)) {
        m_currentPage = nullptr;
        return nullptr;
    }
    // Moves on to the following page, so that reading pages in order needs no skipping. Reaching
    // the end here does not affect the page being returned.
    Advance(m_currentPage->GetDictionary().GetNextOffset());
    return m_currentPage;
}

CPage* CDocument::CreatePage() {
    return new CPage(this);
}

long long CDocument::ValidateOffset(long long offset) const {
    if (offset < 0 || !m_input || offset > m_input->GetLength()) return 0;
    return offset;
}

// To be called right after a directory has been written, while its next-offset field is still the
// last four bytes of the output. A first directory at 8 with 10 entries ends at 134: the header's
// field gets 8, and 130 is kept for the next link.
bool CDocument::UpdateIFDOffset(long long offset) {
    if (!m_output || offset < 0 || offset > 0xFFFFFFFFll) return false;
    const long long end = m_output->Tell();
    // The position must return to the end, or later writes would overwrite existing data.
    if (!m_output->Seek(m_patchPosition) || !m_output->WriteLong(static_cast<std::uint32_t>(offset)) ||
        !m_output->Seek(end))
        return false;
    m_patchPosition = end - 4;
    m_currentOffset = offset;
    m_pageCount = m_currentNumber = m_currentNumber + 1;
    if (m_currentNumber == 1) m_firstOffset = offset;
    return true;
}

}  // namespace TIFF
