/*
 * Reads and writes GIF images, and reads a variant with zlib-packed pixels, through
 * caller-supplied byte callbacks. A gif_handle carries the state between calls: screen and image
 * rectangle, colour tables, pixels, the current sub-block and the bit accumulator. Reading goes
 * gif_read_header, then gif_read_tag in a loop that leads to gif_read_extension or gif_read_image,
 * which draws each frame over the pixels already held. Writing takes size, colour table, header,
 * pixels, tags, extensions and image in turn; gif_write_image ends in the LZW encoder. Decoder and
 * encoder use the same sub-block buffer and bit fields, so one handle cannot do both at once.
 */
#include "image/gif.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "zidive/image/pdfimagefilter.h"

namespace PDF {

// Messages go through this pointer, so a program can redirect or silence them by assigning a
// function with the signature of fprintf.
int (*gif_fprintf)(std::FILE* stream, const char* format, ...) = std::fprintf;
// Checked in AllocatePixels against screen width times height, without the padding of the rows. It
// can be changed at run time.
std::uint64_t gif_max_pixels = static_cast<std::uint64_t>(kMaxImagePixels);

namespace {

// The smallest LZW minimum code size written: with 1 the first free code
// would already need a wider code than the decoder reads next.
constexpr int kMinCodeSize = 2;
// LZW codes are at most 12 bits wide.
constexpr int kMaxCodeWidth = 12;
// Sizes the decoder's prefix, suffix and stack arrays, so a 12-bit code read from the data can
// index them without a further check.
constexpr int kCodeCount = 1 << kMaxCodeWidth;
// The encoder's hash table: a prime number of slots, half again the codes,
// so that probing by a fixed displacement visits every slot.
constexpr int kHashSlots = 6143;
// The encoder starts a new table before it would assign the last code.
constexpr int kLastEncoderCode = kCodeCount - 2;
// JIF99a image data may exceed the pixels they inflate to by this much.
constexpr std::uint64_t kJifSlack = 1000;
// Deflate expands a byte into at most 1032 (a 258-byte match in two bits):
// the inflated image is never larger, whatever the rectangle claims.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Signatures are compared and copied by kSignatureLength, which leaves out the terminating zero of
// these arrays.
constexpr char kSignature87[] = "GIF87a";
constexpr char kSignature89[] = "GIF89a";
constexpr char kSignatureJif[] = "JIF99a";
constexpr std::size_t kSignatureLength = 6;
// Six signature bytes, two 16-bit screen sizes, then one byte each for the packed flags, the
// background index and the aspect ratio.
constexpr std::size_t kHeaderLength = 13;
// Left, top, width and height at 16 bits each, then one byte of packed flags. The tag byte before
// it is handled by gif_read_tag and gif_write_tag.
constexpr std::size_t kDescriptorLength = 9;
constexpr char kNetscape[] = "NETSCAPE2.0";
constexpr int kNetscapeLength = 11;

// Interlaced images store every 8th row from row 0, every 8th from row 4,
// every 4th from row 2, then every 2nd from row 1.
constexpr std::uint32_t kPassStart[] = {0, 4, 2, 1};
// A rectangle of 5 rows is stored in the order 0, 4, 2, 1, 3: the first three passes find one row
// each and the last finds two.
constexpr std::uint32_t kPassStep[] = {8, 8, 4, 2};

}  // namespace

// The strings are literals, so the caller must not free them. A status outside the list still gets
// a printable text.
const char* gif_status_text(int status) {
    switch (status) {
        case kGifSuccess:
            return "Success";
        case kGifInvalidHeader:
            return "Invalid header";
        case kGifOutOfMemory:
            return "Out of memory";
        case kGifInvalidHandle:
            return "Invalid handle";
        case kGifInvalidTag:
            return "Invalid tag read";
        case kGifInvalidImageDescriptor:
            return "Invalid image descriptor";
        case kGifReadError:
            return "Error during reading from file or reading beyond end of file";
        case kGifWriteError:
            return "Error during writing to file";
        case kGifDecodeError:
            return "Error during decoding";
        case kGifEncodeError:
            return "Error during encoding";
        default:
            return "Unknown error";
    }
}

namespace {

void PrintError(int status) {
    gif_fprintf(stderr, "GIF Error: %s\n", gif_status_text(status));
}

// Prints directly, because without a handle there is neither a status field nor an error handler
// to use.
bool IsValid(const gif_handle* handle) {
    if (handle != nullptr) return true;
    PrintError(kGifInvalidHandle);
    return false;
}

// Stores a failure and tells the handler; answers the status.
int Fail(gif_handle* handle, int status) {
    // The status is stored before the handler runs, since gif_standard_error_handler reads it from
    // the handle. A null handler leaves the stored status as the sole report.
    handle->status = status;
    if (handle->errorHandler != nullptr) handle->errorHandler(handle);
    return status;
}

int Succeed(gif_handle* handle) {
    return handle->status = kGifSuccess;
}

// A short count from the callback is a failure and is not retried. A request for 0 bytes succeeds
// without a call, which lets ReadSubBlock treat the terminator like any other block.
bool ReadBytes(gif_handle* handle, unsigned char* buffer, std::size_t count) {
    return count == 0 ||
           (handle->readFunction != nullptr && handle->readFunction(handle->ioUser, buffer, count) == count);
}

bool ReadByte(gif_handle* handle, unsigned char& byte) {
    return ReadBytes(handle, &byte, 1);
}

bool WriteBytes(gif_handle* handle, const unsigned char* data, std::size_t count) {
    return count == 0 ||
           (handle->writeFunction != nullptr && handle->writeFunction(handle->ioUser, data, count) == count);
}

bool WriteByte(gif_handle* handle, unsigned char byte) {
    return WriteBytes(handle, &byte, 1);
}

// The low byte comes first: 0x40, 0x01 gives 0x0140, which is 320.
std::uint32_t Little16(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8);
}

void PutLittle16(unsigned char* bytes, std::uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

// Three bytes for each of 2^exponent colours: exponent 1 gives 6 bytes and exponent 8 gives 768.
std::size_t TableBytes(int exponent) {
    return std::size_t{3} << exponent;
}

// Buffer rows start at multiples of 4 bytes: width 5 gives a stride of 8, and width 8 stays 8.
std::uint32_t RoundUpTo4(std::uint32_t width) {
    return (width + 3) & ~std::uint32_t{3};
}

// Clearing the caller's pointer keeps a later FreeTable or gif_destroy from freeing the same table
// twice.
void FreeTable(unsigned char*& table) {
    std::free(table);
    table = nullptr;
}

// Reads the next data sub-block into the handle; its length, 0 for the
// block terminator, -1 when the data end first.
int ReadSubBlock(gif_handle* handle) {
    // The length is one byte, so a block has at most 255 bytes of data. The handle's length and
    // position change only once the whole block has arrived.
    unsigned char length = 0;
    if (!ReadByte(handle, length) || !ReadBytes(handle, handle->subBlock, length)) return -1;
    handle->subBlockLength = length;
    handle->subBlockPosition = 0;
    return length;
}

// Drops the sub-blocks up to and including the terminator.
void SkipSubBlocks(gif_handle* handle) {
    // A result of -1 also ends the loop, so data that stop early cannot keep it running.
    while (ReadSubBlock(handle) > 0) {
    }
}

void AppendComment(gif_handle* handle, const unsigned char* text, std::size_t count) {
    // The held text is measured up to its first zero byte. If a sub-block contained a zero, later
    // text is written over what followed it.
    const std::size_t held = std::strlen(handle->comment);
    // Text beyond kGifMaxComment is dropped silently. The comment array therefore needs
    // kGifMaxComment + 1 bytes, because the terminator can land at index kGifMaxComment.
    const std::size_t taken = std::min(count, static_cast<std::size_t>(kGifMaxComment) - held);
    std::memcpy(handle->comment + held, text, taken);
    handle->comment[held + taken] = '\0';
}

// The pixels of the image rectangle in the order they are stored: rows top
// to bottom, or by interlace passes, each left to right.
class CImageCursor {
public:
    CImageCursor(gif_handle* handle, bool interlaced)
        : m_handle(handle),
          m_interlaced(interlaced),
          m_done(handle->pixels == nullptr || handle->imageWidth == 0 || handle->imageHeight == 0) {
        // An empty rectangle or a missing buffer makes the cursor done from the start, and
        // StartRow must not compute a row for it.
        if (!m_done) StartRow();
    }

    bool IsDone() const { return m_done; }
    // Valid only while IsDone is false. The reference points into the handle's pixels, so the
    // decoder writes through it and the encoder reads through it.
    unsigned char& Pixel() { return m_rowStart[m_x]; }

    void Advance() {
        if (++m_x < m_handle->imageWidth) return;
        m_x = 0;
        NextRow();
    }

private:
    void NextRow() {
        if (!m_interlaced) {
            m_done = ++m_row >= m_handle->imageHeight;
        } else {
            // A step past the last row moves on to the next pass. The loop is needed because a
            // pass can be empty: with a height of 1 the starts 4, 2 and 1 are all outside, and the
            // fourth increment ends the walk.
            m_row += kPassStep[m_pass];
            while (m_row >= m_handle->imageHeight && !m_done) {
                m_done = ++m_pass == 4;
                if (!m_done) m_row = kPassStart[m_pass];
            }
        }
        if (!m_done) StartRow();
    }

    void StartRow() {
        const gif_handle& h = *m_handle;
        // The buffer holds the bottom row first, while image rows count from the top. With a
        // screen height of 10 and an image top of 2, image row 0 lies in buffer row 10 - 2 - 0 - 1
        // = 7. The rectangle must lie within the screen or this subtraction wraps around.
        const std::size_t bufferRow = h.screenHeight - h.imageTop - m_row - 1;
        m_rowStart = h.pixels + bufferRow * h.rowStride + h.imageLeft;
    }

    gif_handle* m_handle;
    // Taken at construction and not read from the handle later, so ReadJifImage can ask for plain
    // row order whatever the descriptor said.
    bool m_interlaced;
    bool m_done;
    std::uint32_t m_x = 0, m_row = 0;
    int m_pass = 0;
    unsigned char* m_rowStart = nullptr;
};

// Stores a decoded pixel unless it is the transparent index.
void StorePixel(const gif_handle& handle, unsigned char& target, unsigned char pixel) {
    // A skipped pixel leaves what the buffer had before, which is how an earlier frame shows
    // through a later one.
    if (!handle.transparent || pixel != handle.transparentIndex) target = pixel;
}

// The LZW decoder of one image's data, after the minimum code size.
class CLzwDecoder {
public:
    CLzwDecoder(gif_handle* handle, int minimumCodeSize)
        : m_handle(handle),
          m_minimum(minimumCodeSize),
          m_clear(1 << minimumCodeSize),
          m_end(m_clear + 1),
          m_pixels(handle, handle->interlaced) {
        // Bits or bytes left by an earlier image or extension must not leak into this one. With
        // length and position both 0, the first ReadCode fetches a new sub-block.
        handle->bitAccumulator = 0;
        handle->bitsHeld = 0;
        handle->subBlockLength = handle->subBlockPosition = 0;
        Reset();
    }

    // 1 after the end code, else the failure.
    int Run() {
        int result = kGifSuccess;
        for (bool first = true;; first = false) {
            int code = 0;
            if (!ReadCode(code)) return Fail(m_handle, kGifReadError);
            // The data have to open with a clear code. The encoder's Run begins with one for the
            // same reason.
            if (first && code != m_clear) return Fail(m_handle, kGifDecodeError);
            // A clear code also cancels m_previous, so the code after it adds no table entry.
            if (code == m_clear) {
                Reset();
                continue;
            }
            if (code == m_end) return result;
            // Right after a clear there is no string to extend.
            if (code >= m_next && m_previous < 0) return Fail(m_handle, kGifDecodeError);
            // A code past the next free one cannot have been defined yet. The failure is kept for
            // the return value, and decoding goes on with the next free code so that the rest of
            // the image is still drawn.
            if (code > m_next) {
                result = Fail(m_handle, kGifDecodeError);
                code = m_next;
            }
            const int start = Expand(code);
            // A string that runs past the last pixel of the rectangle is an error, though the
            // pixels stored up to there remain.
            if (!Store(start)) return Fail(m_handle, kGifDecodeError);
            // Called with m_previous still the code before this one: the new entry is that string
            // plus the first byte of the current string. Setting m_previous earlier would link the
            // entry to the wrong prefix.
            AddEntry(m_stack[start]);
            m_previous = code;
        }
    }

    // Whether the data's terminator was read.
    bool HasEnded() const { return m_ended; }

private:
    void Reset() {
        // With a minimum of 2 the codes 0 to 3 are pixels, 4 clears, 5 ends and 6 is the first
        // free code. Reading starts at 3 bits.
        m_handle->codeWidth = m_minimum + 1;
        m_next = m_clear + 2;
        m_previous = -1;
    }

    bool ReadCode(int& code) {
        gif_handle& h = *m_handle;
        // Codes are packed from the low bit up and may straddle bytes and sub-blocks. A byte is
        // added while fewer than 12 bits are held, so at most 19 bits are in use and the 32-bit
        // accumulator cannot overflow.
        while (h.bitsHeld < h.codeWidth) {
            if (h.subBlockPosition >= h.subBlockLength) {
                const int length = ReadSubBlock(m_handle);
                // Remembered for gif_decompress: if the terminator has been read, skipping further
                // sub-blocks would swallow whatever follows the image.
                m_ended = length == 0;
                if (length <= 0) return false;
            }
            h.bitAccumulator |= static_cast<std::uint32_t>(h.subBlock[h.subBlockPosition++]) << h.bitsHeld;
            h.bitsHeld += 8;
        }
        code = static_cast<int>(h.bitAccumulator & ((1u << h.codeWidth) - 1));
        h.bitAccumulator >>= h.codeWidth;
        h.bitsHeld -= h.codeWidth;
        return true;
    }

    // Writes the string of code at the end of the stack; answers its start.
    int Expand(int code) {
        // The string is built backwards from the end of the stack, because following prefixes
        // yields its last byte first.
        int start = kCodeCount;
        // The code about to be added: the previous string followed by its
        // own first byte.
        const bool repeated = code == m_next;
        if (repeated) {
            // Reserves the last place for the repeated byte. For example, after code 1, code 6
            // arrives while 6 is the next free code: the string of 1 is put at index 4094, its
            // first byte is copied to 4095, and the result is 1, 1.
            --start;
            code = m_previous;
        }
        // Every entry's prefix is an earlier code, so the walk ends; the
        // bound only keeps the stack safe.
        while (code > m_end && start > 1) {
            m_stack[--start] = m_suffix[code];
            code = m_prefix[code];
        }
        // A code below the clear code stands for its own pixel value and begins the string.
        m_stack[--start] = static_cast<unsigned char>(code);
        if (repeated) m_stack[kCodeCount - 1] = m_stack[start];
        return start;
    }

    bool Store(int start) {
        for (int i = start; i < kCodeCount; ++i) {
            if (m_pixels.IsDone()) return false;
            StorePixel(*m_handle, m_pixels.Pixel(), m_stack[i]);
            m_pixels.Advance();
        }
        return true;
    }

    void AddEntry(unsigned char firstByte) {
        // The first code after a clear has nothing before it to extend. The decoder's table thus
        // runs one entry behind the encoder's, which PutData allows for.
        if (m_previous < 0) return;
        gif_handle& h = *m_handle;
        // At 3 bits the limit is 7: adding entry 7 makes m_next 8, and the next code is read with
        // 4 bits. At 12 bits the width stays, and once entry 4095 is stored the table is full and
        // unchanged until a clear code.
        const int limit = (1 << h.codeWidth) - 1;
        if (m_next <= limit) {
            m_prefix[m_next] = static_cast<std::uint16_t>(m_previous);
            m_suffix[m_next] = firstByte;
            ++m_next;
        }
        if (m_next > limit && h.codeWidth < kMaxCodeWidth) ++h.codeWidth;
    }

    gif_handle* m_handle;
    // The declaration order matters: m_end is initialised from m_clear, so m_clear has to come
    // first.
    int m_minimum, m_clear, m_end;
    int m_next = 0;
    int m_previous = -1;
    bool m_ended = false;
    CImageCursor m_pixels;
    std::uint16_t m_prefix[kCodeCount] = {};
    unsigned char m_suffix[kCodeCount] = {};
    unsigned char m_stack[kCodeCount] = {};
};

}  // namespace

void gif_standard_error_handler(gif_handle* handle) {
    PrintError(handle->status);
}

int gif_create(gif_handle** handle) {
    *handle = new (std::nothrow) gif_handle;
    // On failure the caller's pointer has been set to null, and the message is printed directly
    // because there is no handle to hold a status.
    if (*handle == nullptr) {
        PrintError(kGifOutOfMemory);
        return kGifOutOfMemory;
    }
    (*handle)->errorHandler = gif_standard_error_handler;
    (*handle)->colorResolution = 8;
    return kGifSuccess;
}

int gif_destroy(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Tables and pixels are released with free, so they must come from malloc or calloc. The I/O
    // user pointer is left alone: a file given to gif_set_file stays open and belongs to the
    // caller.
    std::free(handle->localTable);
    std::free(handle->globalTable);
    std::free(handle->pixels);
    delete handle;
    return kGifSuccess;
}

int gif_set_io(gif_handle* handle, void* user, gif_read_function read, gif_write_function write) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // The user pointer is handed unchanged to both callbacks. Either callback may be null, in
    // which case reads or writes of one or more bytes fail.
    handle->ioUser = user;
    handle->readFunction = read;
    handle->writeFunction = write;
    return Succeed(handle);
}

