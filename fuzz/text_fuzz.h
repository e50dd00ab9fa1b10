// The routines that read text from documents and files, as text_fuzzer feeds
// them and the regression test replays them. The first byte chooses the
// routine (its value divided by the number of routines is a small option
// number); the rest is the text, taken as bytes and, where a routine reads
// UTF-16, as little-endian 16-bit units. Where a routine promises a round
// trip (UTF conversions of valid text, hexadecimal and Base64, tokens joined
// and split again, a path made relative and resolved again, a date written
// and read again) a broken promise aborts; the sanitizers see the rest.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilefinder.h"
#include "radeze/bsefiltercharset.h"
#include "radeze/bseini.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestringutils.h"
#include "radeze/bsetextstream.h"
#include "radeze/bseuri.h"

namespace ZAZ::Fuzzing {

namespace TextFuzz {

using TUnits = std::vector<unsigned short>;

// Holds in every build, since it doesn't go through assert: the message is printed first, then
// abort ends the run where the promise broke, so nothing after the call sees a broken state.
// Callers word the message as the property that should hold, not as the failure.
inline void Require(bool promise, const char* what) {
    if (!promise) {
        std::fprintf(stderr, "Broken promise: %s\n", what);
        std::abort();
    }
}

// The text of a fuzz input as the routines take it.
struct TText {
    // Points into the fuzz input without owning it, so a TText must not outlive that input. There
    // is no terminator behind the bytes; a routine that needs one goes through Narrow, Units or
    // Widened.
    const std::uint8_t* bytes;
    std::size_t size;
    // From 0 to 28, as the first byte is divided by the nine routines (255 / 9 = 28). Each routine
    // takes it apart again with % and /, so one number sets several choices.
    unsigned options;

    // The bytes up to the first zero byte, terminated.
    std::string Narrow() const { return std::string(reinterpret_cast<const char*>(bytes), size).c_str(); }
    // Little-endian units (an odd last byte is dropped), terminated; zero
    // units stay inside, so terminated readers see the text up to the first.
    TUnits Units() const {
        // The result holds at least the terminator, so callers may read element 0 even of an empty
        // text. The bytes 41 00 42 give the units 0x0041 and 0.
        TUnits units;
        // Written as i + 1 < size because size - 1 would wrap round for an empty text.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            units.push_back(static_cast<unsigned short>(bytes[i] | bytes[i + 1] << 8));
        units.push_back(0);
        return units;
    }
    // Each byte widened to a unit, terminated at the first zero byte.
    TUnits Widened() const {
        // Unit for byte the same text as Narrow, with nothing decoded: byte 0xE9 becomes unit
        // 0x00E9. ParseDates relies on this when it compares the 8-bit and the 16-bit parser.
        TUnits units;
        for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) units.push_back(bytes[i]);
        units.push_back(0);
        return units;
    }
};

// Takes every error and drops it: the readers report once per bad sequence.
class CSilentContext : public IErrorContext {
protected:
    CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    // The error arrives as a plain pointer that nothing else here frees, so it is deleted rather
    // than just ignored.
    void OnReportError(CContextError* error) override { delete error; }
    void OnReport(TPDFErrorCode, va_list) override {}
    void OnAddContextInfo(CContextError*) override {}
};

// ---- UTF conversions ---------------------------------------------------------

// Shortest-form UTF-8 of code points up to 0x10FFFF without surrogates.
inline bool IsStrictUtf8(const std::uint8_t* p, std::size_t n) {
    // Indexed by the number of continuation bytes: the smallest code point that needs that many. A
    // lower value was written in too long a form.
    static constexpr unsigned kSmallest[] = {0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = p[i];
        // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could begin nothing but overlong
        // forms, and 0xF5 upwards would pass 0x10FFFF.
        if ((lead >= 0x80 && lead < 0xC2) || lead >= 0xF5) return false;
        const std::size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // n - i counts the lead byte too and is at least 1 here, so the test cannot wrap. A lead
        // of 0xE2 with two bytes left needs two more after it, and 2 >= 2 refuses it.
        if (extra >= n - i) return false;
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
        unsigned value = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            value = value << 6 | (p[i + k] & 0x3F);
        }
        // Catches what the lead byte alone doesn't show: E0 80 80 decodes to 0, below 0x800; ED A0
        // 80 decodes to the surrogate 0xD800; F4 90 80 80 decodes to 0x110000.
        if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
        i += extra + 1;
    }
    return true;
}

// Expects terminated units and leaves the last one, the terminator, out of the walk.
inline bool IsWellFormedUtf16(const TUnits& units) {
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        if (units[i] >= 0xDC00 && units[i] < 0xE000) return false;
        // The ++i steps onto the partner, so a pair is consumed as one and its low half is not met
        // alone in the next round. It stays inside the vector because i + 1 was below the size; a
        // high surrogate at the very end meets the terminator and fails.
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && !(units[++i] >= 0xDC00 && units[i] < 0xE000))
            return false;
    }
    return true;
}

// Converts with a measuring call first; the count and the conversion must agree.
template <class TSrc, class TDst>
std::vector<TDst> Convert(unsigned long (*convert)(const TSrc*, unsigned long, TDst*, unsigned long),
                          const TSrc* src, unsigned long length) {
    // A null destination asks for the count alone. The count includes a terminator when length
    // does.
    const unsigned long needed = convert(src, length, nullptr, 0);
    // The spare element keeps data() a real pointer when nothing is needed, so that the second
    // call isn't taken for another measuring call.
    std::vector<TDst> out(needed + 1);
    const unsigned long written = convert(src, length, out.data(), needed);
    Require(written == needed, "a conversion writes the units it counted");
    // With nothing needed there is no smaller buffer to try, and needed - 1 would wrap to a huge
    // capacity.
    if (needed > 0)
        Require(convert(src, length, out.data(), needed - 1) == 0, "a conversion refuses a buffer too small");
    out.resize(written);
    return out;
}

