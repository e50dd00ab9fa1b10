// Reading PFB and PFA files into the Type 1 model: the clear text and the
// decrypted private part are run as one PostScript program, whose font
// dictionary then fills the model.
#include <cctype>
#include <memory>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefile.h"
#include "radeze/bsefilterasciihex.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"
#include "zidive/fontfile/pfbeexec.h"
#include "zidive/fontfile/psparser.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfglyphlist.h"

namespace PFB {

using ZAZ::Logging::sz_Zidive;

namespace {

// Segment headers of the binary form: the marker 0x80 and the segment type,
// read as one little-endian word.
constexpr int kTextSegment = 0x0180;
constexpr int kBinarySegment = 0x0280;
constexpr int kHeaderSize = 6;
// A run of more zeros than this ends the encrypted part of a text-form file:
// the trailer has 512 of them, hexadecimal ciphertext hardly ever 31.
constexpr int kTrailerZeros = 30;

struct TSegmentHeader {
    int word;
    long long length;
};

TSegmentHeader ReadHeader(ZAZ::CBufferedInputStream* stream) {
    const int word = stream->ReadShort();
    const long long length = stream->ReadLong();
    return {word < 0 ? 0xFFFF : word, length};
}

bool IsBlank(int c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The interpreter of Type 1 font programs: the operators of the format's
// usual procedures (RD, ND, NP and their symbol forms), definefont and the
// dictionaries it pushes.
class CParser : public PS::CParser {
public:
    using PS::CParser::CParser;
    ~CParser() override = default;

    void Clear() override {
        m_pFontDirectory = nullptr;
        PS::CParser::Clear();
    }

    bool OnOperator(PS::CScanner::TToken token, const char* name) override {
        if (token != PS::CScanner::eOperator) return OnKeyword(token);
        const std::string_view text = name != nullptr ? name : "";
        if (text == "RD" || text == "-|") return ReadString();
        if (text == "NP" || text == "|") {
            const PDF::CObjectPtr value = Pop();
            const int index = PDF::IntegerOf(Pop());
            StoreElement(Pop(), index, value);
            return true;
        }
        if (text == "ND" || text == "|-") {
            const PDF::CObjectPtr value = Pop();
            const PDF::CObjectPtr keyName = Pop();
            const char* key = PDF::NameOf(keyName);
            if (m_pCurrentDict) StoreEntry(m_pCurrentDict, key != nullptr ? key : "NONAME", value);
            return true;
        }
        return text == "eexec";
    }

    // The dictionary definefont was given last.
    const PDF::CObjectPtr& Font() const { return m_pFont; }

private:
    bool OnKeyword(PS::CScanner::TToken token) {
        switch (token) {
            case PS::CScanner::eFontDirectory:
                if (!m_pFontDirectory) m_pFontDirectory = new PDF::CDictionaryObject;
                Push(m_pFontDirectory);
                return true;
            case PS::CScanner::eStandardEncoding:
                Push(StandardEncoding());
                return true;
            case PS::CScanner::edefinefont:
                m_pFont = Pop();
                Pop();
                Push(m_pFont);
                return true;
            case PS::CScanner::efindfont:
                Pop();
                Push(m_pFont);
                return true;
            default:
                return false;
        }
    }

    static PDF::CObjectPtr StandardEncoding() {
        const PDF::CObjectPtr names = new PDF::CArrayObject;
        for (const unsigned short glyph : PDF::g_iStandardEncoding)
            names->Add(PDF::CNameObject::Shared(glyph == 0 ? CPFB::s_szNotdef : PDF::g_szGlyph[glyph]));
        return names;
    }

    // The bytes after "count RD " as a string: no more than the program
    // still holds, so a huge count costs nothing; a negative one is refused.
    bool ReadString() {
        const PDF::CObjectPtr popped = Pop();
        const int count = PDF::IntegerOf(popped);
        if (count < 0) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid string length {:d}", count);
            return false;
        }
        ZAZ::CBufferedInputStream* stream = m_scanner.m_pStream;
        stream->ReadChar();
        std::vector<unsigned char> bytes;
        while (bytes.size() < static_cast<std::size_t>(count)) {
            unsigned char* begin = stream->GetReadPointer();
            unsigned char* end = stream->GetWindowEnd();
            if (begin == end) {
                if (!stream->Fill()) break;
                continue;
            }
            const std::size_t piece = std::min(static_cast<std::size_t>(end - begin),
                                               static_cast<std::size_t>(count) - bytes.size());
            bytes.insert(bytes.end(), begin, begin + piece);
            stream->SetReadPointer(begin + piece);
        }
        Push(new PDF::CStringObject(bytes.data(), static_cast<int>(bytes.size())));
        return true;
    }

    PDF::CObjectPtr m_pFont;
    PDF::CObjectPtr m_pFontDirectory;
};

// The length a segment header gives, bounded by the input left after start;
// -1, logged, for a negative one.
long long BoundedLength(long long length, long long start, long long inputLength) {
    if (length < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid segment length {:d}.", length);
        return -1;
    }
    return inputLength >= 0 ? std::min(length, std::max(inputLength - start, 0LL)) : length;
}

// Reads one file into one model.
class CReader {
public:
    CReader(CPFB& font, ZAZ::CBufferedInputStream* stream)
        : m_font(font), m_stream(stream), m_inputLength(stream->GetLength()) {}