namespace {

std::size_t file_read_fn(void* user, unsigned char* buffer, std::size_t count) {
    return std::fread(buffer, 1, count, static_cast<std::FILE*>(user));
}

std::size_t file_write_fn(void* user, const unsigned char* buffer, std::size_t count) {
    return std::fwrite(buffer, 1, count, static_cast<std::FILE*>(user));
}

}  // namespace

int gif_set_file(gif_handle* handle, std::FILE* file) {
    // Both directions are installed whatever mode the file was opened in. A null handle is caught
    // by gif_set_io.
    return gif_set_io(handle, file, file_read_fn, file_write_fn);
}

namespace {

bool HasKnownSignature(const unsigned char* header) {
    for (const char* signature : {kSignature87, kSignature89, kSignatureJif})
        if (std::memcmp(header, signature, kSignatureLength) == 0) return true;
    return false;
}

}  // namespace

int gif_check_header(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char header[kHeaderLength];
    // The header bytes are consumed, so the source has to be set back before gif_read_header.
    // Neither the status nor the error handler is touched, which makes this usable as a quiet
    // probe.
    if (!ReadBytes(handle, header, kHeaderLength)) return kGifReadError;
    return HasKnownSignature(header) ? kGifSuccess : kGifInvalidHeader;
}

int gif_read_header(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char header[kHeaderLength];
    if (!ReadBytes(handle, header, kHeaderLength)) return Fail(handle, kGifReadError);
    if (!HasKnownSignature(header)) return Fail(handle, kGifInvalidHeader);
    // Remembered for gif_read_image, which picks the zlib reader over the LZW decoder by it.
    handle->jif = std::memcmp(header, kSignatureJif, kSignatureLength) == 0;
    handle->screenWidth = Little16(header + 6);
    handle->screenHeight = Little16(header + 8);
    const unsigned char packed = header[10];
    handle->backgroundIndex = header[11];
    handle->aspectRatio = header[12];
    // Three bits hold the exponent less one, so it ranges from 1 to 8. A packed byte of 0xF7 means
    // a global table with exponent 8 and a colour resolution of 8.
    handle->globalExponent = (packed & 7) + 1;
    handle->sorted = (packed & 0x08) != 0;
    handle->colorResolution = (packed >> 4 & 7) + 1;
    if ((packed & 0x80) == 0) return Succeed(handle);
    // A handle may already have a table from an earlier header or from gif_set_color_table. It is
    // freed before its pointer is overwritten.
    FreeTable(handle->globalTable);
    handle->globalTable = gif_allocate_colortable(handle->globalExponent);
    if (handle->globalTable == nullptr) return Fail(handle, kGifOutOfMemory);
    if (!ReadBytes(handle, handle->globalTable, TableBytes(handle->globalExponent)))
        return Fail(handle, kGifReadError);
    return Succeed(handle);
}