// Decodes code point after code point to the end of the text, encoding each
// again into `room` units.
template <class TUnit>
void WalkCodePoints(const TUnit* p, const TUnit* end,
                    const TUnit* (*decode)(int*, const TUnit*, const TUnit*),
                    TUnit* (*encode)(TUnit*, TUnit*, int), std::size_t room) {
    // The walk comes to its end because every decode must move forward; this is checked before
    // next is used, so a decoder that stands still aborts instead of looping for ever.
    while (p < end) {
        int c;
        const TUnit* next = decode(&c, p, end);
        Require(next > p && next <= end, "a decoder moves on within the text");
        // Four units are the most a code point takes in UTF-8, and UTF-16 takes two. room must
        // stay between 1 and 4; with less than the code point needs, the encoder has to cope with
        // a short buffer, and its result is not looked at.
        TUnit encoded[4];
        encode(encoded, encoded + room, c);
        p = next;
    }
}

inline void ConvertUtf(const TText& text) {
    // Unlike TText::Narrow this keeps zero bytes inside, so the conversions get a length that may
    // reach beyond the first terminator.
    const std::string narrow(reinterpret_cast<const char*>(text.bytes), text.size);
    const TUnits units = text.Units();
    std::vector<wchar_t> wide;
    for (std::size_t i = 0; i + 3 < text.size; i += 4) {
        // Copied with memcpy because the text bytes need not be aligned for a 32-bit read. The
        // values are arbitrary, often no code points at all.
        std::int32_t value;
        std::memcpy(&value, text.bytes + i, 4);
        wide.push_back(static_cast<wchar_t>(value));
    }
    wide.push_back(0);

    // Valid UTF-8 comes back unchanged through UTF-16 and UTF-32.
    const auto utf16 = Convert(UTF8_to_UTF16, narrow.c_str(), narrow.size() + 1);
    const auto utf32 = Convert(UTF8_to_UTF32, narrow.c_str(), narrow.size() + 1);
    // The round trips are measured to the first zero byte, although the conversions were given the
    // whole length. They thus also promise to stop at the terminator: for 41 00 42 the way back
    // must give the two bytes 41 00.
    const std::size_t terminated = std::strlen(narrow.c_str());
    // Ill-formed text has no faithful counterpart in the other forms, so it is converted above but
    // not asked to come back.
    if (IsStrictUtf8(text.bytes, terminated)) {
        Require(!utf16.empty() && !utf32.empty(), "valid UTF-8 converts");
        const auto back = Convert(UTF16_to_UTF8, utf16.data(), static_cast<unsigned long>(utf16.size()));
        Require(back.size() == terminated + 1 && std::memcmp(back.data(), narrow.c_str(), back.size()) == 0,
                "UTF-8 to UTF-16 and back");
        const auto back32 = Convert(UTF32_to_UTF8, utf32.data(), static_cast<unsigned long>(utf32.size()));
        Require(
            back32.size() == terminated + 1 && std::memcmp(back32.data(), narrow.c_str(), back32.size()) == 0,
            "UTF-8 to UTF-32 and back");
    }
    // Well-formed UTF-16 comes back unchanged through UTF-8 and UTF-32.
    const auto utf8 = Convert(UTF16_to_UTF8, units.data(), static_cast<unsigned long>(units.size()));
    const auto utf32From16 = Convert(UTF16_to_UTF32, units.data(), static_cast<unsigned long>(units.size()));
    // Cut just behind the first zero unit, for the same reason as the UTF-8 side. Units put a
    // terminator at the end, so the length plus one stays within the vector.
    TUnits terminatedUnits(units.begin(), units.begin() + zaz_wcslen(units.data()) + 1);
    if (IsWellFormedUtf16(terminatedUnits)) {
        const auto back = Convert(UTF8_to_UTF16, utf8.data(), static_cast<unsigned long>(utf8.size()));
        Require(back == terminatedUnits, "UTF-16 to UTF-8 and back");
        const auto back32 =
            Convert(UTF32_to_UTF16, utf32From16.data(), static_cast<unsigned long>(utf32From16.size()));
        Require(back32 == terminatedUnits, "UTF-16 to UTF-32 and back");
    }
    // No round trip is asked of arbitrary 32-bit values; what remains checked is Convert's own
    // promise that counting and writing agree.
    Convert(UTF32_to_UTF16, wide.data(), static_cast<unsigned long>(wide.size()));
    Convert(UTF32_to_UTF8, wide.data(), static_cast<unsigned long>(wide.size()));
    // Unterminated lengths, cut anywhere.
    const unsigned long cut = text.options * 7 % (text.size + 1);
    // Here the length ends the text, not a zero, and may fall inside a multi-byte sequence. With
    // option 3 and ten bytes, cut is 21 % 11 = 10; it can reach the full size but not pass it.
    UTF8_to_UTF16(narrow.data(), cut, nullptr, 0);
    // There are about half as many units as bytes, so the byte cut is limited to the units that
    // exist.
    UTF16_to_UTF8(units.data(), std::min<unsigned long>(cut, units.size()), nullptr, 0);

    // The single-code-point routines, on the text as bytes and as units.
    const auto* bytes = reinterpret_cast<const unsigned char*>(narrow.data());
    // The room runs from 1 to 4 bytes here and from 1 to 2 units below, so each encoder meets
    // buffers that are too short as well as ones that just fit.
    WalkCodePoints(bytes, bytes + narrow.size(), UTF8_to_UTF32_char, UTF32_to_UTF8_char,
                   1 + text.options % 4);
    WalkCodePoints(units.data(), units.data() + units.size(), UTF16_to_UTF32_char, UTF32_to_UTF16_char,
                   1 + text.options % 2);
}

