/*
 * Drives the JBIG2 kit's C interface from both ends. Synthetic pages are coded through
 * TKitSession, exported into memory and decoded by jbig2dec as an independent judge, while
 * TFileSession reads whole files back through the kit. Static callbacks receive pointers to the
 * place where bytes, rows and messages belong. Ending a compress handle yields a document, which
 * has to be ended in its turn. Files made by hand reuse the segments of one coded page, joined by
 * small byte helpers, and bend single fields of them.
 */
#include "radeze/jb2kit.h"

#include <gtest/gtest.h>
#include <jbig2.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

using TMessages = std::vector<std::pair<std::string, long>>;

// The last argument is whatever pointer was given to the kit next to this callback; both sessions
// pass the address of their own message list.
void Collect(const char* text, long level, void* messages) {
    static_cast<TMessages*>(messages)->emplace_back(text, level);
}

// The kit keeps pointers to this object and to its message list, so a session must stay at its
// address while the handle is in use.
struct TKitSession {
    TMessages messages;
    TBytes output;
    JB2_Handle_Compress handle = nullptr;

    TKitSession() {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // start is recorded and the test goes on.
        EXPECT_EQ(JB2_Compress_Start(&handle, Allocate, this, Release, this, Collect, &messages),
                  cJB2_Error_OK);
    }
    ~TKitSession() {
        JB2_Handle_Document document = nullptr;
        // A session used just for Export or for refusals still has its compress handle here.
        // Ending it can hand over a document, which needs an end of its own.
        if (handle) JB2_Compress_End(&handle, &document);
        if (document) JB2_Document_End(&document);
    }

    // Allocate and Release ignore their user pointer. That lets a document outlive the session
    // that coded it, and lets TFileSession borrow both functions with a null pointer.
    static void* Allocate(size_t size, void*) { return std::malloc(size); }
    static JB2_Error Release(void* block, void*) {
        std::free(block);
        return cJB2_Error_OK;
    }
    static size_t Write(const unsigned char* bytes, size_t offset, size_t size, void* user) {
        TBytes& out = static_cast<TKitSession*>(user)->output;
        // The kit names the offset of each write, so the buffer grows to fit and never shrinks:
        // rewriting 4 bytes at offset 9 of a longer output leaves the tail alone.
        if (out.size() < offset + size) out.resize(offset + size);
        std::copy(bytes, bytes + size, out.begin() + static_cast<std::ptrdiff_t>(offset));
        return size;
    }

    // Codes the rows (1 = black) as a one-page document.
    JB2_Handle_Document CodeDocument(int width, int height, const TBytes& page, long long resolution = 0) {
        JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Width, width);
        JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Height, height);
        // With resolution 0 the properties stay unset, and the read-back test expects such a page
        // to report 0.
        if (resolution > 0) {
            JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Resolution_X, resolution);
            JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Resolution_Y, resolution);
        }
        // Rows are packed and padded to whole bytes: width 13 takes (13 + 7) / 8 = 2. The page
        // must hold a whole number of rows, since each call is given just a pointer to the row's
        // start.
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        for (size_t at = 0; at < page.size(); at += rowBytes)
            EXPECT_EQ(JB2_Compress_Line(handle, page.data() + at), cJB2_Error_OK);
        JB2_Handle_Document document = nullptr;
        // This consumes the compress handle, so a session codes one document. The caller owns the
        // result and has to end it.
        EXPECT_EQ(JB2_Compress_End(&handle, &document), cJB2_Error_OK);
        return document;
    }

    TBytes Export(JB2_Handle_Document document, long organisation) {
        // Write only ever grows the buffer, so without this a shorter second export would keep the
        // tail of the first.
        output.clear();
        EXPECT_EQ(JB2_Document_Export_Document(document, Write, this, organisation), cJB2_Error_OK);
        return output;
    }

    // Codes the rows (1 = black) and exports the page's embedded segments.
    TBytes Code(int width, int height, const TBytes& page) {
        JB2_Handle_Document document = CodeDocument(width, height, page);
        const TBytes coded = Export(document, cJB2_Export_Embedded);
        EXPECT_EQ(JB2_Document_End(&document), cJB2_Error_OK);
        return coded;
    }
};

