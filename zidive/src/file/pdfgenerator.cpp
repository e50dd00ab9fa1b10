#include "file/pdfgenerator.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "file/pdfindirect.h"
#include "file/pdfsigplaceholder.h"
#include "file/pdfxrefstream.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

// The work buffer and the buffers of stoa grow in steps of this many bytes, so
// that a run of long strings does not reallocate for each one.
constexpr std::size_t kWorkBufferStep = 65536;
// Room for any integer, and for any real that zaz_ftoa writes (at most 39
// integer digits, or "0." with 37 zeros and 12 digits, a sign, a terminator).
constexpr int kNumberText = 64;
// Decimal fields of sprintf without a width hold any 32-bit value with its
// sign; hexadecimal ones any 32-bit value.
constexpr int kDecimalField = 12;
constexpr int kHexField = 9;
// Readers take a number written without a point as an integer, and integers
// beyond 32 bits, the range ISO 32000 gives them, overflow in some readers
// (qpdf drops the whole value that holds a 39-digit one): a real of greater
// magnitude keeps a point.
constexpr double kLargestRealWithoutPoint = 2147483647.0;

const char kHexDigits[] = "0123456789ABCDEF";

// Longest form of a string of length bytes, with its terminator.
std::size_t LongestStringForm(int length) {
    return 2 * static_cast<std::size_t>(length < 0 ? 0 : length) + 3;
}

std::size_t RoundUpToStep(std::size_t bytes) {
    return (bytes + kWorkBufferStep - 1) / kWorkBufferStep * kWorkBufferStep;
}

// The letter of a byte written as a backslash and one character, or 0.
char ShortEscape(unsigned char byte) {
    switch (byte) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '(':
        case ')':
        case '\\':
            return static_cast<char>(byte);
        default:
            return 0;
    }
}

// Bytes that the literal form spends on byte.
int LiteralWidth(unsigned char byte) {
    if (ShortEscape(byte) != 0) return 2;
    return byte >= 0x20 && byte <= 0x7E ? 1 : 4;
}

char* WriteLiteral(const unsigned char* bytes, int length, char* out) {
    *out++ = '(';
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (const char escape = ShortEscape(byte)) {
            *out++ = '\\';
            *out++ = escape;
        } else if (byte < 0x20 || byte > 0x7E) {
            *out++ = '\\';
            *out++ = static_cast<char>('0' + (byte >> 6));
            *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
            *out++ = static_cast<char>('0' + (byte & 7));
        } else {
            *out++ = static_cast<char>(byte);
        }
    }
    *out++ = ')';
    return out;
}

char* WriteHex(const unsigned char* bytes, int length, char* out) {
    *out++ = '<';
    for (int i = 0; i < length; ++i) {
        *out++ = kHexDigits[bytes[i] >> 4];
        *out++ = kHexDigits[bytes[i] & 15];
    }
    *out++ = '>';
    return out;
}

// sprintf's 8-bit and UTF-16 variants differ only in their strings.
template <class T>
class CFormatter {
public:
    explicit CFormatter(T* out) : m_out(out), m_start(out) {}

    int Run(const T* format, va_list arguments) {
        va_list rest;
        va_copy(rest, arguments);
        for (const T* p = format; p != nullptr && *p != 0;) {
            const T c = *p++;
            if (c == '\\') {
                p = Escape(p);
            } else if (c != '%') {
                *m_out++ = c;
            } else if (*p == '%') {
                *m_out++ = *p++;
            } else {
                ZAZ::TFormatDirective directive;
                p = directive.Parse(p);
                if (*p != 0) Convert(*p++, directive, rest);
            }
        }
        va_end(rest);
        *m_out = 0;
        return static_cast<int>(m_out - m_start);
    }

private:
    // p follows the backslash; returns the position after the escape.
    const T* Escape(const T* p) {
        static const char kEscapes[] = "b\bf\fn\nr\rt\t";
        if (*p == 0) return p;
        if (*p >= '0' && *p <= '9') {
            unsigned int value = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                value = (value * 8 + static_cast<unsigned int>(*p - '0')) & 0xFF;
            *m_out++ = static_cast<T>(value);
            return p;
        }
        const char* escape = *p < 0x80 ? std::strchr(kEscapes, static_cast<char>(*p)) : nullptr;
        *m_out++ =
            escape != nullptr && *p != 0 && (escape - kEscapes) % 2 == 0 ? static_cast<T>(escape[1]) : *p;
        return p + 1;
    }

    void Append(const char* text) {
        while (*text != 0) *m_out++ = static_cast<T>(static_cast<unsigned char>(*text++));
    }

