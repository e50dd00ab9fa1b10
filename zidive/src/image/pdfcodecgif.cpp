/*
 * Reads and writes GIF files through a gif_handle whose callbacks lead to the codec's streams. For
 * reading, OnOpen takes the header, the first OnSetPage decodes the image, and OnDecode copies
 * rows out. For writing, OnBeginPage sends the header, OnEncode collects rows in memory, OnEndPage
 * sends the image, and OnClose or the destructor adds the ending. Both directions share m_state,
 * whose writing flag tells them apart, and both flip rows, since the library's pixel buffers run
 * bottom-up.
 */
#include "image/pdfcodecgif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/gif.h"
#include "image/pdfcodecreport.h"

namespace PDF {

struct TGifState {
    // Not released with the struct: whoever drops a TGifState has to call gif_destroy on this
    // first.
    gif_handle* handle = nullptr;
    // Set by OnCreate and cleared by WriteEnd, so it also says that the file's ending is still
    // owed.
    bool writing = false;
    // Reading: whether the image was read, and how it went.
    bool imageTried = false, imageRead = false;
    // Writing: the page, bottom-up as the library takes a screen.
    std::vector<unsigned char> page;
};

namespace {

// A GIF page is one colour index a pixel.
constexpr int kGifBits = 8;
// Sides a GIF screen descriptor can state.
constexpr int kMaxGifSide = 0xFFFF;
// The comment every written file ends with.
constexpr char kComment[] = "https://www.calvorin.com";

std::size_t ReadFromStream(void* user, unsigned char* buffer, std::size_t count) {
    return static_cast<ZAZ::CBufferedInputStream*>(user)->ReadAll(buffer, static_cast<unsigned long>(count));
}

// The library expects a count of bytes, so the stream's result becomes all or nothing: a partly
// written block counts as 0.
std::size_t WriteToStream(void* user, const unsigned char* buffer, std::size_t count) {
    return static_cast<ZAZ::CBufferedOutputStream*>(user)->WriteAll(buffer, static_cast<unsigned long>(count))
               ? count
               : 0;
}

// The library's failures go to the codec's error context, not to the
// standard error stream.
void ReportGifFailure(gif_handle* handle) {
    const std::string text = std::string("GIF Error: ") + gif_status_text(handle->status);
    ReportCodecError(static_cast<ZAZ::IErrorContext*>(handle->errorUser), text.c_str());
}

// Returns null when the library gives no handle. The callback of the unused direction is passed as
// null, and user comes back as the first argument of the other, so it must be the stream type that
// callback casts to.
std::unique_ptr<TGifState> NewState(ZAZ::IErrorContext* context, void* user, gif_read_function read,
                                    gif_write_function write) {
    auto state = std::make_unique<TGifState>();
    if (gif_create(&state->handle) != kGifSuccess) return nullptr;
    state->handle->errorHandler = ReportGifFailure;
    state->handle->errorUser = context;
    gif_set_io(state->handle, user, read, write);
    return state;
}

// Adding 3 and clearing the two lowest bits gives the next multiple of 4: 5 becomes 8, while 8
// stays 8.
unsigned long long RoundUpTo4(int width) {
    return (static_cast<unsigned long long>(width) + 3) & ~3ull;
}

}  // namespace

CCodecGIF::CCodecGIF(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

CCodecGIF::~CCodecGIF() {
    if (!m_state) return;
    // m_output belongs to the base class and so still exists here. After OnClose m_state is null,
    // and the ending is not written twice.
    if (m_state->writing) WriteEnd();
    gif_destroy(m_state->handle);
}

// Probes with a handle of its own, so m_state stays untouched whatever the answer.
bool CCodecGIF::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    const std::unique_ptr<TGifState> state = NewState(m_pErrorContext, stream, ReadFromStream, nullptr);
    const bool gif = state && gif_check_header(state->handle) == kGifSuccess;
    if (state) gif_destroy(state->handle);
    return gif;
}

bool CCodecGIF::OnOpen(ZAZ::CBufferedInputStream* stream) {
    m_state = NewState(m_pErrorContext, stream, ReadFromStream, nullptr);
    if (!m_state || gif_read_header(m_state->handle) != kGifSuccess) return false;
    if (m_state->handle->screenWidth == 0 || m_state->handle->screenHeight == 0) {
        ReportCodecError(m_pErrorContext, "The GIF file's logical screen holds no pixels.");
        return false;
    }
    m_pageCount = 1;
    return true;
}

bool CCodecGIF::OnSetPage(int) {
    if (!m_state || m_state->writing) return false;
    // The file is read forward once: the image read stays the page.
    if (m_state->imageTried) return m_state->imageRead;
    Clear();
    m_fileCompression = eCompressionLZW;
    // Set before the attempt, so a failed read is remembered too: later calls return false instead
    // of reading on from the middle of the file.
    m_state->imageTried = true;
    m_state->imageRead = ReadFirstImage();
    return m_state->imageRead;
}

bool CCodecGIF::ReadFirstImage() {
    gif_handle* handle = m_state->handle;
    int tag = gif_read_tag(handle);
    // Extensions ahead of the image are read rather than skipped, as a graphic control extension
    // there can name the transparent index asked for below.
    for (; tag == kGifExtensionTag; tag = gif_read_tag(handle)) gif_read_extension(handle);
    if (tag != kGifImageTag) {
        ReportCodecError(m_pErrorContext, "The GIF file holds no image.");
        return false;
    }
    // Damage inside the image leaves its pixels as they were: the page is
    // delivered all the same, unless the screen could not be allocated.
    gif_read_image(handle);
    if (gif_get_pixels(handle) == nullptr) return false;
    m_width = static_cast<int>(gif_get_width(handle));
    m_height = static_cast<int>(gif_get_height(handle));
    m_colorSpace = eColorIndexed;
    m_bitsPerComponent = kGifBits;
    m_componentsPerPixel = 1;
    m_xDPI = m_yDPI = m_defaultResolution;
    TakePalette();
    // Stays -1 unless the library stores an index.
    std::int16_t transparent = -1;
    gif_get_transparentcolor(handle, &transparent);
    m_maskIndex = transparent;
    m_rowSize = static_cast<unsigned long long>(m_width);
    m_convertedRowSize = RoundUpTo4(m_width);
    return true;
}

void CCodecGIF::TakePalette() {
    int exponent = 0;
    unsigned char* table = nullptr;
    gif_get_color_table(m_state->handle, &exponent, &table);
    // The table's size comes as a power of two: exponent 8 means 256 entries, or 768 bytes of RGB.
    m_paletteSize = 1 << exponent;
    const std::size_t bytes = static_cast<std::size_t>(m_paletteSize) * 3;
    m_palette = std::make_unique<unsigned char[]>(bytes);
    if (table != nullptr) {
        std::memcpy(m_palette.get(), table, bytes);
        return;
    }
    // A file without colour table: its indexes as shades of gray.
    for (int i = 0; i < m_paletteSize; ++i) {
        // Spreads the indexes over the full range: 4 entries give 0, 85, 170 and 255. A single
        // entry becomes black, which avoids dividing by zero.
        const auto gray = static_cast<unsigned char>(m_paletteSize > 1 ? i * 255 / (m_paletteSize - 1) : 0);
        std::memset(m_palette.get() + 3 * i, gray, 3);
    }
}

bool CCodecGIF::OnDecode(int row, unsigned char* data) {
    if (!m_state || !m_state->imageRead || row < 0 || row >= m_height) return false;
    gif_handle* handle = m_state->handle;
    // Row 0 is the top of the page but the last row of the buffer: with a height of 10 it is
    // buffer row 9.
    const std::size_t bufferRow = static_cast<std::size_t>(m_height - row - 1);
    std::memcpy(data, gif_get_pixels(handle) + bufferRow * handle->rowStride,
                static_cast<std::size_t>(m_width));
    return true;
}

bool CCodecGIF::OnCreate(ZAZ::IBasicStream<unsigned char>*) {
    m_state = NewState(m_pErrorContext, m_output.Get(), nullptr, WriteToStream);
    if (!m_state) return false;
    m_state->writing = true;
    // Only stored here; WriteEnd puts it into the file after the image.
    gif_set_comment(m_state->handle, kComment);
    return true;
}

bool CCodecGIF::OnBeginPage() {
    if (!m_state || !m_state->writing || m_pageCount >= 1) return false;
    if ((m_colorSpace != eColorIndexed && m_colorSpace != eColorGray) || m_bitsPerComponent != kGifBits)
        return false;
    if (m_width < 1 || m_width > kMaxGifSide || m_height < 1 || m_height > kMaxGifSide ||
        !IsWithinPixelBudget())
        return false;
    gif_handle* handle = m_state->handle;
    unsigned char* table = gif_allocate_colortable(kGifBits);
    if (table == nullptr) return false;
    if (m_palette && m_paletteSize > 0) {
        // Entries beyond 256 are dropped, as an 8-bit index cannot reach them.
        const int entries = std::min(m_paletteSize, 1 << kGifBits);
        std::memcpy(table, m_palette.get(), static_cast<std::size_t>(entries) * 3);
    } else {
        const int entries = 1 << kGifBits;
        for (int i = 0; i < entries; ++i) std::memset(table + 3 * i, i * 255 / (entries - 1), 3);
    }
    // A mask index of -1 survives the trip: masked it is 0xFFFF, which as a 16-bit signed value is
    // -1 again.
    gif_set_transparentcolor(handle, static_cast<std::int16_t>(m_maskIndex & 0xFFFF));
    gif_set_color_table(handle, kGifBits, table);
    gif_set_width(handle, static_cast<std::uint16_t>(m_width));
    gif_set_height(handle, static_cast<std::uint16_t>(m_height));
    // Size, colour table and transparent index must be set by now, because the header and the
    // graphic control extension go out here, ahead of the image they describe.
    if (gif_write_header(handle, 1) != kGifSuccess) return false;
    gif_write_tag(handle, kGifExtensionTag);
    gif_write_extension(handle, kGifGraphicControlLabel);
    m_rowSize = static_cast<unsigned long long>(m_width);
    m_convertedRowSize = RoundUpTo4(m_width);
    // Rows never encoded stay index 0.
    m_state->page.assign(m_convertedRowSize * static_cast<unsigned long long>(m_height), 0);
    return true;
}

bool CCodecGIF::OnEncode(int row, const unsigned char* data) {
    if (!m_state || m_state->page.empty() || data == nullptr || row < 0 || row >= m_height) return false;
    const std::size_t bufferRow = static_cast<std::size_t>(m_height - row - 1);
    // Copies the pixels only, so the padding keeps its zeros. With a width of 5 and a height of 3,
    // row 0 goes to offset 2 * 8 = 16.
    std::memcpy(m_state->page.data() + bufferRow * m_convertedRowSize, data,
                static_cast<std::size_t>(m_width));
    return true;
}

bool CCodecGIF::OnEndPage() {
    if (!m_state || m_state->page.empty()) return false;
    gif_handle* handle = m_state->handle;
    // The chain stops at the first failure, so no image data follow a tag that could not be
    // written.
    const bool written = gif_set_pixels(handle, m_state->page.data()) == kGifSuccess &&
                         gif_set_interlace(handle, 0) == kGifSuccess &&
                         gif_write_tag(handle, kGifImageTag) == kGifSuccess &&
                         gif_write_image(handle) == kGifSuccess;
    // Emptied on failure as well: a second OnEndPage or a late OnEncode is then refused.
    m_state->page = {};
    return written;
}

bool CCodecGIF::WriteEnd() {
    gif_handle* handle = m_state->handle;
    // Cleared before writing, so a failed ending is not tried again by the destructor.
    m_state->writing = false;
    const bool written = gif_write_tag(handle, kGifExtensionTag) == kGifSuccess &&
                         gif_write_extension(handle, kGifCommentLabel) == kGifSuccess &&
                         gif_write_tag(handle, kGifTrailerTag) == kGifSuccess;
    // Flush comes first in the condition so that it runs even when a write above failed.
    return m_output->Flush() && written;
}

bool CCodecGIF::OnClose() {
    if (!m_state) return false;
    const bool closed = !m_state->writing || WriteEnd();
    gif_destroy(m_state->handle);
    // Without the reset the destructor would destroy the same handle again.
    m_state.reset();
    return closed;
}

}  // namespace PDF
