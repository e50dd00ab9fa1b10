#include "file/pdfobjectstream.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "file/pdfgenerator.h"
#include "file/pdfindirect.h"
#include "file/pdfparser.h"
#include "file/pdftokenizer.h"
#include "radeze/bsefilter.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfxref.h"

namespace PDF {

namespace {

constexpr unsigned long kDataBlockSize = 8192;

// The shortest header pair is a digit, a space and a digit, with a separator
// before the next pair: N pairs need at least 4 N - 1 bytes. A larger N is a
// claim the data cannot hold, so the entries are bounded by the header's
// length rather than allocated as claimed.
constexpr long long kMinPairBytes = 4;

long long MaxPairs(long long headerLength) {
    return (headerLength + 1) / kMinPairBytes;
}

// Without First nothing marks where the header ends, and the pairs are read
// up to the first token that is not an integer: a header of N pairs is looked
// for in no more than N times this many bytes, room for two integers of up to
// 20 characters (a 64-bit value and its sign) with the white space writers
// put around them. Data of white space or of one long word are given up on
// there, not decoded up to the limit.
constexpr long long kMaxPairBytesWithoutFirst = 64;

// First as stored: 0 for a value that is no integer, -1 when missing.
long long FirstPosition(const CObjectPtr& stream) {
    CObjectPtr first = stream->GetEntry("First");
    if (first != nullptr && first->IsReference()) first = first.GetProxy().GetValueObject();
    if (first == nullptr) return -1;
    return first->IsInteger() ? first->Tell() : 0;
}

// The first bytes of a decoded stream, up to a limit, read in blocks of a
// fixed size whatever the filters would prefer: what is read of them is kept.
class CCappedStream : public ZAZ::CFilter {
public:
    CCappedStream(IByteStream* source, long long limit) : ZAZ::CFilter(source, nullptr), m_limit(limit) {}

    bool OnIsSeekable() const override { return false; }
    long long OnGetLength() const override { return -1; }
    unsigned long OnGetPreferredBufferSize() const override { return kDataBlockSize; }
    bool OnReset() override {
        m_position = 0;
        return HasStream() && m_stream->Reset();
    }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        if (!HasStream() || m_position >= m_limit) return 0;
        count = static_cast<unsigned long>(std::min<long long>(count, m_limit - m_position));
        const unsigned long got = m_stream->Read(buffer, count);
        m_position += static_cast<long long>(got);
        return got;
    }
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }

private:
    long long m_limit;
};

// The data are decoded to their end, which lies within the first block.
bool EndsWithinOneBlock(ZAZ::CCachedInputStream& cache) {
    const long long length = cache.GetLength();
    return length > 0 && length < static_cast<long long>(kDataBlockSize) &&
           cache.GetCachedLength() == static_cast<unsigned long long>(length);
}

// Marks a load in progress for as long as it lives.
class CLoadingScope {
public:
    explicit CLoadingScope(bool& loading) : m_loading(loading) { m_loading = true; }
    ~CLoadingScope() { m_loading = false; }
    CLoadingScope(const CLoadingScope&) = delete;
    CLoadingScope& operator=(const CLoadingScope&) = delete;

private:
    bool& m_loading;
};

}  // namespace

// The collected text, the buffer over it and the generator that fills it.
struct CObjectStream::CCollecting {
    CCollecting()
        : pending(new ZAZ::CMemoryStream(0, kDataBlockSize)),
          output(new ZAZ::CBufferedOutputStream(pending.Get(), false)),
          writer(output.Get(), true) {}

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> pending;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output;
    CGenerator writer;
};

CObjectStream::CObjectStream(const CObjectPtr& object)
    : CObjectPtr(object),
      m_nStreamNumber(object != nullptr ? object->GetObjNumber() : 0),
      m_pFile(object != nullptr ? object->GetFile() : nullptr) {}

CObjectStream::~CObjectStream() = default;

