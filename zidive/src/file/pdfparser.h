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

#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>

#include "file/pdftokenizer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CByteRangeObject;
class CFile;
class CIndirectObject;
class IObjectRecovery;
class CSecurityHandler;
class CXRefTable;

class CParser : public ZAZ::CBasicErrorContext {
public:
    // Arrays and dictionaries nested deeper than this are skipped and read as
    // null. Real documents rarely nest beyond a few dozen levels; the bound
    // keeps hostile input from exhausting the stack of the reading thread
    // (each level costs two frames) while leaving every sound file intact.
    static constexpr int kMaxNestingDepth = 256;

    // Input buffer over the file's own stream.
    static constexpr unsigned long kFileBufferSize = 8192;
    // Windows of the file kept besides the current one. Loading jumps between
    // an object, the end of its stream data (where endstream is looked for)
    // and the objects near it: kept, each of these places is read once.
    static constexpr unsigned long kKeptFileWindows = 4;
    // Stream data up to this many bytes that the input buffer holds when the
    // stream is parsed are kept with the stream: a file of thousands of small
    // streams (object streams of a few objects) would otherwise read each
    // again from the file, a system call apiece, while a kept copy costs no
    // more than a small dictionary.
    static constexpr unsigned long kKeptStreamBytes = 1024;

    // Reads the file's input stream, whose positions count from the file's
    // header offset.
    explicit CParser(CFile* file);
    // Reads stream (a reference is taken); file (may be null) is both the
    // parent error context and the owner of referenced objects.
    CParser(CFile* file, ZAZ::CBufferedInputStream* stream);
    ~CParser() override;

    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    CScanner& GetScanner() { return *m_pScanner; }
    // Reads through scanner, over stream (which the scanner holds), from now
    // on and hands back the pair read before: for readers that step into
    // nested content and come back to where they were.
    void SwapInput(std::unique_ptr<CScanner>& scanner, ZAZ::CBufferedInputStream*& stream) {
        m_pScanner.swap(scanner);
        std::swap(m_pStream, stream);
    }
    // The buffered input read from.
    ZAZ::CBufferedInputStream* GetInput() const { return m_pStream; }

    // Parses the value that begins with the current token and leaves the
    // token after it current; null for the PDF null and for a token that
    // starts no value.
    virtual CObjectPtr ParseValue();
    // The array or dictionary beginning with the current token.
    virtual CObjectPtr ParseArray();
    virtual CObjectPtr ParseDictionary();
    // The object referenced by the numbers IsReference read; the token after
    // the "R" becomes current.
    virtual CObjectPtr ParseReference();
    // Whether the current integer is followed by an integer and "R". When it
    // is, both are read, so that they are scanned once, and the "R" is the
    // current token; when not, the integer stays current.
    virtual bool IsReference();

    // Loads a numbered object of the file from its position: the framing
    // "N G obj ... endobj", the value and, for a stream, the position and
    // length of its data (not the data), correcting a wrong "Length". Null
    // when the framing is broken or names another object.
    CObjectPtr ParseObject(const CObjectPtr& object);
    // The value at position in the decoded data of an object stream, its
    // errors reported for object number; none when no value stands there.
    // The keyword null is a value (the null value), as at a byte position.
    std::optional<CObjectPtr> ParseCompressedValue(int number, long long position);

    // An object header "N G obj" as read: its numbers, where N starts (while
    // the scanner records positions), and whether the white space before "obj"
    // was a single space.
    struct CObjectHeader {
        long long number = 0;
        long long generation = 0;
        long long start = -1;
        bool singleSpaceBeforeObj = false;
    };
    enum THeaderReading {
        // The header begins at the current token; nothing is reported.
        eQuietHeader,
        // The same, reporting a missing part, and while validating the white
        // space between the parts.
        eReportedHeader,
        // Integers before the header are passed over, as a scan through the
        // input meets them: "1 2 3 0 obj" is the header of object 3.
        eHeaderAfterIntegers,
    };
    // Reads an object header from the current token on. True with "obj"
    // current; false with the first token that does not continue the header
    // current.
    bool ReadObjectHeader(CObjectHeader& header, THeaderReading reading);
    // The token read next, and the current one: what a scan through the
    // whole input goes by.
    CScanner::TToken NextToken();
    CScanner::TToken CurrentToken() const { return m_pScanner->m_token; }

    // The frame of a file. Positions count from the header; a position of 0
    // reads from the current one. Each records what it finds in the file.
    //
    // Finds the first "%PDF-" (with fdf, "%FDF-") of the input: its offset,
    // the version and whether a binary comment line follows.
    bool ParseHeader(bool fdf);
    // The position after the last "startxref" of the input.
    bool ParseTrailer(long long& startxref);
    // The trailer dictionary of the revision at position, or the
    // cross-reference stream standing there. Null when neither is found, and
    // when the revision's end was met before: a chain of revisions that
    // loops ends there.
    CObjectPtr GetTrailerDictionary(long long position);
    // Adds the entries of the cross-reference table at position to table;
    // *several (may be null) tells whether it has more than one subsection.
    // False without a report when a cross-reference stream stands there.
    bool ParseXRef(long long position, CXRefTable& table, bool* several);
    // The entries from the current position up to "trailer": in the strict
    // layout of 20-byte entries, read straight from the input buffer...
    bool ParseXRefEntriesFast(CXRefTable& table, bool* several);
    // ...or as tokens, accepting numbers of any width and any white space.
    bool ParseXRefEntriesTolerant(CXRefTable& table);
    // Adds the entries of a cross-reference stream to table.
    bool ParseXRefStm(CObjectPtr& stream, CXRefTable& table);
    // Reads "trailer" (optional) and the dictionary after it.
    CObjectPtr ParseTrailerDictionary();

