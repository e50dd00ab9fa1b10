// The GIF library: its LZW decoder on hand-made code streams, damaged and
// hostile files, extensions, and the writer's round trip through its own
// reader.
#include "image/gif.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "gif_support.h"

namespace PDF {
namespace {

using Testing::GifHeader;
using Testing::GifImage;
using Testing::LzwData;
using Testing::Noise;
using Testing::SubBlocks;

// The file a handle reads and writes, and the statuses its failures stored.
struct TFile {
    std::string input;
    // The read position. A test compares it with the size of the input to show that the library
    // consumed the whole file.
    std::size_t at = 0;
    std::string output;
    // The number of bytes the target accepts in all, not per call; npos sets no limit.
    std::size_t writable = std::string::npos;
    // The statuses are kept in the order they occurred, so a test can check that one failure led
    // to another.
    std::vector<int> failures;
};

// At the end of the input fewer bytes than asked for are returned, down to 0. The position never
// passes the size, so the unsigned subtraction cannot wrap.
std::size_t ReadFile(void* user, unsigned char* buffer, std::size_t count) {
    auto* file = static_cast<TFile*>(user);
    const std::size_t taken = std::min(count, file->input.size() - file->at);
    std::memcpy(buffer, file->input.data() + file->at, taken);
    file->at += taken;
    return taken;
}

// A write that crosses the limit is accepted in part, and later ones get 0. The output never grows
// beyond the limit, so the subtraction cannot wrap.
std::size_t WriteFile(void* user, const unsigned char* buffer, std::size_t count) {
    auto* file = static_cast<TFile*>(user);
    const std::size_t taken = std::min(count, file->writable - file->output.size());
    file->output.append(reinterpret_cast<const char*>(buffer), taken);
    return taken;
}

// The user pointer is the TFile passed to gif_set_io, so the handler fits handles set up by
// CHandle, where that is the case.
void RecordFailure(gif_handle* handle) {
    static_cast<TFile*>(handle->ioUser)->failures.push_back(handle->status);
}

// A handle over a file, its failures recorded instead of printed.
struct CHandle {
    // The library keeps the address of the file member, so the object has to stay where it was
    // built: a copy would share the handle, and its callbacks would still use the first object's
    // file.
    explicit CHandle(std::string input = {}) {
        file.input = std::move(input);
        gif_create(&handle);
        gif_set_io(handle, &file, ReadFile, WriteFile);
        handle->errorHandler = RecordFailure;
    }
    ~CHandle() { gif_destroy(handle); }

    // The screen's rows from the top, one byte a pixel.
    std::string Screen() const {
        std::string rows;
        if (handle->pixels == nullptr) return "<none>";
        // The library stores rows from the bottom up, so the loop starts at the last one. The
        // comparison comes before the decrement, which lets an unsigned counter include row 0.
        // Rows are rowStride bytes apart, but only screenWidth of them are pixels.
        for (std::uint32_t y = handle->screenHeight; y-- > 0;)
            rows.append(reinterpret_cast<const char*>(handle->pixels) + y * handle->rowStride,
                        handle->screenWidth);
        return rows;
    }