bool CObjectStream::IsInUse() const {
    if (m_pFile == nullptr) return true;
    return m_pFile->GetXRefTable().GetEntry(m_nStreamNumber).kind == CXRefTable::eInUse;
}

bool CObjectStream::Load() {
    if (m_nCount != 0 || m_bDecoded) return true;
    TakeBackStreamObject();
    if (Get() == nullptr) return false;
    if (m_bLoading) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ObjStm {:d} is needed to load itself.", m_nStreamNumber);
        return false;
    }
    if (!IsInUse()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ObjStm {:d} is not an uncompressed object in use.",
                       m_nStreamNumber);
        return false;
    }
    const CLoadingScope scope(m_bLoading);
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Loading ObjStm {:d}.", m_nStreamNumber);
    const CObjectPtr claimed = Get()->GetEntry("N");
    const int count = claimed != nullptr ? claimed->GetIntegerValue() : 0;
    m_nFirst = FirstPosition(*this);
    if (count != 0 && m_nFirst == 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Invalid first object position in compressed object stream {:d}", m_nStreamNumber);
        return false;
    }
    if (m_nFirst > kMaxDecodedBytes) {
        ReportBeyondLimit();
        return false;
    }
    // Without objects the data hold nothing to read: they are not decoded.
    if (count <= 0) return true;
    m_bDecoded = true;
    if (!OpenDecodedData()) return true;
    ReadHeader(count);
    KeepSmallDataExactly();
    return true;
}

// Most writers put a few small objects in a stream, whose decoded data end
// within the first block the header was read from. Such data are kept as
// exactly their bytes, not in a block of the decoder's size, many times
// larger: 30,000 streams of one object each held 8 KB apiece.
void CObjectStream::KeepSmallDataExactly() {
    if (!EndsWithinOneBlock(*m_cache)) return;
    const long long length = m_cache->GetLength();
    // Read straight into the buffer the kept stream takes over.
    ZAZ::CBufferStream::TBuffer bytes(static_cast<std::size_t>(length));
    m_cache->Reset();
    if (m_cache->Read(bytes.data(), static_cast<unsigned long>(bytes.size())) != bytes.size()) return;
    const ZAZ::CObjectPtr<ZAZ::IByteStream> exact(new ZAZ::CBufferStream(std::move(bytes)));
    m_cache = new ZAZ::CCachedInputStream(exact);
    m_data = new ZAZ::CCachedInputReader(m_cache);
}

bool CObjectStream::OpenDecodedData() {
    m_pParser.reset();
    m_data = nullptr;
    m_cache = nullptr;
    const CByteStreamPtr decoded = Get()->GetDecodedStream();
    if (decoded == nullptr) return false;
    // The decoded data are kept only as far as the objects were read, and
    // never read beyond the limit, however far the filters would expand.
    const CByteStreamPtr capped = new CCappedStream(decoded, kMaxDecodedBytes);
    m_cache = new ZAZ::CCachedInputStream(capped);
    // Objects are loaded in the order their referrers are read, not in the
    // order of the data: each is read where it lies in the kept blocks.
    m_data = new ZAZ::CCachedInputReader(m_cache);
    if (m_data->IsValid()) return true;
    m_data = nullptr;
    return false;
}