    // Is letter one of the conversions in letters?
    static bool OneOf(T letter, const char* letters) {
        return letter != 0 && letter < 0x80 && std::strchr(letters, static_cast<char>(letter)) != nullptr;
    }

    void Convert(T letter, const ZAZ::TFormatDirective& directive, va_list& arguments) {
        ZAZ::TFormatDirective::TField field;
        if (OneOf(letter, "cC")) {
            *m_out++ = static_cast<T>(va_arg(arguments, int));
        } else if (OneOf(letter, "di")) {
            Append(directive.FormatSigned(va_arg(arguments, int), field, kDecimalField));
        } else if (OneOf(letter, "xX")) {
            Append(directive.FormatHex(va_arg(arguments, unsigned int), field, kHexField));
        } else if (OneOf(letter, "efgEG")) {
            Append(Real(directive, va_arg(arguments, double), field));
        } else if (letter == 's') {
            CopyOwnWidth(va_arg(arguments, const T*));
        } else if (letter == 'S') {
            CopyOtherWidth(arguments);
        } else {
            va_arg(arguments, int);
            *m_out++ = '%';
            *m_out++ = letter;
        }
    }

    void CopyOwnWidth(const T* text) {
        if (text == nullptr) return Append("(null)");
        while (*text != 0) *m_out++ = *text++;
    }

    // UTF-16 to WinAnsiEncoding; a character without a code becomes a bullet.
    void CopyOtherWidth(va_list& arguments) requires(sizeof(T) == 1) {
        const auto* text = va_arg(arguments, const unsigned short*);
        if (text == nullptr) return Append("(null)");
        const CSimpleEncoding& encoding = CEncoding::m_winansi;
        for (; *text != 0; ++text) {
            const int code = encoding.Encode(*text);
            *m_out++ = static_cast<T>(code >= 0 ? code : encoding.Encode("bullet"));
        }
    }

    // WinAnsiEncoding to UTF-16; a byte without exactly one value becomes 0.
    void CopyOtherWidth(va_list& arguments) requires(sizeof(T) == 2) {
        const auto* text = va_arg(arguments, const char*);
        if (text == nullptr) return Append("(null)");
        const CSimpleEncoding& encoding = CEncoding::m_winansi;
        for (; *text != 0; ++text) {
            unsigned short unicode = 0;
            if (encoding.GetUnicodes(static_cast<unsigned char>(*text), &unicode, 1) != 1) unicode = 0;
            *m_out++ = unicode;
        }
    }

    static const char* Real(const ZAZ::TFormatDirective& directive, double value,
                            ZAZ::TFormatDirective::TField& field) {
        if constexpr (sizeof(T) == 1) return directive.FormatReal(value, field);
        return zaz_ftoa(field, ZAZ::TFormatDirective::kFieldSize, 0, -1, value);
    }

    T* m_out;
    T* const m_start;
};

// How an entry of the table appears in the cross-reference section of the
// revision being written. What is listed is decided by the entry's kind and
// position, never by whether an object happens to be in memory: an old
// object that was never loaded is no less in use.
struct CListedEntry {
    enum TKind { eOmitted, eFree, eInUse, eCompressed };
    TKind kind = eOmitted;
    long long first = 0;  // position, or the number of the object stream
    int second = 0;       // generation, or the index in the object stream
};

class CSectionListing {
public:
    // compressed: whether the section can list entries in object streams (a
    // table cannot); header: where the header stands in positions of the
    // table (after a rebuild, which counts from the input's first byte).
    CSectionListing(CXRefTable& table, long long revisionStart, bool compressed, long long header)
        : m_table(table),
          m_nSize(table.GetSize()),
          m_nRevisionStart(revisionStart),
          m_bCompressed(compressed),
          m_nHeader(header) {}

    int Size() const { return m_nSize; }
    bool IsUpdate() const { return m_nRevisionStart > 0; }

    // Entries from 1. An update leaves out every entry that an older section
    // already states: objects at positions before the revision, and free
    // entries other than those of numbers freed since that section.
    CListedEntry Get(int number) const {
        const CXRefTable::CEntry& entry = m_table.GetEntry(number);
        switch (entry.kind) {
            case CXRefTable::eInUse:
                if (entry.nFirst < 0) return {CListedEntry::eFree};
                if (entry.nFirst < m_nRevisionStart) return {};
                // Positions are counted from the header: one before it is
                // reached by none.
                if (entry.nFirst < m_nHeader) return {CListedEntry::eFree};
                return {CListedEntry::eInUse, entry.nFirst - m_nHeader, entry.nSecond};
            case CXRefTable::eCompressed:
                if (m_bCompressed && PositionOf(static_cast<int>(entry.nFirst)) >= m_nRevisionStart)
                    return {CListedEntry::eCompressed, entry.nFirst, entry.nSecond};
                // Not in this revision, or not expressible: a new file has
                // nothing else under the number.
                return IsUpdate() ? CListedEntry{} : CListedEntry{CListedEntry::eFree};
            default:
                if (entry.bFreed) return {CListedEntry::eFree, 0, entry.nSecond};
                return IsUpdate() ? CListedEntry{} : CListedEntry{CListedEntry::eFree};
        }
    }