    TFile file;
    gif_handle* handle = nullptr;
};

// Reads the header and the first image after any extensions.
int ReadFirstImage(CHandle& gif) {
    if (gif_read_header(gif.handle) != kGifSuccess) return gif.handle->status;
    int tag = gif_read_tag(gif.handle);
    // The results of extensions are ignored here, since their failures are recorded in the file.
    // The value -100 means that something other than an image followed, such as a bad tag or the
    // end of the data.
    for (; tag == kGifExtensionTag; tag = gif_read_tag(gif.handle)) gif_read_extension(gif.handle);
    return tag == kGifImageTag ? gif_read_image(gif.handle) : -100;
}

// Bytes of value 0 are kept, where a string built from a literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// Codes of minimum size 2: clear 4, end 5, the first free code 6; widths
// start at 3 bits and reach 4 once code 7 is taken.
TEST(GifLibraryTest, LzwCodeStreamsDecodeOrFailAsTheyShould) {
    struct Case {
        const char* name;
        std::string data;
        std::string screen;  // 3 x 2 pixels, rows from the top; 9 where none was stored
        std::vector<int> failures;
    };
    // The background 9 lies outside the table of four colours and is no pixel value in the data,
    // so a 9 in the result marks a place the decoder never wrote.
    const std::string header = GifHeader(3, 2, 2, 9) + GifImage(0, 0, 3, 2);
    // In the first case 1 and 2 stand for themselves and define code 6 as 1, 2. Code 6 then yields
    // 1, 2 and defines 7 as 2, 1, which takes the width to 4 bits; code 7 yields 2, 1. In the
    // second case 6 is used while it is being defined, so it is the previous string plus its own
    // first pixel: 3, 3. A code beyond the next one after a pixel is recorded as a failure but
    // decoded as the next code, whereas directly after a clear it ends the decoding.
    const Case cases[] = {
        {"strings of earlier codes",
         LzwData(2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {7, 4}, {5, 4}}),
         Bytes({1, 2, 1, 2, 2, 1}),
         {}},
        {"the code being defined",
         LzwData(2, {{4, 3}, {3, 3}, {6, 3}, {0, 3}, {5, 4}}),
         Bytes({3, 3, 3, 0, 9, 9}),
         {}},
        {"clear codes in between",
         LzwData(2, {{4, 3}, {1, 3}, {4, 3}, {2, 3}, {6, 3}, {5, 3}}),
         Bytes({1, 2, 2, 2, 9, 9}),
         {}},
        {"a code beyond the next after a clear",
         LzwData(2, {{4, 3}, {7, 3}, {5, 3}}),
         Bytes({9, 9, 9, 9, 9, 9}),
         {kGifDecodeError}},
        {"the next code right after a clear",
         LzwData(2, {{4, 3}, {6, 3}, {5, 3}}),
         Bytes({9, 9, 9, 9, 9, 9}),
         {kGifDecodeError}},
        {"a code beyond the next, read as the next",
         LzwData(2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 4}}),
         Bytes({1, 1, 1, 2, 9, 9}),
         {kGifDecodeError}},
        {"no clear code first", LzwData(2, {{1, 3}, {5, 3}}), Bytes({9, 9, 9, 9, 9, 9}), {kGifDecodeError}},
        {"minimum code size 0", LzwData(0, {{2, 3}}), Bytes({9, 9, 9, 9, 9, 9}), {kGifDecodeError}},
        {"minimum code size 9", LzwData(9, {{512, 10}}), Bytes({9, 9, 9, 9, 9, 9}), {kGifDecodeError}},
        {"more pixels than the image",
         LzwData(2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {1, 4}, {5, 4}}),
         Bytes({1, 1, 1, 1, 1, 1}),
         {kGifDecodeError}},
        {"data ending without end code",
         LzwData(2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {1, 4}}),
         Bytes({1, 2, 1, 2, 1, 9}),
         {kGifReadError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailer behind the data shows they were read to their end.
        CHandle gif(header + c.data + "\x3B");
        const int status = ReadFirstImage(gif);
        // The image call returns the last status recorded. An early end code is no failure: the
        // pixels it leaves out keep the background.
        EXPECT_EQ(status, c.failures.empty() ? kGifSuccess : c.failures.back());
        EXPECT_EQ(gif.file.failures, c.failures);
        EXPECT_EQ(gif.Screen(), c.screen);
        // Even after a failure the remaining sub-blocks have been skipped, so the next tag read is
        // the trailer and not a byte of image data.
        EXPECT_EQ(gif_read_tag(gif.handle), kGifTrailerTag);
        EXPECT_EQ(gif.file.at, gif.file.input.size());
    }
}

