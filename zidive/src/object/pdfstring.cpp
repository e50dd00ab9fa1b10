/*
 * Implements the byte string, the name and the text string of PDF objects. CString owns a counted
 * block of bytes and calls OnBytesChanged after a change; CTextString answers by dropping its
 * cached UTF-16 and multibyte forms, which it rebuilds on demand. CName keeps short names inside
 * the object and longer ones on the heap. CTextString stores text in PDFDocEncoding where that
 * loses nothing and otherwise as UTF-16 with a byte order mark, and reads the form back from the
 * leading bytes, so code that changes bytes directly must see that OnBytesChanged runs.
 */
#include "zidive/object/pdfstring.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "radeze/bsebuffer.h"
#include "radeze/bsecharset.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {
namespace {

// Below this a block is a power of two; from here on whole pages.
constexpr std::size_t kStringPageSize = 4096;
// Every length must stay a signed 32-bit value.
constexpr std::size_t kMaxLength = INT_MAX;

// The capacity follows from the length alone, which lets Resize tell by one comparison whether the
// block must change. Length 5 gives 8, 3000 gives 4096, and 4097 gives two pages, 8192.
std::size_t CapacityFor(std::size_t length) {
    if (length == 0) return 0;
    if (length <= 2) return 2;
    if (length < kStringPageSize) return std::bit_ceil(length);
    return (length + kStringPageSize - 1) / kStringPageSize * kStringPageSize;
}

// The bytes a written name holds as they stand: the regular printable ones.
// The terminator is none of them, so a run of them stops at the end.
constexpr std::array<bool, 256> kPlainNameBytes = [] {
    constexpr std::string_view kDelimiters = "#%()/<>[]{}";
    std::array<bool, 256> plain{};
    for (int byte = 0x21; byte <= 0x7F; ++byte)
        plain[static_cast<std::size_t>(byte)] =
            kDelimiters.find(static_cast<char>(byte)) == std::string_view::npos;
    return plain;
}();

// All ones: the conversions of the base library run up to the terminator.
constexpr unsigned long kWholeText = static_cast<unsigned long>(-1);

bool IsValidUTF8(const char* text) {
    // With no output buffer the conversion only measures, and it reports malformed text as 0.
    return UTF8_to_UTF16(text, kWholeText, nullptr, 0) != 0;
}

unsigned char LowByte(unsigned short unit) {
    return static_cast<unsigned char>(unit & 0xFF);
}
unsigned char HighByte(unsigned short unit) {
    return static_cast<unsigned char>(unit >> 8);
}

// A text's units before its terminator.
std::size_t UnitCount(const unsigned short* text) {
    return ZAZ::detail::TextLength(text);
}

// The code of a unit in PDFDocEncoding with the usual fallbacks, or -1.
int PDFDocCode(unsigned short unit) {
    return CEncoding::m_pdfdoc.Encode(unit);
}

// A byte of PDFDocEncoding as UTF-16: a control byte stands for itself; an
// undefined code gives 0.
unsigned short DecodePDFDocByte(unsigned char byte) {
    // Control bytes go around the table, so a tab or line feed in a text survives decoding.
    if (byte < 0x20) return byte;
    unsigned short unit = 0;
    CEncoding::m_pdfdoc.GetUnicodes(byte, &unit, 1);
    return unit;
}

// Multibyte text of the process as terminated UTF-16; empty when it cannot be
// converted.
ZAZ::CBasicArray<unsigned short> MultibyteToUTF16(const char* text) {
    ZAZ::CBasicArray<unsigned short> units;
    // The first call measures, the second converts. The count includes the terminator, so a failed
    // conversion still leaves one unit, which the last line sets to 0, and callers can use begin()
    // as a terminated text without a check.
    units.SetSize(static_cast<int>(std::min<std::size_t>(zaz_a2w(nullptr, 0, text), kMaxLength)));
    const unsigned long written = zaz_a2w(units.begin(), units.size(), text);
    units.SetSize(written == 0 ? 1 : static_cast<int>(written));
    units[units.size() - 1] = 0;
    return units;
}

constexpr unsigned char kUTF16BEMark[] = {0xFE, 0xFF};
constexpr unsigned char kUTF8Mark[] = {0xEF, 0xBB, 0xBF};

}  // namespace