inline void ConvertLocale(const TText& text) {
    const std::string narrow = text.Narrow();
    const TUnits units = text.Units();
    const unsigned long room = text.options % 8;
    // Larger than the text by two, so that an empty text too has a buffer with room for its
    // terminator.
    std::vector<unsigned short> wide(narrow.size() + 2);
    zaz_a2w(wide.data(), static_cast<unsigned long>(wide.size()), narrow.c_str());
    zaz_a2w(wide.data(), room, narrow.c_str());
    zaz_a2w(nullptr, 0, narrow.c_str());
    // Measured with a null buffer first; the two calls below then get the exact room and a shorter
    // one.
    const unsigned long needed = zaz_w2a(nullptr, 0, units.data());
    std::vector<char> bytes(needed + 1);
    zaz_w2a(bytes.data(), needed, units.data());
    // room can be up to 7 while a short text needs less, so the smaller of the two is passed and
    // the buffer's real size is not overstated.
    zaz_w2a(bytes.data(), std::min<unsigned long>(room, needed), units.data());
}

// ---- Byte streams of text ----------------------------------------------------

inline std::vector<unsigned char> ReadAll(IBasicStream<unsigned char>* stream, unsigned long piece) {
    std::vector<unsigned char> out;
    // piece must not exceed these 64 bytes. TranscodeBytes passes 4, 17, 30, 43 or 56.
    unsigned char buffer[64];
    // A stream that could not be made counts as empty, and a read of nothing ends the text. Small
    // pieces make a transcoder stop and resume in the middle of a character.
    for (unsigned long got; IsValidPointer(stream) && (got = stream->Read(buffer, piece)) > 0;) {
        out.insert(out.end(), buffer, buffer + got);
        // A limit of 4,194,304 bytes, tested after each piece, so that a stream that keeps
        // delivering aborts instead of filling memory.
        Require(out.size() <= (1u << 22), "a transcoded text stays bounded");
    }
    return out;
}

inline void TranscodeBytes(const TText& text) {
    // The target is picked from entries 1 to 5, so the first and the last entry are not written
    // to. Reordering the table changes what stored inputs test.
    static constexpr unsigned short kEncodings[] = {0x0000, 0x0002, 0x0103, 0x0203, 0x0104, 0x0204, 0x0003};
    CSilentContext context;
    // Every encoding form that can be written.
    const CByteEncoding target(kEncodings[1 + text.options % 5]);
    const CByteEncoding fallback(kEncodings[text.options / 6 % 7]);
    // Stays within ReadAll's buffer: option 3 gives 4 + 3 * 13 = 43, and the largest piece is 56.
    const unsigned long piece = 4 + text.options % 5 * 13;
    CObjectPtr<IBasicStream<unsigned char>> bytes(
        new CBufferStream(text.bytes, static_cast<unsigned long>(text.size)));
    DetectStreamEncoding(bytes, 4 + text.options * 37);
    // The same byte stream is handed to several readers in turn. The comparison at the end holds
    // only if each of them starts at the beginning of the text.
    ReadAll(TranscodeStream(bytes, target, CByteEncoding(), fallback, &context), piece);
    const CObjectPtr<IBasicStream<wchar_t>> characters =
        DecodeStream(bytes, CByteEncoding(), fallback, &context);
    wchar_t buffer[17];
    // The characters are read for the sanitizers' sake and dropped. A read asks for 1 to 17
    // characters, which the buffer just holds.
    while (IsValidPointer(characters.Get()) && characters->Read(buffer, 1 + text.options % 17) > 0) {
    }

    // Valid UTF-8 comes back unchanged through every other encoding form.
    if (!IsStrictUtf8(text.bytes, text.size)) return;
    // From here on the source encoding is named in both directions, so the round trip doesn't hang
    // on what detection makes of the text.
    const CByteEncoding utf8(0x0002);
    const auto there = ReadAll(TranscodeStream(bytes, target, utf8, CByteEncoding(), &context), piece);
    CObjectPtr<IBasicStream<unsigned char>> middle(
        new CBufferStream(there.data(), static_cast<unsigned long>(there.size())));
    const auto back = ReadAll(TranscodeStream(middle, utf8, target, CByteEncoding(), &context), piece);
    // The sizes are compared first because std::equal takes its length from back and would
    // otherwise read past the text. Zero bytes count as text here, unlike in ConvertUtf.
    Require(back.size() == text.size && std::equal(back.begin(), back.end(), text.bytes),
            "UTF-8 transcoded there and back");
}