void CObjectStream::ReadHeader(long long count) {
    // The pairs stand before First: the header is read through a window that
    // ends there, so a broken header reads no further.
    const long long headerLength =
        m_nFirst > 0 ? m_nFirst : std::min(kMaxDecodedBytes, count * kMaxPairBytesWithoutFirst);
    // A buffer no longer than the header: most are a few bytes, one for each
    // of thousands of streams.
    const auto bufferSize = static_cast<unsigned long>(std::min<long long>(headerLength, kDataBlockSize));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> header = new ZAZ::CBufferedInputStream(
        new ZAZ::CEmbeddedStream(m_data.Get(), 0, headerLength), false, bufferSize);
    CScanner scanner(header, Get(), m_pFile != nullptr ? m_pFile->GetValidateCompliance()->GetCode() : 0);
    // Entries grow with the pairs found, not with the count claimed.
    count = std::min(count, MaxPairs(headerLength));
    m_entries.clear();
    for (long long pair = 0; pair < count; ++pair) {
        scanner.GetToken();
        if (scanner.m_token != CScanner::eTokenInteger) break;
        CEntry entry{static_cast<int>(scanner.m_iValue), false, -1};
        scanner.GetToken();
        const bool complete = scanner.m_token == CScanner::eTokenInteger;
        if (complete) entry.nOffset = scanner.m_iValue;
        m_entries.push_back(entry);
        if (!complete) break;
    }
    m_nCount = static_cast<int>(m_entries.size());
}

std::optional<CObjectPtr> CObjectStream::ParseEntry(CParser& parser, int index) {
    const CEntry entry = m_entries[static_cast<std::size_t>(index)];
    long long position = 0;
    // A header offset that points before the data or past any position is
    // as unusable as a missing one.
    if (entry.nOffset < 0 || __builtin_add_overflow(m_nFirst, entry.nOffset, &position) || position < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid object position in compressed object stream {:d}",
                       m_nStreamNumber);
        return std::nullopt;
    }
    if (position >= kMaxDecodedBytes) {
        ReportBeyondLimit();
        return std::nullopt;
    }
    return parser.ParseCompressedValue(entry.nObjNumber, position);
}

void CObjectStream::ReportBeyondLimit() const {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Object stream {:d} places objects beyond {:d} decoded bytes.",
                   m_nStreamNumber, kMaxDecodedBytes);
}

long long CObjectStream::TakeDecodedBytes() {
    // Objects loaded again later may have read further.
    const long long cached = m_cache != nullptr ? static_cast<long long>(m_cache->GetCachedLength()) : 0;
    return cached - std::exchange(m_nCountedBytes, cached);
}

CObjectPtr CObjectStream::LoadObject(const CObjectPtr& object, int index) {
    if (!Load()) return CObjectPtr();
    if (index < 0 || index >= m_nCount) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Requested object index {:d} exceeds object stream index of object stream {:d}.",
                       index, m_nStreamNumber);
        return CObjectPtr();
    }
    if (object == nullptr || object->GetType() != eIndirect) return CObjectPtr();
    const int number = object->GetObjNumber();
    if (number != m_entries[static_cast<std::size_t>(index)].nObjNumber) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Object number mismatch in compressed object stream {:d}: {:d} {:d}", m_nStreamNumber,
                       number, m_entries[static_cast<std::size_t>(index)].nObjNumber);
        return CObjectPtr();
    }
    const std::optional<CObjectPtr> value = TakeValue(index);
    if (!value) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Failed to parse compressed object {:d} at index {:d} in object stream {:d}.", number,
                      index, m_nStreamNumber);
        return CObjectPtr();
    }
    static_cast<CIndirectObject&>(*object.Get()).SetLoaded(*value, CObjectPtr());
    return object;
}

std::optional<CObjectPtr> CObjectStream::TakeValue(int index) {
    // Objects collected but not yet written are read from their text.
    if (m_pCollecting != nullptr) {
        if (!m_pCollecting->output->Flush()) return std::nullopt;
        CParser parser(m_pFile,
                       new ZAZ::CBufferedInputStream(m_pCollecting->pending.Get(), false, kDataBlockSize));
        return ParseEntry(parser, index);
    }
    if (m_cache == nullptr || m_entries[static_cast<std::size_t>(index)].bFailed) return std::nullopt;
    // The parse owns its parser, and through it the data, while it runs: a
    // reference it resolves may start a repair, which loads and unloads
    // object streams, this one too, or load another object of this stream,
    // which is then read by a parser of its own.
    const ZAZ::CObjectPtr<ZAZ::CCachedInputStream> cache = m_cache;
    std::unique_ptr<CParser> parser = m_pParser != nullptr ? std::move(m_pParser) : NewParser();
    std::optional<CObjectPtr> value = ParseEntry(*parser, index);
    // Unloaded meanwhile (and maybe loaded again), the stream keeps nothing
    // of this parse.
    if (m_cache != cache) return value;
    // Each object is parsed from the kept data when it is loaded, and
    // loaded again from them after its value was dropped; a failure stands.
    if (!value) m_entries[static_cast<std::size_t>(index)].bFailed = true;
    if (m_pParser == nullptr) m_pParser = std::move(parser);
    return value;
}

