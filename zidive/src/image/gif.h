// The GIF library: plain functions over a handle record that read the first
// image of a GIF file ("GIF87a", "GIF89a", and "JIF99a" whose image data are
// zlib-compressed) and write one image ("GIF87a" or "GIF89a") with the
// library's own LZW coder.
//
// Every call stores its result in the handle's status (1 success, negative
// failures) and calls the handle's error handler after a
// failure; the standard handler prints "GIF Error: <text>" through
// gif_fprintf to the standard error stream. A null handle prints "Invalid
// handle" and answers -3 (or null). Colour tables are 3 bytes (red, green,
// blue) per entry and 2^exponent entries, allocated with
// gif_allocate_colortable and owned by the handle once given to it.
//
// The pixel buffer holds one colour index per pixel of the whole logical
// screen, bottom-up: pixel (x, y) of the image, counted from its top-left
// corner, lies at byte (screen height - image top - y - 1) * row stride +
// image left + x, the row stride being the screen width rounded up to a
// multiple of 4. Geometry is kept in 32 bits, so that an image reaching
// beyond a screen of 65535 pixels enlarges it instead of wrapping; the
// screen is allocated only within gif_max_pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace PDF {

struct gif_handle;

// (user pointer, buffer, byte count) -> bytes read or written.
using gif_read_function = std::size_t (*)(void* user, unsigned char* buffer, std::size_t count);
using gif_write_function = std::size_t (*)(void* user, const unsigned char* buffer, std::size_t count);
using gif_error_handler = void (*)(gif_handle* handle);

// Status values.
enum : int {
    kGifSuccess = 1,
    kGifInvalidHeader = -1,
    kGifOutOfMemory = -2,
    kGifInvalidHandle = -3,
    kGifInvalidTag = -4,
    kGifInvalidImageDescriptor = -5,
    kGifReadError = -6,
    kGifWriteError = -7,
    kGifDecodeError = -8,
    kGifEncodeError = -9,
};

// The tags between the blocks of a file.
enum : unsigned char {
    kGifExtensionTag = 0x21,
    kGifImageTag = 0x2C,
    kGifTrailerTag = 0x3B,
};

// Extension labels.
enum : unsigned char {
    kGifPlainTextLabel = 0x01,
    kGifGraphicControlLabel = 0xF9,
    kGifCommentLabel = 0xFE,
    kGifApplicationLabel = 0xFF,
};

// Longest comment kept, without its terminating zero.
inline constexpr int kGifMaxComment = 4095;
// Bytes of one data sub-block at most.
inline constexpr int kGifSubBlockSize = 255;

struct gif_handle {
    gif_error_handler errorHandler = nullptr;
    // The error handler's own data, left to it.
    void* errorUser = nullptr;
    int status = kGifSuccess;
    void* ioUser = nullptr;
    gif_read_function readFunction = nullptr;
    gif_write_function writeFunction = nullptr;
    std::uint32_t screenWidth = 0, screenHeight = 0;
    std::uint32_t imageLeft = 0, imageTop = 0, imageWidth = 0, imageHeight = 0;
    std::uint32_t rowStride = 0;
    int globalExponent = 0;
    // Also the minimum code size of the LZW data written.
    int localExponent = 0;
    int colorResolution = 0;
    unsigned char backgroundIndex = 0, aspectRatio = 0;
    bool interlaced = false;
    bool sorted = false;
    unsigned char* globalTable = nullptr;
    unsigned char* localTable = nullptr;
    unsigned char* pixels = nullptr;
    // Bytes the pixel buffer holds.
    std::size_t pixelBytes = 0;
    bool headerWritten = false;
    std::uint16_t delayTime = 0;
    unsigned char previousDisposal = 0, disposal = 0;
    std::uint16_t loopCount = 0;
    bool transparent = false;
    unsigned char transparentIndex = 0;
    char comment[kGifMaxComment + 1] = {};
    bool jif = false;
    // LZW bits, least significant first.
    std::uint32_t bitAccumulator = 0;
    int bitsHeld = 0;
    int codeWidth = 0;
    int subBlockLength = 0;
    int subBlockPosition = 0;
    unsigned char subBlock[kGifSubBlockSize] = {};
};

