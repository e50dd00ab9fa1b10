// The parser of PDF values: turns the tokens of a CScanner into PDF objects.
//
// Integers followed by a generation number and "R" become the numbered
// object of the parser's file; without a file they stay integers. Malformed
// values never throw: an unterminated array or dictionary ends at the first
// token that cannot continue it, and a token that starts no value gives null
// without being consumed.
//
// A parser and its stream belong to one thread, under whatever guards its
// file.
#pragma once

#include <memory>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/pdfobject.h"
#include "zidive/pdftokenizer.h"

namespace PDF {

class CFile;

class CParser : public ZAZ::CBasicErrorContext {
public:
    // Arrays and dictionaries nested deeper than this are skipped and read as
    // null. Real documents rarely nest beyond a few dozen levels; the bound
    // keeps hostile input from exhausting the stack of the reading thread
    // (each level costs two frames) while leaving every sound file intact.
    static constexpr int kMaxNestingDepth = 256;

    // Reads stream (a reference is taken); file (may be null) is both the
    // parent error context and the owner of referenced objects.
    CParser(CFile* file, ZAZ::CBufferedInputStream* stream);
    ~CParser() override;

    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    CScanner& GetScanner() { return *m_pScanner; }

    // Parses the value that begins with the current token and leaves the
    // token after it current; null for the PDF null and for a token that
    // starts no value.
    virtual CObjectPtr ParseValue();
    // The array or dictionary beginning with the current token.
    virtual CObjectPtr ParseArray();
    virtual CObjectPtr ParseDictionary();
    // The object referenced by the current token and the next two.
    virtual CObjectPtr ParseReference();
    // Whether the current integer is followed by an integer and "R".
    virtual bool IsReference();

    // The object whose errors are being reported (0 for none).
    int GetObjectNumber() const { return m_nObjectNumber; }
    void SetObjectNumber(int number) { m_nObjectNumber = number; }

protected:
    // Adds "Object No." while an object is being read.
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    // Consumes a too deeply nested array or dictionary through its end.
    void SkipNested();
    bool IsValueStart() const;

    std::unique_ptr<CScanner> m_pScanner;
    CFile* m_pFile;
    int m_nObjectNumber = 0;
    int m_nDepth = 0;
};

}  // namespace PDF