// ---------------------------------------------------------------- CString

const CString CString::Null;

CString::CString(CString&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nLength(std::exchange(other.m_nLength, 0)),
      m_nCapacity(std::exchange(other.m_nCapacity, 0)) {}

CString::~CString() {
    std::free(m_pData);
}

CString& CString::operator=(const char* text) {
    Copy(reinterpret_cast<const unsigned char*>(text), text != nullptr ? std::strlen(text) : 0);
    return *this;
}

CString& CString::operator=(const CString& other) {
    if (this != &other) Copy(other.m_pData, other.m_nLength);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        std::free(m_pData);
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nLength = std::exchange(other.m_nLength, 0);
        m_nCapacity = std::exchange(other.m_nCapacity, 0);
        // Both strings changed, so both must drop forms derived from their old bytes; otherwise a
        // text string would go on returning its former text.
        other.OnBytesChanged();
        OnBytesChanged();
    }
    return *this;
}

// Replaces the content, also by a part of itself. Taking 4 bytes from offset 3 of "abcdefgh" first
// moves "defg" to the front and then shortens the string; the other order could cut off or
// relocate the bytes before they are read.
void CString::Copy(const unsigned char* bytes, std::size_t length) {
    if (bytes == nullptr) length = 0;
    if (length > kMaxLength) ZAZ::ThrowMemoryAllocateError();
    if (length == 0) {
        Clear();
        return;
    }
    if (bytes >= m_pData && bytes < m_pData + m_nLength) {
        // A part of the string itself: move it to the front first.
        std::memmove(m_pData, bytes, length);
        Resize(length);
    } else {
        // Dropping the old block first spares the reallocation from carrying over bytes that are
        // overwritten anyway.
        Resize(0);
        Resize(length);
        std::memcpy(m_pData, bytes, length);
    }
    OnBytesChanged();
}

void CString::Add(const unsigned char* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return;
    // Compared by subtraction, so that the sum of the two lengths cannot wrap around before it is
    // tested.
    if (length > kMaxLength - m_nLength) ZAZ::ThrowMemoryAllocateError();
    const std::size_t oldLength = m_nLength;
    const bool own = bytes >= m_pData && bytes < m_pData + m_nLength;
    // Resize may move the block, so a source inside this string is remembered by its offset.
    // Appending "abc" to itself keeps offset 0, grows to 6 bytes and copies from the new block.
    const std::size_t offset = own ? bytes - m_pData : 0;
    Resize(oldLength + length);
    std::memmove(m_pData + oldLength, own ? m_pData + offset : bytes, length);
    OnBytesChanged();
}

