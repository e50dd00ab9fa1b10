// The two values through which a signature is patched into a written file.
//
// A signature covers the whole file except its own value: the Contents string
// of the signature dictionary is written as a fixed-width placeholder, and the
// ByteRange array, which states the signed bytes, is rewritten in place once
// the file length is known. Both answer IsSpecial, which is how the writer
// tells them from ordinary values, and record where they were written.
#pragma once

#include <atomic>

#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

// Counts the placeholders alive in the process, so that the writer need not
// search the values it writes for one while there is none.
class CLivePlaceholder {
public:
    CLivePlaceholder() noexcept { s_nAlive.fetch_add(1, std::memory_order_relaxed); }
    CLivePlaceholder(const CLivePlaceholder&) noexcept : CLivePlaceholder() {}
    CLivePlaceholder& operator=(const CLivePlaceholder&) noexcept { return *this; }
    ~CLivePlaceholder() { s_nAlive.fetch_sub(1, std::memory_order_relaxed); }

    // A placeholder put into a value before the value reached the caller
    // was counted before, however it reached the caller.
    static bool AnyAlive() noexcept { return s_nAlive.load(std::memory_order_relaxed) != 0; }

private:
    static inline std::atomic<long long> s_nAlive{0};
};

// A string of zero bytes, room for the signature, written as "<00...00>".
class CContentsObject : public CStringObject {
public:
    // width is 2 * length + 2: two hexadecimal digits per byte and the brackets.
    CContentsObject(long long position, unsigned long length);

    bool OnIsSpecial() override { return true; }

    // Where its "<" was written (or found), and the width of its text.
    long long GetPosition() const { return m_position; }
    void SetPosition(long long position) { m_position = position; }
    long long GetWidth() const { return m_width; }
    // The width of the placeholder found in a file.
    void SetWidth(long long width) { m_width = width; }
    // The signature bytes go here before they are patched into the file.
    CString& GetBytes() { return m_value; }

private:
    long long m_position;
    long long m_width;
    CLivePlaceholder m_live;
};

// The array [0 2147483647 2147483647 2147483647] until it is updated: as wide
// as any real byte range, so rewriting it never moves the bytes after it.
class CByteRangeObject : public CArrayObject {
public:
    explicit CByteRangeObject(const CObjectPtr& contents);

    bool OnIsSpecial() override { return true; }

    const CObjectPtr& GetContents() const { return m_contents; }
    // Where the array text was written (or found), and its length.
    long long GetPosition() const { return m_position; }
    long long GetTextLength() const { return m_length; }
    void SetPlacement(long long position, long long length) {
        m_position = position;
        m_length = length;
    }

private:
    CObjectPtr m_contents;
    long long m_position = 0;
    long long m_length = 0;
    CLivePlaceholder m_live;
};

// Whether dictionary is a signature dictionary, whose /Contents string ISO
// 32000 leaves unencrypted in an encrypted file: its /Type is Sig or
// DocTimeStamp, or it has no /Type and a /ByteRange array.
bool IsSignatureDictionary(const CObjectPtr& dictionary);

}  // namespace PDF