    // The first free number above number, 0 when there is none. Asked with
    // numbers that never decrease, so the whole section is scanned once.
    int NextFree(int number) {
        if (m_nFreeAbove <= number) {
            int k = std::max(number + 1, m_nScanned);
            while (k < m_nSize && Get(k).kind != CListedEntry::eFree) ++k;
            m_nScanned = m_nFreeAbove = k;
        }
        return m_nFreeAbove < m_nSize ? m_nFreeAbove : 0;
    }

private:
    // Where an object stream was written; -1 when it was not.
    long long PositionOf(int streamNumber) const {
        const CXRefTable::CEntry& entry = m_table.GetEntry(streamNumber);
        return entry.kind == CXRefTable::eInUse ? entry.nFirst : -1;
    }

    CXRefTable& m_table;
    const int m_nSize;
    const long long m_nRevisionStart;
    const bool m_bCompressed;
    const long long m_nHeader;
    int m_nFreeAbove = 0;
    int m_nScanned = 1;
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

CGenerator::CGenerator(CFile* file) : m_pFile(file), m_bObjectStreamMode(false) {
    if (file != nullptr) m_target = file->GetOutputStream();
    m_output = new ZAZ::CBufferedOutputStream(m_target.Get(), false, kFileBufferSize);
}

CGenerator::CGenerator(ZAZ::CBufferedOutputStream* stream, bool objectStreamMode)
    : m_pFile(nullptr), m_output(stream), m_bObjectStreamMode(objectStreamMode) {
    // Without a stream the bytes go nowhere.
    if (m_output == nullptr) m_output = new ZAZ::CBufferedOutputStream(nullptr, false);
}

CGenerator::~CGenerator() = default;

void CGenerator::ReleaseOutput() {
    m_output = new ZAZ::CBufferedOutputStream(nullptr, false);
    m_target = nullptr;
}

// ------------------------------------------------------------------- values

namespace {

// The /Contents string of a signature dictionary, which an encrypted file
// keeps unencrypted, as it was read.
bool IsSignatureValue(const CObjectPtr& dictionary, const char* key, const CObjectPtr& value) {
    return std::strcmp(key, "Contents") == 0 && value != nullptr && value->GetType() == eString &&
           !value->IsSpecial() && IsSignatureDictionary(dictionary);
}

}  // namespace

template <bool bLineBreaks>
void CGenerator::GenerateValue(const CObjectPtr& value) {
    if (value == nullptr) return Write("null");
    switch (value->GetType()) {
        case eNull:
            return Write("null");
        case eBoolean:
            return Write(value->GetBooleanValue() ? "true" : "false");
        case eInteger:
            return WriteInt(value->Tell());
        case eReal:
            return WriteReal(value->GetRealValue());
        case eString:
            if (value->IsSpecial()) return GenerateContentsPlaceholder(*value);
            return WriteObjectString(value->GetStringValue());
        case eName:
            return WriteName(value->GetName());
        case eArray:
            if (value->IsSpecial()) return GenerateByteRange(value);
            return GenerateArray(value);
        case eDictionary:
            return GenerateDictionary<bLineBreaks>(value);
        case eIndirect:
            return GenerateReference(value);
        case eStream:
            return;
    }
}

template <bool bLineBreaks>
void CGenerator::GenerateDictionary(const CObjectPtr& dictionary) {
    Write(bLineBreaks ? "<<\n" : "<<");
    if (dictionary == nullptr) return Write(">>");
    const int end = dictionary->GetEnd();
    for (int position = dictionary->GetBegin(); position != end; position = dictionary->GetNext(position)) {
        const char* key = dictionary->GetKey(position);
        WriteName(key);
        Write(" ");
        const CObjectPtr value = dictionary->GetValue(position);
        if (m_pEncryptor != nullptr && IsSignatureValue(dictionary, key, value))
            WriteString(value->GetStringValue());
        else
            GenerateValue<true>(value);
        if constexpr (bLineBreaks) Write("\n");
    }
    Write(">>");
}

template void CGenerator::GenerateValue<true>(const CObjectPtr&);
template void CGenerator::GenerateValue<false>(const CObjectPtr&);
template void CGenerator::GenerateDictionary<true>(const CObjectPtr&);
template void CGenerator::GenerateDictionary<false>(const CObjectPtr&);

void CGenerator::GenerateArray(const CObjectPtr& array) {
    Write("[");
    const int size = array != nullptr ? array->GetSize() : 0;
    for (int index = 0; index < size; ++index) {
        if (index != 0) Write(" ");
        GenerateValue<true>(array->GetAt(index));
    }
    Write("]");
}

void CGenerator::GenerateReference(const CObjectPtr& object) {
    WriteInt(object != nullptr ? object->GetObjNumber() : 0);
    Write(" ");
    WriteInt(object != nullptr ? object->GetGenNumber() : 0);
    Write(" R");
}

void CGenerator::GenerateContentsPlaceholder(CObject& value) {
    auto* contents = dynamic_cast<CContentsObject*>(&value);
    if (contents == nullptr) return WriteString(value.GetStringValue());
    contents->SetPosition(m_output->Tell() - HeaderOffset());
    Write("<");
    static const char kZeros[] = "0000000000000000000000000000000000000000000000000000000000000000";
    for (long long digits = contents->GetWidth() - 2; digits > 0;) {
        const long long piece = std::min<long long>(digits, sizeof kZeros - 1);
        Write(kZeros, static_cast<std::size_t>(piece));
        digits -= piece;
    }
    Write(">");
}

void CGenerator::GenerateByteRange(const CObjectPtr& value) {
    auto* byteRange = dynamic_cast<CByteRangeObject*>(value.Get());
    const long long start = m_output->Tell();
    GenerateArray(value);
    if (byteRange != nullptr) byteRange->SetPlacement(start - HeaderOffset(), m_output->Tell() - start);
}

// ------------------------------------------------------------------ objects

long long CGenerator::HeaderOffset() const {
    return m_pFile != nullptr ? m_pFile->GetHeaderOffset() : 0;
}

long long CGenerator::RebuiltHeaderOffset() const {
    return m_pFile != nullptr ? m_pFile->GetRebuiltHeaderOffset() : 0;
}

bool CGenerator::SeekToEnd() {
    // Still where the last object ended: nothing was written since.
    if (m_nObjectsEnd >= 0 && m_output->Tell() == m_nObjectsEnd) return true;
    const long long end = m_output->GetLength();
    return m_output->Tell() == end || m_output->Seek(end);
}

CSecurityHandler* CGenerator::EncryptorFor(const CObjectPtr& object) const {
    CSecurityHandler* handler = m_pFile != nullptr ? m_pFile->GetHandler() : nullptr;
    return handler == nullptr || m_pFile->IsStoredInClear(object) ? nullptr : handler;
}

bool CGenerator::GenerateObject(const CObjectPtr& object) {
    if (object == nullptr || object->GetType() != eIndirect || !object->IsDirty() || object->IsLocked())
        return true;
    CSecurityHandler* handler = EncryptorFor(object);
    // Without a key nothing can be encrypted, and an encrypted file must not
    // receive plain text.
    if (handler != nullptr && !handler->IsAuthenticated()) return false;
    if (handler != nullptr) handler->SetObject(object);
    struct CEncryptorScope {
        CSecurityHandler*& slot;
        ~CEncryptorScope() { slot = nullptr; }
    } scope{m_pEncryptor = handler};
    if (!SeekToEnd()) return false;
    CStreamData data;
    if (!PrepareStreamData(object, data)) return false;

    const long long start = m_output->Tell();
    if (!m_bObjectStreamMode) {
        WriteInt(object->GetObjNumber());
        Write(" ");
        WriteInt(object->GetGenNumber());
        Write(" obj\n");
    }
    m_bEncryptionFailed = false;
    GenerateValue<true>(object->GetValueObject());
    Write("\n");

    long long dataLength = 0;
    if (m_bEncryptionFailed || (data.source != nullptr && !GenerateStreamData(object, data, dataLength))) {
        // Kept for another attempt; the object has no new position.
        object->SetStreamObject(data.streamObject);
        if (data.lengthObject != nullptr) data.lengthObject->Unlock();
        return false;
    }
    if (!m_bObjectStreamMode) {
        Write("endobj\n");
        object->Seek(start - HeaderOffset());
    }
    m_nObjectsEnd = m_output->Tell();
    if (data.lengthObject == nullptr) return true;
    data.lengthObject->SetValueObject(new CIntegerObject(dataLength));
    data.lengthObject->Unlock();
    return GenerateObject(data.lengthObject);
}

bool CGenerator::PrepareStreamData(const CObjectPtr& object, CStreamData& data) {
    data.streamObject = object->GetStreamObject();
    if (data.streamObject == nullptr) return true;
    if (m_target != nullptr) data.source = data.streamObject->GetSourceStream();
    if (data.source != nullptr && !data.source->IsValid()) data.source = nullptr;
    CSecurityHandler* handler = m_pEncryptor;
    const bool encrypted =
        data.source != nullptr && handler != nullptr && handler->GetStreamAlgorithm() != nullptr;
    if (encrypted) {
        // Failing here leaves the object as it was: plain data must never
        // go into an encrypted file.
        data.target = handler->CreateEncryptFilter(m_output.Get(), object);
        if (data.target == nullptr) return false;
    } else {
        data.target = m_output.Get();
    }
    // Made before the dictionary is written: a filter that cannot be built
    // leaves the dictionary.
    if (data.source != nullptr) data.sink = data.streamObject->GetSinkFilter(data.target.Get());
    if (data.sink != nullptr || (data.source != nullptr && data.source->GetLength() == -1)) {
        // The length is known only once the data are written.
        data.lengthObject = m_pFile->CreateObject(0, 0, kNoObjectStream);
        if (data.lengthObject == nullptr) return false;
        data.lengthObject->Lock();
        object->AddEntry("Length", data.lengthObject);
    } else {
        const long long length = data.source != nullptr ? data.source->GetLength() : 0;
        object->AddEntry("Length", new CIntegerObject(encrypted ? handler->GetStreamLength(length) : length));
    }
    object->SetStreamObject(CObjectPtr());
    return true;
}

bool CGenerator::GenerateStreamData(const CObjectPtr& object, CStreamData& data, long long& dataLength) {
    Write("stream\n");
    const long long start = m_output->Tell();
    if (!data.source->Reset()) return false;
    IByteStream* into = data.sink != nullptr ? data.sink.Get() : data.target.Get();
    if (!into->Copy(data.source.Get())) return false;
    // Released before the end is taken: that finishes the encoding and the
    // encryption.
    data.sink = nullptr;
    data.target = nullptr;
    data.source = nullptr;
    const long long end = m_output->Tell();
    if (end < start) return false;
    Write("\nendstream\n");
    dataLength = end - start;
    object->SetStreamObject(new CEmbeddedStreamObject(object, start - HeaderOffset(), dataLength));
    return true;
}

// -------------------------------------------------------------------- frame

void CGenerator::GenerateHeader() {
    const ZAZ::CMajorMinorVersion version =
        m_pFile != nullptr ? m_pFile->GetVersion() : ZAZ::CMajorMinorVersion{1, 4};
    Write(m_pFile != nullptr && m_pFile->IsFdf() ? "%FDF-" : "%PDF-");
    Write(VersionText(version).c_str());
    Write("\n%\xE2\xE3\xCF\xD3\n");
}

void CGenerator::GenerateRevSep() {
    SeekToEnd();
    Write("\n");
}

namespace {

// An update stores every changed object; a new file those written and
// changed since, whose entries would name what they held before (its owner
// stores its new objects itself, and one never stored may be meant for
// nothing).
bool IsStoredAtFlush(const CXRefTable::CEntry& entry, long long revisionStart) {
    if (entry.pObject == nullptr) return false;  // never loaded, hence unchanged
    const bool written =
        entry.kind == CXRefTable::eCompressed || (entry.kind == CXRefTable::eInUse && entry.nFirst >= 0);
    if (revisionStart == 0 && !written) return false;
    const CObjectPtr object(entry.pObject);
    return object->Tell() < 0 && !object->IsLocked();
}

}  // namespace

bool CGenerator::StoreObjects(CXRefTable& table, long long revisionStart) {
    // Storing may add objects (the length of a stream), which are stored in
    // turn.
    bool stored = true;
    table.ForEachEntry([&stored, revisionStart](int, const CXRefTable::CEntry& entry) {
        if (stored && IsStoredAtFlush(entry, revisionStart)) stored = CObjectPtr(entry.pObject)->Store(true);
    });
    return stored;
}

bool CGenerator::HasObjectsToStore(CXRefTable& table, long long revisionStart) {
    bool found = false;
    table.ForEachEntry([&found, revisionStart](int, const CXRefTable::CEntry& entry) {
        found = found || IsStoredAtFlush(entry, revisionStart);
    });
    return found;
}

long long CGenerator::GetLength() const {
    return m_output->GetLength() - HeaderOffset();
}

void CGenerator::WriteXrefLine(long long first, int generation, char kind) {
    char line[20];
    char digits[kNumberText];
    std::memcpy(line, i64toa(first, digits, 11, true), 10);
    line[10] = ' ';
    std::memcpy(line + 11, i64toa(generation, digits, 6, true), 5);
    line[16] = ' ';
    line[17] = kind;
    line[18] = '\r';
    line[19] = '\n';
    Write(line, sizeof line);
}

void CGenerator::GenerateXref(long long position, CXRefTable& table, long long revisionStart) {
    m_output->Seek(position + HeaderOffset());
    Write("xref\n");
    CSectionListing listing(table, revisionStart, false, RebuiltHeaderOffset());
    const int size = listing.Size();
    const auto subsection = [this](int first, int count) {
        WriteInt(first);
        Write(" ");
        WriteInt(count);
        Write("\n");
    };
    if (!listing.IsUpdate()) {
        subsection(0, size);
    } else if (listing.NextFree(0) != 0) {
        subsection(0, 1);
    }
    if (!listing.IsUpdate() || listing.NextFree(0) != 0) WriteXrefLine(listing.NextFree(0), 65535, 'f');

    int run = 0;  // lines left in the open subsection of an update
    for (int number = 1; number < size; ++number) {
        const CListedEntry entry = listing.Get(number);
        if (entry.kind == CListedEntry::eOmitted) {
            run = 0;
        } else if (entry.kind == CListedEntry::eFree) {
            // An update gives each free entry a subsection of its own.
            if (listing.IsUpdate()) subsection(number, 1);
            run = 0;
            WriteXrefLine(listing.NextFree(number), entry.second, 'f');
        } else {
            if (listing.IsUpdate() && run == 0) {
                while (number + run < size && listing.Get(number + run).kind == CListedEntry::eInUse) ++run;
                subsection(number, run);
            }
            --run;
            WriteXrefLine(entry.first, entry.second, 'n');
        }
    }
}

long long CGenerator::GenerateXrefStm(long long position, CXRefTable& table, long long revisionStart,
                                      const CObjectPtr& trailer) {
    const CObjectPtr stream =
        m_pFile != nullptr ? m_pFile->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (stream == nullptr) return -1;
    stream->Lock();
    stream->SetValueObject(trailer != nullptr ? trailer : CObjectPtr(new CDictionaryObject()));
    stream->AddEntry("Type", new CNameObject("XRef"));
    CSectionListing listing(table, revisionStart, true, RebuiltHeaderOffset());
    const int size = listing.Size();
    stream->AddEntry("Size", new CIntegerObject(size));
    // New data mark the stream dirty, so it is placed after that.
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> out =
        new ZAZ::CBufferedOutputStream(stream->GetEncodeFilter("FlateDecode", nullptr).Get(), true);
    // Lists itself.
    stream->Seek(position);
    // At most one entry per number: reserved at once, the list does not
    // pass through copies of itself as it grows.
    std::vector<CXRefStream::CWriteEntry> entries;
    entries.reserve(static_cast<std::size_t>(std::max(size, 0)));
    CObjectPtr index = new CArrayObject();
    {
        const bool update = listing.IsUpdate();
        int first = 0, count = 0;  // the open subsection
        const auto list = [&](int number, int type, unsigned long long second, unsigned long long third) {
            if (count != 0 && first + count != number) {
                index->Add(new CIntegerObject(first));
                index->Add(new CIntegerObject(count));
                count = 0;
            }
            if (count++ == 0) first = number;
            entries.push_back({type, second, third});
        };
        if (!update || listing.NextFree(0) != 0)
            list(0, 0, static_cast<unsigned>(listing.NextFree(0)), 0xFFFF);
        for (int number = 1; number < size; ++number) {
            const CListedEntry entry = listing.Get(number);
            if (entry.kind == CListedEntry::eFree) {
                list(number, 0, static_cast<unsigned>(listing.NextFree(number)),
                     static_cast<unsigned>(entry.second));
            } else if (entry.kind != CListedEntry::eOmitted) {
                list(number, entry.kind == CListedEntry::eInUse ? 1 : 2,
                     static_cast<unsigned long long>(entry.first), static_cast<unsigned>(entry.second));
            }
        }
        if (count != 0) {
            index->Add(new CIntegerObject(first));
            index->Add(new CIntegerObject(count));
        }
    }
    const CXRefStream::TWidths widths = CXRefStream::GetWriteWidths(entries);
    CObjectPtr w = new CArrayObject();
    for (const int width : widths) w->Add(new CIntegerObject(width));
    stream->AddEntry("W", w);
    CXRefStream::WriteEntries(*out, widths, entries);
    // Releasing the entry stream finishes the compression.
    out = nullptr;
    CObjectPtr parameters = new CDictionaryObject();
    parameters->AddEntry("Predictor", new CIntegerObject(CXRefStream::kPredictor));
    parameters->AddEntry("Columns", new CIntegerObject(widths[0] + widths[1] + widths[2]));
    stream->AddEntry("DecodeParms", parameters);
    stream->Unlock();
    stream->AddEntry("Index", index);
    const CObjectPtr data = stream->GetStreamObject();
    const CByteStreamPtr source(data != nullptr ? data->GetSourceStream() : nullptr);
    const long long length = source != nullptr ? source->GetLength() : -1;
    const bool stored = m_pFile->StoreObject(stream, false);
    stream->Unload();
    return stored ? length : -1;
}

void CGenerator::GenerateTrailer(const CObjectPtr& trailer, long long startxref) {
    if (trailer != nullptr) {
        Write("trailer\n");
        GenerateDictionary<true>(trailer);
        Write("\n");
    }
    if (startxref != 0) {
        Write("startxref\n");
        WriteInt(startxref - RebuiltHeaderOffset());
        Write("\n");
    }
    Write("%%EOF\n");
}

// ------------------------------------------------------------- signatures

bool CGenerator::UpdateByteRange(const CObjectPtr& value) {
    auto* byteRange = dynamic_cast<CByteRangeObject*>(value.Get());
    auto* contents =
        byteRange != nullptr ? dynamic_cast<CContentsObject*>(byteRange->GetContents().Get()) : nullptr;
    if (contents == nullptr) return false;
    const long long start = contents->GetPosition();
    const long long end = start + contents->GetWidth();
    const long long values[] = {0, start, end, GetLength() - end};
    std::string text = "[";
    for (const long long number : values) {
        if (text.size() > 1) text += ' ';
        text += IntegerText(number);
    }
    text += ']';
    if (static_cast<long long>(text.size()) > byteRange->GetTextLength()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to update byte range, because the placeholder was too small.");
        return false;
    }
    for (int i = 0; i < 4; ++i) byteRange->SetAt(i, new CIntegerObject(values[i]));
    text.resize(static_cast<std::size_t>(byteRange->GetTextLength()), ' ');
    if (!m_output->Seek(byteRange->GetPosition() + HeaderOffset())) return false;
    Write(text.data(), text.size());
    return true;
}

bool CGenerator::UpdateHeaderVersion(const ZAZ::CMajorMinorVersion& was,
                                     const ZAZ::CMajorMinorVersion& version) {
    // The version follows "%PDF-".
    constexpr long long kVersionAt = 5;
    const std::string text = VersionText(version);
    if (text.size() != VersionText(was).size() || !m_output->Seek(HeaderOffset() + kVersionAt)) return false;
    Write(text.data(), text.size());
    return SeekToEnd();
}

bool CGenerator::UpdateSignature(const CObjectPtr& value) {
    auto* contents = dynamic_cast<CContentsObject*>(value.Get());
    if (contents == nullptr) return false;
    const CString& signature = contents->GetBytes();
    // Two digits a byte between the brackets, which must stay.
    if (2LL * signature.GetLength() > contents->GetWidth() - 2) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Failed to update signature, because the placeholder is too small.");
        return false;
    }
    if (!m_output->Seek(contents->GetPosition() + 1 + HeaderOffset())) return false;
    for (int i = 0; i < signature.GetLength(); ++i) {
        const unsigned char byte = signature.GetData()[i];
        const char digits[] = {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
        Write(digits, 2);
    }
    return true;
}

// ---------------------------------------------------------- numbers, names

void CGenerator::WriteInt(long long value) {
    char text[kNumberText];
    Write(i64toa(value, text, sizeof text, false));
}

void CGenerator::WriteReal(double value) {
    char text[kNumberText];
    Write(RealText(value, text, sizeof text));
}

const char* CGenerator::RealText(double value, char* buffer, int size, int digits, int fractionDigits) {
    char* written = zaz_ftoa(buffer, size, digits, fractionDigits, value);
    // NaN, written "0", is no number beyond 32 bits.
    if (written == nullptr || !(std::fabs(value) > kLargestRealWithoutPoint) ||
        std::strchr(written, '.') != nullptr)
        return written;
    const std::size_t length = std::strlen(written);
    if (length + 3 <= static_cast<std::size_t>(size)) std::memcpy(written + length, ".0", 3);
    return written;
}

void CGenerator::WriteName(const char* text) {
    // Room for the slash, every byte escaped and the terminator: the name is
    // written in one pass, not measured first.
    const std::size_t needed = 3 * std::strlen(text != nullptr ? text : "") + 2;
    if (m_work.capacity() < needed) m_work.SetMinimalSize(RoundUpToStep(needed));
    const std::size_t written = CName::WritePSName(m_work.data(), m_work.capacity(), text);
    Write(m_work.data(), written - 1);
}

void CGenerator::WriteObjectString(const CString& string) {
    if (m_pEncryptor == nullptr) return WriteString(string);
    CString encrypted;
    if (!m_pEncryptor->Encrypt(string, encrypted)) m_bEncryptionFailed = true;
    WriteString(encrypted);
}

void CGenerator::WriteString(const CString& string) {
    const int length = stoa(string.GetData(), string.GetLength(), m_work);
    Write(m_work.data(), static_cast<std::size_t>(length));
}

char* CGenerator::ftoa(double value, char* buffer, int size) {
    return zaz_ftoa(buffer, size, 0, -1, value);
}

char* CGenerator::ltoa(long value, char* buffer, int size, bool zeroPad) {
    return i64toa(value, buffer, size, zeroPad);
}

char* CGenerator::i64toa(long long value, char* buffer, int size, bool zeroPad) {
    if (!zeroPad) return zaz_lltoa(value, buffer, size, 0);
    // Padding serves non-negative values: no sign is written.
    const unsigned long long magnitude =
        value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    return zaz_ultoa(magnitude, buffer, size, 1);
}

char* CGenerator::ltoh(long value, char* buffer, int size, bool zeroPad) {
    return zaz_ltoh(static_cast<unsigned long>(value), buffer, size, zeroPad ? 1 : 0);
}

std::string CGenerator::IntegerText(long long value) {
    char text[kNumberText];
    return i64toa(value, text, sizeof text, false);
}

std::string CGenerator::VersionText(const ZAZ::CMajorMinorVersion& version) {
    return IntegerText(version.m_nMajor) + "." + IntegerText(version.m_nMinor);
}

// ------------------------------------------------------------------ strings

int CGenerator::stoa(const unsigned char* bytes, int length, char* buffer, int size) {
    if (bytes == nullptr || length < 0) length = 0;
    long long literal = 2;
    for (int i = 0; i < length; ++i) literal += LiteralWidth(bytes[i]);
    const long long hex = 2 * static_cast<long long>(length) + 2;
    const long long chosen = literal < hex ? literal : hex;
    if (buffer == nullptr || chosen + 1 > size) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "stoa: buffer overflow");
        if (buffer != nullptr && size > 0) *buffer = 0;
        return 0;
    }
    char* end = literal < hex ? WriteLiteral(bytes, length, buffer) : WriteHex(bytes, length, buffer);
    *end = 0;
    return static_cast<int>(end - buffer);
}

