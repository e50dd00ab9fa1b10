#include "zidive/fontfile/cff.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/pdfgenerator.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// Exponent digits of a real stop adding beyond this: any larger exponent
// already takes every mantissa out of the range of a double, or below it.
constexpr int kMaxRealExponent = 100000;

// The mantissa of a real takes no more digits once it reaches this: one more
// digit could overflow 64 bits.
constexpr long long kFullMantissa = 0x0CCCCCCCCCCCCCCC;

std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(
        std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

CData::~CData() {
    std::free(m_pData);
}

bool CData::Alloc(unsigned long n) {
    auto* data = static_cast<unsigned char*>(std::realloc(m_pData, static_cast<std::size_t>(n) + 1));
    if (data == nullptr) ZAZ::ThrowMemoryAllocateError();
    m_pData = data;
    m_pData[n] = 0;
    m_nLength = n;
    return true;
}

bool CData::Free() {
    std::free(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
    return true;
}

bool CData::Read(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long size) {
    if (size > kMaxBlockSize) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid DICT size {:8d}", size);
        return false;
    }
    if (offset < 0 || stream == nullptr) return false;
    Alloc(size);
    // An empty entry needs no seek: a count of empty entries pointing past
    // the data costs nothing.
    return size == 0 || (stream->Seek(offset) && stream->ReadAll(m_pData, size) == size);
}

bool CData::Write(ZAZ::CBufferedOutputStream* stream) const {
    if (stream == nullptr) return false;
    return m_nLength == 0 || stream->WriteAll(m_pData, static_cast<unsigned long>(m_nLength));
}

CIndex::~CIndex() {
    Alloc(0);
}

bool CIndex::Alloc(int n) {
    while (m_nCount > std::max(n, 0)) delete m_apData[--m_nCount];
    if (n <= 0) {
        std::free(m_apData);
        m_apData = nullptr;
        return true;
    }
    auto* slots = static_cast<CData**>(std::realloc(m_apData, sizeof(CData*) * static_cast<std::size_t>(n)));
    if (slots == nullptr) ZAZ::ThrowMemoryAllocateError();
    m_apData = slots;
    for (; m_nCount < n; ++m_nCount) m_apData[m_nCount] = new CData;
    return true;
}

int CIndex::OffsetSize(std::uint64_t last) {
    if (last <= 0xFF) return 1;
    if (last <= 0xFFFF) return 2;
    if (last <= 0xFFFFFF) return 3;
    return 4;
}

std::uint64_t CIndex::GetSize() const {
    if (m_nCount == 0) return 2;
    std::uint64_t data = 0;
    for (int i = 0; i < m_nCount; ++i) data += m_apData[i]->m_nLength;
    return 3 + static_cast<std::uint64_t>(OffsetSize(data + 1)) * (m_nCount + 1) + data;
}

bool CIndex::Read(ZAZ::CBufferedInputStream* stream) {
    const int count = stream != nullptr ? stream->ReadShort() : -1;
    if (count < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid INDEX count {:8d}.", -1);
        return false;
    }
    Alloc(count);
    if (count == 0) return true;
    int offSize = stream->ReadChar();
    if (offSize < 0) offSize = 255;
    if (offSize < 1 || offSize > 4) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid offset size {:8d}.", offSize);
        return false;
    }
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(count) + 1);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        for (int byte = 0; byte < offSize; ++byte) {
            const int c = stream->ReadChar();
            offsets[i] = offsets[i] << 8 | static_cast<std::uint64_t>(c < 0 ? 0xFF : c);
        }
        if (i > 0 && offsets[i] < offsets[i - 1]) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid offset at index {:d}.", i);
            return false;
        }
    }
    // Offsets count from 1, the byte before the data.
    const long long base = stream->Tell() - 1;
    for (int j = 0; j < count; ++j) {
        const std::uint64_t size = offsets[j + 1] - offsets[j];
        if (!m_apData[j]->Read(stream, base + static_cast<long long>(offsets[j]),
                               static_cast<unsigned long>(size)))
            return false;
    }
    return true;
}

bool CIndex::Write(ZAZ::CBufferedOutputStream* stream) const {
    if (stream == nullptr) return false;
    bool written = stream->WriteShort(static_cast<unsigned short>(m_nCount));
    if (m_nCount == 0) return stream->Flush() && written;
    std::uint64_t last = 1;
    for (int i = 0; i < m_nCount; ++i) last += m_apData[i]->m_nLength;
    const int offSize = OffsetSize(last);
    written = stream->WriteChar(offSize) && written;
    std::uint64_t offset = 1;
    for (int i = 0; i <= m_nCount; ++i) {
        for (int shift = 8 * (offSize - 1); shift >= 0; shift -= 8)
            written = stream->WriteChar(static_cast<int>(offset >> shift & 0xFF)) && written;
        if (i < m_nCount) offset += m_apData[i]->m_nLength;
    }
    for (int i = 0; i < m_nCount; ++i) written = m_apData[i]->Write(stream) && written;
    // Bytes still buffered reach the target now, so that the result tells
    // whether it took them.
    return stream->Flush() && written;
}

