#include "jb2kit.h"

#include <gtest/gtest.h>
#include <jbig2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

struct TKitSession {
    std::vector<std::pair<std::string, long>> messages;
    TBytes output;
    JB2_Handle_Compress handle = nullptr;

    TKitSession() {
        EXPECT_EQ(JB2_Compress_Start(&handle, Allocate, this, Release, this, Message, this), cJB2_Error_OK);
    }
    ~TKitSession() {
        JB2_Handle_Document document = nullptr;
        if (handle) JB2_Compress_End(&handle, &document);
        if (document) JB2_Document_End(&document);
    }

    static void* Allocate(size_t size, void*) { return std::malloc(size); }
    static JB2_Error Release(void* block, void*) {
        std::free(block);
        return cJB2_Error_OK;
    }
    static void Message(const char* text, long level, void* user) {
        static_cast<TKitSession*>(user)->messages.emplace_back(text, level);
    }
    static size_t Write(const unsigned char* bytes, size_t offset, size_t size, void* user) {
        TBytes& out = static_cast<TKitSession*>(user)->output;
        if (out.size() < offset + size) out.resize(offset + size);
        std::copy(bytes, bytes + size, out.begin() + static_cast<std::ptrdiff_t>(offset));
        return size;
    }

    // Codes the rows (1 = black) and exports the document.
    TBytes Code(int width, int height, const TBytes& page) {
        JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Width, width);
        JB2_Compress_Set_Property(handle, cJB2_Prop_Page_Height, height);
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        for (size_t at = 0; at < page.size(); at += rowBytes)
            EXPECT_EQ(JB2_Compress_Line(handle, page.data() + at), cJB2_Error_OK);
        JB2_Handle_Document document = nullptr;
        EXPECT_EQ(JB2_Compress_End(&handle, &document), cJB2_Error_OK);
        EXPECT_EQ(JB2_Document_Export_Document(document, Write, this, cJB2_Export_Embedded), cJB2_Error_OK);
        EXPECT_EQ(JB2_Document_End(&document), cJB2_Error_OK);
        return output;
    }
};

// The page jbig2dec decodes from embedded segments, packed rows with 1 = black.
TBytes DecodeWithJbig2dec(const TBytes& segments, int& width, int& height) {
    Jbig2Ctx* context = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
    TBytes page;
    width = height = 0;
    if (jbig2_data_in(context, segments.data(), segments.size()) >= 0 && jbig2_complete_page(context) >= 0) {
        if (Jbig2Image* image = jbig2_page_out(context)) {
            width = static_cast<int>(image->width);
            height = static_cast<int>(image->height);
            const size_t rowBytes = (image->width + 7) / 8;
            for (uint32_t y = 0; y < image->height; ++y)
                page.insert(page.end(), image->data + y * image->stride,
                            image->data + y * image->stride + rowBytes);
            jbig2_release_page(context, image);
        }
    }
    jbig2_ctx_free(context);
    return page;
}

// Clears the bits past the width, which the coder ignores.
void ClearPadding(TBytes& page, int width) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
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

TBytes MakePage(const TKitCase& c) {
    const size_t rowBytes = (static_cast<size_t>(c.width) + 7) / 8;
    TBytes page(rowBytes * c.height, c.seed == 1 ? 0xFF : 0x00);
    unsigned state = c.seed;
    for (size_t i = 0; c.seed > 1 && i < page.size(); ++i) {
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
        int width = 0, height = 0;
        EXPECT_EQ(DecodeWithJbig2dec(coded, width, height), page);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(kit.messages.empty());
    }
}

TEST(JB2Kit, EmbeddedOrganisationHasPageRegionAndEndOfPage) {
    TKitSession kit;
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Resolution_X, 11811);
    const TBytes coded = kit.Code(8, 2, TBytes{0x81, 0x18});
    ASSERT_GE(coded.size(), 30u + 11 + 26 + 11);
    // No file header: the first segment is the page information, numbered 0.
    EXPECT_EQ(TBytes(coded.begin(), coded.begin() + 11), (TBytes{0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19}));
    EXPECT_EQ(TBytes(coded.begin() + 19, coded.begin() + 23), (TBytes{0, 0, 0x2E, 0x23}));
    EXPECT_EQ(coded[30 + 4], 39);  // immediate lossless generic region
    EXPECT_EQ(TBytes(coded.end() - 11, coded.end()), (TBytes{0, 0, 0, 2, 49, 0, 1, 0, 0, 0, 0}));
}

TEST(JB2Kit, RefusalsAreCodedAndTold) {
    TKitSession kit;
    const unsigned char row[2] = {};
    // No page size yet.
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, 999, 1), cJB2_Error_Invalid_Parameter);
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Width, -1), cJB2_Error_Invalid_Parameter);
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Width, 10);
    JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Height, 1);
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_OK);
    EXPECT_EQ(JB2_Compress_Line(kit.handle, row), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Set_Property(kit.handle, cJB2_Prop_Page_Height, 2), cJB2_Error_Invalid_State);
    EXPECT_EQ(JB2_Compress_Line(kit.handle, nullptr), cJB2_Error_Invalid_Pointer);
    ASSERT_EQ(kit.messages.size(), 5u);
    for (const auto& message : kit.messages) EXPECT_EQ(message.second, cJB2_Message_Error);
}

}  // namespace