int CGenerator::stoa(const unsigned char* bytes, int length, TWorkBuffer& buffer) {
    const std::size_t longest = LongestStringForm(length);
    if (buffer.capacity() < longest) buffer.SetMinimalSize(RoundUpToStep(longest));
    const std::size_t capacity = std::min<std::size_t>(buffer.capacity(), INT_MAX);
    return stoa(bytes, length, buffer.data(), static_cast<int>(capacity));
}

// ---------------------------------------------------------- text to number

long CGenerator::atol(const char* text) {
    if (text == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "atol: Invalid string");
        return 0;
    }
    bool negative = false;
    unsigned long value = 0;  // wraps instead of overflowing
    for (;; ++text) {
        if (*text == '-') {
            negative = true;
        } else if (*text >= '0' && *text <= '9') {
            value = value * 10 + static_cast<unsigned long>(*text - '0');
        } else if (*text != ' ') {
            break;
        }
    }
    return static_cast<long>(negative ? 0 - value : value);
}

double CGenerator::atof(const char* text) {
    if (text == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "atof: Invalid string");
        return 0;
    }
    bool negative = false;
    double value = 0, scale = 0;  // scale: the place of the next fraction digit
    for (;; ++text) {
        if (*text == '-') {
            negative = true;
        } else if (*text == '.' && scale == 0) {
            scale = 0.1;
        } else if (*text >= '0' && *text <= '9') {
            const int digit = *text - '0';
            if (scale == 0) {
                value = value * 10 + digit;
            } else {
                value += digit * scale;
                scale /= 10;
            }
        } else if (*text != ' ') {
            break;
        }
    }
    return negative ? -value : value;
}

// ---------------------------------------------------------------- printf

int CGenerator::sprintf(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

int CGenerator::vsprintf(char* buffer, const char* format, va_list arguments) {
    return CFormatter<char>(buffer).Run(format, arguments);
}

int CGenerator::sprintf(unsigned short* buffer, const unsigned short* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = CFormatter<unsigned short>(buffer).Run(format, arguments);
    va_end(arguments);
    return length;
}

}  // namespace PDF