CString& CString::operator+=(const char* text) {
    if (text != nullptr) Add(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    return *this;
}

CString& CString::operator+=(const CString& other) {
    Add(other.m_pData, other.m_nLength);
    return *this;
}

CString& CString::operator+=(char byte) {
    const unsigned char copy = static_cast<unsigned char>(byte);
    Add(&copy, 1);
    return *this;
}

void CString::Alloc(int length) {
    // A negative length counts as 0. Bytes up to the smaller of both lengths are kept and added
    // ones are zero, so the caller can fill them through GetData.
    Resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    OnBytesChanged();
}

void CString::Clear() {
    std::free(std::exchange(m_pData, nullptr));
    m_nLength = 0;
    m_nCapacity = 0;
    OnBytesChanged();
}

// Changes the length without calling OnBytesChanged, which is left to the callers once the bytes
// are final. The block is reallocated when the capacity differs, also when shrinking: from 100 to
// 120 bytes the 128-byte block stays, from 100 to 20 it becomes 32.
void CString::Resize(std::size_t length) {
    const std::size_t capacity = CapacityFor(length);
    if (capacity == 0) {
        std::free(std::exchange(m_pData, nullptr));
    } else if (capacity != static_cast<std::size_t>(m_nCapacity)) {
        m_pData = static_cast<unsigned char*>(ZAZ::ReallocateOrThrow(m_pData, capacity));
    }
    if (length > static_cast<std::size_t>(m_nLength)) std::memset(m_pData + m_nLength, 0, length - m_nLength);
    // Length and capacity are set only after the reallocation, so they still describe the old
    // block if that throws.
    m_nLength = static_cast<int>(length);
    m_nCapacity = static_cast<int>(capacity);
}

bool CString::operator==(const CString& other) const {
    return ToStringView() == other.ToStringView();
}

int CString::Compare(const CString& other) const {
    return ToStringView().compare(other.ToStringView());
}

// ---------------------------------------------------------------- CName

CName::CName(CName&& other) noexcept {
    *this = std::move(other);
}

CName::~CName() {
    FreeHeap();
}

CName& CName::operator=(const char* text) {
    Assign(text, text != nullptr ? std::strlen(text) : 0);
    return *this;
}

CName& CName::operator=(const CName& other) {
    // m_nLength counts the terminator, so the text is one shorter; an empty name has a length of
    // 1.
    if (this != &other) Assign(other.Text(), other.m_nLength - 1);
    return *this;
}

CName& CName::operator=(CName&& other) noexcept {
    if (this == &other) return *this;
    // Once the heap block is freed m_pHeap is null, which marks the inline buffer as the one in
    // use. The branch below then either takes over the other block or copies the inline bytes.
    FreeHeap();
    m_nLength = other.m_nLength;
    if (other.m_pHeap != nullptr)
        m_pHeap = std::exchange(other.m_pHeap, nullptr);
    else
        std::memcpy(m_inline, other.m_inline, kInlineSize);
    other.Clear();
    return *this;
}

void CName::Clear() {
    FreeHeap();
    m_inline[0] = 0;
    m_nLength = 1;
}

// Builds the new text before it frees the old, so text may point into this very name, and a failed
// allocation leaves the name unchanged. The limit excludes kMaxLength itself because the stored
// length includes the terminator.
void CName::Assign(const char* text, std::size_t length) {
    if (length >= kMaxLength) ZAZ::ThrowMemoryAllocateError();
    char* target = m_inline;
    char* block = nullptr;
    // A text of exactly kInlineSize bytes already goes to the heap, since its terminator would not
    // fit inline.
    if (length >= kInlineSize) target = block = static_cast<char*>(ZAZ::AllocateOrThrow(length + 1));
    if (length > 0) std::memmove(target, text, length);
    target[length] = 0;
    if (target != m_pHeap) FreeHeap();
    m_pHeap = block;
    m_nLength = static_cast<int>(length + 1);
}

void CName::FreeHeap() {
    std::free(std::exchange(m_pHeap, nullptr));
}

// Writes a name as it stands in a file, with a leading slash and irregular bytes as # and two hex
// digits. "A B" becomes "/A#20B" and returns 7, the terminator included. In a buffer of 5 the
// escape no longer fits, which leaves "/A" and returns 3. A null buffer only measures, so
// comparing both results reveals a cut.
std::size_t CName::WritePSName(char* buffer, std::size_t size, const char* name) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    if (buffer != nullptr && size == 0) return 0;
    // One byte is set aside for the terminator. When measuring, the room is practically endless,
    // so nothing is cut.
    const std::size_t room = buffer != nullptr ? size - 1 : std::numeric_limits<std::size_t>::max();
    std::size_t written = 0;
    // A run of plain bytes is cut where the room ends, an escape is written
    // whole or not at all.
    auto putRun = [&](const char* run, std::size_t length) {
        const std::size_t taken = std::min(length, room - written);
        if (buffer != nullptr) std::memcpy(buffer + written, run, taken);
        written += taken;
        return taken == length;
    };
    auto putEscape = [&](unsigned char byte) {
        if (room - written < 3) return false;
        if (buffer != nullptr) {
            buffer[written] = '#';
            buffer[written + 1] = kHexDigits[byte >> 4];
            buffer[written + 2] = kHexDigits[byte & 0x0F];
        }
        written += 3;
        return true;
    };
    bool fits = putRun("/", 1);
    for (const char* p = name != nullptr ? name : ""; fits && *p != 0;) {
        const char* const run = p;
        while (kPlainNameBytes[static_cast<unsigned char>(*p)]) ++p;
        if (p != run)
            fits = putRun(run, static_cast<std::size_t>(p - run));
        else
            fits = putEscape(static_cast<unsigned char>(*p++));
    }
    if (buffer != nullptr) buffer[written] = 0;
    return written + 1;
}

