// Text and number routines with the same, locale-independent behaviour on every
// platform, whatever the size of its wchar_t.
//
// 16-bit text is terminated UTF-16 in unsigned short units. Sizes and lengths
// are counted in units of the text's width; a buffer size includes the
// terminator. Unless a comment says otherwise no routine accepts a null
// pointer. All routines are reentrant: they keep no state and take no lock,
// and none of them reports to an error context; the documented results are the
// only signals. None of them writes outside the buffer it was given.
//
// Case-insensitive comparison never depends on the process locale: 8-bit text
// uses a fixed byte mapping, 16-bit text a fixed simple case folding.
#pragma once

#include <cstdarg>

extern "C" {

// One pair of the simple case folding: a unit and the unit it folds to.
struct TCaseFolding {
    unsigned short m_upper;
    unsigned short m_folded;
};

// Simple case folding (statuses C and S) of the Basic Multilingual Plane as of
// Unicode 5.1.0, sorted by m_upper; g_nFoldings entries.
extern const TCaseFolding g_aCaseFolding[];
extern const unsigned int g_nFoldings;

// ---- 8-bit case routines ---------------------------------------------------
// The 8-bit case mapping adds 0x20 to the bytes 0x41-0x5A and 0xC0-0xDE and
// 0x10 to the bytes 0x8A, 0x8C and 0x8E; every other byte maps to itself.

// Turns "a"-"z" into "A"-"Z" in place; nothing else changes. Returns text.
char* strupr(char* text);
// Applies the 8-bit case mapping in place up to the terminator. Returns text.
char* strlwr(char* text);
// Difference of the first pair of mapped bytes (as unsigned values) that
// differ, 0 when both texts end together.
int stricmp(const char* a, const char* b);

// ---- 16-bit string routines ------------------------------------------------

// Units before the terminator; 0 for a null pointer.
unsigned long zaz_wcslen(const unsigned short* s);
// Difference of the first differing units (unsigned values), 0 when equal.
int zaz_wcscmp(const unsigned short* a, const unsigned short* b);
// As zaz_wcscmp over at most n units; 0 when n is 0.
int zaz_wcsncmp(const unsigned short* a, const unsigned short* b, unsigned long n);
// First occurrence of sub in s, or null; an empty sub gives s.
unsigned short* zaz_wcsstr(const unsigned short* s, const unsigned short* sub);
// First (last) unit equal to c, or null; the terminator is never found.
unsigned short* zaz_wcschr(const unsigned short* s, unsigned short c);
unsigned short* zaz_wcsrchr(const unsigned short* s, unsigned short c);
// First unit of s that occurs in set, or null.
unsigned short* zaz_wcspbrk(const unsigned short* s, const unsigned short* set);
// Copies s with its terminator to d; returns d.
unsigned short* zaz_wcscpy(unsigned short* d, const unsigned short* s);
// Copies up to n units; when s ends earlier the rest of the n units is zeroed;
// no terminator is added when s has n units or more. Returns d.
unsigned short* zaz_wcsncpy(unsigned short* d, const unsigned short* s, unsigned long n);
// Appends s with its terminator to the end of d; returns d.
unsigned short* zaz_wcscat(unsigned short* d, const unsigned short* s);
// A copy in a malloc block that the caller frees; null when allocation fails.
unsigned short* zaz_wcsdup(const unsigned short* s);
// Replaces every unit by its case folding in place; returns s.
unsigned short* zaz_wcslwr(unsigned short* s);
// Compare after case folding both units of each pair: difference of the first
// differing folded units, 0 when both end together (zaz_wcsnicmp: within n
// units, 0 when n is 0).
int zaz_wcsicmp(const unsigned short* a, const unsigned short* b);
int zaz_wcsnicmp(const unsigned short* a, const unsigned short* b, unsigned long n);

// ---- Number to text --------------------------------------------------------

// Decimal text of value without exponent, the form of every real number the
// library writes. size counts bytes including the terminator; digits is the
// wanted number of significant digits (0 or less: 12); fractionDigits the
// largest number of digits after the point (-1: no limit); a value that has no
// significant digit within that limit gives "0" (0.006 with 2 gives "0", it is
// not rounded up to 0.01). At most 15 digits are significant. Zero, NaN and
// magnitudes below 1.175e-38 give "0"; magnitudes above 3.403e38 are clamped
// to it. A text that does not fit is cut at size - 1 bytes, zeros after its
// decimal point included (only a complete text loses them). Returns buffer,
// or null (writing nothing) for a null buffer or a size below 1.
char* zaz_ftoa(char* buffer, int size, int digits, int fractionDigits, double value);

// Integer formatters: write right-aligned into a buffer of length units whose
// last unit receives the terminator, and return the first unit of the text
// (null for a null buffer or a length below 1). Digits that do not fit are
// lost from the high end; a sign that does not fit is not written. With
// zeroPad set, "0" fills the units in front of the text (a negative value has
// its "-" in the first unit) and the buffer start is returned.
// zaz_ltoa prints the most negative value as -9223372036854775807, zaz_lltoa
// as -9223372036854775808. The "toh" routines write upper-case hexadecimal.
char* zaz_ltoa(long value, char* buffer, int length, int zeroPad);
char* zaz_lltoa(long long value, char* buffer, int length, int zeroPad);
char* zaz_ultoa(unsigned long value, char* buffer, int length, int zeroPad);
char* zaz_ltoh(unsigned long value, char* buffer, int length, int zeroPad);
char* zaz_lltoh(unsigned long long value, char* buffer, int length, int zeroPad);
unsigned short* zaz_ultow(unsigned long value, unsigned short* buffer, int length, int zeroPad);

// ---- Text to number (no white space skipped, no "+", no exponent) ----------

// Optional "-", decimal digits, optionally "." and more digits; anything else
// ends the number. A text without digits gives 0.
double zaz_wtof(const unsigned short* s);
// "0x" (lower-case x) followed by hexadecimal digits, else an optional "-" and
// decimal digits, up to the first other unit; 0 without a leading digit.
// Overflow wraps.
long zaz_wtol(const unsigned short* s);

// ---- Formatted 16-bit text -------------------------------------------------

// printf into a buffer of size units. Directives: the escapes "\\", "\b",
// "\f", "\n", "\r", "\t" and "\" + octal digits; "%%"; conversions
// %[flag][width][.precision][l|L|h]conv with c/C (unit), s (16-bit text),
// S (8-bit text, bytes sign-extended), d/i/u (decimal), x/X (upper-case
// hexadecimal), p (16 hexadecimal digits), e/f/g/E/G (zaz_ftoa with digits =
// width and fractionDigits = precision). Only the "0" flag has an effect, and
// only "l" (64-bit integers). An integer's width is the size of its field:
// "0" pads to it and digits beyond it are lost from the high end; without a
// width the field holds any value of the type. Unknown conversions consume one
// argument and print "%" and the unit.
// Returns the units written without the terminator, or size when the output
// filled the buffer: then the buffer holds NO terminator. 0 for a null buffer
// or a size of 0.
int zaz_vswprintf(unsigned short* buffer, unsigned long size, const unsigned short* format, va_list args);
int zaz_swprintf(unsigned short* buffer, unsigned long size, const unsigned short* format, ...);

// scanf on 16-bit text. Format units must match the text; the escapes "\n",
// "\r", "\t", "\b", "\f" and "\\" match one unit. Conversions
// %[flag][width][.digits][l|L|h]conv: c (to unsigned short), C (to char),
// s/S (a word to 16-bit / 8-bit text: at most width units plus the
// terminator, so give a width whenever the text is not trusted), d/i/u and
// x/X (to short with "h", long long with "l", else int), e/f/g/E/G (to double
// with "l", else float; no exponent part). Integer and real conversions and
// s/S skip leading units 1-32. Returns the number of fields assigned, stopping
// at the end of either text or at the first mismatch, or -1 for an
// unsupported conversion or escape.
int zaz_vswscanf(const unsigned short* text, const unsigned short* format, va_list args);
int zaz_swscanf(const unsigned short* text, const unsigned short* format, ...);

// ---- Classification (the C library's spelling on platforms that have them) --

// 1 for a NaN, else 0.
int __isnanf(float value) noexcept;
// 1 for positive infinity, -1 for negative infinity, else 0.
int __isinf(double value) noexcept;

}  // extern "C"
