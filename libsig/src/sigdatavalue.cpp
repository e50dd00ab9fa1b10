#include "cvrnsig/sigdatavalue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cvrnsig/sigmessage.h"
#include "sigoid.h"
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

void CStringValue::GetWholeText(ZAZ::CBasicString<unsigned short>& text) const {
    const TText decoded = DecodeText(GetId(), m_content.data(), m_content.size(), true);
    text.Set(decoded.data(), decoded.size());
}

bool CStringValue::OnGetDate(ZAZ::CDate& date) const {
    return ParseTime(GetId(), m_content.data(), m_content.size(), date);
}

// ------------------------------------------------------------ object identifiers

CObjectIdentifier::CObjectIdentifier(const std::uint64_t* arcs, int count)
    : CDataValue(kTagObjectIdentifier) {
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) fits = AddArc(arcs[i]);
    if (!fits) m_nCount = kMaxArcs + 1;
    if (Fits()) return;
    std::string dotted;
    for (int i = 0; i < count; ++i) dotted += (i != 0 ? "." : "") + std::to_string(arcs[i]);
    MakeWide(dotted.c_str());
}

CObjectIdentifier::CObjectIdentifier(const char* dotted) : CDataValue(kTagObjectIdentifier) {
    if (dotted == nullptr) return;
    constexpr std::uint64_t kLast = ~std::uint64_t{0};
    std::uint64_t arc = 0;
    bool fits = true;
    for (const char* p = dotted; *p != 0 && fits; ++p) {
        if (*p == '.') {
            fits = AddArc(arc);
            arc = 0;
        } else if (*p >= '0' && *p <= '9') {
            const unsigned digit = static_cast<unsigned>(*p - '0');
            fits = arc <= (kLast - digit) / 10;
            arc = arc * 10 + digit;
        }
    }
    if (fits) fits = AddArc(arc);
    if (!fits) m_nCount = kMaxArcs + 1;
    if (!Fits()) MakeWide(dotted);
}

bool CObjectIdentifier::AddArc(std::uint64_t arc) {
    if (m_nCount >= kMaxArcs) return false;
    m_arcs[m_nCount++] = arc;
    return true;
}

bool CObjectIdentifier::Fits() const {
    constexpr std::uint64_t kLast = ~std::uint64_t{0};
    return m_nCount <= kMaxArcs && (m_nCount < 1 || m_arcs[0] <= kLast / 40) &&
           (m_nCount < 2 || m_arcs[1] <= kLast - 40 * m_arcs[0]);
}

void CObjectIdentifier::MakeWide(const char* dotted) {
    TBytes content;
    if (WideOidContent(dotted, content)) {
        SetWide(content.data(), content.size());
    } else {
        SetWide(nullptr, kMaxWideOidContent + 1);
    }
}

void CObjectIdentifier::SetWide(const unsigned char* content, std::size_t size) {
    m_bRepresentable = false;
    m_nCount = 0;
    m_bWide = size <= kMaxWideOidContent;
    if (m_bWide) m_wide = CopyBytes(content, size);
}

bool CObjectIdentifier::OnVisit(CDataValueVisitor* visitor) {
    if (m_bWide) return visitor->OnStringValue(0, kTagObjectIdentifier, m_wide.data(), m_wide.size());
    return visitor->OnObjectIdentifier(m_arcs, m_bRepresentable ? m_nCount : -1);
}

std::string CObjectIdentifier::Text() const {
    if (m_bWide) return WideOidText(m_wide.data(), m_wide.size());
    std::string text;
    if (!m_bRepresentable) return text;
    for (int i = 0; i < m_nCount; ++i) text += (i != 0 ? "." : "") + std::to_string(m_arcs[i]);
    return text;
}

int CObjectIdentifier::OnGetStringValue(unsigned short* buffer, int capacity) const {
    if (!m_bRepresentable && !m_bWide) return 0;
    const std::string text = Text();
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr) return needed;
    if (capacity < needed) return 0;
    std::copy(text.begin(), text.end(), buffer);
    buffer[needed - 1] = 0;
    return needed;
}

bool CObjectIdentifier::OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const {
    const std::string dotted = Text();
    const std::vector<unsigned short> units(dotted.begin(), dotted.end());
    text.Set(units.data(), units.size());
    return true;
}

bool CObjectIdentifier::OnEqualsOID(std::string_view dotted) const {
    if (!m_bRepresentable || dotted.empty()) return false;
    const std::size_t end = dotted.find('\0');
    if (end != std::string_view::npos) dotted = dotted.substr(0, end);
    return dotted == Text();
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
