// The text of PDF values: byte strings, names and text strings.
//
// CString holds the bytes of a PDF string (any bytes, zero bytes included)
// with an explicit length. CName holds the text of a name with its escapes
// resolved, terminated by a zero byte; names of up to 19 bytes need no heap
// block. CTextString is a CString whose bytes are a PDF text string: in
// PDFDocEncoding, or Unicode marked by a byte-order mark (FE FF, FF FE) or by
// the UTF-8 mark (EF BB BF); it converts to and from UTF-16 and the process's
// multibyte text and caches those forms until its bytes change.
//
// Growth that exhausts memory throws the base library's static out-of-memory
// error and leaves the value as it was. Nothing here takes a lock, and even
// reading a text string fills its caches, so a value belongs to one thread at
// a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "radeze/bsecoll.h"

namespace PDF {

class CString {
public:
    // The shared empty string, returned by reference where there is none.
    static const CString Null;

    CString() = default;
    // The bytes of text without its terminator; null gives the empty string.
    CString(const char* text) { *this = text; }
    CString(const CString& other) { *this = other; }
    CString(CString&& other) noexcept;
    virtual ~CString();

    CString& operator=(const char* text);
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;

    void Copy(const unsigned char* bytes, std::size_t length);
    void Add(const unsigned char* bytes, std::size_t length);
    CString& operator+=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(char byte);
    // Sets the length, keeping the first bytes and zeroing new ones.
    void Alloc(int length);
    void Clear();

    // The byte at index, or 0 outside the string.
    unsigned char operator[](int index) const { return index >= 0 && index < m_nLength ? m_pData[index] : 0; }

    // Equal lengths and bytes.
    virtual bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const { return !(*this == other); }
    // Unsigned bytes over the common length, then the shorter first.
    bool operator<(const CString& other) const { return Compare(other) < 0; }
    bool operator>(const CString& other) const { return Compare(other) > 0; }
    bool operator<=(const CString& other) const { return Compare(other) <= 0; }
    bool operator>=(const CString& other) const { return Compare(other) >= 0; }

    // Null exactly when the string is empty.
    const unsigned char* GetData() const { return m_pData; }
    unsigned char* GetData() { return m_pData; }
    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    std::string_view ToStringView() const {
        return {reinterpret_cast<const char*>(m_pData), static_cast<std::size_t>(m_nLength)};
    }

protected:
    // Called after every change of the bytes.
    virtual void OnBytesChanged() {}

private:
    int Compare(const CString& other) const;
    // Sets the length and the capacity its rule gives; new bytes are zero.
    void Resize(std::size_t length);

    unsigned char* m_pData = nullptr;
    int m_nLength = 0;
    int m_nCapacity = 0;
};

class CName {
public:
    CName() = default;
    // Null gives the empty name.
    CName(const char* text) { *this = text; }
    CName(const CName& other) { *this = other; }
    CName(CName&& other) noexcept;
    virtual ~CName();

    CName& operator=(const char* text);
    CName& operator=(const CName& other);
    CName& operator=(CName&& other) noexcept;
    void Clear();

    operator const char*() const { return Text(); }
    std::string_view ToStringView() const { return {Text(), static_cast<std::size_t>(m_nLength - 1)}; }

    bool operator==(const CName& other) const { return ToStringView() == other.ToStringView(); }
    bool operator!=(const CName& other) const { return !(*this == other); }
    // A null text equals nothing and orders nowhere.
    bool operator==(const char* text) const { return text != nullptr && ToStringView() == text; }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const char* text) const { return text != nullptr && ToStringView() < text; }
    bool operator>(const char* text) const { return text != nullptr && ToStringView() > text; }
    bool operator<=(const char* text) const { return text != nullptr && ToStringView() <= text; }
    bool operator>=(const char* text) const { return text != nullptr && ToStringView() >= text; }

