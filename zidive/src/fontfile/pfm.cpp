/*
 * Holds the numbers and texts of a PFM font metrics file and converts them to and from its
 * little-endian bytes. The tables of member pointers give the file order, and Write and Read both
 * walk them, so the two stay in step. Write works out the text offsets and the size from the
 * current texts and character range before it puts out a byte, changing the object as it goes.
 * Read follows the offsets it finds in the file and reports by its result whether any byte was
 * missing; by then the object has been overwritten even if the result is false.
 */
#include "zidive/fontfile/pfm.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "fontfile/fontoutput.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"

namespace PFM {

using ZAZ::Logging::sz_Zidive;

namespace {

// A numeric field of the file: its member and how many bytes it takes.
struct TField {
    // A pointer to member, so one row serves both to store and to load the field on whichever CPFM
    // object is at hand.
    std::int32_t CPFM::*member;
    // The widths from dfType to dfReserved add up to 81, which puts the extended metrics at 66 +
    // 81 = 147; a changed row moves everything after it.
    int bytes;
};

// The header after the copyright, and the extension table, in file order
// (offsets 66 to 146).
constexpr TField kHeaderFields[] = {
    {&CPFM::dfType, 2},
    {&CPFM::dfPoints, 2},
    {&CPFM::dfVertRes, 2},
    {&CPFM::dfHorizRes, 2},
    {&CPFM::dfAscent, 2},
    {&CPFM::dfInternalLeading, 2},
    {&CPFM::dfExternalLeading, 2},
    {&CPFM::dfItalic, 1},
    {&CPFM::dfUnderline, 1},
    {&CPFM::dfStrikeOut, 1},
    {&CPFM::dfWeight, 2},
    {&CPFM::dfCharSet, 1},
    {&CPFM::dfPixWidth, 2},
    {&CPFM::dfPixHeight, 2},
    {&CPFM::dfPitchAndFamily, 1},
    {&CPFM::dfAvgWidth, 2},
    {&CPFM::dfMaxWidth, 2},
    {&CPFM::dfFirstChar, 1},
    {&CPFM::dfLastChar, 1},
    {&CPFM::dfDefaultChar, 1},
    {&CPFM::dfBreakChar, 1},
    {&CPFM::dfWidthBytes, 2},
    {&CPFM::dfDevice, 4},
    {&CPFM::dfFace, 4},
    {&CPFM::dfBitsPointer, 4},
    {&CPFM::dfBitsOffset, 4},
    {&CPFM::dfSizeFields, 2},
    {&CPFM::dfExtMetricsOffset, 4},
    {&CPFM::dfExtentTable, 4},
    {&CPFM::dfOriginTable, 4},
    {&CPFM::dfPairKernTable, 4},
    {&CPFM::dfTrackKernTable, 4},
    {&CPFM::dfDriverInfo, 4},
    {&CPFM::dfReserved, 4},
};

// The extended text metrics, 2 bytes each (offsets 147 to 198).
constexpr std::int32_t CPFM::*kExtendedMetrics[] = {
    &CPFM::etmSize,
    &CPFM::etmPointSize,
    &CPFM::etmOrientation,
    &CPFM::etmMasterHeight,
    &CPFM::etmMinScale,
    &CPFM::etmMaxScale,
    &CPFM::etmMasterUnits,
    &CPFM::etmCapHeight,
    &CPFM::etmXHeight,
    &CPFM::etmLowerCaseAscent,
    &CPFM::etmLowerCaseDescent,
    &CPFM::etmSlant,
    &CPFM::etmSuperScript,
    &CPFM::etmSubScript,
    &CPFM::etmSuperScriptSize,
    &CPFM::etmSubScriptSize,
    &CPFM::etmUnderlineOffset,
    &CPFM::etmUnderlineWidth,
    &CPFM::etmDoubleUpperUnderlineOffset,
    &CPFM::etmDoubleLowerUnderlineOffset,
    &CPFM::etmDoubleUpperUnderlineWidth,
    &CPFM::etmDoubleLowerUnderlineWidth,
    &CPFM::etmStrikeOutOffset,
    &CPFM::etmStrikeOutWidth,
    &CPFM::etmKernPairs,
    &CPFM::etmKernTracks,
};

// Where the texts begin: right after the extended text metrics.
constexpr std::int32_t kDeviceOffset = 199;

// Write needs this check before it uses the range limits as indexes into widths.
bool IsCode(std::int32_t code) {
    return code >= 0 && code < CPFM::kCodes;
}

// Reads little-endian fields; once the data end, or a position cannot be
// reached, every field reads as -1 and every text as empty.
class CFieldReader {
public:
    // The stream is borrowed: the reader does not release it, and it must outlive the reader.
    explicit CFieldReader(ZAZ::CBufferedInputStream* stream) : m_stream(stream) {}