// Reads a name as UTF-8, then as WinAnsi, then as multibyte text of the process. True means that
// one of the fallbacks was used; false covers both valid UTF-8 and a null or empty name. A lone
// byte 0xE9, for example, is malformed UTF-8 and becomes U+00E9 through WinAnsi.
bool CName::Name2UTF16(unsigned short* out, std::size_t size, const char* name) {
    if (out == nullptr || size == 0) return false;
    out[0] = 0;
    if (name == nullptr || *name == 0) return false;
    const unsigned long units = static_cast<unsigned long>(std::min<std::size_t>(size, ULONG_MAX));
    if (UTF8_to_UTF16(name, kWholeText, out, units) != 0) return false;
    std::size_t count = 0;
    const char* p = name;
    for (; *p != 0 && count + 1 < size; ++p) {
        unsigned short unit[2] = {};
        // One byte without a single nonzero unit rules out WinAnsi for the whole name; the units
        // written so far are then overwritten by the multibyte conversion.
        if (CEncoding::m_winansi.GetUnicodes(static_cast<unsigned char>(*p), unit, 2) != 1 || unit[0] == 0)
            break;
        out[count++] = unit[0];
    }
    if (*p == 0) {
        out[count] = 0;
        return true;
    }
    if (zaz_a2w(out, units, name) == 0) out[0] = 0;
    // Ends the text even where the conversion filled the buffer to its last unit.
    out[size - 1] = 0;
    return true;
}

// True means that the name was converted from another encoding. A name that is already UTF-8 is
// copied, cut to the buffer, and gives false, as does a failed conversion, which leaves out empty.
// Out may overlap name in either case, because the conversion goes through a separate array.
bool CName::Name2UTF8(char* out, std::size_t size, const char* name) {
    if (out == nullptr || name == nullptr || size == 0) return false;
    if (IsValidUTF8(name)) {
        const std::size_t length = std::min(std::strlen(name), size - 1);
        std::memmove(out, name, length);
        out[length] = 0;
        return false;
    }
    // Every way of reading the name gives at most one unit per byte.
    ZAZ::CBasicArray<unsigned short> units;
    units.SetSize(static_cast<int>(std::min(std::strlen(name) + 1, kMaxLength)));
    Name2UTF16(units.begin(), units.size(), name);
    const unsigned long bytes = static_cast<unsigned long>(std::min<std::size_t>(size, ULONG_MAX));
    if (UTF16_to_UTF8(units.begin(), kWholeText, out, bytes) != 0) return true;
    out[0] = 0;
    return false;
}

// ---------------------------------------------------------------- CTextString

CTextString::CTextString(const CTextString& other) : CString(other) {
    m_utf16 = other.m_utf16;
    m_multibyte = other.m_multibyte;
    m_bMultibyteDone = other.m_bMultibyteDone;
}

CTextString& CTextString::operator=(const CTextString& other) {
    if (this == &other) return *this;
    // Must come before the caches are copied: assigning the bytes calls OnBytesChanged, which
    // would clear them again.
    CString::operator=(other);
    m_utf16 = other.m_utf16;
    m_multibyte = other.m_multibyte;
    m_bMultibyteDone = other.m_bMultibyteDone;
    return *this;
}

CTextString& CTextString::operator=(const CString& bytes) {
    CString::operator=(bytes);
    return *this;
}

CTextString& CTextString::operator=(CString&& bytes) noexcept {
    CString::operator=(std::move(bytes));
    return *this;
}

void CTextString::OnBytesChanged() {
    // Pointers obtained earlier from UTF16() or the conversion operators end here.
    m_utf16.Clear();
    m_multibyte.Clear();
    m_bMultibyteDone = false;
}