void CCharStringParser::Fail(TError error) {
    m_nError = error;
    throw static_cast<int>(error);
}

int CCharStringParser::Get() {
    if (m_nPos >= m_nCodeLength) {
        m_nPos = m_nCodeLength;
        CVRN_LOG_ERROR(sz_Zidive, "Parser error");
        Fail(eEndOfData);
    }
    return m_pCode[m_nPos++];
}

std::int32_t CCharStringParser::GetBigEndian(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<std::uint32_t>(Get());
    return static_cast<std::int32_t>(value);
}

int CCharStringParser::Parse(CData& block, bool dict) {
    const unsigned char* const savedCode = m_pCode;
    const std::uint64_t savedLength = m_nCodeLength, savedPos = m_nPos;
    m_pCode = block.m_pData;
    m_nCodeLength = block.m_pData != nullptr ? block.m_nLength : 0;
    m_nPos = 0;
    while (m_nPos < m_nCodeLength) Step(Get(), dict);
    if (block.m_pData != nullptr) block.m_nLength = m_nCodeLength;
    m_pCode = savedCode;
    m_nCodeLength = savedLength;
    m_nPos = savedPos;
    return m_nStack;
}

void CCharStringParser::Step(int b, bool dict) {
    if (b >= 32 && b <= 246) return PushOperand(b - 139, b - 139);
    if (b >= 247 && b <= 250) {
        const int value = (b - 247) * 256 + Get() + 108;
        return PushOperand(value, value);
    }
    if (b >= 251 && b <= 254) {
        const int value = -(b - 251) * 256 - Get() - 108;
        return PushOperand(value, value);
    }
    if (b == 28) {
        const auto value = static_cast<std::int16_t>(GetBigEndian(2));
        return PushOperand(value, value);
    }
    if (b == 255) {
        // 16.16 fixed point; its integer reading rounds toward minus infinity.
        const std::int32_t value = GetBigEndian(4);
        return PushOperand(value >> 16, value / 65536.0);
    }
    if (dict && b == 29) {
        const std::int32_t value = GetBigEndian(4);
        return PushOperand(value, value);
    }
    if (dict && b == 30) return PushReal();
    if (dict && ((b >= 22 && b <= 27) || b == 31)) {
        CVRN_LOG_INFO(sz_Zidive, "Operand not supported: {:8d}", b);
        Fail(eUnsupportedOperand);
    }
    const int escOp = b == 12 ? Get() : 0;
    const int consumed =
        OnOperation(static_cast<unsigned char>(b), static_cast<unsigned char>(escOp), m_nStack, m_aStack);
    if (consumed > m_nStack) {
        m_nStack = 0;
        CVRN_LOG_ERROR(sz_Zidive, "Stack underflow");
        Fail(eStackUnderflow);
    }
    m_nStack -= std::max(consumed, 0);
}

void CCharStringParser::PushOperand(std::int32_t iValue, double dValue) {
    if (m_nStack == kMaxOperands) {
        m_nStack = 0;
        CVRN_LOG_ERROR(sz_Zidive, "Stack overflow");
        Fail(eStackOverflow);
    }
    m_aStack[m_nStack++] = {iValue, dValue};
}

// A real in nibbles, high nibble first, up to the nibble 0xF: digits, 0xA
// the point, 0xB and 0xC a positive and a negative exponent, 0xE the minus
// sign; 0xD is ignored.
void CCharStringParser::PushReal() {
    long long mantissa = 0;
    int power = 0, exponent = 0;
    bool afterPoint = false, inExponent = false, negativeExponent = false, negative = false;
    for (bool end = false; !end;) {
        const int byte = Get();
        for (const int nibble : {byte >> 4, byte & 0xF}) {
            if (end) break;
            if (nibble <= 9 && inExponent) {
                exponent = std::min(exponent * 10 + nibble, kMaxRealExponent);
            } else if (nibble <= 9 && mantissa < kFullMantissa) {
                mantissa = mantissa * 10 + nibble;
                power -= afterPoint;
            } else if (nibble <= 9) {
                power += !afterPoint;
            } else if (nibble == 0xA) {
                afterPoint = true;
            } else if (nibble == 0xB || nibble == 0xC) {
                inExponent = true;
                negativeExponent = nibble == 0xC;
            } else if (nibble == 0xE) {
                negative = true;
            } else if (nibble == 0xF) {
                end = true;
            }
        }
    }
    if (negative) mantissa = -mantissa;
    const long long total = static_cast<long long>(power) + (negativeExponent ? -exponent : exponent);
    if (total == 0) return PushOperand(static_cast<std::int32_t>(mantissa), static_cast<double>(mantissa));
    // Beyond a double the value saturates; its integer reading saturates to
    // the 32-bit range.
    double value = static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(total));
    value = std::isnan(value) ? 0 : std::clamp(value, -DBL_MAX, DBL_MAX);
    PushOperand(SaturateToInt32(value + 0.5), value);
}

