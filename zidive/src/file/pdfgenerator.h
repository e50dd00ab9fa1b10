// Writing PDF syntax: values, numbered objects with their stream data, and the
// number, name and string texts that every written PDF is made of.
//
// Forms written:
// - integers in decimal, "-" first when negative;
// - reals as plain decimal text without exponent (zaz_ftoa with its default
//   precision: 12 significant digits, trailing zeros dropped; magnitudes
//   above 3.403e38 written as 3.403e38), with ".0" after a whole number of
//   more than 32 bits, which readers would take as an integer out of range;
// - names as "/" and the bytes, with every byte outside 0x21 to 0x7F, "#" and
//   the delimiters ( ) < > [ ] { } / % written as "#" and two upper-case
//   hexadecimal digits;
// - strings in the shorter of the literal form (with backslash escapes) and
//   the hexadecimal form, the hexadecimal one when both are equally long;
// - arrays with one space between elements; the outermost dictionary of a
//   value with a line per entry, or compactly on request, every dictionary
//   inside a value with a line per entry;
// - references as "12 0 R".
// A numbered object is framed by "n g obj" and "endobj" unless the generator
// writes the objects of an object stream, which carry no framing.
//
// A generator belongs to one thread at a time; the static formatting functions
// use only the caller's buffers.
#pragma once

#include <cstdarg>
#include <cstring>
#include <string>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsecommon.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CSecurityHandler;
class CXRefTable;

class CGenerator {
public:
    using TWorkBuffer = ZAZ::CBuffer<char, false, 256>;

    // Writes to the file's output stream, objects framed.
    explicit CGenerator(CFile* file);
    // Writes to stream (a reference is taken); in object-stream mode objects
    // are written without their framing.
    CGenerator(ZAZ::CBufferedOutputStream* stream, bool objectStreamMode);
    CGenerator(const CGenerator&) = delete;
    CGenerator& operator=(const CGenerator&) = delete;
    // Releases the output, which flushes it on its last release.
    virtual ~CGenerator();

    // One value; bLineBreaks selects the form of the outermost dictionary.
    template <bool bLineBreaks>
    void GenerateValue(const CObjectPtr& value);
    template <bool bLineBreaks>
    void GenerateDictionary(const CObjectPtr& dictionary);
    void GenerateArray(const CObjectPtr& array);
    void GenerateReference(const CObjectPtr& object);
    // Writes a dirty, unlocked numbered object at the end of the output and
    // records where it starts, counted from the file's header; anything else
    // is left alone and gives true.
    // A stream's data is copied from its source through its encoding filters
    // and afterwards read back from where it was written. In a file with a
    // security handler its strings and stream data are encrypted for it.
    // False when the data cannot be flushed, rewound or copied, its length
    // object not written, or the object not encrypted (the handler holds no
    // key, or cannot encrypt a string or the stream); the object then has no
    // new position.
    bool GenerateObject(const CObjectPtr& object);

    // The frame of a file. Positions given and returned count from the file's
    // header; revisionStart is where the revision being written begins (the
    // end of the previous one), 0 for a new file.
    //
    // "%PDF-" with the file's version (1.4 without a file) and a comment line
    // of four bytes above 0x7F, which marks the file as binary.
    void GenerateHeader();
    // The line feed that starts an incremental update after the old "%%EOF".
    void GenerateRevSep();
    // Writes every object of table from number 1 that holds unwritten changes
    // and is not locked; of a new file (revisionStart 0), whose owner stores
    // its new objects itself, only those written before. False at the first
    // object that fails.
    bool StoreObjects(CXRefTable& table, long long revisionStart);
    // Whether StoreObjects would write an object of table.
    static bool HasObjectsToStore(CXRefTable& table, long long revisionStart);
    // The output's length: where a cross-reference section would start.
    long long GetLength() const;
    // The cross-reference table of the revision, written at position. A new
    // file lists every number; an update lists the objects written since
    // revisionStart and, as free, the numbers handed out in this revision
    // without being written, leaving older entries to the older sections.
    void GenerateXref(long long position, CXRefTable& table, long long revisionStart);
    // The same listing as a compressed cross-reference stream, a new object
    // whose dictionary is trailer completed with Type, Size, W and Index,
    // stored through the file at position. Returns the length of its data, or
    // -1 when it could not be made or stored.
    long long GenerateXrefStm(long long position, CXRefTable& table, long long revisionStart,
                              const CObjectPtr& trailer);
    // "trailer" and the dictionary when there is one (a table section), then
    // "startxref" with its position unless it is 0, then "%%EOF".
    void GenerateTrailer(const CObjectPtr& trailer, long long startxref);
    // Patch a signature's placeholders in place once the file is complete:
    // the byte range around the contents, then the signature bytes into the
    // contents. False, with the file left as it was, for a value that is not
    // such a placeholder or does not fit into the space reserved for it.
    bool UpdateByteRange(const CObjectPtr& byteRange);
    bool UpdateSignature(const CObjectPtr& contents);
    // Rewrites the version of a header written for was in place, for a file
    // whose version rose after its header went out. False, with the header
    // left as it was, when the two take different room or the output cannot
    // go back.
    bool UpdateHeaderVersion(const ZAZ::CMajorMinorVersion& was, const ZAZ::CMajorMinorVersion& version);

    // The buffered output, which the file flushes after each object so that
    // reading the same file sees what was written.
    ZAZ::CBufferedOutputStream* GetOutput() const { return m_output.Get(); }

    void WriteInt(long long value);
    void WriteReal(double value);
    // Null and the empty text write "/" alone.
    void WriteName(const char* text);
    void WriteString(const CString& string);