    int Byte() {
        // After a failed seek the stream is not asked at all, since its old position would deliver
        // bytes of some other field.
        const int c = m_bLost ? -1 : m_stream->ReadChar();
        if (c < 0) m_bEnded = true;
        return c;
    }
    std::int32_t Field(int bytes) {
        // The lowest byte comes first and nothing is sign-extended: 0x2C 0x01 gives 300, and two
        // bytes 0xFF give 65535. With the 32-bit value, bytes may be at most 4.
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int c = Byte();
            if (c < 0) return -1;
            value |= static_cast<std::uint32_t>(c) << (8 * i);
        }
        // Four bytes 0xFF give -1 too, just as missing data do, so Complete is what tells the two
        // apart.
        return static_cast<std::int32_t>(value);
    }
    // A terminated text into a buffer of size bytes; the bytes beyond the
    // buffer are skipped up to the terminator.
    void Text(char* buffer, int size) {
        int length = 0;
        // Reading on past a full buffer keeps the next text aligned: with size 4, "ABCDE" is
        // stored as "ABC", while D, E and the terminator are consumed.
        for (int c = Byte(); c > 0; c = Byte())
            if (length < size - 1) buffer[length++] = static_cast<char>(c);
        buffer[length] = 0;
    }
    void SeekTo(std::int32_t position) {
        // A later seek that succeeds makes reading possible again, but m_bEnded stays set, so
        // Complete remembers the loss. An offset field that was itself missing is -1 and fails
        // here.
        m_bLost = position < 0 || !m_stream->Seek(position);
        if (m_bLost) m_bEnded = true;
    }
    // Whether every read found its bytes.
    bool Complete() const { return !m_bEnded; }

private:
    ZAZ::CBufferedInputStream* m_stream;
    bool m_bLost = false;
    bool m_bEnded = false;
};

}  // namespace

// Starts with values for a font that has no file yet. The -1 in dfSize, dfExtentTable and
// dfDriverInfo is replaced by Write; the other members at -1, such as dfAscent, are written as
// they are unless the caller sets them. The face offset 210 fits the device text: 199 + 10 letters
// + 1 terminator.
CPFM::CPFM()
    : dfVersion(0x0100),
      dfSize(-1),
      dfCopyright{},
      dfType(0x0081),
      dfPoints(10),
      dfVertRes(300),
      dfHorizRes(300),
      dfAscent(-1),
      dfInternalLeading(-1),
      dfExternalLeading(196),
      dfItalic(0),
      dfUnderline(0),
      dfStrikeOut(0),
      dfWeight(400),
      dfCharSet(1),
      dfPixWidth(0),
      dfPixHeight(1000),
      dfPitchAndFamily(16),
      dfAvgWidth(500),
      dfMaxWidth(1000),
      dfFirstChar(32),
      dfLastChar(255),
      dfDefaultChar(0),
      dfBreakChar(0),
      dfWidthBytes(0),
      dfDevice(kDeviceOffset),
      dfFace(210),
      dfBitsPointer(0),
      dfBitsOffset(0),
      dfSizeFields(30),
      dfExtMetricsOffset(147),
      dfExtentTable(-1),
      dfOriginTable(0),
      dfPairKernTable(0),
      dfTrackKernTable(0),
      dfDriverInfo(-1),
      dfReserved(0),
      etmSize(52),
      etmPointSize(240),
      etmOrientation(0),
      etmMasterHeight(1000),
      etmMinScale(3),
      etmMaxScale(1000),
      etmMasterUnits(1000),
      etmCapHeight(-1),
      etmXHeight(-1),
      etmLowerCaseAscent(-1),
      etmLowerCaseDescent(-1),
      etmSlant(0),
      etmSuperScript(-500),
      etmSubScript(250),
      etmSuperScriptSize(500),
      etmSubScriptSize(500),
      etmUnderlineOffset(100),
      etmUnderlineWidth(50),
      etmDoubleUpperUnderlineOffset(50),
      etmDoubleLowerUnderlineOffset(100),
      etmDoubleUpperUnderlineWidth(25),
      etmDoubleLowerUnderlineWidth(25),
      etmStrikeOutOffset(405),
      etmStrikeOutWidth(50),
      etmKernPairs(0),
      etmKernTracks(0),
      szDevice("PostScript"),
      szFace(""),
      szDriverInfo("") {
    std::fill(std::begin(widths), std::end(widths), 500);
}