// Tries one byte per character first and falls back to UTF-16. "A" is stored as the byte 41, while
// U+042F has no code in PDFDocEncoding and gives FE FF 04 2F. The text may lie in this string's
// own cache, since it is read to its end before the bytes change.
CTextString& CTextString::operator=(const unsigned short* text) {
    if (text == nullptr) {
        Clear();
        return *this;
    }
    const std::size_t count = UnitCount(text);
    // Characters U+00FE and U+00FF at the start would be stored as the bytes FE FF, which GetForm
    // takes for a byte order mark, so such text goes straight to UTF-16.
    const bool looksMarked =
        count >= 2 && ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE));
    if (!looksMarked) {
        ZAZ::CBasicArray<unsigned char> bytes;
        bytes.SetSize(static_cast<int>(std::min(count, kMaxLength)));
        std::size_t i = 0;
        for (; i < count; ++i) {
            const int code = CEncoding::m_pdfdoc.EncodeEx(text[i]);
            // The accents coded 0x18 to 0x1F read back as control characters:
            // such text keeps its characters only as UTF-16.
            if (code < 0x20) break;
            bytes[static_cast<int>(i)] = static_cast<unsigned char>(code);
        }
        if (i == count) {
            Copy(bytes.begin(), count);
            return *this;
        }
    }
    StoreAsUTF16BE(text, count);
    return *this;
}

// Text with the mark EF BB BF is read as UTF-8 and stored as UTF-16. Other text, and marked text
// that fails to convert, is read as multibyte text of the process, and the UTF-16 assignment then
// picks the form.
CTextString& CTextString::operator=(const char* text) {
    if (text == nullptr) {
        Clear();
        return *this;
    }
    if (std::strlen(text) >= sizeof kUTF8Mark && std::memcmp(text, kUTF8Mark, sizeof kUTF8Mark) == 0) {
        const char* utf8 = text + sizeof kUTF8Mark;
        ZAZ::CBasicArray<unsigned short> units;
        // UTF-8 gives at most one unit per byte, so the byte count plus a terminator is room
        // enough.
        units.SetSize(static_cast<int>(std::min(std::strlen(utf8) + 1, kMaxLength)));
        if (UTF8_to_UTF16(utf8, kWholeText, units.begin(), units.size()) != 0) {
            StoreAsUTF16BE(units.begin(), UnitCount(units.begin()));
            return *this;
        }
    }
    return *this = MultibyteToUTF16(text).begin();
}

void CTextString::StoreAsUTF16BE(const unsigned short* units, std::size_t count) {
    // Keeps the two mark bytes and two bytes per unit within a signed 32-bit length.
    if (count > (kMaxLength - 2) / 2) ZAZ::ThrowMemoryAllocateError();
    // Filled apart from this string, because the units may lie in its own cache, which the final
    // move clears.
    CString bytes;
    bytes.Alloc(static_cast<int>(2 * count + 2));
    unsigned char* p = bytes.GetData();
    *p++ = kUTF16BEMark[0];
    *p++ = kUTF16BEMark[1];
    for (std::size_t i = 0; i < count; ++i) {
        *p++ = HighByte(units[i]);
        *p++ = LowByte(units[i]);
    }
    CString::operator=(std::move(bytes));
}

CTextString& CTextString::operator+=(const unsigned short* text) {
    if (text != nullptr) AppendUnits(text, UnitCount(text));
    return *this;
}

CTextString& CTextString::operator+=(const char* text) {
    if (text != nullptr) *this += MultibyteToUTF16(text).begin();
    return *this;
}

