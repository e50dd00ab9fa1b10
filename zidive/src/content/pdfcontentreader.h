// The reader of content streams: operands collected on a flat stack up to the
// next operator, which goes to OnOperator; and the byte stream that keeps a
// copy of inline-image data as it is read.
//
// Arrays and dictionaries are not built as values: their delimiters and
// elements lie flat on the operand stack, and the closing entry counts the
// entries from its opening delimiter to itself. A closing delimiter without
// its opening one counts the entries below it, which then do not begin with
// the opening delimiter: IsArrayAt and IsDictionaryAt tell the two apart.
//
// Problems of the content are reported to the reader's error context (its
// document's file) and reading goes on; only an unexpected token and a
// handler's request end the stream early. A reader belongs to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "file/pdfparser.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CDocument;

class CContentOperand {
public:
    // Kind eTokenInvalid (no operand), all values zero.
    CContentOperand() = default;
    // A real operand.
    explicit CContentOperand(double value);
    CContentOperand(const CContentOperand& other);
    CContentOperand(CContentOperand&& other) noexcept;
    // Take the kind, then the string of a string, the name of a name, or the
    // scalar values of any other kind.
    CContentOperand& operator=(const CContentOperand& other);
    CContentOperand& operator=(CContentOperand&& other) noexcept;
    ~CContentOperand() = default;

    // Empties the string of a string or the name of a name.
    void Clear();

    bool IsNumber() const { return m_kind == CScanner::eTokenInteger || m_kind == CScanner::eTokenReal; }
    // The number, 0 for any other kind.
    double Number() const { return IsNumber() ? m_dValue : 0.0; }
    // The name, null for any other kind.
    const char* Name() const {
        return m_kind == CScanner::eTokenName ? static_cast<const char*>(m_name) : nullptr;
    }

    std::int32_t m_kind = CScanner::eTokenInvalid;
    bool m_bValue = false;
    // An integer, a real truncated toward zero, or for "]" and ">>" the
    // entries of the whole array or dictionary.
    std::int64_t m_iValue = 0;
    double m_dValue = 0.0;
    CString m_string;
    CName m_name;
};

class CContentParserBase : public CParser {
public:
    enum TGraphicsObject : std::int32_t {
        ePageDescription = 0,
        ePathObject = 1,
        eClippingPathObject = 2,
        eTextObject = 3,
    };
    static const std::array<const char*, 7> m_szGraphicsObject;
    // The category of each operator, by token less eTokenFirstOperator.
    static const std::array<std::int32_t, 75> m_iCategory;

    // The stack starts with this many entries, grows once to kGrownOperands
    // and then to kMaxOperands. No operator takes more than a few dozen
    // operands; the bound keeps a stream of numbers without operator from
    // growing the stack without end (each entry holds a string and a name).
    static constexpr int kInitialOperands = 170;
    static constexpr int kGrownOperands = 4096;
    static constexpr int kMaxOperands = 20480;

    // Reads stream (a reference is taken) through a buffer, in document's
    // file (document may be null).
    CContentParserBase(CDocument* document, IByteStream* stream);
    ~CContentParserBase() override;

    // The overridables first, in the order the content parser extends.

    // Back to the start of the stream with an empty stack, in the page
    // description, outside a compatibility section.
    virtual void Reset();
    // Reads operands up to the next operator and dispatches it; the token
    // that ended the step: the operator, eTokenEOF at the end, eTokenInvalid
    // when a handler stopped the parse.
    virtual CScanner::TToken GetNextOperator();
    // Handles one operator: the number of operands it consumed, -1 to stop.
    virtual int OnOperator(CScanner::TToken token) = 0;

    // Removes n operands from the top; an array or a dictionary is one.
    void Clear(int n);

    // Whether the closing entry at index begins with its opening delimiter.
    bool IsArrayAt(int index) const;
    bool IsDictionaryAt(int index) const;
    // The index of the first entry of the operand whose last entry is at
    // index (itself for a scalar).
    int FirstEntryOf(int index) const;

    int m_iGraphicsObject = ePageDescription;
    std::unique_ptr<CContentOperand[]> m_pOperands;
    int m_nOperandCapacity = 0;
    int m_nOperands = 0;
    CDocument* m_pDocument;
    bool m_bCompatibility = false;

protected:
    void Report(TPDFErrorCode code);
    // Whether the context chain wants messages of code's level.
    bool Admits(TPDFErrorCode code);
    // Removes every operand without a report.
    void EmptyStack();
    // After "BI": the entries up to the token that is no name, as an
    // unnumbered inline-image object of the document's file holding them.
    CObjectPtr ReadInlineDictionary();

private:
    // False when the stack is at its bound.
    bool GrowIfFull();
    void Push();
    // The entries of an array or dictionary that closes at the top.
    std::int64_t ClosedEntries(CScanner::TToken opening, CScanner::TToken closing) const;
};

// Reads a source and writes every byte read into a copy.
class CCachingReader : public ZAZ::CObject, public IByteStream {
public:
    CCachingReader(const CByteStreamPtr& source, const CByteStreamPtr& copy);

    using IByteStream::IsValid;

    // Valid while both streams are.
    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnIsSeekable() const override { return false; }
    // Positioning applies to the source, then to the copy: false when either
    // fails or is absent.
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    bool OnSeek(long long position) override;
    long long OnTell() const override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    CByteStreamPtr m_source;
    CByteStreamPtr m_copy;
};

}  // namespace PDF