    bool Read(bool check) {
        m_font.m_bHex = false;
        if (m_stream->IsFile() && m_stream->GetFileName() != nullptr)
            m_font.m_bHex = ZAZ::CFile(m_stream->GetFileName(), nullptr).HasExtension("pfa", true);
        m_stream->SetBigEndian(false);
        if (!FindParts()) return false;
        const PDF::CObjectPtr fontDictionary = RunProgram();
        if (!fontDictionary) {
            CVRN_LOG_ERROR(sz_Zidive, "Error while parsing PostScript.");
            return false;
        }
        CopyKeepingLengths(fontDictionary);
        if (PDF::IsDictionary(PDF::Entry(fontDictionary, "Blend")) && !m_font.IsMultipleMaster())
            return false;
        CVRN_LOG_INFO(sz_Zidive, "Reading Type1 font \"{}\"...",
                      m_font.m_szFullName ? m_font.m_szFullName : "");
        ReadTrailerLength();
        if (check) CheckCharStrings();
        return true;
    }

private:
    // Sets the segment lengths and where the parts lie; false, logged, when
    // they cannot be found.
    bool FindParts() {
        const TSegmentHeader first = ReadHeader(m_stream);
        m_font.m_nLength1 = first.length;
        if (first.word == kTextSegment) {
            m_font.m_nLength1 = BoundedLength(first.length, kHeaderSize, m_inputLength);
            if (m_font.m_nLength1 < 0) return false;
            m_clearStart = kHeaderSize;
            if (!m_stream->Seek(m_font.m_nLength1 + kHeaderSize))
                return MeasureFrom(m_font.m_nLength1 + kHeaderSize);
            const TSegmentHeader second = ReadHeader(m_stream);
            m_font.m_nLength2 = second.length;
            if (second.word != kBinarySegment) return MeasureFrom(m_font.m_nLength1 + kHeaderSize);
            m_encryptedStart = m_font.m_nLength1 + 2 * kHeaderSize;
            m_font.m_nLength2 = BoundedLength(second.length, m_encryptedStart, m_inputLength);
            if (m_font.m_nLength2 < 0) return false;
            m_encryptedEnd = m_encryptedStart + m_font.m_nLength2;
            return true;
        }
        const long long start = FindEncryptedPart();
        if (start < 0) {
            CVRN_LOG_ERROR(sz_Zidive, "EOF encountered.");
            return false;
        }
        m_font.m_nLength1 = start;
        return MeasureFrom(start);
    }

    // Finds the word eexec and the first byte after the blanks that follow
    // it, the start of the encrypted part; -1 when the input ends first.
    long long FindEncryptedPart() {
        if (!m_stream->Seek(0)) return -1;
        int state = 0;
        for (int c = m_stream->ReadChar(); !(c == 'c' && state == 4); c = m_stream->ReadChar()) {
            if (c < 0) return -1;
            if (c == 'e')
                state = state == 0 || state == 1 || state == 3 ? state + 1 : 0;
            else
                state = c == 'x' && state == 2 ? 3 : 0;
        }
        int c = m_stream->ReadChar();
        while (IsBlank(c)) c = m_stream->ReadChar();
        return c < 0 ? -1 : m_stream->Tell() - 1;
    }