// Writes units as UTF-8 or UTF-16 and reads them back: they return, but for
// the zero units and unpaired surrogates that UTF-8 cannot carry.
inline void WriteAndReadBack(const TUnits& units, bool utf8) {
    CObjectPtr<CMemoryStream> stored(new CMemoryStream());
    {
        // The block ends the writer's life before the stream is rewound, so nothing can still be
        // written once reading starts.
        CObjectPtr<CTextOutputStream> writer(new CTextOutputStream(
            stored, utf8 ? CTextStream::eUTF8 : CTextStream::eUTF16, true, CTextStream::eLF));
        // Stops before the last unit, the terminator that Units added, which is not part of the
        // text. Zero units further in are written.
        for (std::size_t i = 0; i + 1 < units.size(); ++i) writer->OnPutWChar(units[i]);
    }
    stored.Get()->Reset();
    // The reader isn't told which encoding was written; it must find out from the stored bytes, so
    // detection belongs to the promise.
    CObjectPtr<CTextInputStream> reader(new CTextInputStream(stored, CTextStream::eDetect));
    CBasicString<unsigned short> back;
    reader->OnReadAllText(back);
    // Built from the units themselves rather than with a conversion routine, so that an error in
    // the library's conversion can't hide in the expectation.
    TUnits expected;
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        const unsigned short unit = units[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
        // A high surrogate pairs with a low one right after it.
        const bool paired = high ? i + 2 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000
                                 : low && i > 0 && units[i - 1] >= 0xD800 && units[i - 1] < 0xDC00;
        // UTF-16 must return every unit. In UTF-8 the units 0x41, 0xD800, 0x42 come back as 0x41,
        // 0x42, while the pair 0xD83D, 0xDE00 is kept whole.
        if (!utf8 || (unit != 0 && ((!high && !low) || paired))) expected.push_back(unit);
    }
    Require(back.size() == expected.size() &&
                std::equal(expected.begin(), expected.end(), static_cast<const unsigned short*>(back)),
            "text written reads back");
}

inline void ReadTextLines(const TText& text) {
    static constexpr CTextStream::TEncoding kEncodings[] = {CTextStream::eDetect, CTextStream::eLocale,
                                                            CTextStream::eUTF8, CTextStream::eUTF16,
                                                            CTextStream::eLocaleToo};
    // The option number is read as digits of mixed base: encoding, byte order, then a line limit
    // of 0, 5 or 10. Option 17 gives entry 2 (UTF-8), 17 / 5 % 2 = 1 for big-endian, and 17 / 10 =
    // 1 for a limit of 5.
    const auto encoding = kEncodings[text.options % 5];
    const bool bigEndian = text.options / 5 % 2 != 0;
    const int maxLineLength = static_cast<int>(text.options / 10 % 3 * 5);
    CObjectPtr<IByteStream> bytes(new CBufferStream(text.bytes, static_cast<unsigned long>(text.size)));
    CObjectPtr<CTextInputStream> reader(
        new CTextInputStream(bytes, encoding, bigEndian, maxLineLength, 1 + text.options * 11));
    // Every line but the last takes at least one unit of the text.
    std::size_t lines = 0;
    // An empty line that has a line end is an ordinary line, and a last line without one still has
    // text. Reading is over when a line has neither, so both are tested.
    for (const unsigned short* line = reader->OnReadLine();
         reader->GetLineEnd() != CTextInputStream::eNoLineEnd || *line != 0; line = reader->OnReadLine())
        Require(++lines <= 2 * text.size + 2, "reading lines comes to the end of the text");
    // Rewinds the reader, which the loop has left at the end, so that the whole text is read once
    // more in one piece.
    reader->Reset();
    CBasicString<unsigned short> all;
    reader->OnReadAllText(all);
    Require(all.size() <= 2 * text.size + 2, "a text holds no more units than it has bytes");
    // Uses the text as plain units, whatever encoding was chosen above; even options write UTF-8,
    // odd ones UTF-16.
    WriteAndReadBack(text.Units(), text.options % 2 == 0);
}

// Loads an INI file, stores it, and loads what was stored: storing that
// again must give the same bytes.
inline void ReadIni(const TText& text) {
    static constexpr CTextStream::TEncoding kEncodings[] = {CTextStream::eDetect, CTextStream::eLocale,
                                                            CTextStream::eUTF8, CTextStream::eUTF16};
    CObjectPtr<IByteStream> bytes(new CBufferStream(text.bytes, static_cast<unsigned long>(text.size)));
    const auto file = CIniFile::Create(bytes, kEncodings[text.options % 4]);
    // Gives the bytes that storing produces. The stream is rewound before it is read, and an empty
    // store skips the read because an empty vector need not have a buffer.
    const auto store = [](const CIniFile& ini) {
        CObjectPtr<CMemoryStream> stored(new CMemoryStream());
        ini.Store(stored);
        stored.Get()->Reset();
        std::vector<unsigned char> out(static_cast<std::size_t>(stored->GetLength()));
        if (!out.empty()) stored->ReadAll(out.data(), static_cast<unsigned long>(out.size()));
        return out;
    };
    // The first store is the reference, not the input: a file may be laid out differently from how
    // it was written, but once stored it must not change again.
    const auto first = store(*file);
    CObjectPtr<IByteStream> again(new CBufferStream(first.data(), static_cast<unsigned long>(first.size())));
    // Loaded by detection, whatever encoding the input was read with, so the stored file has to be
    // recognisable by itself.
    const auto reloaded = CIniFile::Create(again, CTextStream::eDetect);
    // UTF-8 can hold no unpaired surrogate: only valid text is sure to be
    // stored unchanged.
    if (IsStrictUtf8(text.bytes, text.size))
        Require(store(*reloaded) == first, "a stored INI file loads back to the same file");
    // The text itself serves as section name and as key, which puts arbitrary names through the
    // lookups. No section of that name is a normal outcome, and the values found are not checked.
    const TUnits key = text.Widened();
    if (const CIniFile::CSection* section = file->GetSection(key.data())) {
        section->GetBoolValue(key.data(), false);
        section->GetIntValue(key.data(), 0);
    }
}

// ---- Dates -------------------------------------------------------------------