// Each hostile file ends at once with the status named, never beyond its
// buffers.
TEST(GifLibraryTest, HostileGeometryIsHeldIn32BitsAndTheBudget) {
    // Clear, pixel 1, pixel 2 and end: enough for every image here that is actually decoded.
    const std::string twoPixels = LzwData(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    struct Case {
        const char* name;
        std::string file;
        int status;
        std::vector<int> failures;
        std::uint32_t width, height;
    };
    // An image reaching beyond the screen is recorded as a failure, yet the screen grows to hold
    // it: 65535 + 2 = 65537. At 60000 + 60000 = 120000 on both sides the grown screen is refused
    // for its memory, which adds a second failure. A width of 65534 rounded up to a multiple of 4
    // gives a stride of 65536, which would be 0 in 16 bits.
    const Case cases[] = {
        // 65535 + 2 wraps to 1 in 16 bits.
        {"left 65535 + width 2",
         GifHeader(1, 1, 2) + GifImage(65535, 0, 2, 1) + twoPixels,
         kGifSuccess,
         {kGifInvalidImageDescriptor},
         65537,
         1},
        {"top 65535 + height 2",
         GifHeader(1, 1, 2) + GifImage(0, 65535, 1, 2) + twoPixels,
         kGifSuccess,
         {kGifInvalidImageDescriptor},
         1,
         65537},
        {"a 65535 x 65535 screen",
         GifHeader(65535, 65535, 0) + GifImage(0, 0, 1, 1) + twoPixels,
         kGifOutOfMemory,
         {kGifOutOfMemory},
         65535,
         65535},
        {"an image enlarging the screen beyond the budget",
         GifHeader(1, 1, 0) + GifImage(60000, 60000, 60000, 60000) + twoPixels,
         kGifOutOfMemory,
         {kGifInvalidImageDescriptor, kGifOutOfMemory},
         120000,
         120000},
        {"widths whose stride wrapped to 0",
         GifHeader(65534, 2, 0) + GifImage(65532, 1, 2, 1) + twoPixels,
         kGifSuccess,
         {},
         65534,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle gif(c.file);
        EXPECT_EQ(ReadFirstImage(gif), c.status);
        EXPECT_EQ(gif.file.failures, c.failures);
        // The dimensions are reported even when the pixel buffer was refused.
        EXPECT_EQ(gif_get_width(gif.handle), c.width);
        EXPECT_EQ(gif_get_height(gif.handle), c.height);
        if (c.status != kGifSuccess) {
            EXPECT_EQ(gif_get_pixels(gif.handle), nullptr);
            continue;
        }
        // The two pixels 1 and 2 at the image's place, the rest background 0.
        const std::string screen = gif.Screen();
        // The two pixels are neighbours in the joined rows in every case: the tall image is on a
        // screen one pixel wide, so its rows follow each other directly.
        const std::size_t at = screen.find('\x01');
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(screen.find_first_not_of('\0'), at);
        EXPECT_EQ(screen[at + 1], '\x02');
        EXPECT_EQ(screen.find_first_not_of('\0', at + 2), std::string::npos);
    }
}

// The screen around the image: background, or the transparent index.
TEST(GifLibraryTest, TheScreenOutsideTheImageIsFilled) {
    const std::string image = GifImage(1, 1, 1, 1) + LzwData(2, {{4, 3}, {1, 3}, {5, 3}});
    CHandle background(GifHeader(3, 2, 2, 3) + image);
    EXPECT_EQ(ReadFirstImage(background), kGifSuccess);
    // The one-pixel image at column 1 of row 1 lands at index 1 * 3 + 1 = 4; all the others show
    // background 3.
    EXPECT_EQ(background.Screen(), Bytes({3, 3, 3, 3, 1, 3}));
    // The first byte of the graphic control turns transparency on and the last names index 2,
    // which then takes precedence over background 3 for the surroundings.
    CHandle transparent(GifHeader(3, 2, 2, 3) + "\x21\xF9" + SubBlocks(Bytes({1, 0, 0, 2})) + image);
    EXPECT_EQ(ReadFirstImage(transparent), kGifSuccess);
    EXPECT_EQ(transparent.Screen(), Bytes({2, 2, 2, 2, 1, 2}));
}

TEST(GifLibraryTest, JifImagesAreInflatedWithinBounds) {
    const std::string pixels = Bytes({1, 200, 3, 200, 5, 6});
    // The size passed to compress goes in as the capacity, which compressBound makes large enough,
    // and comes out as the length used.
    const auto Compressed = [](const std::string& data) {
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(data.size())));
        uLongf size = static_cast<uLongf>(out.size());
        compress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size()));
        return std::string(reinterpret_cast<const char*>(out.data()), size);
    };
    // A table of 2^8 entries makes the pixel value 200 a valid index.
    const std::string header = GifHeader(3, 2, 8, 0, "JIF99a");
    const std::string image = GifImage(0, 0, 3, 2);
    struct Case {
        const char* name;
        std::string file;
        std::string screen;
        std::vector<int> failures;
    };
    // The zero after the descriptor takes the place where a GIF has its minimum code size. Data
    // that end early leave zeros behind without a failure, while data holding too many pixels are
    // refused whole: not even the first six are stored. The limit for the long case is 3 * 2 +
    // 1000 = 1006 bytes, so 1007 is the first length refused.
    const Case cases[] = {
        {"plain", header + image + '\0' + SubBlocks(Compressed(pixels)), pixels, {}},
        {"transparent 200",
         header + "\x21\xF9" + SubBlocks(Bytes({1, 0, 0, 200})) + image + '\0' +
             SubBlocks(Compressed(pixels)),
         pixels,
         {}},
        {"short data",
         header + image + '\0' + SubBlocks(Compressed(pixels.substr(0, 4))),
         pixels.substr(0, 4) + Bytes({0, 0}),
         {}},
        {"more pixels than the image",
         header + image + '\0' + SubBlocks(Compressed(pixels + pixels)),
         Bytes({0, 0, 0, 0, 0, 0}),
         {kGifDecodeError}},
        {"not zlib",
         header + image + '\0' + SubBlocks("no zlib"),
         Bytes({0, 0, 0, 0, 0, 0}),
         {kGifDecodeError}},
        // Beyond width x height + 1000 bytes the data are refused unread.
        {"data too long",
         header + image + '\0' + SubBlocks(std::string(1007, 'x')),
         Bytes({0, 0, 0, 0, 0, 0}),
         {kGifDecodeError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle gif(c.file + "\x3B");
        ReadFirstImage(gif);
        EXPECT_EQ(gif.file.failures, c.failures);
        EXPECT_EQ(gif.Screen(), c.screen);
        EXPECT_EQ(gif_read_tag(gif.handle), kGifTrailerTag);
    }
}

TEST(GifLibraryTest, HeadersTagsAndExtensionsAreRead) {
    struct Case {
        const char* name;
        std::string afterHeader;
        std::vector<int> failures;
        // Null stands for longText; a file without a usable comment is expected to give an empty
        // string.
        const char* comment;
        std::uint16_t loop, delay;
        std::int16_t transparent;
    };
    // 300 characters need two sub-blocks, of 255 and 45 bytes, which the reader has to join.
    const std::string longText(300, 'c');
    // For the loop count, cutting SubBlocks to 12 bytes keeps the length byte and the name but
    // drops the terminator, so a second sub-block can follow; its 7 and 1 make 7 + 1 * 256 = 263.
    // Without the lowest flag bit a graphic control still sets the delay but no transparent index,
    // and one that is too short sets neither. In the case cut short the literal is split because
    // "\x05ab" would be read as one escape.
    const Case cases[] = {
        {"comment in two sub-blocks", "\x21\xFE" + SubBlocks(longText), {}, nullptr, 0, 0, -1},
        {"plain text after its 12 bytes",
         "\x21\x01" + SubBlocks(std::string(12, '\x01') + "shown"),
         {},
         "shown",
         0,
         0,
         -1},
        {"short plain text", "\x21\x01" + SubBlocks("brief"), {}, "", 0, 0, -1},
        {"loop count",
         "\x21\xFF" + SubBlocks("NETSCAPE2.0").substr(0, 12) + Bytes({3, 1, 7, 1, 0}),
         {},
         "",
         263,
         0,
         -1},
        {"other application", "\x21\xFF" + SubBlocks("XMP DataXMP"), {}, "", 0, 0, -1},
        {"graphic control", "\x21\xF9" + SubBlocks(Bytes({9, 10, 0, 140})), {}, "", 0, 10, 140},
        {"graphic control off", "\x21\xF9" + SubBlocks(Bytes({8, 10, 0, 140})), {}, "", 0, 10, -1},
        {"short graphic control", "\x21\xF9" + SubBlocks(Bytes({1, 10})), {}, "", 0, 0, -1},
        {"unknown label", "\x21\x42" + SubBlocks("whatever"), {}, "", 0, 0, -1},
        {"extension cut short",
         "\x21\xFE\x05"
         "ab",
         {kGifReadError},
         "",
         0,
         0,
         -1},
        {"bad tag", "\x17", {kGifInvalidTag}, "", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle gif(GifHeader(1, 1, 1) + c.afterHeader);
        // None of these files has an image. Reaching the end of the data while looking for the
        // next tag records no failure of its own.
        EXPECT_EQ(ReadFirstImage(gif), -100);
        EXPECT_EQ(gif.file.failures, c.failures);
        EXPECT_STREQ(gif_get_comment(gif.handle), c.comment != nullptr ? c.comment : longText.c_str());
        EXPECT_EQ(gif.handle->loopCount, c.loop);
        std::uint16_t delay = 0;
        gif_get_delaytime(gif.handle, &delay);
        EXPECT_EQ(delay, c.delay);
        // Starting from 0 shows that the getter really stores the -1 that means no transparent
        // colour.
        std::int16_t transparent = 0;
        gif_get_transparentcolor(gif.handle, &transparent);
        EXPECT_EQ(transparent, c.transparent);
    }

    // Comments stop at 4095 characters, over several extensions too.
    CHandle comments(GifHeader(1, 1, 1) + "\x21\xFE" + SubBlocks(std::string(4000, 'a')) + "\x21\xFE" +
                     SubBlocks(std::string(200, 'b')));
    ReadFirstImage(comments);
    EXPECT_EQ(std::string(gif_get_comment(comments.handle)), std::string(4000, 'a') + std::string(95, 'b'));

    struct Header {
        std::string bytes;
        int check;
    };
    // The header without a table has 13 bytes, so cutting it to 12 removes just the last one.
    for (const Header& h : {Header{GifHeader(1, 1, 0, 0, "GIF87a"), kGifSuccess},
                            Header{GifHeader(1, 1, 0, 0, "JIF99a"), kGifSuccess},
                            Header{GifHeader(1, 1, 0, 0, "GIF88a"), kGifInvalidHeader},
                            Header{GifHeader(1, 1, 0).substr(0, 12), kGifReadError}}) {
        CHandle gif(h.bytes);
        EXPECT_EQ(gif_check_header(gif.handle), h.check) << h.bytes;
        // The check answers through its return value alone: no handler is called and the status
        // stays at success, even for a bad header.
        EXPECT_TRUE(gif.file.failures.empty());
        EXPECT_EQ(gif.handle->status, kGifSuccess);
    }
    // A global table cut short.
    CHandle cut(GifHeader(1, 1, 2).substr(0, 20));
    // The complete header would be 13 + 4 * 3 = 25 bytes, so 20 bytes end inside the third colour.
    EXPECT_EQ(gif_read_header(cut.handle), kGifReadError);
}

std::vector<std::string> g_printed;

// It takes the place of the library's print function and keeps the formatted text; anything beyond
// 255 characters is cut off.
int Capture(std::FILE*, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_printed.emplace_back(text);
    return 0;
}

TEST(GifLibraryTest, FailuresArePrintedThroughTheStandardHandler) {
    // The print function is global to the process, so it is restored before the test ends;
    // otherwise later tests would go on printing into g_printed.
    const auto saved = gif_fprintf;
    gif_fprintf = Capture;
    g_printed.clear();
    // A null handle has no handler of its own, yet the failure is still printed. The two calls on
    // null leave a single line between them.
    EXPECT_EQ(gif_read_header(nullptr), kGifInvalidHandle);
    EXPECT_EQ(gif_get_pixels(nullptr), nullptr);
    gif_handle* handle = nullptr;
    ASSERT_EQ(gif_create(&handle), kGifSuccess);
    // This handle keeps the handler gif_create gave it, unlike those in CHandle. Five bytes are
    // not enough for a header, so reading it fails.
    TFile file;
    file.input = "GIF89";
    gif_set_io(handle, &file, ReadFile, WriteFile);
    EXPECT_EQ(gif_read_header(handle), kGifReadError);
    gif_destroy(handle);
    gif_fprintf = saved;
    EXPECT_EQ(g_printed, (std::vector<std::string>{
                             "GIF Error: Invalid handle\n",
                             "GIF Error: Error during reading from file or reading beyond end of file\n"}));
}

// The screen given (rows from the top) written as one image, then the
// trailer.
struct CWritten {
    CWritten(std::uint16_t width, std::uint16_t height, int exponent, const std::string& screen,
             bool interlaced = false, std::int16_t transparent = -1,
             std::size_t writable = std::string::npos) {
        // The limit is set before the first byte is written, so it can take effect as early as the
        // header.
        gif.file.writable = writable;
        gif_set_transparentcolor(gif.handle, transparent);
        gif_set_color_table(gif.handle, exponent, gif_allocate_colortable(exponent));
        gif_set_width(gif.handle, width);
        gif_set_height(gif.handle, height);
        gif_write_header(gif.handle, 1);
        if (transparent >= 0) {
            gif_write_tag(gif.handle, kGifExtensionTag);
            gif_write_extension(gif.handle, kGifGraphicControlLabel);
        }
        // Rows are padded to a multiple of 4 bytes: a width of 7 takes 8 and a width of 1 takes 4.
        // The screen comes with its top row first and the library wants the bottom row first, so
        // row y goes to buffer row height - y - 1.
        const std::size_t stride = (width + 3u) & ~3u;
        std::string buffer(stride * height, '\0');
        for (std::size_t y = 0; y < height; ++y)
            buffer.replace((height - y - 1) * stride, width, screen, y * width, width);
        gif_set_pixels(gif.handle, reinterpret_cast<const unsigned char*>(buffer.data()));
        gif_set_interlace(gif.handle, interlaced);
        gif_write_tag(gif.handle, kGifImageTag);
        // The result of the image is the one kept; failures of the header, the tags or the trailer
        // are found in the file's failure list.
        status = gif_write_image(gif.handle);
        gif_write_tag(gif.handle, kGifTrailerTag);
    }

    // What the library reads from the file.
    std::string ReadBack() const {
        // A fresh handle reads the output, so nothing the writer remembers can help. The trailer
        // has to follow the image directly, which also shows that the written sub-blocks were
        // terminated.
        CHandle reader(gif.file.output);
        return ReadFirstImage(reader) == kGifSuccess && gif_read_tag(reader.handle) == kGifTrailerTag
                   ? reader.Screen()
                   : "<failed>";
    }

    CHandle gif;
    int status = 0;
};

// Every length of data up to a few code-width steps, so that the last code
// and the end code fall on each side of every width change; and the table
// cleared and begun again.
TEST(GifLibraryTest, WrittenImagesReadBackAcrossCodeWidths) {
    for (int exponent : {2, 8}) {
        for (std::uint16_t width = 1; width <= 1100; ++width) {
            // The width is the seed as well, so each length has its own noise and a failing one
            // can be repeated.
            const std::string pixels = Noise(width, 1 << exponent, width);
            const CWritten written(width, 1, exponent, pixels);
            ASSERT_EQ(written.status, kGifSuccess);
            ASSERT_EQ(written.ReadBack(), pixels) << exponent << " " << width;
        }
    }
    // Eleven codes of 2-bit pixels: the last ends where the width grows to
    // 5 bits, the end code on a byte boundary.
    const std::string growing = Bytes({0, 0, 1, 0, 2, 0, 3, 1, 1, 2, 1});
    EXPECT_EQ(CWritten(11, 1, 2, growing).ReadBack(), growing);
    // 10000 pixels of noise fill the table of 8-bit codes twice over.
    const std::string noise = Noise(10000, 256, 7);
    EXPECT_EQ(CWritten(100, 100, 8, noise).ReadBack(), noise);
    // A run of one colour makes ever longer strings.
    EXPECT_EQ(CWritten(200, 100, 8, std::string(20000, '\x05')).ReadBack(), std::string(20000, '\x05'));
    // Interlacing writes rows 0, 8, ... first, then 4, 12, ..., then 2, 6, ... and last the odd
    // ones. Small heights leave some of these passes empty; a single row uses just the first. The
    // width of 7 adds a padding byte to each row.
    for (std::uint16_t height = 1; height <= 20; ++height) {
        const std::string pixels = Noise(7u * height, 16, height);
        EXPECT_EQ(CWritten(7, height, 4, pixels, true).ReadBack(), pixels) << "interlaced " << height;
    }
}

TEST(GifLibraryTest, TransparentScreensAreCutToTheirOpaquePixels) {
    struct Case {
        const char* name;
        std::string screen;  // 4 x 3, transparent index 9
        std::uint32_t left, top, width, height;
    };
    // The written rectangle is the smallest one around the opaque pixels. In the third case they
    // are at column 2 of row 0 and column 1 of row 2, which gives left 1, width 2 and height 3.
    // With nothing opaque a single pixel at the corner is still written, because an image needs a
    // size.
    const Case cases[] = {
        {"one pixel", Bytes({9, 9, 9, 9, 9, 9, 1, 9, 9, 9, 9, 9}), 2, 1, 1, 1},
        {"corners", Bytes({1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 2}), 0, 0, 4, 3},
        {"columns of different rows", Bytes({9, 9, 1, 9, 9, 9, 9, 9, 9, 2, 9, 9}), 1, 0, 2, 3},
        {"nothing opaque", std::string(12, '\x09'), 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWritten written(4, 3, 4, c.screen, false, 9);
        const gif_handle& h = *written.gif.handle;
        EXPECT_EQ(h.imageLeft, c.left);
        EXPECT_EQ(h.imageTop, c.top);
        EXPECT_EQ(h.imageWidth, c.width);
        EXPECT_EQ(h.imageHeight, c.height);
        // Reading back gives the whole 4 x 3 screen, since the reader fills the part that was cut
        // away with the transparent index.
        EXPECT_EQ(written.ReadBack(), c.screen);
    }
}

TEST(GifLibraryTest, TablesAndExtensionsAreWrittenAsTheyAreRead) {
    CHandle gif;
    gif_handle* handle = gif.handle;
    unsigned char* global = gif_allocate_colortable(1);
    global[3] = 200;
    gif_set_color_table(handle, 1, global);
    // The handle keeps the very table it was given and not a copy, so the caller must not go on
    // treating the table as its own.
    EXPECT_EQ(handle->globalTable, global);
    gif_set_width(handle, 2);
    gif_set_height(handle, 1);
    // 600 characters take three sub-blocks: 255, 255 and 90.
    gif_set_comment(handle, std::string(600, 'm').c_str());
    gif_set_delaytime(handle, 300);
    gif_set_transparentcolor(handle, 0x1FE);  // the low 8 bits
    handle->loopCount = 5;
    EXPECT_EQ(gif_write_header(handle, 0), kGifSuccess);
    for (unsigned char label : {kGifApplicationLabel, kGifGraphicControlLabel, kGifCommentLabel}) {
        gif_write_tag(handle, kGifExtensionTag);
        EXPECT_EQ(gif_write_extension(handle, label), kGifSuccess);
    }
    // A table equal to the global one is no local table; another one is.
    unsigned char* same = gif_allocate_colortable(1);
    // With this entry the second table has the same contents as the global one, although it is a
    // different allocation.
    same[3] = 200;
    gif_set_color_table(handle, 1, same);
    EXPECT_EQ(handle->localTable, nullptr);
    unsigned char* other = gif_allocate_colortable(1);
    other[5] = 7;
    gif_set_color_table(handle, 1, other);
    EXPECT_EQ(handle->localTable, other);
    const std::string pixels = Bytes({1, 0});
    // Two pixels are followed by two zero bytes because a row takes up 4.
    gif_set_pixels(handle, reinterpret_cast<const unsigned char*>((pixels + std::string(2, '\0')).data()));
    gif_write_tag(handle, kGifImageTag);
    EXPECT_EQ(gif_write_image(handle), kGifSuccess);
    // A local table belongs to one image and is dropped once that image is written.
    EXPECT_EQ(handle->localTable, nullptr);
    gif_write_tag(handle, kGifTrailerTag);
    // The second argument of 0 to gif_write_header gives the older signature, and the extensions
    // written afterwards do not change it.
    EXPECT_EQ(gif.file.output.substr(0, 6), "GIF87a");

    CHandle reader(gif.file.output);
    EXPECT_EQ(ReadFirstImage(reader), kGifSuccess);
    EXPECT_STREQ(gif_get_comment(reader.handle), std::string(600, 'm').c_str());
    std::uint16_t delay = 0;
    gif_get_delaytime(reader.handle, &delay);
    // 300 is 1 * 256 + 44, so both bytes of the delay have to survive.
    EXPECT_EQ(delay, 300);
    std::int16_t transparent = 0;
    gif_get_transparentcolor(reader.handle, &transparent);
    EXPECT_EQ(transparent, 0xFE);
    EXPECT_EQ(reader.handle->loopCount, 5);
    EXPECT_EQ(reader.handle->disposal, 0);
    int exponent = 0;
    unsigned char* table = nullptr;
    gif_get_color_table(reader.handle, &exponent, &table);
    EXPECT_EQ(exponent, 1);
    // After the image was read the getter returns its local table: the 7 at index 5 was set there
    // and not in the global one.
    EXPECT_EQ(table[5], 7);
    EXPECT_EQ(reader.Screen(), pixels);
}

// A target refusing bytes fails the call that met it with -7, and nothing
// more is sent after the refusal.
TEST(GifLibraryTest, RefusedBytesFailTheWrite) {
    const std::string pixels = Noise(3000, 256, 3);
    const std::size_t full = CWritten(100, 30, 8, pixels).gif.file.output.size();
    // The limits fall on different parts of the file. 0 refuses the header at once, 12 cuts its 13
    // bytes, and 800 is past the end of the table (13 + 768 = 781) and of the image descriptor (10
    // more), so it meets the image data. full - 1 refuses just the trailer.
    for (std::size_t writable :
         {std::size_t{0}, std::size_t{12}, std::size_t{800}, std::size_t{900}, std::size_t{2000}, full - 1}) {
        SCOPED_TRACE(writable);
        const CWritten written(100, 30, 8, pixels, false, -1, writable);
        // With one byte missing the image itself is complete and succeeds; the failure is then met
        // by the trailer and seen in the list alone.
        EXPECT_EQ(written.status == kGifSuccess, writable >= full - 1);
        ASSERT_FALSE(written.gif.file.failures.empty());
        EXPECT_EQ(written.gif.file.failures.back(), kGifWriteError);
        EXPECT_EQ(written.gif.file.output.size(), writable);
    }
}

}  // namespace
}  // namespace PDF