struct TDecodedPage {
    uint32_t width = 0;
    uint32_t height = 0;
    TBytes rows;  // packed, 1 = black

    // Equality covers the packed bytes with their padding bits, so pages made for comparison need
    // those bits cleared.
    bool operator==(const TDecodedPage&) const = default;
};

// The pages jbig2dec decodes from embedded segments or from a file.
std::vector<TDecodedPage> DecodeWithJbig2dec(const TBytes& coded, bool embedded) {
    // The embedded option tells jbig2dec to expect segments straight away, with no file header
    // before them.
    Jbig2Ctx* context =
        jbig2_ctx_new(nullptr, embedded ? JBIG2_OPTIONS_EMBEDDED : Jbig2Options{}, nullptr, nullptr, nullptr);
    std::vector<TDecodedPage> pages;
    // An embedded stream is completed explicitly, while a file relies on its own end-of-page
    // segments. If either call fails the list stays empty, and the caller's comparison fails with
    // it.
    if (jbig2_data_in(context, coded.data(), coded.size()) >= 0 &&
        (!embedded || jbig2_complete_page(context) >= 0)) {
        while (Jbig2Image* image = jbig2_page_out(context)) {
            TDecodedPage& page = pages.emplace_back(TDecodedPage{image->width, image->height, {}});
            const size_t rowBytes = (image->width + 7) / 8;
            // Rows are copied one at a time because the image's stride may be larger than the
            // packed row.
            for (uint32_t y = 0; y < image->height; ++y)
                page.rows.insert(page.rows.end(), image->data + y * image->stride,
                                 image->data + y * image->stride + rowBytes);
            jbig2_release_page(context, image);
        }
    }
    jbig2_ctx_free(context);
    return pages;
}

// Clears the bits past the width, which the coder ignores.
void ClearPadding(TBytes& page, int width) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    // For a width divisible by 8 the shift below would be 8 and wipe the last byte of every row.
    // Width 13 shifts by 3, giving the mask 0xF8, which keeps the five used bits.
    if (width % 8 == 0) return;
    for (size_t at = rowBytes - 1; at < page.size(); at += rowBytes)
        page[at] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
}

struct TKitCase {
    const char* name;
    int width;
    int height;
    unsigned seed;  // 0: all white, 1: all black, else pseudo-random strokes
};

// The same case gives the same page on each call, so a page can be made again for comparison
// instead of being stored.
TBytes MakePage(const TKitCase& c) {
    const size_t rowBytes = (static_cast<size_t>(c.width) + 7) / 8;
    TBytes page(rowBytes * c.height, c.seed == 1 ? 0xFF : 0x00);
    unsigned state = c.seed;
    for (size_t i = 0; c.seed > 1 && i < page.size(); ++i) {
        // The unsigned state wraps around by design. The byte is taken from bits 16 to 23, as the
        // low bits of such a generator repeat after short periods.
        state = state * 1103515245 + 12345;
        // Runs of strokes with blank gaps, like lines of text.
        page[i] = ((i / rowBytes) % 12 < 8) ? static_cast<unsigned char>(state >> 16) : 0;
    }
    ClearPadding(page, c.width);
    return page;
}

TEST(JB2Kit, PagesDecodeExactlyWithJbig2dec) {
    const TKitCase cases[] = {
        {"blank", 64, 20, 0},   {"black", 64, 20, 1},     {"text", 200, 90, 7}, {"odd width", 13, 37, 5},
        {"one pixel", 1, 1, 1}, {"one column", 1, 50, 3}, {"wide", 1001, 3, 9},
    };
    for (const TKitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TKitSession kit;
        const TBytes page = MakePage(c);
        const TBytes coded = kit.Code(c.width, c.height, page);
        const TDecodedPage expected{static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), page};
        EXPECT_EQ(DecodeWithJbig2dec(coded, true), std::vector<TDecodedPage>{expected});
        // Successful coding has to be silent; a message at any level fails the case.
        EXPECT_TRUE(kit.messages.empty());
    }
}