inline bool FieldsInRange(const CDate& date) {
    // Decides which parsed dates ParseDates asks to read back: one with a field outside the
    // calendar's or the clock's range is still written in every form, but nothing is promised for
    // it. The offset is in minutes and must be less than a day either way.
    return date.GetMonth() >= 1 && date.GetMonth() <= 12 && date.GetDay() >= 1 && date.GetDay() <= 31 &&
           date.GetHour() <= 23 && date.GetMinute() <= 59 && date.GetSecond() <= 59 &&
           std::abs(date.GetUTCOffset()) < 24 * 60 && std::abs(date.GetUTCOffset()) % 60 <= 59;
}

// Compares the flags along with the fields, so two dates that show the same time but were parsed
// as differently complete are not the same.
inline bool SameDate(const CDate& a, const CDate& b) {
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay() &&
           a.GetHour() == b.GetHour() && a.GetMinute() == b.GetMinute() && a.GetSecond() == b.GetSecond() &&
           a.GetMillisecond() == b.GetMillisecond() && a.GetUTCOffset() == b.GetUTCOffset() &&
           a.GetFlags() == b.GetFlags();
}

inline void ParseDates(const TText& text) {
    const std::string narrow = text.Narrow();
    const TUnits wide = text.Widened();
    // Relies on the formats from eCompact to eTIFF being numbered without gaps; both loops turn
    // the counter straight into the enumerator.
    for (int f = CDate::eCompact; f <= CDate::eTIFF; ++f) {
        const auto format = static_cast<CDate::TStringFormat>(f);
        // New for each format, so that nothing a former format parsed is left in the fields.
        CDate date, date16;
        bool conforming = false, conforming16 = false;
        const bool parsed = date.Set(narrow.c_str(), format, &conforming);
        const bool parsed16 = date16.Set(wide.data(), format, &conforming16);
        // Compared before the result is looked at: when parsing fails, both widths must fail and
        // leave the same fields behind.
        Require(parsed == parsed16 && conforming == conforming16 && SameDate(date, date16),
                "8-bit and 16-bit dates parse alike");
        if (!parsed) continue;
        char written[128];
        unsigned short written16[128];
        // Each parsed date is written in every form, not just its own, so the writers meet fields
        // that their own parser might not have produced.
        for (int g = CDate::eCompact; g <= CDate::eTIFF; ++g) {
            const auto form = static_cast<CDate::TStringFormat>(g);
            const std::size_t length = date.ToString(written, sizeof(written), form);
            // The null buffer asks for the length alone, which must match what was written. A
            // length of zero would mean that the date didn't fit or couldn't be written.
            Require(length > 0 && date.ToString<char>(nullptr, 0, form) == length, "a date is written whole");
            // A room of 0 to 7 units tries the short buffer in the 16-bit writer; the result is
            // not checked.
            date.ToString(written16, text.options % 8, form);
        }
        date.GetTime();
        // Both conversions work on temporary copies, because date must stay as parsed for the
        // reading back below.
        CDate(date).ToUTC();
        CDate(date).SetDayOfWeek();
        if (!FieldsInRange(date) || format == CDate::eRFC1123) continue;
        // A date written in a form reads back as what it wrote.
        date.ToString(written, sizeof(written), format);
        // A new date again, so that a field missing from the written text can't be filled from the
        // original.
        CDate reread;
        Require(reread.Set(written, format), "a written date reads back");
        char rewritten[128];
        reread.ToString(rewritten, sizeof(rewritten), format);
        // The texts are compared, not the dates: a form need not carry every field, and what it
        // leaves out cannot come back. Writing, reading and writing again must still settle on one
        // text.
        Require(std::strcmp(written, rewritten) == 0, "a written date reads back to the same text");
    }
}

// ---- Numbers and formats -----------------------------------------------------