    // The number text functions write right-aligned into buffer (size bytes,
    // terminator included, with room for the digits and the sign) and return
    // its first character. With zeroPad the buffer is filled with "0" up to
    // size - 1 characters and no sign is written.
    static char* ftoa(double value, char* buffer, int size);
    // The text WriteReal writes, with zaz_ftoa's significant digits and
    // largest number of fraction digits: a whole number of more than 32 bits
    // keeps a point. size must leave room for ".0" after any digits.
    static const char* RealText(double value, char* buffer, int size, int digits = 0,
                                int fractionDigits = -1);
    static char* ltoa(long value, char* buffer, int size, bool zeroPad);
    static char* i64toa(long long value, char* buffer, int size, bool zeroPad);
    // Upper-case hexadecimal of the value taken as unsigned.
    static char* ltoh(long value, char* buffer, int size, bool zeroPad);
    // The decimal text of value, as WriteInt writes it, for texts made
    // before they are written (object stream headers, byte ranges, names).
    static std::string IntegerText(long long value);
    // "major.minor", as the header and the names of versions write it.
    static std::string VersionText(const ZAZ::CMajorMinorVersion& version);
    // The string form of bytes into buffer, terminated; returns its length.
    // A form that does not fit with its terminator is logged, the buffer
    // emptied and 0 returned.
    static int stoa(const unsigned char* bytes, int length, char* buffer, int size);
    // The same, the buffer grown first to hold the longest form.
    static int stoa(const unsigned char* bytes, int length, TWorkBuffer& buffer);
    // Tolerant readers: spaces skipped, a "-" anywhere makes the value
    // negative, the first other character ends it; null gives 0 (logged).
    static long atol(const char* text);
    static double atof(const char* text);
    // A compact printf into a buffer that the caller makes large enough; the
    // result is terminated and its length returned. Directives: "%%"; flag,
    // width, precision and length letter as the buffered streams read them;
    // c/C a character, d/i a 32-bit integer (zero-padded to the width with the
    // flag "0"), x/X upper-case hexadecimal, e/f/g/E/G a real with the width
    // as significant digits and the precision as fraction digits, s a string,
    // S a string of the other width converted through WinAnsiEncoding; any
    // other letter consumes an argument and writes "%" and the letter. The
    // backslash escapes \\ \b \f \n \r \t and \ with octal digits are
    // resolved, a backslash before anything else writes that character.
    static int sprintf(char* buffer, const char* format, ...);
    static int vsprintf(char* buffer, const char* format, va_list arguments);
    // UTF-16 text, reals always in the default precision.
    static int sprintf(unsigned short* buffer, const unsigned short* format, ...);

protected:
    // Lets go of the output: what is written afterwards goes nowhere.
    void ReleaseOutput();

private:
    // Inline, so that the pieces of syntax written by the million cost no
    // call and the length of a literal is known when compiling.
    void Write(const char* text, std::size_t length) {
        m_output->WriteBytes(reinterpret_cast<const unsigned char*>(text),
                             static_cast<unsigned long>(length));
    }
    void Write(const char* text) { Write(text, std::strlen(text)); }
    // The signature's contents placeholder, its position recorded.
    void GenerateContentsPlaceholder(CObject& contents);
    void GenerateByteRange(const CObjectPtr& byteRange);
    // What writing a numbered object's stream data needs.
    struct CStreamData {
        CObjectPtr streamObject;
        CByteStreamPtr source;    // empty: no data section
        CByteStreamPtr target;    // the output, or the encryption into it
        CByteStreamPtr sink;      // empty: the data go unencoded into the target
        CObjectPtr lengthObject;  // the Length entry when it is written later
    };
    // Detaches the stream object, takes its source and sink, and sets the
    // dictionary's Length; false when no length object can be made.
    bool PrepareStreamData(const CObjectPtr& object, CStreamData& data);
    // The data section; its length, from the stream keyword's line feed to
    // the line feed before endstream, in dataLength.
    bool GenerateStreamData(const CObjectPtr& object, CStreamData& data, long long& dataLength);
    // The file's security handler when object is stored encrypted; null
    // without a handler and for objects the file keeps in clear.
    CSecurityHandler* EncryptorFor(const CObjectPtr& object) const;
    // A string of the object being written, encrypted when the file is.
    void WriteObjectString(const CString& string);
    // Moves the output to its end.
    bool SeekToEnd();
    // One 20-byte line of a cross-reference table.
    void WriteXrefLine(long long first, int generation, char kind);
    // Where the file's header starts in the output: the recorded positions
    // of objects, their data and signature placeholders count from there.
    long long HeaderOffset() const;
    // What the file's rebuild set aside of the header offset: positions
    // written into sections and trailers are counted from the header.
    long long RebuiltHeaderOffset() const;

    // Output buffer of a file: most objects, their stream data included, go
    // to the file in one write.
    static constexpr unsigned long kFileBufferSize = 256 * 1024;

    CFile* m_pFile;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_output;
    // The file's output stream under the buffered output; empty for a
    // generator over a stream, which writes no stream data.
    CByteStreamPtr m_target;
    // Where the last object written ended, which is the end of the output
    // while nothing else was written after it; -1 before the first.
    long long m_nObjectsEnd = -1;
    TWorkBuffer m_work;
    bool m_bObjectStreamMode;
    // Set when a string of the object being written could not be encrypted.
    bool m_bEncryptionFailed = false;
    // What encrypts the strings and data of the object being written; null
    // between objects, so that a trailer is written in clear.
    CSecurityHandler* m_pEncryptor = nullptr;
};

extern template void CGenerator::GenerateValue<true>(const CObjectPtr&);
extern template void CGenerator::GenerateValue<false>(const CObjectPtr&);
extern template void CGenerator::GenerateDictionary<true>(const CObjectPtr&);
extern template void CGenerator::GenerateDictionary<false>(const CObjectPtr&);

}  // namespace PDF
