#include "cvrnsig/sigdatavalue.h"

#include <algorithm>
#include <cstring>

#include "cvrnsig/sigmessage.h"
#include "sigtext.h"

namespace SIG {

namespace {

TBytes CopyBytes(const void* data, std::size_t size) {
    TBytes bytes(size);
    if (size != 0) std::memcpy(bytes.data(), data, size);
    return bytes;
}

}  // namespace

// ------------------------------------------------------------ simple kinds

CEncodedValue::CEncodedValue(const void* data, std::size_t size)
    : CDataValue(-1), m_bytes(CopyBytes(data, size)) {}

CEncodedValue::CEncodedValue(CMessage&& message) : CDataValue(-1), m_bytes(message.TakeBytes()) {}

CEncodedValue::CEncodedValue(TBytes&& bytes) : CDataValue(-1), m_bytes(std::move(bytes)) {}

bool CEncodedValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnEncodedValue(m_bytes.data(), m_bytes.size());
}

bool CNullValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnNullValue();
}

bool CBooleanValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnBooleanValue(m_bValue);
}

CIntegerValue::CIntegerValue(int id, int value, const void* octets, std::size_t size)
    : CDataValue(id), m_nValue(value) {
    if (size > kMaxKeptOctets || octets == nullptr) return;
    std::memcpy(m_octets, octets, size);
    m_nKept = size;
}

bool CIntegerValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnIntegerValue(GetId(), m_nValue);
}

CBitStringValue::CBitStringValue(const void* data, std::size_t size, int unusedBits)
    : CDataValue(kTagBitString), m_bytes(size + 1) {
    m_bytes[0] = static_cast<unsigned char>(unusedBits);
    if (size != 0) std::memcpy(m_bytes.data() + 1, data, size);
}

bool CBitStringValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnBitStringValue(m_bytes.data(), m_bytes.size());
}

COctetStringValue::COctetStringValue(const void* data, std::size_t size)
    : CDataValue(kTagOctetString), m_bytes(CopyBytes(data, size)) {}

COctetStringValue::COctetStringValue(ZAZ::IBasicStream<unsigned char>* stream) : CDataValue(kTagOctetString) {
    if (!ZAZ::IsValidPointer(stream)) return;
    const long long length = stream->OnGetLength();
    if (length <= 0) {
        // Unknown length: read blocks until the stream ends.
        const std::size_t block = std::max<unsigned long>(stream->OnGetPreferredBufferSize(), 1);
        std::size_t size = 0;
        m_bytes.SetSize(block);
        while (const unsigned long got = stream->OnRead(m_bytes.data() + size, m_bytes.size() - size)) {
            size += got;
            if (size == m_bytes.size()) m_bytes.SetSize(size + block);
        }
        m_bytes.SetSize(size);
        return;
    }
    // A stream that delivers less than its length leaves zero octets.
    m_bytes.SetSize(static_cast<std::size_t>(length));
    std::memset(m_bytes.data(), 0, m_bytes.size());
    stream->OnReset();
    std::size_t size = 0;
    while (size < m_bytes.size()) {
        const unsigned long got = stream->OnRead(m_bytes.data() + size, m_bytes.size() - size);
        if (got == 0) break;
        size += got;
    }
}

bool COctetStringValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnOctetStringValue(m_bytes.data(), m_bytes.size());
}

// ------------------------------------------------------------ strings

CStringValue::CStringValue(int iFlags, int id, const void* data, std::size_t size)
    : CDataValue(id), m_iFlags(iFlags), m_content(CopyBytes(data, size)) {}

CStringValue::CStringValue(const ZAZ::CDate& date)
    : CDataValue(FormatTimeTag(date)), m_iFlags(0), m_content(FormatTime(date, GetId())) {}

bool CStringValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnStringValue(m_iFlags, GetId(), m_content.data(), m_content.size());
}

int CStringValue::OnGetStringValue(unsigned short* buffer, int capacity) const {
    const TText text = DecodeText(GetId(), m_content.data(), m_content.size());
    const int units = static_cast<int>(text.size());
    if (buffer == nullptr) return units;
    if (capacity < units) return 0;
    std::copy(text.begin(), text.end(), buffer);
    if (capacity > units) buffer[units] = 0;
    return units;
}

bool CStringValue::OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const {
    const TText decoded = DecodeText(GetId(), m_content.data(), m_content.size());
    text.Set(decoded.data(), decoded.size());
    return true;
}

bool CStringValue::OnGetDate(ZAZ::CDate& date) const {
    return ParseTime(GetId(), m_content.data(), m_content.size(), date);
}

// ------------------------------------------------------------ object identifiers