inline void ParseNumbers(const TText& text) {
    const TUnits units = text.Units();
    const TUnits wide = text.Widened();
    // The two readings complement each other: the bytes "12" are the single unit 0x3231 in units,
    // hardly a number, but the digits 1 and 2 in wide. The first brings unusual units, the second
    // plausible numbers.
    for (const TUnits* source : {&units, &wide}) {
        const unsigned short* s = source->data();
        const double real = zaz_wtof(s);
        const long integer = zaz_wtol(s);
        // Decimal text of a number reads back as the number.
        char digits[32];
        // The returned pointer is used, not digits, as the text need not begin at the start of the
        // buffer.
        const char* decimal = zaz_lltoa(integer, digits, sizeof(digits), 0);
        // The range takes in the terminator and widens each character to a unit, since zaz_wtol
        // reads 16-bit text.
        TUnits decimalUnits(decimal, decimal + std::strlen(decimal) + 1);
        Require(zaz_wtol(decimalUnits.data()) == integer, "zaz_lltoa text reads back through zaz_wtol");
        char formatted[64];
        // Tries sizes from 1 upwards with changing options, so that most texts don't fit; the
        // result is overwritten by the full-size call that follows.
        zaz_ftoa(formatted, static_cast<int>(1 + text.options % sizeof(formatted)),
                 static_cast<int>(text.options % 17), static_cast<int>(text.options % 7) - 1, real);
        zaz_ftoa(formatted, sizeof(formatted), 0, -1, real);
        const double magnitude = std::fabs(real);
        // Keeps the comparison to values whose text is of moderate length. Zero falls outside, and
        // so do infinity and NaN, for which one of the comparisons is false.
        if (magnitude >= 1e-30 && magnitude <= 1e30) {
            TUnits realUnits(formatted, formatted + std::strlen(formatted) + 1);
            const double back = zaz_wtof(realUnits.data());
            // A relative tolerance, because the text needn't hold every bit: for 1000 the value
            // read back may differ by 0.000001.
            Require(std::fabs(back - real) <= 1e-9 * magnitude,
                    "zaz_ftoa text reads back close to the value");
        }
        // The text is scanned, never used as the format.
        static const char16_t* const kFormats[] = {u"%d %x %f %lf", u"%hd,%ld;%lx %e", u"%c%C%8s%8S%u",
                                                   u"\\t%i\\n%X%g", u"%3d%2x%4f%5lf",  u"%s%S"};
        // Targets for the formats above, one type for each kind of conversion. An l before an
        // integer conversion is handed a long long, an h a short.
        int i1 = 0, i2 = 0;
        long long l1 = 0;
        short h1 = 0;
        float f1 = 0;
        double d1 = 0;
        unsigned short c1 = 0;
        char c2 = 0;
        // As long as the whole source and one more, so that a string conversion without a width
        // can store everything it finds and its terminator.
        std::vector<unsigned short> word(source->size() + 1);
        std::vector<char> word8(source->size() + 1);
        const auto* format = reinterpret_cast<const unsigned short*>(kFormats[text.options % 6]);
        // Each case must pass pointers that match its format in number, order and type, as the
        // compiler can't check them. A new format needs a new case and a new modulus in both
        // places.
        switch (text.options % 6) {
            case 0:
                zaz_swscanf(s, format, &i1, &i2, &f1, &d1);
                break;
            case 1:
                // l1 is passed for both long conversions; the second overwrites the first, which
                // does no harm as the values are not read.
                zaz_swscanf(s, format, &h1, &l1, &l1, &f1);
                break;
            case 2:
                // The lower-case %c and %s store 16-bit units, the upper-case ones 8-bit
                // characters, hence c1 and word before c2 and word8.
                zaz_swscanf(s, format, &c1, &c2, word.data(), word8.data(), &i1);
                break;
            case 3:
                zaz_swscanf(s, format, &i1, &i2, &f1);
                break;
            case 4:
                zaz_swscanf(s, format, &i1, &i2, &f1, &d1);
                break;
            default:
                zaz_swscanf(s, format, word.data(), word8.data());
        }
    }
    // The text as the arguments of a format, into a buffer that may be short.
    std::string narrow = text.Narrow();
    // From 1 unit upwards, so that the text is usually longer than the buffer and has to be cut.
    std::vector<unsigned short> printed(1 + text.options % 64);
    const int length =
        zaz_swprintf(printed.data(), static_cast<unsigned long>(printed.size()),
                     reinterpret_cast<const unsigned short*>(u"[%s] %S %5d %lx"), units.data(),
                     narrow.c_str(), zaz_wtol(units.data()), static_cast<long long>(text.size));
    // Also when the text is cut, the result may be neither negative nor more than the buffer
    // holds.
    Require(length >= 0 && static_cast<std::size_t>(length) <= printed.size(),
            "zaz_swprintf stays in its buffer");
    // The 8-bit and 16-bit string routines on the text and its halves.
    const std::string other = narrow.substr(narrow.size() / 2);
    stricmp(narrow.c_str(), other.c_str());
    // Changes narrow in place; other is a copy of its own made before, and narrow isn't needed in
    // its original case afterwards.
    strlwr(narrow.data());
    strupr(narrow.data());
    const unsigned short* whole = units.data();
    // Points into the same buffer and shares its terminator, so the routines compare and search
    // overlapping texts. For an empty text both pointers are the same.
    const unsigned short* half = whole + zaz_wcslen(whole) / 2;
    zaz_wcsicmp(whole, half);
    zaz_wcsnicmp(whole, half, text.options);
    zaz_wcsstr(whole, half);
    zaz_wcspbrk(whole, half);
    // Lowered in a copy, as the original is needed for the comparison. Both routines must fold
    // case by the same rules: a letter that one of them folds differently breaks the promise.
    TUnits lowered(units);
    zaz_wcslwr(lowered.data());
    Require(zaz_wcsicmp(lowered.data(), whole) == 0, "a text equals its folding ignoring case");
}

// ---- String utilities --------------------------------------------------------

template <class T>
void DecodeHexAndBase64(const T* text, unsigned long units, unsigned options) {
    using CTraits = CStringTraits<T>;
    // Takes an explicit length, so zeros and arbitrary characters may stand anywhere in the text.
    // The null buffer gives the number of bytes that the calls below must reproduce.
    const unsigned long count = CTraits::FromHex(nullptr, 0, text, units);
    std::vector<unsigned char> bytes(count + 1);
    Require(CTraits::FromHex(bytes.data(), count, text, units) == count,
            "hex decoding counts what it stores");
    // A capacity from 0 to count tries the cut result; the + 1 keeps the divisor from being zero
    // when nothing decodes.
    CTraits::FromHex(bytes.data(), options % (count + 1), text, units);
    // Decodes in full once more, because the short call may have disturbed the buffer and the
    // comparison below needs every byte.
    CTraits::FromHex(bytes.data(), count, text, units);
    bytes.resize(count);
    // Decoded bytes come back through their encoding.
    std::vector<T> hex(2 * count + 1);
    // Two digits for each byte and the terminator, which the result counts: two bytes need 2 * 2 +
    // 1 = 5 units. The terminator then goes into the decoder with the rest and must not yield
    // another byte.
    Require(
        CTraits::ToHex(hex.data(), static_cast<unsigned long>(hex.size()), bytes.data(), count) == hex.size(),
        "hex encoding writes what it needs");
    std::vector<unsigned char> again(count + 1);
    Require(
        CTraits::FromHex(again.data(), count, hex.data(), static_cast<unsigned long>(hex.size())) == count &&
            std::equal(bytes.begin(), bytes.end(), again.begin()),
        "hex encoded and decoded");

    typename CTraits::CByteBuffer decoded;
    // Arbitrary text may well be no Base64, so this result is not required. Whatever was decoded
    // becomes the start of the round trip, and there the second decoding must succeed.
    CTraits::FromBase64(decoded, text, units);
    typename CTraits::CTextBuffer base64;
    CTraits::ToBase64(base64, decoded.data(), static_cast<unsigned long>(decoded.size()));
    typename CTraits::CByteBuffer redecoded;
    Require(CTraits::FromBase64(redecoded, base64.data(), static_cast<unsigned long>(base64.size())) &&
                redecoded.size() == decoded.size() &&
                std::equal(decoded.begin(), decoded.end(), redecoded.begin()),
            "Base64 encoded and decoded");
}