TEST(JB2Kit, EmbeddedOrganisationHasPageRegionAndEndOfPage) {
    TKitSession kit;
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Resolution_X, 11811);
    const TBytes coded = kit.Code(8, 2, TBytes{0x81, 0x18});
    // The first 30 bytes are the 11-byte header of the page information and its 19 bytes of data.
    // The two other 11s are the headers of the region and of the end of page.
    ASSERT_GE(coded.size(), 30u + 11 + 26 + 11);
    // No file header: the first segment is the page information, numbered 0.
    EXPECT_EQ(TBytes(coded.begin(), coded.begin() + 11), (TBytes{0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19}));
    // Past the 11-byte header come four bytes each of width and height, so the horizontal
    // resolution starts at 19. 11811 is 0x2E23, stored with the high byte first.
    EXPECT_EQ(TBytes(coded.begin() + 19, coded.begin() + 23), (TBytes{0, 0, 0x2E, 0x23}));
    // The type follows the four-byte segment number, and the region's header starts at 30.
    EXPECT_EQ(coded[30 + 4], 39);  // immediate lossless generic region
    EXPECT_EQ(TBytes(coded.end() - 11, coded.end()), (TBytes{0, 0, 0, 2, 49, 0, 1, 0, 0, 0, 0}));
}

TEST(JB2Kit, RefusalsAreCodedAndTold) {
    TKitSession kit;
    const unsigned char row[2] = {};
    // No page size yet.
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, 999, 1), cJB2_Error_Invalid_Parameter);
    // The refused width must not stick: the session goes on to accept 10, for which the two-byte
    // row is just long enough.
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Width, -1), cJB2_Error_Invalid_Parameter);
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Width, 10);
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Height, 1);
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_OK);
    // The page is one row high and already has its row, so another row, or a new height, comes too
    // late.
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Height, 2), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Line(kit.handle, nullptr), cJB2_Error_Invalid_Pointer);
    ASSERT_EQ(kit.messages.size(), 5u);
    for (const auto& message : kit.messages) EXPECT_EQ(message.second, cJB2_Message_Error);
}

// A JBIG2 file read through the kit.
struct TFileSession {
    TBytes file;
    TMessages messages;
    JB2_Handle_Document document = nullptr;
    JB2_Error started;

    explicit TFileSession(TBytes bytes) : file(std::move(bytes)) {
        // Read serves from the file member, which therefore has to be filled before the kit
        // starts. The result is stored, not checked, because some tests expect the start to be
        // refused.
        started = JB2_Document_Start(&document, TKitSession::Allocate, nullptr, TKitSession::Release, nullptr,
                                     Read, this, Collect, &messages);
    }
    ~TFileSession() {
        if (document) JB2_Document_End(&document);
    }

    static size_t Read(unsigned char* buffer, size_t offset, size_t size, void* user) {
        const TBytes& file = static_cast<TFileSession*>(user)->file;
        // This test has to come first, as the subtraction below would wrap for an offset past the
        // end. Near the end the count is short: 20 bytes wanted at offset 50 of a 60-byte file
        // give 10.
        if (offset >= file.size()) return 0;
        const size_t got = std::min(size, file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer);
        return got;
    }
    static JB2_Error Output(const unsigned char* row, unsigned long index, unsigned long width,
                            unsigned long bits, void* user) {
        auto& page = *static_cast<TDecodedPage*>(user);
        EXPECT_EQ(bits, 1u);
        // The height counts the rows received so far, so this requires rows from 0 upwards without
        // gaps or repeats. The page must be empty when decoding begins.
        EXPECT_EQ(index, page.height);
        page.width = static_cast<uint32_t>(width);
        page.height = static_cast<uint32_t>(index + 1);
        page.rows.insert(page.rows.end(), row, row + (width + 7) / 8);
        return cJB2_Error_OK;
    }