int gif_write_header(gif_handle* handle, int version) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char header[kHeaderLength];
    std::memcpy(header, version != 0 ? kSignature89 : kSignature87, kSignatureLength);
    PutLittle16(header + 6, handle->screenWidth);
    PutLittle16(header + 8, handle->screenHeight);
    unsigned packed = 0;
    // An exponent of 0 means none was set. Without the test, 0 - 1 masked with 7 would be written
    // as 7, which reads back as 8.
    if (handle->globalExponent != 0) packed |= (handle->globalExponent - 1) & 7;
    if (handle->sorted) packed |= 0x08;
    if (handle->colorResolution != 0) packed |= ((handle->colorResolution - 1) & 7) << 4;
    if (handle->globalTable != nullptr) packed |= 0x80;
    header[10] = static_cast<unsigned char>(packed);
    header[11] = handle->backgroundIndex;
    header[12] = handle->aspectRatio;
    if (!WriteBytes(handle, header, kHeaderLength) ||
        (handle->globalTable != nullptr &&
         !WriteBytes(handle, handle->globalTable, TableBytes(handle->globalExponent))))
        return Fail(handle, kGifWriteError);
    // From here on gif_set_color_table can no longer change the global table and treats a new
    // table as local to the next image.
    handle->headerWritten = true;
    return Succeed(handle);
}