// Splits the text into tokens, joins them and splits the join again: the
// tokens must come back, forward and in reverse.
template <class T>
void Tokenize(const T* text, T separator, T quote, bool skipEmpty) {
    std::vector<CBasicString<T>> tokens;
    // The constructor already looks for the first token, so WasFound is asked before FindNextToken
    // is called. The same pattern serves all four loops.
    for (CTokenizer<T> tokenizer(text, separator, quote, false, skipEmpty); tokenizer.WasFound();
         tokenizer.FindNextToken())
        tokens.push_back(tokenizer.GetToken());
    // The walk from the end is made for the sanitizers alone. Text as it comes may be quoted
    // irregularly, so equal tokens from both directions are asked only of the joined text below.
    for (CTokenizer<T> tokenizer(text, separator, quote, true, skipEmpty); tokenizer.WasFound();
         tokenizer.FindNextToken()) {
    }
    // Without tokens there is nothing to join. A zero separator can't be told from the end of the
    // text, and a separator that is also the quote makes the join ambiguous.
    if (tokens.empty() || separator == 0 || separator == quote) return;
    CConcatenator<T> joiner(separator, quote, false, false, true);
    for (const auto& token : tokens) joiner.AddToken(token);
    if (quote == 0 && tokens.size() == 1 && tokens[0].empty())
        return;  // "" reads back as one empty token only when quoted
    std::vector<CBasicString<T>> split;
    // Empty tokens are kept here even if skipEmpty dropped them above: "a,,b" without skipping
    // gives three tokens, and all three must return. If they were skipped, the join holds none to
    // begin with.
    for (CTokenizer<T> tokenizer(joiner.GetString(), separator, quote, false, false); tokenizer.WasFound();
         tokenizer.FindNextToken())
        split.push_back(tokenizer.GetToken());
    Require(split == tokens, "joined tokens split into the same tokens");
    std::vector<CBasicString<T>> reversed;
    // The tokens arrive last first, so each is put at the front to restore the order before
    // comparing.
    for (CTokenizer<T> tokenizer(joiner.GetString(), separator, quote, true, false); tokenizer.WasFound();
         tokenizer.FindNextToken())
        reversed.insert(reversed.begin(), tokenizer.GetToken());
    Require(reversed == tokens, "joined tokens split in reverse into the same tokens");
}

inline void DecodeStrings(const TText& text) {
    // Keeps zero bytes, as the hex and Base64 readers go by length; the tokenizers below need
    // terminated text and get rest instead.
    const std::string narrow(reinterpret_cast<const char*>(text.bytes), text.size);
    const TUnits units = text.Units();
    const unsigned long cut = text.options * 5 % (text.size + 1);
    // Odd options decode the cut text, even ones all of it: option 1 with ten bytes takes five.
    DecodeHexAndBase64<char>(narrow.data(), text.options % 2 ? cut : static_cast<unsigned long>(text.size),
                             text.options);
    DecodeHexAndBase64<unsigned short>(units.data(), static_cast<unsigned long>(units.size()), text.options);

    // Separator and quote come from the first two bytes of the text.
    const char separator = text.size > 0 ? static_cast<char>(text.bytes[0]) : ',';
    // Zero stands for no quote, used when the text has no second byte and for every third option.
    const char quote = text.size > 1 && text.options % 3 != 0 ? static_cast<char>(text.bytes[1]) : 0;
    const std::string rest = text.Narrow();
    // Both characters remain in the text they split, so it starts with a separator, followed by a
    // quote where one is set.
    Tokenize<char>(rest.c_str(), separator, quote, text.options % 2 != 0);
    // units has at least its terminator, so the first element exists; a comma takes its place when
    // it is zero. The second is read if more than two units are there, which makes it a unit of
    // the text rather than the terminator.
    Tokenize<unsigned short>(units.data(), units[0] == 0 ? ',' : units[0], units.size() > 2 ? units[1] : 0,
                             text.options % 2 != 0);

    CStringTraits<char>::CompareIgnoringSpaces(rest.c_str(), rest.c_str() + rest.size() / 2);
    CStringTraits<unsigned short>::CompareIgnoringCase(units.data(), units.data() + units.size() / 2,
                                                       text.options);
    // Holds 1 to 16 characters, so that longer texts have to be cut.
    std::vector<char> copy(1 + text.options % 16);
    CStringTraits<char>::CopyAllExcept(copy.data(), rest.c_str(), static_cast<unsigned long>(copy.size()),
                                       ' ');
    std::string edited = rest;
    // The three edits follow one another on one copy, each taking what the former left, down to an
    // empty string.
    StringUtils::Trim(edited);
    StringUtils::ToLowercase(edited);
    StringUtils::RemoveWhitespace(edited);
}

// ---- Paths and URI references ------------------------------------------------

template <class T>
using CPathOf = CSingleRootPath<T, static_cast<T>('/')>;