    uint64_t Property(unsigned long property) const {
        // Starting from all ones keeps a call that leaves the value untouched from passing as a
        // genuine 0.
        uint64_t value = ~uint64_t{0};
        EXPECT_EQ(JB2_Document_Get_Property(document, property, &value), cJB2_Error_OK);
        return value;
    }
    JB2_Error Decode(unsigned long index, TDecodedPage& page) const {
        // Output appends to the page, so rows left from an earlier decode would break its row
        // count. If the page cannot be selected, the caller gets an empty one.
        page = {};
        const JB2_Error selected = JB2_Document_Set_Page(document, index);
        if (selected != cJB2_Error_OK) return selected;
        return JB2_Document_Decompress_Page(document, 1, 1, Output, &page, 0, 0, 0, 0);
    }
};

TEST(JB2Kit, FilesOfSeveralPagesDecodeWithJbig2decAndReadBack) {
    const TKitCase pages[] = {{"text", 200, 90, 7}, {"odd width", 13, 37, 5}, {"black", 64, 20, 1}};
    const long resolutions[] = {11811, 0, 3937};
    const long organisations[] = {cJB2_Export_Sequential, cJB2_Export_Random_Access};
    for (const long organisation : organisations) {
        SCOPED_TRACE(organisation);
        std::vector<TDecodedPage> expected;
        JB2_Handle_Document document = nullptr;
        for (size_t i = 0; i < std::size(pages); ++i) {
            const TKitCase& c = pages[i];
            expected.push_back(
                {static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), MakePage(c)});
            // Ending the compression uses up the handle, so each page gets a session of its own.
            TKitSession kit;
            JB2_Handle_Document page =
                kit.CodeDocument(c.width, c.height, expected.back().rows, resolutions[i]);
            // The first page's document becomes the collection. It holds i pages when page i
            // arrives, so inserting at i appends.
            if (!document) {
                document = page;
                continue;
            }
            EXPECT_EQ(JB2_Document_Insert_Page(document, i, page, 0), cJB2_Error_OK);
            // The source is ended before the collection is exported, so an inserted page must not
            // depend on the document it came from.
            JB2_Document_End(&page);
        }
        // This session codes nothing; it lends its output buffer to the export.
        TKitSession writer;
        const TBytes file = writer.Export(document, organisation);
        JB2_Document_End(&document);
        ASSERT_GT(file.size(), 13u);
        // The file header is 13 bytes long: eight of identification, one of flags whose lowest bit
        // means sequential, and the page count in four.
        EXPECT_EQ(file[8], organisation == cJB2_Export_Sequential ? 1 : 0);
        EXPECT_EQ(TBytes(file.begin() + 9, file.begin() + 13), (TBytes{0, 0, 0, 3}));
        EXPECT_EQ(DecodeWithJbig2dec(file, false), expected);

        TFileSession reader(file);
        ASSERT_EQ(reader.started, cJB2_Error_OK);
        EXPECT_EQ(reader.Property(cJB2_Prop_Page_Count), 3u);
        for (unsigned long i = 0; i < std::size(pages); ++i) {
            TDecodedPage page;
            EXPECT_EQ(reader.Decode(i, page), cJB2_Error_OK);
            EXPECT_EQ(page, expected[i]);
            EXPECT_EQ(reader.Property(cJB2_Prop_Page_Width), expected[i].width);
            EXPECT_EQ(reader.Property(cJB2_Prop_Page_Height), expected[i].height);
            EXPECT_EQ(reader.Property(cJB2_Prop_Page_Resolution_X), static_cast<uint64_t>(resolutions[i]));
            EXPECT_EQ(reader.Property(cJB2_Prop_Page_Resolution_Y), static_cast<uint64_t>(resolutions[i]));
        }
    }
}

