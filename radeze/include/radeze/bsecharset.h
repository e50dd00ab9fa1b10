// Conversions between UTF-8, UTF-16 and UTF-32, and between UTF-16 and the
// multibyte text of the process locale.
//
// UTF-8 is bytes, UTF-16 unsigned short units, UTF-32 signed 32-bit values (the
// platform's wchar_t), all in the machine's byte order. Nothing here reports to
// an error context:
// - the single-code-point decoders are lenient: an undecodable sequence gives
//   the code point -1 and decoding can go on after it;
// - the whole-text conversions are strict: an invalid sequence makes the whole
//   result 0.
#pragma once

extern "C" {

// ---- Single code points (no terminator written) ------------------------------

// Decodes the code point at p (before end) into *out and returns the position
// after the units used. A surrogate pair gives its code point (2 units); a
// high surrogate not followed by a low one before end, and a lone low
// surrogate, give -1 (1 unit).
const unsigned short* UTF16_to_UTF32_char(int* out, const unsigned short* p, const unsigned short* end);

// Encodes c at p and returns the position after the units written. A null end
// writes nothing and only measures. c above 0x10FFFF writes nothing (result p);
// 0x10000-0x10FFFF gives a surrogate pair, of which only the high surrogate is
// written when one unit is left (result end); any other c is one unit.
unsigned short* UTF32_to_UTF16_char(unsigned short* p, unsigned short* end, int c);

// Decodes the UTF-8 sequence at p (before end) into *out and returns the
// position after the bytes used. Overlong forms, surrogates and values up to
// 0x1FFFFF are accepted. -1 for an invalid lead byte (1 byte used), a sequence
// running past end (everything up to end used) or a missing continuation byte
// (the bytes before it used).
const unsigned char* UTF8_to_UTF32_char(int* out, const unsigned char* p, const unsigned char* end);

// Encodes c at p in the shortest form and returns the position after the bytes
// written. A null end writes nothing and only measures. c above 0x10FFFF
// writes nothing (result p); a negative c is written as one byte (its low 8
// bits). When the sequence does not fit the result is end, and only a two-byte
// sequence with one byte of room has its lead byte written.
unsigned char* UTF32_to_UTF8_char(unsigned char* p, unsigned char* end, int c);

// ---- Whole texts ---------------------------------------------------------------
// Each converts srcLength source units (all ones: up to and including the
// terminator) into dst of dstLength units and returns the units written,
// counting the terminator when the source's terminator was reached. A null dst
// only counts (dstLength is then ignored). The result is 0 for an empty source,
// a dst of length 0, an invalid sequence (an invalid UTF-8 lead byte, missing
// continuation byte or sequence cut by srcLength; an unpaired surrogate in
// UTF-16), or a dst too small for the whole text. Code points above 0x10FFFF
// are dropped when writing UTF-16 or UTF-8; UTF-8 decodes as the single-code-
// point decoder does and UTF-32 is not checked for surrogates.

unsigned long UTF8_to_UTF16(const char* src, unsigned long srcLength, unsigned short* dst,
                            unsigned long dstLength);
unsigned long UTF16_to_UTF8(const unsigned short* src, unsigned long srcLength, char* dst,
                            unsigned long dstLength);
unsigned long UTF32_to_UTF16(const wchar_t* src, unsigned long srcLength, unsigned short* dst,
                             unsigned long dstLength);
unsigned long UTF16_to_UTF32(const unsigned short* src, unsigned long srcLength, wchar_t* dst,
                             unsigned long dstLength);
unsigned long UTF32_to_UTF8(const wchar_t* src, unsigned long srcLength, char* dst, unsigned long dstLength);
unsigned long UTF8_to_UTF32(const char* src, unsigned long srcLength, wchar_t* dst, unsigned long dstLength);

// ---- Process locale (LC_CTYPE through mbstowcs and wcstombs) -----------------

// Locale multibyte text to UTF-16. Returns the units written including the
// terminator, 0 on failure (nothing written then). A text with more characters
// than outUnits is cut and left without terminator. A null text writes an
// empty text (when out can hold one) and returns 0. A null out or an outUnits
// of 0 returns strlen(text) + 1, enough for any conversion of that text.
unsigned long zaz_a2w(unsigned short* out, unsigned long outUnits, const char* text);

// UTF-16 text to locale multibyte text. Returns the bytes written including the
// terminator (outSize without one when the text filled out); with a null out
// the bytes needed including the terminator. 0, with an empty text in out, when
// a character cannot be represented in the locale or the text holds an
// unpaired surrogate. A null text writes an empty text and returns 0.
unsigned long zaz_w2a(char* out, unsigned long outSize, const unsigned short* text);

}  // extern "C"