std::unique_ptr<CParser> CObjectStream::NewParser() {
    // The reader made at load goes to the first parser; a parser made while
    // another one parses (a nested load) reads through a reader of its own.
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> reader = m_data;
    m_data = nullptr;
    if (reader == nullptr) reader = new ZAZ::CCachedInputReader(m_cache);
    return std::make_unique<CParser>(m_pFile, reader);
}

CObjectPtr CObjectStream::GetValue(int index) const {
    if (m_pFile == nullptr || index < 0 || index >= m_nCount) return CObjectPtr();
    return m_pFile->GetObject(m_entries[static_cast<std::size_t>(index)].nObjNumber, 0);
}

int CObjectStream::FindIndex(int number) {
    if (m_byNumber.empty()) {
        m_byNumber.reserve(static_cast<std::size_t>(m_nCount));
        for (int index = 0; index < m_nCount; ++index)
            m_byNumber.emplace_back(m_entries[static_cast<std::size_t>(index)].nObjNumber, index);
        std::sort(m_byNumber.begin(), m_byNumber.end());
    }
    const auto found = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), std::make_pair(number, 0));
    return found != m_byNumber.end() && found->first == number ? found->second : -1;
}

void CObjectStream::KeepOnlyData() {
    // Beside data of a block or more the reader and parser cost little, and
    // a reader made anew for each object of streams read by turns would look
    // for its window in the blocks again.
    if (m_cache == nullptr || !EndsWithinOneBlock(*m_cache) || IsCollecting()) return;
    m_pParser.reset();
    m_data = nullptr;
    // Decoded to their end, the data need the stream object no more: let go
    // of, it is unloaded once only the file's table holds it, and taken from
    // the table again when the stream is loaded anew or stored into.
    if (m_pFile != nullptr) CObjectPtr::operator=(CObjectPtr());
}

void CObjectStream::TakeBackStreamObject() {
    if (Get() == nullptr && m_pFile != nullptr) CObjectPtr::operator=(m_pFile->GetObject(m_nStreamNumber, 0));
}

void CObjectStream::Unload() {
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Unloading ObjStm {:d}.", m_nStreamNumber);
    m_pParser.reset();
    m_data = nullptr;
    m_cache = nullptr;
    m_nCountedBytes = 0;
    m_pCollecting.reset();
    if (Get() != nullptr) Get()->Unload();
    m_entries = {};
    m_byNumber = {};
    m_nCount = 0;
    m_bDecoded = false;
}

// ------------------------------------------------------------------ writing

bool CObjectStream::StoreObject(const CObjectPtr& object) {
    TakeBackStreamObject();
    if (object == nullptr || Get() == nullptr) return false;
    if (m_pCollecting == nullptr) m_pCollecting = std::make_unique<CCollecting>();
    CCollecting& collecting = *m_pCollecting;
    m_byNumber = {};
    const long long offset = collecting.output->Tell();
    bool written = false;
    {
        // The stream is encrypted as a whole, never its objects one by one.
        const CFile::CHandlerSetAside clear(m_pFile);
        written = collecting.writer.GenerateObject(object) && collecting.output->Flush();
    }
    if (!written) return false;
    const int number = object->GetObjNumber();
    PlaceFor(number).nOffset = offset;
    if (number != m_nStreamNumber && m_pFile != nullptr)
        m_pFile->GetXRefTable().AddNewEntry(number, 0, -1, m_nStreamNumber, m_nCount - 1);
    if (collecting.pending->GetLength() > m_nObjStmLengthThreshold) return Flush(true);
    return true;
}