    // Finds where the signature dictionary's Contents and ByteRange values
    // stand in the file and records their positions and widths in range
    // and its contents placeholder; false unless both were found.
    bool ParseSignature(CObjectPtr signature, CByteRangeObject& range);

    // Input position; for the file's own stream, relative to its header.
    long long Tell() const;
    // Reports a failure.
    bool Seek(long long position);

    // The object whose errors are being reported (0 for none).
    int GetObjectNumber() const { return m_nObjectNumber; }
    void SetObjectNumber(int number) { m_nObjectNumber = number; }

protected:
    // Adds "Object No." while an object is being read.
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    // Reads the data bounds of the stream whose dictionary was just parsed;
    // false when "endstream" is missing after the data.
    bool ParseStreamData(CIndirectObject& object, const CObjectPtr& dictionary, bool validate);
    // The bytes of stream data at start (of the file's input) when short
    // enough to keep and held by the input buffer; empty otherwise.
    std::span<const unsigned char> BufferedStreamData(long long start, long long length) const;
    // Positions the input for the object at position; while validating, one
    // byte before it when a separator stands there, else reports the offset.
    bool SeekToObject(long long position, bool validate);
    // Whether the token at position is one of tokens.
    bool IsTokenAt(long long position, std::initializer_list<CScanner::TToken> tokens);
    // Where the data of a stream from start ends when its Length is wrong
    // (CScanner::ScanToEndOfStreamData); -1 when nothing ends it.
    long long FindEndOfData(long long start);
    void Report(TPDFErrorCode code);
    // Tells handlers that take information messages that the object is null.
    void ReportEmptyObject();
    // Consumes a too deeply nested array or dictionary through its end.
    void SkipNested();
    bool IsValueStart() const;
    // The file's validation conformance; null without a file.
    const CCompliance* GetCompliance() const;
    bool IsValidatingPDFA() const;
    // Whether array and dictionary sizes are checked.
    bool IsCountLimited() const;
    // The handler that decrypts the strings of object: the file's, once a
    // password was accepted; none for what is stored in clear.
    CSecurityHandler* DecryptorFor(const CIndirectObject& object) const;
    // The value that begins with the current token, read from input
    // position start; the dictionary of a cross-reference stream is never
    // decrypted.
    CObjectPtr ParseClearValue(long long start);
    // A string value of the stored bytes, decrypted while an object of an
    // encrypted file is read.
    CObjectPtr NewString(const unsigned char* bytes, int length);
    // Reports a current name that is not UTF-8 where that is required.
    void CheckNameEncoding();
    // The next input byte without consuming it (-1 at the end).
    int PeekByte();
    // Seek without a report.
    bool SeekQuietly(long long position);
    // The end of the value that began at start, now that the token after it
    // is current: that token's start less the white space before it.
    long long ValueEnd(long long start);
    // Reads the numbered object's framing up to its first key.
    bool ReadSignatureFraming(long long position);
    // After the "startxref" of the trailer just read: records the end of
    // the revision; false when that end was recorded before.
    bool RecordRevisionEnd();
    // Skips the end-of-line after "xref" and the white space up to the first
    // subsection; false at the end of the input.
    bool SkipToSubsections(bool validate);
    // Adds an entry read by the fast or the tolerant reader.
    static void AddXRefEntry(CXRefTable& table, long long number, long long first, long long generation,
                             bool inUse);

    // Offset of the input positions: the header offset when reading the
    // file's own stream, else 0.
    long long BaseOffset() const;

    ZAZ::CBufferedInputStream* m_pStream;  // held by the scanner
    std::unique_ptr<CScanner> m_pScanner;
    CFile* m_pFile;
    // The file's repair, for the objects its tables lack; null without a
    // file.
    IObjectRecovery* m_pRecovery;
    // Data of object streams and content streams is not offset by the
    // header: their positions count from their own beginning.
    bool m_bReadsFileInput = false;
    int m_nObjectNumber = 0;
    int m_nDepth = 0;
    // The object and generation numbers of the reference IsReference read.
    long long m_nReferenceNumber = 0;
    long long m_nReferenceGeneration = 0;
    // The first data position from which a search for the end of a
    // stream's data found none, in an input of that length.
    long long m_nNoEndOfDataFrom = std::numeric_limits<long long>::max();
    long long m_nNoEndOfDataLength = -1;
    // Decrypts the strings of the object being read; null outside
    // ParseObject and for objects stored in clear.
    CSecurityHandler* m_pDecryptor = nullptr;
    // The revision ends of the file's list, for constant-time lookups.
    std::unordered_set<long long> m_knownRevisionEnds;
};

}  // namespace PDF