bool CPFM::Write(ZAZ::CBufferedOutputStream* stream) {
    if (stream == nullptr || !stream->IsValid()) return false;
    if (!IsCode(dfFirstChar) || !IsCode(dfLastChar)) {
        CVRN_LOG_ERROR(sz_Zidive, "Character range {:d} to {:d} outside 0 to 255.", dfFirstChar, dfLastChar);
        return false;
    }
    stream->SetBigEndian(false);
    // The texts can be filled from outside, so each is terminated at its last byte before strlen
    // runs over it.
    szDevice[kDeviceSize - 1] = szFace[kFaceSize - 1] = szDriverInfo[kDriverInfoSize - 1] = 0;
    const auto device = static_cast<std::int32_t>(std::strlen(szDevice));
    const auto face = static_cast<std::int32_t>(std::strlen(szFace));
    const auto driverInfo = static_cast<std::int32_t>(std::strlen(szDriverInfo));
    // Each text follows the one before, so the offsets follow their lengths.
    dfDevice = kDeviceOffset;
    // The 1 is the terminator, which is written with each text. With device "PostScript" and five
    // letters each in face and driver info, the offsets are 199, 210 and 216, and the width table
    // starts at 222.
    dfFace = dfDevice + device + 1;
    dfDriverInfo = dfFace + face + 1;
    dfExtentTable = dfDriverInfo + driverInfo + 1;
    // Codes 32 to 255 make 224 widths of 2 bytes, so a table at 222 gives a size of 670. A first
    // code above the last passes the check at the top and counts as no widths, as in the loop that
    // writes them.
    dfSize = dfExtentTable + 2 * std::max(dfLastChar - dfFirstChar + 1, 0);

    // Fields are stored as their low bytes: -1 in two bytes is 0xFFFF.
    FontFile::CFontOutput output(stream);
    const auto field = [&](std::int32_t value, int bytes) {
        output.LittleEndian(static_cast<std::uint32_t>(value), bytes);
    };
    field(dfVersion, 2);
    field(dfSize, 4);
    output.Bytes(dfCopyright, sizeof dfCopyright);
    for (const TField& header : kHeaderFields) field(this->*header.member, header.bytes);
    for (const auto member : kExtendedMetrics) field(this->*member, 2);
    output.Bytes(szDevice, static_cast<std::size_t>(device) + 1);
    output.Bytes(szFace, static_cast<std::size_t>(face) + 1);
    output.Bytes(szDriverInfo, static_cast<std::size_t>(driverInfo) + 1);
    for (std::int32_t code = dfFirstChar; code <= dfLastChar; ++code) field(widths[code], 2);
    // The single calls are not checked one by one; Finish gives the verdict for the whole output.
    if (output.Finish()) return true;
    CVRN_LOG_ERROR(sz_Zidive, "Write error.");
    return false;
}

bool CPFM::Read(ZAZ::CBufferedInputStream* stream) {
    if (stream == nullptr || !stream->Reset()) return false;
    stream->SetBigEndian(false);
    CFieldReader input(stream);
    dfVersion = input.Field(2);
    dfSize = input.Field(4);
    // A missing byte is -1 and is stored as 0xFF.
    for (unsigned char& byte : dfCopyright) byte = static_cast<unsigned char>(input.Byte());
    for (const TField& field : kHeaderFields) this->*field.member = input.Field(field.bytes);
    input.SeekTo(dfExtMetricsOffset);
    for (const auto member : kExtendedMetrics) this->*member = input.Field(2);
    // No kerning data are loaded here, so the counts from the file are dropped rather than
    // announce pairs the object does not have.
    etmKernPairs = etmKernTracks = 0;
    // Only the first text is sought: the other two are taken to follow it directly, in the order
    // Write uses.
    input.SeekTo(dfDevice);
    input.Text(szDevice, kDeviceSize);
    input.Text(szFace, kFaceSize);
    input.Text(szDriverInfo, kDriverInfoSize);
    input.SeekTo(dfExtentTable);
    // Codes are single bytes, or -1 when the header was cut short.
    for (std::int32_t code = std::max(dfFirstChar, 0); code <= dfLastChar && input.Complete(); ++code)
        widths[code] = input.Field(2);
    return input.Complete();
}

}  // namespace PFM