CObjectIdentifier::CObjectIdentifier(const std::uint64_t* arcs, int count)
    : CDataValue(kTagObjectIdentifier) {
    for (int i = 0; i < count; ++i)
        if (!AddArc(arcs[i])) break;
    CheckFirstSubidentifier();
}

CObjectIdentifier::CObjectIdentifier(const char* dotted) : CDataValue(kTagObjectIdentifier) {
    if (dotted == nullptr) return;
    constexpr std::uint64_t kLast = ~std::uint64_t{0};
    std::uint64_t arc = 0;
    for (const char* p = dotted; *p != 0; ++p) {
        if (*p == '.') {
            if (!AddArc(arc)) return;
            arc = 0;
        } else if (*p >= '0' && *p <= '9') {
            const unsigned digit = static_cast<unsigned>(*p - '0');
            if (arc > (kLast - digit) / 10) {
                SetUnrepresentable();
                return;
            }
            arc = arc * 10 + digit;
        }
    }
    AddArc(arc);
    CheckFirstSubidentifier();
}

bool CObjectIdentifier::AddArc(std::uint64_t arc) {
    if (m_nCount == kMaxArcs) {
        SetUnrepresentable();
        return false;
    }
    m_arcs[m_nCount++] = arc;
    return true;
}

// The first two arcs share one subidentifier, 40 x first + second, which
// must fit 64 bits as every other one does.
void CObjectIdentifier::CheckFirstSubidentifier() {
    if (m_nCount < 2) return;
    constexpr std::uint64_t kLast = ~std::uint64_t{0};
    if (m_arcs[0] > kLast / 40 || m_arcs[1] > kLast - 40 * m_arcs[0]) SetUnrepresentable();
}

bool CObjectIdentifier::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnObjectIdentifier(m_arcs, m_bRepresentable ? m_nCount : -1);
}

std::size_t CObjectIdentifier::FormatText(char* out) const {
    std::size_t length = 0;
    for (int i = 0; i < m_nCount; ++i) {
        if (i != 0) out[length++] = '.';
        char digits[21];
        int n = 0;
        std::uint64_t arc = m_arcs[i];
        do {
            digits[n++] = static_cast<char>('0' + arc % 10);
            arc /= 10;
        } while (arc != 0);
        while (n != 0) out[length++] = digits[--n];
    }
    out[length] = 0;
    return length;
}

int CObjectIdentifier::OnGetStringValue(unsigned short* buffer, int capacity) const {
    if (!m_bRepresentable) return 0;
    char text[kMaxTextLength + 1];
    const int needed = static_cast<int>(FormatText(text)) + 1;
    if (buffer == nullptr) return needed;
    if (capacity < needed) return 0;
    std::copy(text, text + needed, buffer);
    return needed;
}

bool CObjectIdentifier::OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const {
    char dotted[kMaxTextLength + 1];
    const std::size_t length = m_bRepresentable ? FormatText(dotted) : 0;
    unsigned short units[kMaxTextLength + 1];
    std::copy(dotted, dotted + length, units);
    text.Set(units, length);
    return true;
}

bool CObjectIdentifier::OnEqualsOID(std::string_view dotted) const {
    if (!m_bRepresentable || dotted.empty()) return false;
    const std::size_t end = dotted.find('\0');
    if (end != std::string_view::npos) dotted = dotted.substr(0, end);
    char text[kMaxTextLength + 1];
    const std::size_t length = FormatText(text);
    return dotted == std::string_view(text, length);
}

// ------------------------------------------------------------ structures

CStructValue::~CStructValue() {
    for (CDataValue* child : Elements(m_children)) ZAZ::detail::ReleaseObject(child);
}

bool CStructValue::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnStructValue(m_iFlags, GetId(), m_children);
}

void CStructValue::OnAdd(CDataValue* child) {
    m_children.Add(nullptr);
    ZAZ::detail::AddRefObject(child);
    m_children[m_children.size() - 1] = child;
}

CDataValue* CStructValue::OnGetAt(int index) const {
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

void CStructValue::OnSetAt(int index, CDataValue* child) {
    if (index < 0 || index >= m_children.size()) return;
    ZAZ::detail::AddRefObject(child);
    ZAZ::detail::ReleaseObject(std::exchange(m_children[index], child));
}

int CStructValue::OnFind(int id) const {
    for (int i = 0; i < m_children.size(); ++i) {
        const CDataValue* child = m_children[i];
        if ((child != nullptr ? child->GetId() : -1) == id) return i;
    }
    return -1;
}

bool CSequence::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnSequence(Children());
}

bool CSet::OnVisit(CDataValueVisitor* visitor) {
    return visitor->OnSet(GetFlags(), GetId(), Children());
}

}  // namespace SIG