CCharStringGenerator::CCharStringGenerator(CData& target, bool dict, bool type2)
    : m_target(target), m_bDict(dict), m_bType2(type2) {
    m_target.Alloc(kInitialCapacity);
}

void CCharStringGenerator::PutOp(int b) {
    if (m_nPosition == m_target.m_nLength)
        m_target.Alloc(static_cast<unsigned long>(std::max<std::uint64_t>(2 * m_target.m_nLength, 1)));
    m_target.m_pData[m_nPosition++] = static_cast<unsigned char>(b);
}

void CCharStringGenerator::PutBigEndian(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) PutOp(static_cast<int>(value >> shift));
}

void CCharStringGenerator::Fail() {
    CVRN_LOG_ERROR(sz_Zidive, "PutOpnd() failed.");
    m_bFailed = true;
}

void CCharStringGenerator::PutOpnd(int v) {
    if (v >= -107 && v <= 107) return PutOp(v + 139);
    if (v >= 108 && v <= 1131) {
        PutOp((v - 108) / 256 + 247);
        return PutOp((v - 108) % 256);
    }
    if (v >= -1131 && v <= -108) {
        PutOp((-v - 108) / 256 + 251);
        return PutOp((-v - 108) % 256);
    }
    if (!m_bDict && !m_bType2) {
        PutOp(255);
        return PutBigEndian(static_cast<std::uint32_t>(v));
    }
    if (v >= -32768 && v <= 32767) {
        PutOp(28);
        PutOp(v >> 8);
        return PutOp(v);
    }
    if (m_bType2) return Fail();
    PutOp(29);
    PutBigEndian(static_cast<std::uint32_t>(v));
}

void CCharStringGenerator::PutOpnd(double v) {
    if (!std::isfinite(v)) return Fail();
    const double rounded = std::floor(v + 0.5);
    if (std::fabs(v - rounded) < 1e-7 && rounded >= INT32_MIN && rounded <= INT32_MAX)
        return PutOpnd(static_cast<int>(rounded));
    if (m_bDict) return PutReal(v);
    if (m_bType2) {
        // 16.16 fixed point holds -32768 up to below 32768.
        if (!(v >= -32768 && v < 32768)) return Fail();
        PutOp(255);
        return PutBigEndian(static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536)));
    }
    // Type 1 has no reals: the interpreter divides two integers.
    const double divisor = std::trunc(32000 / std::fabs(v));
    if (!(divisor > 1))
        return PutOpnd(static_cast<int>(std::clamp(rounded, double{INT32_MIN}, double{INT32_MAX})));
    const double e = std::min(divisor, 32000.0);
    PutOpnd(static_cast<int>(std::trunc(e * v)));
    PutOpnd(static_cast<int>(e));
    PutOp(12);
    PutOp(12);
}

// A DICT real in nibbles from its plain decimal text: digits as themselves,
// the point 0xA, the minus 0xE, leading zeros left out, and 0xF at the end.
void CCharStringGenerator::PutReal(double v) {
    // Plain decimal text of a double holds at most 309 digits before the point.
    char text[400];
    PDF::CGenerator::sprintf(text, "%f", v);
    PutOp(30);
    // The zeros before the point are left out, also after a minus sign.
    std::string digits(text);
    const std::size_t sign = digits[0] == '-' ? 1 : 0;
    digits.erase(sign, digits.find_first_not_of('0', sign) - sign);
    const char* p = digits.c_str();
    int pending = -1;
    for (;; ++p) {
        if (*p != '\0' && *p != '.' && *p != '-' && (*p < '0' || *p > '9')) continue;
        const int nibble = *p == '.' ? 0xA : *p == '-' ? 0xE : *p == '\0' ? 0xF : *p - '0';
        if (pending < 0) {
            pending = nibble;
        } else {
            PutOp(pending << 4 | nibble);
            pending = -1;
        }
        if (*p == '\0') break;
    }
    if (pending >= 0) PutOp(pending << 4 | 0xF);
}

}  // namespace CFF