CObjectStream::CEntry& CObjectStream::PlaceFor(int number) {
    const bool here =
        m_pFile != nullptr && m_pFile->GetXRefTable().GetObjStreamNumber(number) == m_nStreamNumber;
    const auto old = here ? std::find_if(m_entries.begin(), m_entries.begin() + m_nCount,
                                         [number](const CEntry& entry) { return entry.nObjNumber == number; })
                          : m_entries.begin() + m_nCount;
    if (old != m_entries.begin() + m_nCount) {
        // The entries behind move one place forward, and so do their indexes.
        std::rotate(old, old + 1, m_entries.begin() + m_nCount);
        for (int index = static_cast<int>(old - m_entries.begin()); index < m_nCount - 1; ++index)
            m_pFile->GetXRefTable().UpdateObjectIndex(m_entries[static_cast<std::size_t>(index)].nObjNumber,
                                                      index);
    } else {
        m_entries.resize(static_cast<std::size_t>(m_nCount) + 1);
        ++m_nCount;
    }
    // The object gets new text: whether its old text parsed does not count.
    CEntry& place = m_entries[static_cast<std::size_t>(m_nCount) - 1];
    place.nObjNumber = number;
    place.bFailed = false;
    return place;
}

std::string CObjectStream::HeaderText() const {
    std::string header;
    // Room for any 64-bit integer with its sign and terminator.
    char digits[24];
    for (int index = 0; index < m_nCount; ++index) {
        const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
        header += CGenerator::i64toa(entry.nObjNumber, digits, sizeof digits, false);
        header += ' ';
        header += CGenerator::i64toa(entry.nOffset, digits, sizeof digits, false);
        header += index + 1 < m_nCount ? ' ' : '\n';
    }
    return header;
}

bool CObjectStream::Flush(bool unload) {
    if (m_pCollecting == nullptr) return true;
    const bool written = WriteStream();
    if (unload) Unload();
    return written;
}

bool CObjectStream::WriteStream() {
    CObject* stream = Get();
    stream->AddEntry("Type", new CNameObject("ObjStm"));
    stream->AddEntry("N", new CIntegerObject(m_nCount));
    const std::string header = HeaderText();
    m_nFirst = static_cast<long long>(header.size());
    stream->AddEntry("First", new CIntegerObject(m_nFirst));
    ZAZ::CMemoryStream& pending = *m_pCollecting->pending;
    if (!m_pCollecting->output->Flush()) return false;

    CByteStreamPtr encoder = stream->GetEncodeFilter("FlateDecode", CObjectPtr());
    if (encoder == nullptr) return false;
    const auto* text = reinterpret_cast<const unsigned char*>(header.data());
    if (!encoder->WriteAll(text, static_cast<unsigned long>(header.size())) || !pending.Reset() ||
        !encoder->Copy(&pending))
        return false;
    // Released, the encoder writes the end of the compressed data.
    encoder = nullptr;

    const long long textLength = pending.GetLength();
    const CObjectPtr data = stream->GetStreamObject();
    IByteStream* compressed = data != nullptr ? data->GetSourceStream() : nullptr;
    const long long dataLength = compressed != nullptr ? compressed->GetLength() : 0;
    // The file locks a stream still collecting while it stores the other
    // objects of a revision.
    if (stream->IsLocked()) stream->Unlock();
    if (!stream->Store(false)) return false;
    const long long saved = textLength + 20LL * m_nCount - dataLength - 120;
    if (m_pFile != nullptr) m_pFile->AddSavedBytes(saved);
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Flushed ObjStm {:d} (saved bytes: {:d})", m_nStreamNumber, saved);
    return true;
}

}  // namespace PDF