int gif_set_width(gif_handle* handle, std::uint16_t width) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Resets the image rectangle to the full width as well. The pixel buffer is not resized here;
    // gif_set_pixels and gif_read_image compare its size when they need it.
    handle->screenWidth = handle->imageWidth = width;
    handle->imageLeft = 0;
    handle->rowStride = RoundUpTo4(width);
    return Succeed(handle);
}

int gif_set_height(gif_handle* handle, std::uint16_t height) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    handle->screenHeight = handle->imageHeight = height;
    handle->imageTop = 0;
    return Succeed(handle);
}

std::uint32_t gif_get_width(gif_handle* handle) {
    // A width of 0 can also mean a null handle, for which a message is printed.
    return IsValid(handle) ? handle->screenWidth : 0;
}

std::uint32_t gif_get_height(gif_handle* handle) {
    return IsValid(handle) ? handle->screenHeight : 0;
}

int gif_set_interlace(gif_handle* handle, int interlaced) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Decides both the descriptor flag and the row order of the encoder. Reading an image replaces
    // it with that image's own flag.
    handle->interlaced = interlaced != 0;
    return Succeed(handle);
}

int gif_set_delaytime(gif_handle* handle, std::uint16_t delay) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Reaches the output through the next graphic control extension. The GIF format counts it in
    // hundredths of a second.
    handle->delayTime = delay;
    return Succeed(handle);
}

int gif_get_delaytime(gif_handle* handle, std::uint16_t* delay) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    *delay = handle->delayTime;
    return Succeed(handle);
}

int gif_set_transparentcolor(gif_handle* handle, std::int16_t index) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // A negative index turns transparency off. Set this before gif_set_pixels, which trims the
    // image rectangle by the transparent index.
    handle->transparent = index >= 0;
    if (handle->transparent) handle->transparentIndex = static_cast<unsigned char>(index & 0xFF);
    return Succeed(handle);
}

int gif_get_transparentcolor(gif_handle* handle, std::int16_t* index) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    *index = handle->transparent ? handle->transparentIndex : -1;
    return Succeed(handle);
}

int gif_set_comment(gif_handle* handle, const char* comment) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Emptying the text first makes AppendComment replace it. The length is bounded by strnlen, so
    // no more than kGifMaxComment bytes of the source are examined.
    handle->comment[0] = '\0';
    AppendComment(handle, reinterpret_cast<const unsigned char*>(comment), strnlen(comment, kGifMaxComment));
    return Succeed(handle);
}

const char* gif_get_comment(gif_handle* handle) {
    // Points into the handle: the text changes with later comments read and is gone after
    // gif_destroy.
    return IsValid(handle) ? handle->comment : nullptr;
}

unsigned char* gif_allocate_colortable(int exponent) {
    // Zeroed, so entries the caller does not fill are black. The result suits gif_set_color_table,
    // which takes ownership of it.
    auto* table = static_cast<unsigned char*>(std::calloc(TableBytes(exponent), 1));
    if (table == nullptr) PrintError(kGifOutOfMemory);
    return table;
}