    // Measures an encrypted part whose length the file does not give: it
    // ends before the white space ahead of the trailer's zeros. Whether it
    // is hexadecimal text is found on the way.
    bool MeasureFrom(long long start) {
        m_encryptedStart = start;
        m_font.m_bHex = true;
        long long offset = start;
        long long trailer = -1;
        long long blanks = 0;
        int zeros = 0;
        if (m_stream->Seek(start)) {
            for (int c = m_stream->ReadChar(); c >= 0; c = m_stream->ReadChar(), ++offset) {
                if (c == '0') {
                    if (zeros == kTrailerZeros) {
                        trailer = offset - zeros;
                        break;
                    }
                    ++zeros;
                    continue;
                }
                zeros = 0;
                // Once a byte was no digit the part is binary: no further test.
                if (m_font.m_bHex && c > 0x20 && !std::isxdigit(c)) m_font.m_bHex = false;
                blanks = c == '\n' || c == '\r' || c == ' ' ? blanks + 1 : 0;
            }
        }
        if (trailer < 0) trailer = offset - zeros;
        m_font.m_nLength2 = std::max(trailer - blanks - m_font.m_nLength1, 0LL);
        m_encryptedEnd = m_font.m_nLength1 + m_font.m_nLength2;
        return true;
    }

    // Runs the clear text and the decrypted part as one program; the font
    // dictionary it defines, or null.
    PDF::CObjectPtr RunProgram() {
        const ZAZ::CObjectPtr<ZAZ::CCompoundStream> program(new ZAZ::CCompoundStream());
        if (m_font.m_nLength1 > 0) {
            const ZAZ::CObjectPtr<ZAZ::IByteStream> clear(
                new ZAZ::CEmbeddedStream(m_stream, m_clearStart, m_font.m_nLength1));
            program->OnAddStream(clear);
        }
        if (m_font.m_nLength2 > 0) {
            ZAZ::CObjectPtr<ZAZ::IByteStream> encrypted(
                new ZAZ::CEmbeddedStream(m_stream, m_encryptedStart, m_font.m_nLength2));
            if (m_font.m_bHex) encrypted = new ZAZ::CASCIIHexDecodeFilter(encrypted, nullptr);
            const ZAZ::CObjectPtr<ZAZ::IByteStream> plain(
                new CPFBDecryptFilter(encrypted, kEexecKey, kEexecLeadingBytes));
            program->OnAddStream(plain);
        }
        const auto parser = std::make_unique<CParser>(program);
        parser->Parse();
        return parser->Font();
    }

    // Copy clears the model; the lengths found before it stay.
    void CopyKeepingLengths(const PDF::CObjectPtr& fontDictionary) {
        struct CKeep {
            CPFB& font;
            const long long length1 = font.m_nLength1;
            const long long length2 = font.m_nLength2;
            ~CKeep() {
                font.m_nLength1 = length1;
                font.m_nLength2 = length2;
            }
        } keep{m_font};
        m_font.Copy(fontDictionary);
    }

    void ReadTrailerLength() {
        const TSegmentHeader third =
            m_stream->Seek(m_encryptedEnd) ? ReadHeader(m_stream) : TSegmentHeader{0xFFFF, -1};
        if (third.word == kTextSegment && third.length >= 0) {
            m_font.m_nLength3 = BoundedLength(third.length, m_encryptedEnd + kHeaderSize, m_inputLength);
        } else {
            m_font.m_nLength3 = m_inputLength >= 0
                                    ? std::max(m_inputLength - m_font.m_nLength1 - m_font.m_nLength2, 0LL)
                                    : -1;
        }
    }

    // Interprets every glyph: one whose own charstring fails, or that calls
    // a subroutine the font lacks, gets length 0; the font stays.
    void CheckCharStrings() {
        CType1CharStringParser parser(m_font);
        for (int glyph = 0; glyph < m_font.m_nGlyphs; ++glyph) {
            if (m_font.m_anCharStringLengths[glyph] == 0) continue;
            parser.m_nStack = 0;
            parser.m_dCurX = parser.m_dCurY = 0;
            parser.m_bFlex = false;
            parser.m_nFlex = 0;
            const int result = parser.Parse(m_font.m_apCharStrings[glyph],
                                            static_cast<std::uint64_t>(m_font.m_anCharStringLengths[glyph]));
            if (result < 0) m_font.m_anCharStringLengths[glyph] = 0;
        }
    }

    CPFB& m_font;
    ZAZ::CBufferedInputStream* m_stream;
    const long long m_inputLength;
    long long m_clearStart = 0;
    long long m_encryptedStart = 0;
    long long m_encryptedEnd = 0;
};

}  // namespace

bool CPFB::Read(ZAZ::CBufferedInputStream* stream, bool check) {
    if (!ZAZ::IsValidPointer(stream) || !stream->Reset()) return false;
    return CReader(*this, stream).Read(check);
}

}  // namespace PFB