// JBIG2 stores its integers with the high byte first: 37 becomes 0, 0, 0, 37.
TBytes Be32(uint32_t value) {
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// The left operand is a copy that is extended and returned, so a chain of parts can start from a
// constant such as kFileId without changing it.
TBytes operator+(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A segment header without references, its page association in one byte.
TBytes SegmentHeader(uint32_t number, unsigned char type, unsigned char page, uint32_t length) {
    // The zero says that no other segments are referred to. The header takes 4 + 1 + 1 + 1 + 4 =
    // 11 bytes, the size that the offsets in these tests build on. Tests call this directly when
    // the stated length should differ from the data that follows.
    return Be32(number) + TBytes{type, 0, page} + Be32(length);
}

TBytes Segment(uint32_t number, unsigned char type, unsigned char page, const TBytes& data) {
    return SegmentHeader(number, type, page, static_cast<uint32_t>(data.size())) + data;
}

const TBytes kFileId = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// Parts of a coded page for files made by hand: the page information and
// the generic region's data of a 13 × 37 page.
struct TCodedParts {
    TDecodedPage page{13, 37, MakePage({"odd width", 13, 37, 5})};
    TBytes information;
    TBytes region;

    TCodedParts() {
        TKitSession kit;
        const TBytes coded = kit.Code(13, 37, page.rows);
        // The embedded export is a header of 11 bytes, 19 of page information, a second header up
        // to 41, the region's data, and a closing end-of-page header of 11. A change to that
        // layout breaks these cuts.
        information.assign(coded.begin() + 11, coded.begin() + 30);
        region.assign(coded.begin() + 41, coded.end() - 11);
    }

    // The page information with another height and striping.
    TBytes Information(uint32_t height, uint16_t striping) const {
        TBytes data = information;
        const TBytes bytes = Be32(height);
        // The height is the second four-byte field, after the width; striping fills the last two
        // of the 19 bytes.
        std::copy(bytes.begin(), bytes.end(), data.begin() + 4);
        data[17] = static_cast<unsigned char>(striping >> 8);
        data[18] = static_cast<unsigned char>(striping);
        return data;
    }
    // A sequential file of the page's segments, its page count stated.
    TBytes Sequential(const TBytes& segments, uint32_t pageCount = 1) const {
        // The flag byte 1 means sequential with a known page count. The count is written as given,
        // even when it contradicts the segments.
        return kFileId + TBytes{1} + Be32(pageCount) + segments;
    }
    TBytes Plain() const {
        return Segment(0, 48, 1, information) + Segment(1, 39, 1, region) + Segment(2, 49, 1, {});
    }
};

// Files other encoders write: the kit reads them to the pixels coded, as
// jbig2dec does, but for the white rows jbig2dec leaves below the end of a
// striped page of open height, up to its stripe size.
TEST(JB2Kit, ReaderTakesTheFormsOfAFile) {
    const TCodedParts parts;
    // The top bit marks the page as striped and the rest is the largest stripe size, 64 rows.
    const uint16_t striped = 0x8000 | 64;
    // Flag 3 adds "page count unknown" to sequential, so the count field is left out. A region of
    // open length states 0xFFFFFFFF and is followed by its row count, 37. The stripe segment names
    // its last row, 36, from which the open page height follows as 37.
    const struct {
        const char* name;
        TBytes file;
        uint32_t jbig2decHeight = 37;
    } cases[] = {
        {"page count left open", kFileId + TBytes{3} + parts.Plain()},
        {"region of open length",
         parts.Sequential(Segment(0, 48, 1, parts.information) + SegmentHeader(1, 38, 1, 0xFFFFFFFF) +
                          parts.region + Be32(37) + Segment(2, 49, 1, {}))},
        {"striped page of open height",
         parts.Sequential(Segment(0, 48, 1, parts.Information(0xFFFFFFFF, striped)) +
                          Segment(1, 39, 1, parts.region) + Segment(2, 50, 1, Be32(36)) +
                          Segment(3, 49, 1, {})),
         64},
        {"end-of-file segment", parts.Sequential(parts.Plain() + Segment(3, 51, 0, {}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedPage jbig2decPage = parts.page;
        jbig2decPage.height = c.jbig2decHeight;
        // A row of 13 pixels takes two bytes. For the striped case this adds 27 white rows to
        // reach 64; for the others the size is already right.
        jbig2decPage.rows.resize(2u * c.jbig2decHeight, 0);
        EXPECT_EQ(DecodeWithJbig2dec(c.file, false), std::vector<TDecodedPage>{jbig2decPage});
        TFileSession reader(c.file);
        ASSERT_EQ(reader.started, cJB2_Error_OK);
        EXPECT_EQ(reader.Property(cJB2_Prop_Page_Height), 37u);
        TDecodedPage page;
        EXPECT_EQ(reader.Decode(0, page), cJB2_Error_OK);
        EXPECT_EQ(page, parts.page);
    }
}

TEST(JB2Kit, DamagedAndHostileFilesEndInRefusals) {
    const TCodedParts parts;
    const TBytes plain = parts.Plain();
    // The region's data begins with its width, so replacing four bytes makes it 14 pixels wide on
    // a page of 13.
    const TBytes wideRegion = Be32(14) + TBytes(parts.region.begin() + 4, parts.region.end());
    // Refusal may come at the start, when the file's structure is unusable, or at decoding, when a
    // page is. Data that merely stops early is accepted: 60 bytes leave 19 of the region's data,
    // and 36 leave 6 of its header. Where the start fails, the decoded code is a mere filler.
    const struct {
        const char* name;
        TBytes file;
        JB2_Error started;
        JB2_Error decoded;  // of page 0 when started
    } cases[] = {
        {"no JBIG2 file", TBytes{'P', '4', '\n', '1', ' ', '1', '\n', 0, 0, 0, 0, 0, 0},
         cJB2_Error_Invalid_Data, 0},
        {"header cut short", kFileId + TBytes{1, 0, 0}, cJB2_Error_Invalid_Data, 0},
        {"no page", parts.Sequential(Segment(0, 51, 0, {}), 0), cJB2_Error_Invalid_Data, 0},
        {"random access without end of file", kFileId + TBytes{0} + Be32(1) + SegmentHeader(0, 48, 1, 19),
         cJB2_Error_Invalid_Data, 0},
        {"open length outside a generic region",
         parts.Sequential(SegmentHeader(0, 48, 1, 0xFFFFFFFF) + parts.information), cJB2_Error_Invalid_Data,
         0},
        {"page count of 2^32 - 1", parts.Sequential(plain, 0xFFFFFFFF), cJB2_Error_OK, cJB2_Error_OK},
        {"height 0xFFFFFFFF without stripes",
         parts.Sequential(Segment(0, 48, 1, parts.Information(0xFFFFFFFF, 0x8000 | 64)) +
                          Segment(1, 39, 1, parts.region) + Segment(2, 49, 1, {})),
         cJB2_Error_OK, cJB2_Error_Invalid_Data},
        {"region wider than the page",
         parts.Sequential(Segment(0, 48, 1, parts.information) + Segment(1, 39, 1, wideRegion)),
         cJB2_Error_OK, cJB2_Error_Invalid_Data},
        {"region data cut short", parts.Sequential(TBytes(plain.begin(), plain.begin() + 60)), cJB2_Error_OK,
         cJB2_Error_OK},
        {"segment header cut short", parts.Sequential(TBytes(plain.begin(), plain.begin() + 36)),
         cJB2_Error_OK, cJB2_Error_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFileSession reader(c.file);
        EXPECT_EQ(reader.started, c.started);
        // A refused start must leave no document and end with an error message. There is then
        // nothing to query, so the case stops here.
        if (reader.started != cJB2_Error_OK) {
            EXPECT_EQ(reader.document, nullptr);
            ASSERT_FALSE(reader.messages.empty());
            EXPECT_EQ(reader.messages.back().second, cJB2_Message_Error);
            continue;
        }
        // This holds for the file claiming 2^32 - 1 pages too: the count reported follows the
        // pages found, not the number stated.
        EXPECT_EQ(reader.Property(cJB2_Prop_Page_Count), 1u);
        TDecodedPage page;
        EXPECT_EQ(reader.Decode(0, page), c.decoded);
        // Whatever a damaged page decodes to has the page's size.
        if (c.decoded == cJB2_Error_OK) {
            EXPECT_EQ(page.rows.size(), 2u * 37);
        }
    }
}

TEST(JB2Kit, DocumentOperationsRefuseWhatTheyCannotDo) {
    const TCodedParts parts;
    TFileSession reader(parts.Sequential(parts.Plain()));
    TKitSession kit;
    // Two kinds of document meet here: the reader's comes from a file and is ended by its session,
    // while this one comes from coding and has to be ended by hand.
    JB2_Handle_Document coded = kit.CodeDocument(8, 1, TBytes{0x80});
    TDecodedPage page;
    uint64_t value = 0;
    // Pages are numbered from 0, so 1 is already past the end of a one-page file.
    EXPECT_EQ(JB2_Document_Set_Page(reader.document, 1), cJB2_Error_Invalid_Parameter);
    EXPECT_EQ(JB2_Document_Decompress_Page(reader.document, 2, 2, TFileSession::Output, &page, 0, 0, 0, 0),
              cJB2_Error_Unsupported);
    EXPECT_EQ(JB2_Document_Decompress_Page(reader.document, 1, 1, TFileSession::Output, &page, 0, 0, 5, 5),
              cJB2_Error_Unsupported);
    EXPECT_EQ(JB2_Document_Get_Property(reader.document, 99, &value), cJB2_Error_Invalid_Parameter);
    // A file being read is neither re-coded nor given pages.
    EXPECT_EQ(JB2_Document_Export_Document(reader.document, TKitSession::Write, &kit, cJB2_Export_Sequential),
              cJB2_Error_Unsupported);
    EXPECT_EQ(JB2_Document_Insert_Page(reader.document, 0, coded, 0), cJB2_Error_Invalid_State);
    // Coded pages are not decoded here, and are inserted where they exist.
    EXPECT_EQ(JB2_Document_Set_Page(coded, 0), cJB2_Error_Invalid_State);
    // With one page, position 1 would append and 2 leaves a gap. The next call fails on the other
    // index, as the source has no page 1. Both depend on running before the insertion that
    // succeeds.
    EXPECT_EQ(JB2_Document_Insert_Page(coded, 2, coded, 0), cJB2_Error_Invalid_Parameter);
    EXPECT_EQ(JB2_Document_Insert_Page(coded, 0, coded, 1), cJB2_Error_Invalid_Parameter);
    EXPECT_EQ(JB2_Document_Export_Document(coded, TKitSession::Write, &kit, 12), cJB2_Error_Unsupported);
    // The document serves as its own source, which doubles its page; the embedded export below is
    // refused because of that second page.
    EXPECT_EQ(JB2_Document_Insert_Page(coded, 1, coded, 0), cJB2_Error_OK);
    EXPECT_EQ(JB2_Document_Get_Property(coded, cJB2_Prop_Page_Count, &value), cJB2_Error_OK);
    EXPECT_EQ(value, 2u);
    // The embedded organisation holds one page.
    EXPECT_EQ(JB2_Document_Export_Document(coded, TKitSession::Write, &kit, cJB2_Export_Embedded),
              cJB2_Error_Invalid_State);
    JB2_Document_End(&coded);
}

}  // namespace