int gif_set_color_table(gif_handle* handle, int exponent, unsigned char* table) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // Kept even when the table ends up as the global one, because the encoder takes its minimum
    // code size from localExponent.
    handle->localExponent = exponent;
    FreeTable(handle->localTable);
    // Ownership of the table passes to the handle. Until the header is written it becomes the
    // global table.
    if (!handle->headerWritten) {
        FreeTable(handle->globalTable);
        handle->globalTable = table;
        handle->globalExponent = exponent;
        return Succeed(handle);
    }
    // A table the global one already holds needs no local copy.
    const bool global = handle->globalTable != nullptr && handle->globalExponent >= exponent &&
                        std::memcmp(handle->globalTable, table, TableBytes(exponent)) == 0;
    // A smaller table equal to the start of the global one counts as held. The exponent is
    // compared first so that memcmp does not read past the global table. The duplicate is freed,
    // so the caller must not use it after this call.
    if (global)
        std::free(table);
    else
        handle->localTable = table;
    return Succeed(handle);
}

int gif_get_color_table(gif_handle* handle, int* exponent, unsigned char** table) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // An image's own table takes precedence over the global one. The handle keeps ownership, and
    // the pointer is null when it has neither.
    const bool local = handle->localTable != nullptr;
    *exponent = local ? handle->localExponent : handle->globalExponent;
    *table = local ? handle->localTable : handle->globalTable;
    return Succeed(handle);
}

namespace {

// Allocates the screen's pixels of the current size, filled with value;
// false when they exceed gif_max_pixels or memory.
bool AllocatePixels(gif_handle* handle, unsigned char value) {
    // Multiplied in 64 bits so the product cannot wrap before the comparison. When the limit is
    // exceeded, the old buffer is still in place.
    const std::uint64_t pixels = static_cast<std::uint64_t>(handle->screenWidth) * handle->screenHeight;
    if (pixels > gif_max_pixels) return false;
    const std::size_t bytes = static_cast<std::size_t>(handle->rowStride) * handle->screenHeight;
    std::free(handle->pixels);
    // Set to 0 until the new buffer exists, so a failed allocation does not leave a size without
    // memory behind it.
    handle->pixelBytes = 0;
    // Zeroed pages cost nothing until touched.
    handle->pixels = static_cast<unsigned char*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));
    if (handle->pixels == nullptr) return false;
    handle->pixelBytes = bytes;
    if (value != 0) std::memset(handle->pixels, value, bytes);
    return true;
}

// The bounding box of the pixels that differ from the transparent index,
// as the image rectangle; 1 x 1 at the origin when there are none.
void ShrinkToOpaque(gif_handle* handle, const unsigned char* pixels) {
    const gif_handle& h = *handle;
    // Each bound starts at the opposite extreme, so the first row with an opaque pixel sets them
    // all.
    std::uint32_t top = h.screenHeight, bottom = 0, left = h.screenWidth, right = 0;
    for (std::uint32_t y = 0; y < h.screenHeight; ++y) {
        const unsigned char* row = pixels + static_cast<std::size_t>(h.screenHeight - y - 1) * h.rowStride;
        const unsigned char* end = row + h.screenWidth;
        const unsigned char* first =
            std::find_if(row, end, [&](unsigned char p) { return p != h.transparentIndex; });
        if (first == end) continue;
        // Searching backwards only as far as first must succeed, since first itself matches. The
        // base of a reverse iterator lies one past its element: for the row 0 0 5 7 0 0 with index
        // 0 transparent, first is column 2, base is column 4 and the last opaque column is 3.
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                       [&](unsigned char p) { return p != h.transparentIndex; });
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, static_cast<std::uint32_t>(first - row));
        right = std::max(right, static_cast<std::uint32_t>(last.base() - row - 1));
    }
    // True when no row had an opaque pixel: top is still the screen height and bottom still 0. One
    // pixel is kept so that the image is not empty.
    if (top > bottom) {
        handle->imageLeft = handle->imageTop = 0;
        handle->imageWidth = handle->imageHeight = 1;
        return;
    }
    handle->imageLeft = left;
    handle->imageTop = top;
    handle->imageWidth = right - left + 1;
    handle->imageHeight = bottom - top + 1;
}

}  // namespace

int gif_set_pixels(gif_handle* handle, const unsigned char* pixels) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    handle->imageLeft = handle->imageTop = 0;
    handle->imageWidth = handle->screenWidth;
    handle->imageHeight = handle->screenHeight;
    // The source must have this layout: bottom row first, each row padded to a multiple of 4
    // bytes. The stride is set before ShrinkToOpaque, which uses it to find the rows.
    handle->rowStride = RoundUpTo4(handle->screenWidth);
    handle->disposal = 2;
    // Trimming moves only the rectangle. The full screen is still copied below, and the encoder
    // walks just the rectangle.
    if (handle->transparent && handle->localTable == nullptr) ShrinkToOpaque(handle, pixels);
    const std::size_t bytes = static_cast<std::size_t>(handle->rowStride) * handle->screenHeight;
    // A buffer of the right size is reused from frame to frame. At least one byte is requested, so
    // a null result means lack of memory even for an empty screen.
    if (handle->pixels == nullptr || handle->pixelBytes != bytes) {
        std::free(handle->pixels);
        handle->pixelBytes = 0;
        handle->pixels = static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(bytes, 1)));
        if (handle->pixels == nullptr) return Fail(handle, kGifOutOfMemory);
        handle->pixelBytes = bytes;
    }
    std::memcpy(handle->pixels, pixels, bytes);
    return Succeed(handle);
}

unsigned char* gif_get_pixels(gif_handle* handle) {
    // A null handle gives null without a message. The rows are bottom first and padded, and the
    // buffer stays the handle's.
    return handle != nullptr ? handle->pixels : nullptr;
}

int gif_write_tag(gif_handle* handle, unsigned char tag) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    return WriteByte(handle, tag) ? Succeed(handle) : Fail(handle, kGifWriteError);
}

int gif_read_tag(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char tag = 0;
    // The end of the data and a zero byte both count as the trailer, so a caller's loop over tags
    // ends normally. The stored status is left as it was.
    if (!ReadByte(handle, tag) || tag == 0) return kGifTrailerTag;
    if (tag == kGifExtensionTag || tag == kGifImageTag || tag == kGifTrailerTag) {
        Succeed(handle);
        return tag;
    }
    // An unknown tag also answers the trailer, but the status tells it apart from a proper end.
    Fail(handle, kGifInvalidTag);
    return kGifTrailerTag;
}