// Encodes the units in the form the string already has, so that one string does not mix forms. An
// empty string counts as PDFDocEncoding and therefore starts with one byte per character.
void CTextString::AppendUnits(const unsigned short* units, std::size_t count) {
    if (count == 0) return;
    if (count > kMaxLength / 2) ZAZ::ThrowMemoryAllocateError();
    ZAZ::CBasicArray<unsigned char> bytes;
    switch (GetForm()) {
        case eUTF16BE:
        case eUTF16LE: {
            const bool bigEndian = GetForm() == eUTF16BE;
            bytes.SetSize(static_cast<int>(2 * count));
            for (std::size_t i = 0; i < count; ++i) {
                bytes[static_cast<int>(2 * i)] = bigEndian ? HighByte(units[i]) : LowByte(units[i]);
                bytes[static_cast<int>(2 * i + 1)] = bigEndian ? LowByte(units[i]) : HighByte(units[i]);
            }
            break;
        }
        case eUTF8: {
            // The conversion runs up to a terminator, which the given units need not have, so they
            // are copied with room for one.
            ZAZ::CBasicArray<unsigned short> text;
            text.SetSize(static_cast<int>(count + 1));
            std::copy(units, units + count, text.begin());
            bytes.SetSize(static_cast<int>(UTF16_to_UTF8(text.begin(), kWholeText, nullptr, 0)));
            const unsigned long written =
                UTF16_to_UTF8(text.begin(), kWholeText, reinterpret_cast<char*>(bytes.begin()), bytes.size());
            // The terminator counted in the result is not appended. A failed conversion appends
            // nothing.
            bytes.SetSize(written == 0 ? 0 : static_cast<int>(written - 1));
            break;
        }
        case ePDFDocEncoding: {
            bytes.SetSize(static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i) {
                const int code = PDFDocCode(units[i]);
                // One unit without a code moves the old content too. Adding U+0063 U+0416 to "ab"
                // drops the byte gathered for the first unit and stores FE FF 00 61 00 62 00 63 04
                // 16.
                if (code < 0) {
                    // The whole text moves to UTF-16.
                    ZAZ::CBasicArray<unsigned short> all = UTF16();
                    // Removes the terminator, which would otherwise end up between the old text
                    // and the new.
                    all.SetSize(all.size() - 1);
                    for (std::size_t j = 0; j < count; ++j) all.push_back(units[j]);
                    StoreAsUTF16BE(all.begin(), all.size());
                    return;
                }
                bytes[static_cast<int>(i)] = static_cast<unsigned char>(code);
            }
            break;
        }
    }
    Add(bytes.begin(), bytes.size());
}

// Worked out from the bytes at each call, so there is no stored form to keep in step. Strings too
// short for a mark, the empty one included, count as PDFDocEncoding.
CTextString::TForm CTextString::GetForm() const {
    const int length = GetLength();
    if (length >= 2 && (*this)[0] == 0xFE && (*this)[1] == 0xFF) return eUTF16BE;
    if (length >= 2 && (*this)[0] == 0xFF && (*this)[1] == 0xFE) return eUTF16LE;
    if (length >= 3 && std::memcmp(GetData(), kUTF8Mark, sizeof kUTF8Mark) == 0) return eUTF8;
    return ePDFDocEncoding;
}

const ZAZ::CBasicArray<unsigned short>& CTextString::UTF16() const {
    // A finished result holds at least its terminator, so size 0 can only mean not yet converted.
    // The reference stays good until the bytes change. As this const method fills the cache,
    // threads that share a string have to take turns.
    if (m_utf16.size() > 0) return m_utf16;
    const unsigned char* bytes = GetData();
    const int length = GetLength();
    switch (GetForm()) {
        case eUTF16BE:
        case eUTF16LE: {
            const bool bigEndian = GetForm() == eUTF16BE;
            // The mark takes one unit off, and an odd last byte is ignored: 7 bytes give 7 / 2 - 1
            // = 2 units.
            const int count = length / 2 - 1;
            m_utf16.SetSize(count + 1);
            for (int i = 0; i < count; ++i) {
                const unsigned char first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
                m_utf16[i] = bigEndian ? (first << 8 | second) : (second << 8 | first);
            }
            break;
        }
        case eUTF8: {
            const char* utf8 = reinterpret_cast<const char*>(bytes) + sizeof kUTF8Mark;
            const unsigned long count = length - static_cast<int>(sizeof kUTF8Mark);
            m_utf16.SetSize(static_cast<int>(count) + 1);
            if (count == 0 || UTF8_to_UTF16(utf8, count, m_utf16.begin(), count) == 0) m_utf16.SetSize(1);
            // Characters of several bytes give fewer units than bytes, so the array is cut to the
            // real text. The comparisons rely on its size.
            m_utf16.SetSize(static_cast<int>(UnitCount(m_utf16.begin())) + 1);
            break;
        }
        case ePDFDocEncoding:
            m_utf16.SetSize(length + 1);
            for (int i = 0; i < length; ++i) m_utf16[i] = DecodePDFDocByte(bytes[i]);
            break;
    }
    m_utf16[m_utf16.size() - 1] = 0;
    return m_utf16;
}

CTextString::operator const unsigned short*() const {
    // An empty string gives null and not an empty text, and the comparisons with pointers follow
    // the same rule. A string that holds only a mark is not empty and gives a pointer to a
    // terminator.
    return IsEmpty() ? nullptr : UTF16().begin();
}