    // Writes "/" and the name with every byte outside 0x21 to 0x7F, and each of
    // # % ( ) / < > [ ] { }, escaped as "#" and two upper-case hexadecimal
    // digits, and a terminator, cutting the output where it would not leave
    // room for the terminator in size bytes. Returns the bytes written
    // including the terminator; with a null buffer the bytes needed.
    static std::size_t WritePSName(char* buffer, std::size_t size, const char* name);
    // The name as terminated UTF-16 in out (size units): as UTF-8 when it is
    // valid UTF-8 and fits (false), else byte by byte through WinAnsiEncoding,
    // else from the multibyte text of the process (both true). False for a
    // null argument.
    static bool Name2UTF16(unsigned short* out, std::size_t size, const char* name);
    // The name as UTF-8 in out (size bytes; out may be name): a UTF-8 name is
    // copied, cut to fit, and gives false; any other is converted as
    // Name2UTF16 does and gives true when that and the conversion to UTF-8
    // succeed.
    static bool Name2UTF8(char* out, std::size_t size, const char* name);

private:
    static constexpr int kInlineSize = 20;

    const char* Text() const { return m_pHeap != nullptr ? m_pHeap : m_inline; }
    void Assign(const char* text, std::size_t length);
    void FreeHeap();

    char m_inline[kInlineSize] = {};
    char* m_pHeap = nullptr;
    int m_nLength = 1;  // including the terminator
};

class CTextString : public CString {
public:
    // How the bytes hold the text, read from their first bytes.
    enum TForm { ePDFDocEncoding, eUTF16BE, eUTF16LE, eUTF8 };

    CTextString() = default;
    CTextString(const CTextString& other);
    // Takes the bytes as they are.
    CTextString(CString&& bytes) noexcept : CString(std::move(bytes)) {}
    CTextString(const unsigned short* text) { *this = text; }
    CTextString(const char* text) { *this = text; }

    CTextString& operator=(const CTextString& other);
    CTextString& operator=(const CString& bytes);
    CTextString& operator=(CString&& bytes) noexcept;
    // In PDFDocEncoding when every unit has a code there, else as UTF-16
    // big-endian. A text starting with U+00FE U+00FF or U+00FF U+00FE is always
    // stored as UTF-16, as its bytes would read back as a byte-order mark.
    CTextString& operator=(const unsigned short* text);
    // Text marked as UTF-8 is stored as UTF-16; other text is converted from
    // the multibyte text of the process.
    CTextString& operator=(const char* text);

    // Appends in the string's own form; PDFDocEncoding text that cannot hold
    // a unit becomes UTF-16 big-endian as a whole.
    CTextString& operator+=(const unsigned short* text);
    CTextString& operator+=(const char* text);

    TForm GetForm() const;
    bool IsUnicode() const { return GetForm() != ePDFDocEncoding; }

    // The terminated UTF-16 text, null for the empty string.
    operator const unsigned short*() const;
    // The multibyte text of the process, null for the empty string and when the
    // text has none.
    operator const char*() const;
    // The text in PDFDocEncoding, "?" for each character it cannot hold.
    CString GetPDFDocEncodedString() const;

    // Equal bytes in the same form, else equal UTF-16 texts; the empty text
    // string equals only the empty string.
    bool operator==(const CString& other) const override;
    bool operator==(const CTextString& other) const;
    // The empty text string equals only a null pointer and vice versa.
    bool operator==(const unsigned short* text) const;
    bool operator==(const char* text) const;
    bool operator!=(const CString& other) const { return !(*this == other); }
    bool operator!=(const CTextString& other) const { return !(*this == other); }
    bool operator!=(const unsigned short* text) const { return !(*this == text); }
    bool operator!=(const char* text) const { return !(*this == text); }

protected:
    void OnBytesChanged() override;

private:
    // The UTF-16 text with its terminator, decoded on first use.
    const ZAZ::CBasicArray<unsigned short>& UTF16() const;
    void AppendUnits(const unsigned short* units, std::size_t count);
    void StoreAsUTF16BE(const unsigned short* units, std::size_t count);

    mutable ZAZ::CBasicArray<unsigned short> m_utf16;  // empty: not decoded
    mutable ZAZ::CBasicArray<char> m_multibyte;        // with terminator; empty: none
    mutable bool m_bMultibyteDone = false;
};

}  // namespace PDF