namespace {

// The sub-blocks of a comment, at most kGifSubBlockSize bytes each; false
// when one of them could not be written.
bool WriteComment(gif_handle* handle) {
    bool written = true;
    const auto* text = reinterpret_cast<const unsigned char*>(handle->comment);
    // An empty comment writes no sub-block here, because a length byte of 0 would already be the
    // terminator that gif_write_extension adds.
    for (std::size_t left = std::strlen(handle->comment); left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, kGifSubBlockSize);
        if (!WriteByte(handle, static_cast<unsigned char>(piece)) || !WriteBytes(handle, text, piece)) {
            Fail(handle, kGifWriteError);
            written = false;
        }
        text += piece;
        left -= piece;
    }
    return written;
}

bool WriteGraphicControl(gif_handle* handle) {
    // The disposal sits above two lower bits: disposal 2 with transparency gives 2 << 2 | 1 = 9.
    // ReadGraphicControl undoes this.
    const auto packed = static_cast<unsigned char>(handle->disposal << 2 | (handle->transparent ? 1 : 0));
    unsigned char block[] = {4, packed, 0, 0, handle->transparentIndex};
    PutLittle16(block + 2, handle->delayTime);
    return WriteBytes(handle, block, sizeof block);
}

bool WriteLoop(gif_handle* handle) {
    // The result is 16 bytes: length 11, the identifier, then a second sub-block of length 3 with
    // the byte 1 and the loop count, low byte first.
    unsigned char block[1 + kNetscapeLength + 4] = {kNetscapeLength};
    std::memcpy(block + 1, kNetscape, kNetscapeLength);
    block[1 + kNetscapeLength] = 3;
    block[2 + kNetscapeLength] = 1;
    PutLittle16(block + 3 + kNetscapeLength, handle->loopCount);
    return WriteBytes(handle, block, sizeof block);
}

}  // namespace

int gif_write_extension(gif_handle* handle, unsigned char label) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // The extension tag before the label is the caller's to write, with gif_write_tag. A label
    // other than the three below gets just the terminator.
    bool written = WriteByte(handle, label);
    if (label == kGifCommentLabel)
        written = WriteComment(handle) && written;
    else if (label == kGifGraphicControlLabel)
        written = WriteGraphicControl(handle) && written;
    else if (label == kGifApplicationLabel)
        written = WriteLoop(handle) && written;
    written = WriteByte(handle, 0) && written;
    return written ? Succeed(handle) : Fail(handle, kGifWriteError);
}

namespace {

void ReadGraphicControl(gif_handle* handle) {
    const unsigned char* block = handle->subBlock;
    handle->transparent = (block[0] & 1) != 0;
    // Kept because gif_read_image needs to know how the frame before is to be cleared, after this
    // block has replaced the disposal.
    handle->previousDisposal = handle->disposal;
    handle->disposal = block[0] >> 2 & 7;
    handle->delayTime = static_cast<std::uint16_t>(Little16(block + 1));
    handle->transparentIndex = block[3];
}

// After the first sub-block of an application extension.
void ReadApplication(gif_handle* handle, int& length) {
    if (length != kNetscapeLength || std::memcmp(handle->subBlock, kNetscape, kNetscapeLength) != 0) return;
    // The length is passed by reference, so the caller's loop goes on from this second sub-block.
    // The bytes 1, 5, 0 set a loop count of 5.
    length = ReadSubBlock(handle);
    if (length == 3 && handle->subBlock[0] == 1)
        handle->loopCount = static_cast<std::uint16_t>(Little16(handle->subBlock + 1));
}

}  // namespace

int gif_read_extension(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char label = 0;
    if (!ReadByte(handle, label)) return Fail(handle, kGifReadError);
    int length = ReadSubBlock(handle);
    // Text taken from the sub-blocks, beginning with the first's bytes from
    // this offset; none when negative.
    int textFrom = -1;
    if (label == kGifCommentLabel) {
        textFrom = 0;
    } else if (label == kGifPlainTextLabel && length > 12) {
        textFrom = 12;
    } else if (label == kGifGraphicControlLabel && length >= 4) {
        ReadGraphicControl(handle);
    } else if (label == kGifApplicationLabel) {
        ReadApplication(handle, length);
    }
    // Also runs for labels not handled above, so the source is left after the terminator, at the
    // next tag. A first length of -1 skips the loop and becomes a read error.
    while (length > 0) {
        if (textFrom >= 0) {
            AppendComment(handle, handle->subBlock + textFrom, static_cast<std::size_t>(length - textFrom));
            textFrom = 0;
        }
        length = ReadSubBlock(handle);
    }
    return length < 0 ? Fail(handle, kGifReadError) : Succeed(handle);
}