CTextString::operator const char*() const {
    if (IsEmpty()) return nullptr;
    // The flag also remembers a failed conversion, which leaves the array empty and makes this and
    // later calls return null without another try.
    if (!m_bMultibyteDone) {
        const unsigned short* text = UTF16().begin();
        m_multibyte.SetSize(static_cast<int>(std::min<unsigned long>(zaz_w2a(nullptr, 0, text), kMaxLength)));
        if (m_multibyte.size() > 0 && zaz_w2a(m_multibyte.begin(), m_multibyte.size(), text) == 0)
            m_multibyte.Clear();
        m_bMultibyteDone = true;
    }
    return m_multibyte.size() > 0 ? m_multibyte.begin() : nullptr;
}

CString CTextString::GetPDFDocEncodedString() const {
    const TForm form = GetForm();
    if (form == ePDFDocEncoding) return CString(*this);
    CString result;
    // Starts behind the mark, which is 3 bytes for UTF-8 and 2 for either UTF-16 order.
    const unsigned char* p = GetData() + (form == eUTF8 ? sizeof kUTF8Mark : 2);
    const unsigned char* end = GetData() + GetLength();
    while (p < end) {
        // Stays in place for a code point that does not fit one unit, so such a character becomes
        // a question mark like one that has no code.
        int code = '?';
        if (form == eUTF8) {
            int codePoint = 0;
            p = UTF8_to_UTF32_char(&codePoint, p, end);
            if (codePoint >= 0 && codePoint < 0xFFFF)
                code = PDFDocCode(static_cast<unsigned short>(codePoint));
        } else {
            // A single byte left at the end is no whole unit and is dropped.
            if (end - p < 2) break;
            const unsigned short unit = form == eUTF16BE ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
            p += 2;
            // Control characters keep their value, matching DecodePDFDocByte, which reads them
            // back unchanged.
            code = unit <= 0x1F ? unit : PDFDocCode(unit);
        }
        result += static_cast<char>(code < 0 ? '?' : code);
    }
    return result;
}

bool CTextString::operator==(const CString& other) const {
    if (IsEmpty() || other.IsEmpty()) return IsEmpty() && other.IsEmpty();
    // The other bytes are wrapped in a text string to learn their form. Equal forms are compared
    // byte by byte, different ones as UTF-16.
    CTextString copy;
    copy.CString::operator=(other);
    return GetForm() == copy.GetForm() ? CString::operator==(other)
                                       : *this == static_cast<const unsigned short*>(copy);
}

bool CTextString::operator==(const CTextString& other) const {
    if (IsEmpty() || other.IsEmpty()) return IsEmpty() && other.IsEmpty();
    // Two PDFDocEncoding strings are compared by their bytes, without filling a cache. Otherwise
    // the characters decide: the byte 41 equals FE FF 00 41, as both decode to U+0041 and a
    // terminator.
    if (GetForm() == other.GetForm() && !IsUnicode()) return CString::operator==(other);
    const ZAZ::CBasicArray<unsigned short>& mine = UTF16();
    const ZAZ::CBasicArray<unsigned short>& theirs = other.UTF16();
    return mine.size() == theirs.size() && std::equal(mine.begin(), mine.end(), theirs.begin());
}

bool CTextString::operator==(const unsigned short* text) const {
    // Null equals only the empty string, and the empty string equals only null: a pointer to a
    // zero-length text does not match it.
    if (IsEmpty() || text == nullptr) return IsEmpty() && text == nullptr;
    const ZAZ::CBasicArray<unsigned short>& mine = UTF16();
    // The cached array includes its terminator, hence the 1 added to the unit count. Equal sizes
    // also keep the comparison within the given text.
    return static_cast<std::size_t>(mine.size()) == UnitCount(text) + 1 &&
           std::equal(mine.begin(), mine.end(), text);
}

bool CTextString::operator==(const char* text) const {
    if (IsEmpty() || text == nullptr) return IsEmpty() && text == nullptr;
    if (IsUnicode()) return *this == CTextString(text);
    const char* multibyte = *this;
    // Text that has no multibyte form gives null here and equals nothing.
    return multibyte != nullptr && std::strcmp(multibyte, text) == 0;
}

}  // namespace PDF