// Receives every message the library prints; fprintf at start.
extern int (*gif_fprintf)(std::FILE* stream, const char* format, ...);
// Screens of more pixels are not allocated (the image fails as out of
// memory); kMaxImagePixels at start. The fuzz target lowers it so that its
// runs stay fast while every screen size is still read and checked.
extern std::uint64_t gif_max_pixels;

// Prints the text of the handle's status.
void gif_standard_error_handler(gif_handle* handle);
// The text of a status ("Invalid header", ...) that the standard handler
// prints after "GIF Error: ".
const char* gif_status_text(int status);

// A new zeroed handle with status 1, the standard error handler and colour
// resolution 8 into *handle; -2 when memory is exhausted.
int gif_create(gif_handle** handle);
// Frees the handle with its colour tables and pixel buffer.
int gif_destroy(gif_handle* handle);
int gif_set_io(gif_handle* handle, void* user, gif_read_function read, gif_write_function write);
// Reads and writes a stream of the C library (not owned).
int gif_set_file(gif_handle* handle, std::FILE* file);

// Reads 13 bytes: 1 for a known signature, -1 for another, -6 when fewer
// arrive. Leaves status and handler alone.
int gif_check_header(gif_handle* handle);
// Signature, logical screen descriptor and global colour table.
int gif_read_header(gif_handle* handle);
// The same written, "GIF89a" when version is non-zero, else "GIF87a".
int gif_write_header(gif_handle* handle, int version);

// The screen size, the image rectangle made the whole screen that way.
int gif_set_width(gif_handle* handle, std::uint16_t width);
int gif_set_height(gif_handle* handle, std::uint16_t height);
std::uint32_t gif_get_width(gif_handle* handle);
std::uint32_t gif_get_height(gif_handle* handle);
int gif_set_interlace(gif_handle* handle, int interlaced);
int gif_set_delaytime(gif_handle* handle, std::uint16_t delay);
int gif_get_delaytime(gif_handle* handle, std::uint16_t* delay);
// A negative value switches transparency off, else its low 8 bits become
// the transparent index.
int gif_set_transparentcolor(gif_handle* handle, std::int16_t index);
// -1 when transparency is off.
int gif_get_transparentcolor(gif_handle* handle, std::int16_t* index);
// Copies at most kGifMaxComment characters.
int gif_set_comment(gif_handle* handle, const char* comment);
const char* gif_get_comment(gif_handle* handle);

// A zeroed table of 2^exponent entries; null when memory is exhausted.
unsigned char* gif_allocate_colortable(int exponent);
// Takes the table over: before the header is written it becomes the global
// table; after it, the image's local table unless it equals the global one.
int gif_set_color_table(gif_handle* handle, int exponent, unsigned char* table);
// The local table when there is one, else the global one; both stay the
// handle's. The table is null when the file has none.
int gif_get_color_table(gif_handle* handle, int* exponent, unsigned char** table);

// Copies a whole screen of pixels (screen height * row stride bytes) and
// makes the image the whole screen, or with transparency and no local table
// the bounding box of the pixels that are not transparent.
int gif_set_pixels(gif_handle* handle, const unsigned char* pixels);
// The screen's pixels; null without a handle or before an image.
unsigned char* gif_get_pixels(gif_handle* handle);

int gif_write_tag(gif_handle* handle, unsigned char tag);
// 0x21, 0x2C or 0x3B; 0x3B also at the end of the data or, with status -4,
// for any other byte.
int gif_read_tag(gif_handle* handle);
// Writes a comment, graphic control or NETSCAPE2.0 loop extension.
int gif_write_extension(gif_handle* handle, unsigned char label);
// Reads the extension after its tag; comments, graphic control and loop
// counts are kept, the rest skipped.
int gif_read_extension(gif_handle* handle);
// The image descriptor, local colour table and LZW data.
int gif_write_image(gif_handle* handle);
// Reads the image after its tag into the screen's pixels, allocating them
// first; pixels equal to the transparent index leave the screen as it is.
int gif_read_image(gif_handle* handle);
// The LZW coder of the current image's pixels.
int gif_compress(gif_handle* handle);
int gif_decompress(gif_handle* handle);

}  // namespace PDF