namespace {

// Reads a JIF99a image: a byte of no meaning, then zlib data in
// sub-blocks, inflated into the image rectangle row after row.
int ReadJifImage(gif_handle* handle) {
    unsigned char ignored = 0;
    if (!ReadByte(handle, ignored)) return Fail(handle, kGifReadError);
    const std::uint64_t pixels = static_cast<std::uint64_t>(handle->imageWidth) * handle->imageHeight;
    // Collected as they arrive: the buffer grows with the bytes present.
    std::vector<unsigned char> data;
    for (int length; (length = ReadSubBlock(handle)) != 0;) {
        if (length < 0) return Fail(handle, kGifReadError);
        // Tested before the block is added, so the buffer stays within the limit. The remaining
        // sub-blocks are skipped to keep the source at the next tag.
        if (data.size() + static_cast<std::size_t>(length) > pixels + kJifSlack) {
            SkipSubBlocks(handle);
            return Fail(handle, kGifDecodeError);
        }
        data.insert(data.end(), handle->subBlock, handle->subBlock + length);
    }
    // A 1000 x 1000 rectangle with 100 bytes of data reserves 101 * 1032 = 104232 bytes instead of
    // a million.
    uLongf inflated = static_cast<uLongf>(std::min(pixels, (data.size() + 1) * kMaxInflateRatio));
    std::vector<unsigned char> image(std::max<std::size_t>(inflated, 1));
    // On return inflated is the true size. Data that do not fit the reserved size fail, while a
    // shorter image is accepted and its missing pixels keep what the buffer held.
    if (uncompress(image.data(), &inflated, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        return Fail(handle, kGifDecodeError);
    CImageCursor cursor(handle, false);
    for (uLongf i = 0; i < inflated && !cursor.IsDone(); ++i, cursor.Advance())
        StorePixel(*handle, cursor.Pixel(), image[i]);
    return Succeed(handle);
}

// Fits the screen around the image rectangle; false when the pixels exist
// already and the rectangle lies outside them.
bool FitScreen(gif_handle* handle) {
    // Both sums are of 16-bit values, so they fit 32 bits without wrapping.
    const std::uint32_t right = handle->imageLeft + handle->imageWidth;
    const std::uint32_t bottom = handle->imageTop + handle->imageHeight;
    if (right <= handle->screenWidth && bottom <= handle->screenHeight) return true;
    // The handler is told even when the screen can still grow. In that case reading goes on, and
    // later success replaces the status.
    Fail(handle, kGifInvalidImageDescriptor);
    if (handle->pixels != nullptr) return false;
    // Growing is possible only before the first buffer exists, because stored rows depend on the
    // screen's height and stride.
    handle->screenWidth = std::max(handle->screenWidth, right);
    handle->screenHeight = std::max(handle->screenHeight, bottom);
    return true;
}

}  // namespace

int gif_read_image(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char descriptor[kDescriptorLength];
    if (!ReadBytes(handle, descriptor, kDescriptorLength)) return Fail(handle, kGifReadError);
    handle->imageLeft = Little16(descriptor);
    handle->imageTop = Little16(descriptor + 2);
    handle->imageWidth = Little16(descriptor + 4);
    handle->imageHeight = Little16(descriptor + 6);
    const unsigned char packed = descriptor[8];
    // The answer is only acted on further down: the local colour table comes next in the source
    // and has to be read even for an image that is dropped.
    const bool fits = FitScreen(handle);
    handle->localExponent = (packed & 7) + 1;
    handle->sorted = (packed & 0x20) != 0;
    handle->interlaced = (packed & 0x40) != 0;
    FreeTable(handle->localTable);
    if ((packed & 0x80) != 0) {
        handle->localTable = gif_allocate_colortable(handle->localExponent);
        if (handle->localTable == nullptr) return Fail(handle, kGifOutOfMemory);
        if (!ReadBytes(handle, handle->localTable, TableBytes(handle->localExponent)))
            return Fail(handle, kGifReadError);
    }
    if (!fits) {
        // Its data are dropped: the screen cannot hold them.
        unsigned char ignored = 0;
        // One byte precedes the sub-blocks in both formats, the minimum code size or the byte
        // ReadJifImage ignores. Passing over it and the blocks lets the caller go on with the next
        // tag.
        if (ReadByte(handle, ignored)) SkipSubBlocks(handle);
        return kGifInvalidImageDescriptor;
    }
    // Computed after FitScreen, which may have widened the screen.
    handle->rowStride = RoundUpTo4(handle->screenWidth);
    // Outside the image the screen shows the background, or nothing where
    // it is transparent.
    const unsigned char fill = handle->transparent ? handle->transparentIndex : handle->backgroundIndex;
    const std::size_t bytes = static_cast<std::size_t>(handle->rowStride) * handle->screenHeight;
    // A buffer of the same size is kept with its contents, so the frames build up on one another.
    if ((handle->pixels == nullptr || handle->pixelBytes != bytes) && !AllocatePixels(handle, fill))
        return Fail(handle, kGifOutOfMemory);
    // Wipes the whole buffer and not just the earlier frame's rectangle. It has to happen before
    // the new image is drawn.
    if (handle->previousDisposal == 2)
        std::memset(handle->pixels, handle->transparentIndex, handle->pixelBytes);
    if (handle->jif) return ReadJifImage(handle);
    return gif_decompress(handle);
}

int gif_decompress(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char minimum = 0;
    if (!ReadByte(handle, minimum)) return Fail(handle, kGifReadError);
    // Pixel values are bytes, so more than 8 bits make no sense. The sub-blocks are still skipped
    // so that reading can continue after the image.
    if (minimum < 1 || minimum > 8) {
        SkipSubBlocks(handle);
        return Fail(handle, kGifDecodeError);
    }
    // The decoder's tables are 16 KB: kept off the stack of the caller.
    auto decoder = std::unique_ptr<CLzwDecoder>(new (std::nothrow) CLzwDecoder(handle, minimum));
    if (!decoder) return Fail(handle, kGifOutOfMemory);
    const int result = decoder->Run();
    // After an end code the terminator normally still waits in the source, and a decoding error
    // may leave whole sub-blocks unread.
    if (!decoder->HasEnded()) SkipSubBlocks(handle);
    // A failure has already been stored and reported by Run, so it is passed on without a second
    // call of the handler.
    return result == kGifSuccess ? Succeed(handle) : result;
}

namespace {

// The LZW encoder of the image rectangle's pixels.
class CLzwEncoder {
public:
    explicit CLzwEncoder(gif_handle* handle)
        : m_handle(handle),
          m_minimum(std::max(handle->localExponent, kMinCodeSize)),
          m_clear(1 << m_minimum),
          m_end(m_clear + 1),
          m_pixels(handle, handle->interlaced) {
        handle->bitAccumulator = 0;
        handle->bitsHeld = 0;
        handle->subBlockLength = 0;
        Reset();
    }

    // 1, or -7 when the target refused bytes.
    int Run() {
        // The minimum code size stands before the sub-blocks, so it bypasses their buffer.
        PutByteDirect(static_cast<unsigned char>(m_minimum));
        Put(m_clear);
        if (!m_pixels.IsDone()) {
            int prefix = NextPixel();
            while (!m_pixels.IsDone()) {
                const int pixel = NextPixel();
                // Pixel and prefix fit 20 bits, so a key is never negative and cannot be mistaken
                // for the -1 of an empty slot.
                const int key = pixel << kMaxCodeWidth | prefix;
                int slot = Find(key);
                if (m_keys[slot] == key) {
                    prefix = m_codes[slot];
                    continue;
                }
                // The string with this pixel is unknown: the known part is sent, and the longer
                // string gets the next code. The slot Find returned is empty and still right, as
                // nothing was inserted since.
                PutData(prefix);
                if (m_next > kLastEncoderCode) {
                    // The clear code is written before Reset, since the decoder still reads it at
                    // the old width. The pair is not recorded, because the decoder also begins
                    // afresh.
                    Put(m_clear);
                    Reset();
                } else {
                    m_keys[slot] = key;
                    m_codes[slot] = static_cast<std::int16_t>(m_next++);
                }
                prefix = pixel;
            }
            PutData(prefix);
        }
        Put(m_end);
        // At most 7 bits are left over. They go out as one last byte whose upper bits are zero.
        if (m_handle->bitsHeld > 0) PutByte(static_cast<unsigned char>(m_handle->bitAccumulator));
        FlushSubBlock();
        PutByteDirect(0);
        return m_failed ? kGifWriteError : kGifSuccess;
    }

private:
    void Reset() {
        // The constructor relies on this to fill m_keys, which has no initialiser of its own.
        std::fill(std::begin(m_keys), std::end(m_keys), -1);
        m_handle->codeWidth = m_minimum + 1;
        m_next = m_clear + 2;
    }

    // Pixels above the table's codes would read as codes of their own.
    int NextPixel() {
        // With a minimum of 4 the clear code is 16, and pixel 0x13 is reduced to 3.
        const int pixel = m_pixels.Pixel() & (m_clear - 1);
        m_pixels.Advance();
        return pixel;
    }

    // The slot holding key, or the empty slot where it belongs.
    int Find(int key) const {
        // The start is at most 4095, inside the table. Pixel 3 after prefix 5 starts at 48 ^ 5 =
        // 53 with displacement 6090; if that is taken, the next slot is 53 - 6090 + 6143 = 106.
        // Slot 0 needs a displacement of 1, since 6143 would lead back to itself. Fewer codes than
        // slots exist, so an empty slot is always met.
        int slot = (key >> kMaxCodeWidth << 4) ^ (key & (kCodeCount - 1));
        const int displacement = slot == 0 ? 1 : kHashSlots - slot;
        while (m_keys[slot] != key && m_keys[slot] != -1) {
            slot -= displacement;
            if (slot < 0) slot += kHashSlots;
        }
        return slot;
    }

    // A code of the image; the width grows as the decoder's does once it has
    // read the code, so the last code before the end code grows it too.
    void PutData(int code) {
        Put(code);
        // Tested before the new string gets its code, when m_next equals the decoder's value after
        // this code. With a minimum of 2, m_next reaches 8 at the third code, and the fourth is
        // written with 4 bits.
        if (m_next > (1 << m_handle->codeWidth) - 1) ++m_handle->codeWidth;
    }

    void Put(int code) {
        gif_handle& h = *m_handle;
        h.bitAccumulator |= static_cast<std::uint32_t>(code) << h.bitsHeld;
        h.bitsHeld += h.codeWidth;
        // Fewer than 8 bits remain after each call, so a 12-bit code brings the accumulator to at
        // most 19 bits.
        for (; h.bitsHeld >= 8; h.bitsHeld -= 8) {
            PutByte(static_cast<unsigned char>(h.bitAccumulator & 0xFF));
            h.bitAccumulator >>= 8;
        }
    }

    void PutByte(unsigned char byte) {
        // A full sub-block is sent only when another byte arrives, or at the end of Run.
        if (m_handle->subBlockLength == kGifSubBlockSize) FlushSubBlock();
        m_handle->subBlock[m_handle->subBlockLength++] = byte;
    }

    void FlushSubBlock() {
        gif_handle& h = *m_handle;
        // An empty block would be written as a length of 0, which ends the image data.
        if (h.subBlockLength == 0) return;
        PutByteDirect(static_cast<unsigned char>(h.subBlockLength));
        if (!m_failed && !WriteBytes(m_handle, h.subBlock, static_cast<std::size_t>(h.subBlockLength)))
            m_failed = true;
        h.subBlockLength = 0;
    }

    // Once the target refused bytes nothing more is sent.
    void PutByteDirect(unsigned char byte) {
        // The failure is only recorded here. Run goes on to its end, and gif_compress reports it
        // once.
        if (!m_failed && !WriteByte(m_handle, byte)) m_failed = true;
    }

    gif_handle* m_handle;
    int m_minimum, m_clear, m_end;
    int m_next = 0;
    bool m_failed = false;
    CImageCursor m_pixels;
    std::int32_t m_keys[kHashSlots];
    std::int16_t m_codes[kHashSlots] = {};
};

}  // namespace

int gif_compress(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    // The hash tables take some 36 KB, so the encoder is allocated on the heap. Running out of
    // memory becomes a status instead of an exception.
    auto encoder = std::unique_ptr<CLzwEncoder>(new (std::nothrow) CLzwEncoder(handle));
    if (!encoder) return Fail(handle, kGifOutOfMemory);
    const int result = encoder->Run();
    return result == kGifSuccess ? Succeed(handle) : Fail(handle, result);
}

int gif_write_image(gif_handle* handle) {
    if (!IsValid(handle)) return kGifInvalidHandle;
    unsigned char descriptor[kDescriptorLength];
    PutLittle16(descriptor, handle->imageLeft);
    PutLittle16(descriptor + 2, handle->imageTop);
    PutLittle16(descriptor + 4, handle->imageWidth);
    PutLittle16(descriptor + 6, handle->imageHeight);
    unsigned packed = 0;
    // Exponent 8 with a local table and no other flag gives 7 | 0x80 = 0x87.
    if (handle->localExponent != 0) packed |= (handle->localExponent - 1) & 7;
    if (handle->sorted) packed |= 0x20;
    if (handle->interlaced) packed |= 0x40;
    if (handle->localTable != nullptr) packed |= 0x80;
    descriptor[8] = static_cast<unsigned char>(packed);
    bool written = WriteBytes(handle, descriptor, kDescriptorLength);
    if (handle->localTable != nullptr) {
        written = written && WriteBytes(handle, handle->localTable, TableBytes(handle->localExponent));
        // Freed even when writing failed. The table belongs to this one image, and the next starts
        // without a local table unless gif_set_color_table supplies one.
        FreeTable(handle->localTable);
    }
    if (!written) return Fail(handle, kGifWriteError);
    // The pixels follow the descriptor and table directly. The compressor still needs
    // localExponent, which FreeTable leaves unchanged.
    return gif_compress(handle);
}

}  // namespace PDF