// Works on its own path, so the caller's text stays as it was and can be used again unnormalised.
template <class T>
CPathOf<T> Normalized(const T* text) {
    CPathOf<T> path(text);
    path.Normalize();
    return path;
}

// The text up to the first "\n" is the path, the rest the base.
template <class T>
void EditPaths(const std::vector<T>& path, const std::vector<T>& base, unsigned options) {
    const CPathOf<T> normal = Normalized(path.data());
    // Normalising has to reach its final form in one pass: a second pass that still found
    // something to change would break the promise.
    Require(Normalized(static_cast<const T*>(normal)).GetText() == normal.GetText(),
            "normalising twice changes nothing");
    const CPathOf<T> normalBase = Normalized(base.data());

    // Resolves the raw path against the raw base, before any normalising, to bring the routine dot
    // segments and doubled separators as they come.
    CPathOf<T> resolved(path.data());
    resolved.ResolveAgainst(CPathOf<T>(base.data()));
    CPathOf<T> relative(normal);
    // Also done when one of the two is relative, but then the result isn't checked: without a
    // common root there needn't be a way from one to the other.
    relative.UnresolveAgainst(normalBase);
    if (!normal.IsRelative() && !normalBase.IsRelative()) {
        // An absolute path made relative to a base resolves back to itself.
        CPathOf<T> back(relative);
        back.ResolveAgainst(normalBase);
        Require(back.GetText() == normal.GetText(), "a path made relative resolves back");
    }
    // One path goes through all the edits in turn, so each meets the state that the former left.
    // Three different remainders of options set the flags and the replacement character, which is
    // none for every third option.
    CPathOf<T> edited(path.data());
    edited.GetLastSegment();
    edited.RemoveSegment(options % 2 != 0);
    // The base goes in here as a single segment, separators and all, while AppendSubpath takes it
    // as a path of several.
    edited.AppendSegment(base.data(), options % 4 >= 2, static_cast<T>(options % 3 == 0 ? 0 : '_'));
    edited.AppendSubpath(CPathOf<T>(base.data()));
}

template <class T>
void SplitAtLineFeed(const std::vector<T>& text, std::vector<T>& first, std::vector<T>& second) {
    // Expects text without its terminator and gives each half one of its own. "a/b\nc" becomes
    // "a/b" and "c"; further line feeds stay in the second half.
    auto feed = std::find(text.begin(), text.end(), static_cast<T>('\n'));
    first.assign(text.begin(), feed);
    first.push_back(0);
    // With no line feed the second half is just the terminator; stepping past end() instead would
    // make an invalid range.
    second.assign(feed == text.end() ? feed : feed + 1, text.end());
    second.push_back(0);
}

inline void ResolvePaths(const TText& text) {
    const std::string narrow = text.Narrow();
    std::vector<char> path, base;
    // Narrow has ended the text at its first zero byte, so neither half can hold a zero before its
    // terminator.
    SplitAtLineFeed(std::vector<char>(narrow.begin(), narrow.end()), path, base);
    EditPaths(path, base, text.options);
    const TUnits units = text.Units();
    TUnits path16, base16;
    // Cut at the first zero unit, as Units keeps zeros inside and adds one at the end.
    SplitAtLineFeed(TUnits(units.begin(), units.begin() + zaz_wcslen(units.data())), path16, base16);
    EditPaths(path16, base16, text.options);

    // What the HTTP target leaves out: bases from the text, the host kinds,
    // and generation from the parsed parts.
    CUri uri(path.data());
    CUri copy(uri);
    // Rebuilds the text from the parsed parts in the copy, while uri still holds what it was
    // parsed from. A part lost or changed in parsing shows as a difference.
    copy.Generate();
    Require(copy.GetText() == uri.GetText(), "a parsed reference generates its text back");
    CUri resolved(uri);
    // The base is whatever follows the line feed, possibly empty or itself relative, so nothing is
    // required of the result.
    resolved.ResolveAgainstBase(CUri(base.data()));
    resolved.Normalize(static_cast<int>(text.options), text.options % 2 != 0);
    // A reference may have no authority even after resolving, so its presence is asked before the
    // pointer is used.
    if (resolved.HasAuthority()) resolved.GetAuthority()->GetHostType();
    // Parses the base directly as an authority, so that host kinds are reached without a text that
    // first has to be a whole URI.
    CUriAuthority authority(base.data());
    authority.GetHostType();
    authority.Normalize(static_cast<int>(text.options));
}

// The order is part of the input format: the first byte modulo nine is the index. Byte 23 runs
// entry 5, ParseDates, with option 23 / 9 = 2. Moving or adding an entry gives stored inputs
// another routine and other options.
constexpr void (*kRoutines[])(const TText&) = {ConvertUtf,    ConvertLocale, TranscodeBytes,
                                               ReadTextLines, ReadIni,       ParseDates,
                                               ParseNumbers,  DecodeStrings, ResolvePaths};
// Taken from the table, so the remainder and the quotient in FuzzTextParsing follow when an entry
// is added.
constexpr unsigned kRoutineCount = sizeof(kRoutines) / sizeof(kRoutines[0]);

}  // namespace TextFuzz

inline int FuzzTextParsing(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no routine to choose. One byte is enough: the text is then
    // empty, and each routine has to cope with that.
    if (size < 1) return 0;
    // For a one-byte input the pointer stands just past the data, which is allowed as long as it
    // isn't read; the size of 0 sees to that.
    const TextFuzz::TText text{data + 1, size - 1, data[0] / TextFuzz::kRoutineCount};
    TextFuzz::kRoutines[data[0] % TextFuzz::kRoutineCount](text);
    return 0;
}

}  // namespace ZAZ::Fuzzing
