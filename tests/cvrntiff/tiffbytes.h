// TIFF bytes written by hand in either byte order, and the streams and error
// context the TIFF tests read them with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsememorystream.h"

namespace TIFF::Testing {

class CTiffBytes {
public:
    explicit CTiffBytes(bool bigEndian = false) : m_bigEndian(bigEndian) {}

    CTiffBytes& U8(unsigned value) {
        m_bytes += static_cast<char>(value);
        return *this;
    }
    CTiffBytes& U16(unsigned value) {
        return m_bigEndian ? U8(value >> 8 & 0xFF).U8(value & 0xFF) : U8(value & 0xFF).U8(value >> 8 & 0xFF);
    }
    CTiffBytes& U32(std::uint32_t value) {
        return m_bigEndian ? U16(value >> 16).U16(value & 0xFFFF) : U16(value & 0xFFFF).U16(value >> 16);
    }
    CTiffBytes& Text(const std::string& text) {
        m_bytes += text;
        return *this;
    }
    CTiffBytes& Header(std::uint32_t firstOffset) {
        return Text(m_bigEndian ? "MM" : "II").U16(42).U32(firstOffset);
    }
    // An entry whose value field is a 32-bit number in the file's order.
    CTiffBytes& Entry(unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        return U16(tag).U16(type).U32(count).U32(value);
    }
    // An entry whose value field holds these four bytes as they stand.
    CTiffBytes& EntryBytes(unsigned tag, unsigned type, std::uint32_t count,
                           std::initializer_list<unsigned> field) {
        U16(tag).U16(type).U32(count);
        for (unsigned byte : field) U8(byte);
        return *this;
    }
    // A directory of `count` SHORT entries of the tags 256, 257, ...
    CTiffBytes& Directory(unsigned count, std::uint32_t next) {
        U16(count);
        for (unsigned i = 0; i < count; ++i) Entry(256 + i, 3, 1, i + 1);
        return U32(next);
    }

    std::size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }
    bool IsBigEndian() const { return m_bigEndian; }

private:
    bool m_bigEndian;
    std::string m_bytes;
};

inline ZAZ::CObjectPtr<ZAZ::CMemoryStream> Memory(const std::string& bytes) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
}

inline ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> Input(const std::string& bytes, bool bigEndian) {
    return ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(static_cast<ZAZ::CMemoryStream*>(Memory(bytes))), bigEndian, 64));
}

inline std::string Contents(ZAZ::CMemoryStream* memory) {
    std::string bytes(static_cast<std::size_t>(memory->GetLength()), '\0');
    memory->Reset();
    memory->Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// Keeps the codes reported to it.
class CErrorCodes : public ZAZ::IErrorContext {
public:
    std::vector<TPDFErrorCode> m_codes;

protected:
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override {
        m_codes.push_back(error->GetErrorCode());
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { m_codes.push_back(code); }
    void OnAddContextInfo(ZAZ::CContextError*) override {}
};

}  // namespace TIFF::Testing
