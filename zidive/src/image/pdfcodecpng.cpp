/*
 * Reads and writes one-page PNG files through libpng, which is looked up at run time. For reading,
 * OnOpen checks the signature and creates libpng's structures, OnSetPage takes the header and
 * decodes the whole image into memory, and OnDecode copies single rows out of it. For writing,
 * OnCreate makes the structures, OnBeginPage writes the header, OnEncode passes rows on as they
 * come and OnEndPage finishes the file. Both directions share one TPngState, released by OnClose
 * or else by the destructor. A libpng error is reported to the error context, then jumps back into
 * the helper function that made the call, which returns false.
 */
#include "image/pdfcodecpng.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/pdfpackedsamples.h"
#include "radeze/bsedynlib.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

// libpng's structures of one file. Every function that calls libpng sets
// libpng's return point itself and holds nothing with a destructor: libpng
// leaves a failed call by longjmp, which must not cross C++ frames.
struct TPngState {
    // At most one of the two flags is set, as soon as png exists. They tell Destroy which of
    // libpng's two destroy functions fits the structure.
    bool reading = false;
    bool writing = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Writing: the PLTE block handed to libpng, freed with the page.
    png_colorp palette = nullptr;
    // Reading: the decoded image, one block per row.
    png_bytepp rows = nullptr;
    // Rows allocated so far, which is less than the image height when an allocation fails midway.
    png_uint_32 rowCount = 0;
    // Bytes of a decoded row after the requested transformations, as libpng will write it.
    png_size_t rowBytes = 0;
    // Writing: a row of indices brought within the palette.
    std::vector<unsigned char> clampedRow;
};

namespace {

// libpng is loaded by its soname on the first PNG file read or written
// instead of linked, so that hosts that never meet one do not load it at
// start; without it no PNG file opens or is created.
#define CVRN_LIBPNG_FUNCTIONS(F)      \
    F(png_calloc)                     \
    F(png_create_info_struct)         \
    F(png_create_read_struct)         \
    F(png_create_write_struct)        \
    F(png_destroy_read_struct)        \
    F(png_destroy_write_struct)       \
    F(png_error)                      \
    F(png_free)                       \
    F(png_get_IHDR)                   \
    F(png_get_PLTE)                   \
    F(png_get_error_ptr)              \
    F(png_get_io_ptr)                 \
    F(png_get_pHYs)                   \
    F(png_get_rowbytes)               \
    F(png_get_valid)                  \
    F(png_longjmp)                    \
    F(png_malloc)                     \
    F(png_read_image)                 \
    F(png_read_info)                  \
    F(png_read_update_info)           \
    F(png_set_IHDR)                   \
    F(png_set_PLTE)                   \
    F(png_set_crc_action)             \
    F(png_set_expand_gray_1_2_4_to_8) \
    F(png_set_interlace_handling)     \
    F(png_set_longjmp_fn)             \
    F(png_set_pHYs)                   \
    F(png_set_read_fn)                \
    F(png_set_sig_bytes)              \
    F(png_set_strip_16)               \
    F(png_set_tRNS)                   \
    F(png_set_tRNS_to_alpha)          \
    F(png_set_text)                   \
    F(png_set_user_limits)            \
    F(png_set_write_fn)               \
    F(png_write_end)                  \
    F(png_write_info)                 \
    F(png_write_rows)

// Calls go through this table, so a further libpng function has to be added to the list above
// before it can be used.
CVRN_LOADED_FUNCTION_TABLE(TLibPng, CVRN_LIBPNG_SONAME, ZAZ::Logging::sz_Zidive, CVRN_LIBPNG_FUNCTIONS);

// libpng's functions, where a structure of libpng proves them loaded.
const TLibPng& LibPng() {
    return *ZAZ::LoadedFunctions<TLibPng>();
}

// The return point of libpng's longjmp for png, as png_jmpbuf names it.
std::jmp_buf& JumpBuffer(png_structp png) {
    // The buffer lives inside png and the latest setjmp overwrites it. A helper that skipped its
    // own setjmp would leave the buffer of a function that has already returned, and jumping there
    // is undefined.
    return *LibPng().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

constexpr TPDFErrorCode kPngError = 0x8A0F0000;
constexpr TPDFErrorCode kPngWarning = 0x0A0F8000;

// The PNG signature's first bytes, which tell the format (compared here, so
// that telling it loads no libpng).
constexpr int kSignatureBytes = 4;
constexpr png_byte kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G'};
constexpr double kMetresPerInch = 0.0254;
// Four-byte integers of PNG files stop at 2^31 - 1.
constexpr unsigned long kMaxPngField = 0x7FFFFFFF;
// A stored resolution below this many dots per inch is ignored in favour of the default one.
constexpr double kMinResolution = 12.0;

constexpr char kTitle[] = "Image written by PDF Gantrel SDK";
constexpr char kAuthor[] = "Calvorin AG";
constexpr char kDescription[] = "https://www.calvorin.com";

// The context is the error pointer handed over when the structure was created. The message may be
// null and is then reported as empty text.
void ReportPngMessage(png_structp png, TPDFErrorCode code, const char* message) {
    auto* context = static_cast<ZAZ::IErrorContext*>(LibPng().png_get_error_ptr(png));
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(code, "msg", message != nullptr ? message : ""));
}

// The callbacks installed into libpng.
void user_error_fn(png_structp png, png_const_charp message) {
    // Reporting comes first because the jump does not return. libpng relies on an error handler
    // not coming back to it.
    ReportPngMessage(png, kPngError, message);
    LibPng().png_longjmp(png, 1);
}

void user_warning_fn(png_structp png, png_const_charp message) {
    ReportPngMessage(png, kPngWarning, message);
}

// A short read is an error, so a file cut off within its image data fails the page instead of
// giving a partial image.
void user_read_fn(png_structp png, png_bytep data, png_size_t length) {
    auto* input = static_cast<ZAZ::CBufferedInputStream*>(LibPng().png_get_io_ptr(png));
    if (input->ReadAll(data, static_cast<unsigned long>(length)) != length)
        LibPng().png_error(png, "Read error.");
}

void user_write_fn(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<ZAZ::CBufferedOutputStream*>(LibPng().png_get_io_ptr(png));
    if (!output->WriteAll(data, static_cast<unsigned long>(length))) LibPng().png_error(png, "Write error.");
}

// Has to be supplied although it does little: without a flush function libpng falls back to one
// that treats the stream pointer as a C FILE.
void user_flush_fn(png_structp png) {
    auto* output = static_cast<ZAZ::CBufferedOutputStream*>(LibPng().png_get_io_ptr(png));
    if (!output->Flush()) LibPng().png_error(png, "Write error.");
}

// What the header of a file says, as the codec's page takes it.
struct TPngPage {
    png_uint_32 width = 0, height = 0;
    int bits = 0;
    TPDFColorSpace colorSpace = eColorGray;
    int components = 0;
    // Borrowed from libpng's info structure, so OnSetPage copies the entries. Stays null for a
    // palette image with transparency, which is expanded to RGB with alpha.
    png_colorp palette = nullptr;
    int paletteSize = 0;
    bool resolution = false;
    double xDPI = 0, yDPI = 0;
    // Row size as stored in the file, before any transformation.
    png_size_t fileRowBytes = 0;
};

// The transformations of a gray, RGB or palette page with transparency.
void ExpandTransparency(png_structp png, int colorType, TPngPage& page) {
    // For gray and RGB the tRNS chunk names one colour that becomes fully transparent; for a
    // palette it lists an alpha per entry. Either way libpng delivers an alpha channel, hence the
    // extra component below.
    LibPng().png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        // Gray with alpha exists only at 8 or 16 bits. A 2-bit sample of 1 becomes 85, the same
        // third of the full 255.
        if (page.bits < 8) {
            LibPng().png_set_expand_gray_1_2_4_to_8(png);
            page.bits = 8;
        }
        page.colorSpace = eColorGrayAlpha;
        page.components = 2;
    } else {
        // Palette entries expand to 8-bit RGB; 16-bit RGB is narrowed below.
        if (colorType == PNG_COLOR_TYPE_PALETTE) page.bits = 8;
        page.colorSpace = eColorRGBAlpha;
        page.components = 4;
    }
}

void TakeColorType(png_structp png, png_infop info, int colorType, TPngPage& page) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            page.colorSpace = eColorGray;
            page.components = 1;
            break;
        case PNG_COLOR_TYPE_RGB:
            page.colorSpace = eColorRGB;
            page.components = 3;
            break;
        case PNG_COLOR_TYPE_PALETTE:
            page.colorSpace = eColorIndexed;
            page.components = 1;
            // Sets a pointer into libpng's own memory; nothing is copied here.
            LibPng().png_get_PLTE(png, info, &page.palette, &page.paletteSize);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            page.colorSpace = eColorGrayAlpha;
            page.components = 2;
            break;
        // Only RGB with alpha is left, since libpng refuses a header with an undefined colour
        // type.
        default:
            page.colorSpace = eColorRGBAlpha;
            page.components = 4;
    }
}

void TakeResolution(png_structp png, png_infop info, TPngPage& page) {
    png_uint_32 x = 0, y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // Without the metre unit the two numbers give just the pixel's aspect ratio, from which no
    // resolution follows.
    if (LibPng().png_get_pHYs(png, info, &x, &y, &unit) == 0 || unit != PNG_RESOLUTION_METER) return;
    page.resolution = true;
    // For example, 11811 pixels per metre × 0.0254 gives 299.9994 dots per inch.
    page.xDPI = x * kMetresPerInch;
    page.yDPI = y * kMetresPerInch;
}

// Reads the header and requests the transformations; false on a libpng
// error.
bool ReadHeader(TPngState* state, TPngPage* page) {
    png_structp png = state->png;
    png_infop info = state->info;
    // setjmp gives 0 on the direct call and nonzero when a libpng call below fails. Nothing read
    // so far is undone then; the structures stay in the state for Destroy.
    if (setjmp(JumpBuffer(png))) return false;
    LibPng().png_read_info(png, info);
    int colorType = 0, interlace = 0;
    LibPng().png_get_IHDR(png, info, &page->width, &page->height, &page->bits, &colorType, &interlace,
                          nullptr, nullptr);
    if (LibPng().png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        ExpandTransparency(png, colorType, *page);
    else
        TakeColorType(png, info, colorType, *page);
    TakeResolution(png, info, *page);
    // Plain gray alone keeps 16 bits. The other models are cut to the high byte, so 0x80FF becomes
    // 0x80. Gray with transparency was already turned into gray with alpha above and is cut as
    // well.
    if (page->colorSpace != eColorGray && page->bits > 8) {
        page->bits = 8;
        LibPng().png_set_strip_16(png);
    }
    // Must be asked before png_read_update_info, which changes the info structure to the
    // transformed layout; the second query below then gives the size to allocate.
    page->fileRowBytes = LibPng().png_get_rowbytes(png, info);
    // Damaged image data are used with a warning; damaged ancillary chunks
    // are dropped with one.
    LibPng().png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_WARN_DISCARD);
    // Has to precede png_read_update_info, which fixes the transformations, so that png_read_image
    // merges the passes of an interlaced file.
    LibPng().png_set_interlace_handling(png);
    LibPng().png_read_update_info(png, info);
    state->rowBytes = LibPng().png_get_rowbytes(png, info);
    return true;
}

// Allocates the rows and decodes the image into them; false on a libpng
// error (the rows allocated stay for FreeRows).
bool ReadImage(TPngState* state, png_uint_32 height) {
    png_structp png = state->png;
    if (setjmp(JumpBuffer(png))) return false;
    // The pointer is stored in the state at once, so that FreeRows finds it after a jump out of
    // the loop below.
    state->rows = static_cast<png_bytepp>(LibPng().png_calloc(png, height * sizeof(png_bytep)));
    for (png_uint_32 y = 0; y < height; ++y) {
        // Left uncleared but for the last byte, whose padding bits libpng
        // keeps: it writes every row before the image counts as read, and
        // memory that no data reach is never touched.
        state->rows[y] = static_cast<png_bytep>(LibPng().png_malloc(png, state->rowBytes));
        if (state->rowBytes > 0) state->rows[y][state->rowBytes - 1] = 0;
        // Counted only after the allocation succeeded. If row 5 fails, rowCount is 5 and FreeRows
        // releases rows 0 to 4.
        state->rowCount = y + 1;
    }
    // Needs all rows at once, because an interlaced image comes in several passes over the whole
    // height.
    LibPng().png_read_image(png, state->rows);
    return true;
}

// Needs the png structure the rows were allocated with, so it has to run before that is destroyed.
// Calling it again does nothing.
void FreeRows(TPngState* state) {
    if (state->rows == nullptr) return;
    for (png_uint_32 y = 0; y < state->rowCount; ++y) LibPng().png_free(state->png, state->rows[y]);
    LibPng().png_free(state->png, state->rows);
    state->rows = nullptr;
    state->rowCount = 0;
}

// On failure the state may be half built; the caller keeps it so that Destroy can release what
// exists. The input must outlive the state, as libpng holds only its pointer.
bool CreateRead(TPngState* state, ZAZ::IErrorContext* context, ZAZ::CBufferedInputStream* input) {
    // Must come before the first use of LibPng(), which dereferences the table without a check.
    if (!ZAZ::LoadedFunctions<TLibPng>()) return false;
    // libpng compares the version string compiled in here with its own and returns null if they
    // are incompatible, which matters for a library found at run time.
    state->png =
        LibPng().png_create_read_struct(PNG_LIBPNG_VER_STRING, context, user_error_fn, user_warning_fn);
    if (state->png == nullptr) return false;
    state->reading = true;
    if (setjmp(JumpBuffer(state->png))) return false;
    state->info = LibPng().png_create_info_struct(state->png);
    if (state->info == nullptr) return false;
    // No side longer than a PDF image's; the page's pixels are checked
    // against the budget before anything is allocated for them.
    LibPng().png_set_user_limits(state->png, kMaxImageSide, kMaxImageSide);
    LibPng().png_set_read_fn(state->png, input, user_read_fn);
    // HasSignature has already consumed these 4 of the signature's 8 bytes. libpng then checks
    // just the other 4; without this call it would look for the signature in the wrong place.
    LibPng().png_set_sig_bytes(state->png, kSignatureBytes);
    return true;
}

// Mirrors CreateRead: the caller keeps a half-built state, and the output must outlive it.
bool CreateWrite(TPngState* state, ZAZ::IErrorContext* context, ZAZ::CBufferedOutputStream* output) {
    if (!ZAZ::LoadedFunctions<TLibPng>()) return false;
    state->png =
        LibPng().png_create_write_struct(PNG_LIBPNG_VER_STRING, context, user_error_fn, user_warning_fn);
    if (state->png == nullptr) return false;
    state->writing = true;
    if (setjmp(JumpBuffer(state->png))) return false;
    state->info = LibPng().png_create_info_struct(state->png);
    if (state->info == nullptr) return false;
    LibPng().png_set_write_fn(state->png, output, user_write_fn, user_flush_fn);
    return true;
}

// What a written page is made of.
struct TPngWrite {
    png_uint_32 width = 0, height = 0;
    int bits = 0;
    int colorType = 0;
    const unsigned char* palette = nullptr;
    int paletteSize = 0;
    // Alpha of the first palette entries (tRNS); none when count is 0.
    const unsigned char* alpha = nullptr;
    int alphaCount = 0;
    // Pixels per metre; 0 without a resolution.
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
};

bool WriteHeader(TPngState* state, const TPngWrite* page) {
    png_structp png = state->png;
    png_infop info = state->info;
    if (setjmp(JumpBuffer(png))) return false;
    // Comes first because libpng checks the palette and transparency against the colour type and
    // depth set here. It also refuses depths the type does not allow, such as 4-bit RGB.
    LibPng().png_set_IHDR(png, info, page->width, page->height, page->bits, page->colorType,
                          PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (page->palette != nullptr) {
        // Kept in the state instead of a local variable, so that the block is still freed when a
        // later call jumps out of this function.
        state->palette = static_cast<png_colorp>(
            LibPng().png_malloc(png, static_cast<png_alloc_size_t>(page->paletteSize) * sizeof(png_color)));
        for (int i = 0; i < page->paletteSize; ++i) {
            state->palette[i].red = page->palette[3 * i];
            state->palette[i].green = page->palette[3 * i + 1];
            state->palette[i].blue = page->palette[3 * i + 2];
        }
        LibPng().png_set_PLTE(png, info, state->palette, page->paletteSize);
    }
    if (page->alphaCount > 0)
        LibPng().png_set_tRNS(png, info, const_cast<png_bytep>(page->alpha), page->alphaCount, nullptr);
    png_text texts[3] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<png_charp>("Title");
    texts[0].text = const_cast<png_charp>(kTitle);
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<png_charp>("Author");
    texts[1].text = const_cast<png_charp>(kAuthor);
    texts[2].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[2].key = const_cast<png_charp>("Description");
    texts[2].text = const_cast<png_charp>(kDescription);
    // libpng copies the texts, so the array may end with this function.
    LibPng().png_set_text(png, info, texts, 3);
    // Both directions are needed; with either at 0 the file gets no resolution.
    if (page->xPerMetre > 0 && page->yPerMetre > 0)
        LibPng().png_set_pHYs(png, info, page->xPerMetre, page->yPerMetre, PNG_RESOLUTION_METER);
    // Writes everything set above, so it must follow all the settings and precede the first row.
    LibPng().png_write_info(png, info);
    return true;
}

// The cast only satisfies libpng's signature: it copies the row into its own buffer before
// filtering, so the caller's bytes stay unchanged.
bool WriteRow(TPngState* state, const unsigned char* data) {
    png_structp png = state->png;
    if (setjmp(JumpBuffer(png))) return false;
    auto row = const_cast<png_bytep>(data);
    LibPng().png_write_rows(png, &row, 1);
    return true;
}

bool WriteEnd(TPngState* state) {
    png_structp png = state->png;
    if (setjmp(JumpBuffer(png))) return false;
    LibPng().png_write_end(png, state->info);
    return true;
}

void FreePalette(TPngState* state) {
    if (state->palette == nullptr) return;
    LibPng().png_free(state->png, state->palette);
    state->palette = nullptr;
}

// Rows and palette go first, since freeing them needs png. When libpng did not load, both are null
// and neither flag is set, so LibPng() is not touched. The info pointer is passed on only if that
// structure was created.
void Destroy(TPngState* state) {
    FreeRows(state);
    FreePalette(state);
    png_infopp info = state->info != nullptr ? &state->info : nullptr;
    if (state->reading) LibPng().png_destroy_read_struct(&state->png, info, nullptr);
    if (state->writing) LibPng().png_destroy_write_struct(&state->png, info);
}

// Consumes the bytes it compares, so the stream must stand at the start of the file. A file
// shorter than 4 bytes does not match.
bool HasSignature(ZAZ::CBufferedInputStream* stream) {
    png_byte bytes[kSignatureBytes] = {};
    return stream->ReadAll(bytes, kSignatureBytes) == kSignatureBytes &&
           std::memcmp(bytes, kSignature, kSignatureBytes) == 0;
}

// The PNG colour type of a colour model; -1 for a model PNG cannot hold.
int PngColorType(TPDFColorSpace colorSpace) {
    switch (colorSpace) {
        case eColorGray:
            return PNG_COLOR_TYPE_GRAY;
        case eColorGrayAlpha:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case eColorRGB:
            return PNG_COLOR_TYPE_RGB;
        case eColorRGBAlpha:
            return PNG_COLOR_TYPE_RGB_ALPHA;
        case eColorIndexed:
            return PNG_COLOR_TYPE_PALETTE;
        default:
            return -1;
    }
}

}  // namespace

CCodecPNG::CCodecPNG(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

CCodecPNG::~CCodecPNG() {
    if (m_state) Destroy(m_state.get());
}

bool CCodecPNG::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    return HasSignature(stream);
}

bool CCodecPNG::OnOpen(ZAZ::CBufferedInputStream* stream) {
    if (!HasSignature(stream)) return false;
    auto state = std::make_unique<TPngState>();
    const bool created = CreateRead(state.get(), m_pErrorContext, stream);
    // Stored even after a failure, so that OnClose or the destructor releases whatever was
    // created.
    m_state = std::move(state);
    if (!created) return false;
    m_pageCount = 1;
    return true;
}

bool CCodecPNG::OnSetPage(int) {
    if (!m_state || !m_state->reading) return false;
    // The image is read once; selecting it again keeps it.
    if (m_state->rows != nullptr) return true;
    Clear();
    TPngPage page;
    if (!ReadHeader(m_state.get(), &page)) return false;
    // libpng refuses sides of 0 or above 2^31 - 1, so the values fit an int.
    m_width = static_cast<int>(page.width);
    m_height = static_cast<int>(page.height);
    m_bitsPerComponent = page.bits;
    m_colorSpace = page.colorSpace;
    m_componentsPerPixel = page.components;
    if (page.palette != nullptr && page.paletteSize > 0) {
        m_palette = std::make_unique<unsigned char[]>(static_cast<std::size_t>(page.paletteSize) * 3);
        for (int i = 0; i < page.paletteSize; ++i) {
            m_palette[3 * i] = page.palette[i].red;
            m_palette[3 * i + 1] = page.palette[i].green;
            m_palette[3 * i + 2] = page.palette[i].blue;
        }
        m_paletteSize = page.paletteSize;
    }
    // Decided for each direction separately. For example, 400 pixels per metre are 10.16 dots per
    // inch, below the minimum, so the default is taken.
    m_xDPI = page.resolution && page.xDPI >= kMinResolution ? page.xDPI : m_defaultResolution;
    m_yDPI = page.resolution && page.yDPI >= kMinResolution ? page.yDPI : m_defaultResolution;
    // Rounded up to whole bytes: 10 pixels of 1-bit gray need (10 + 7) / 8 = 2 bytes.
    m_rowSize = (static_cast<unsigned long long>(m_bitsPerComponent) *
                     static_cast<unsigned long long>(m_componentsPerPixel) * page.width +
                 7) /
                8;
    // Differs from the row size when libpng converts. A 16-bit RGB row of 100 pixels takes 600
    // bytes in the file and 300 in the page.
    m_convertedRowSize = page.fileRowBytes;
    // OnDecode copies m_rowSize bytes out of rows that are rowBytes long, so a larger m_rowSize
    // would read past their end.
    if (m_rowSize > m_state->rowBytes) return false;
    if (!IsWithinPixelBudget()) {
        ZAZ::IErrorContext::ReportError(m_pErrorContext,
                                        new ZAZ::CError(kPngError, "msg", "Image exceeds the pixel budget."));
        return false;
    }
    if (!ReadImage(m_state.get(), page.height)) {
        FreeRows(m_state.get());
        return false;
    }
    m_fileCompression = eCompressionFlate;
    return true;
}

bool CCodecPNG::OnDecode(int row, unsigned char* data) {
    // The sign is tested before the cast, which would turn a negative row into a large number.
    // Rows can be fetched in any order and repeatedly.
    if (!m_state || m_state->rows == nullptr || row < 0 || static_cast<png_uint_32>(row) >= m_state->rowCount)
        return false;
    std::memcpy(data, m_state->rows[row], static_cast<std::size_t>(m_rowSize));
    return true;
}

bool CCodecPNG::OnCreate(ZAZ::IBasicStream<unsigned char>*) {
    auto state = std::make_unique<TPngState>();
    // The write callbacks cast libpng's pointer back to the buffered stream, so m_output is passed
    // here and not the unbuffered argument.
    const bool created = CreateWrite(state.get(), m_pErrorContext, m_output.Get());
    m_state = std::move(state);
    return created;
}

bool CCodecPNG::OnBeginPage() {
    // A PNG file holds one image, so a second page is refused.
    if (!m_state || !m_state->writing || m_pageCount >= 1) return false;
    TPngWrite page;
    page.colorType = PngColorType(m_colorSpace);
    if (page.colorType < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid colorspace.");
        return false;
    }
    // A negative side turns into a number above 2^31 - 1, which libpng refuses in WriteHeader, as
    // it does 0.
    page.width = static_cast<png_uint_32>(m_width);
    page.height = static_cast<png_uint_32>(m_height);
    page.bits = m_bitsPerComponent;
    // The mask index becomes the one transparent entry.
    std::vector<unsigned char> alpha;
    if (m_colorSpace == eColorIndexed) {
        page.palette = m_palette.get();
        page.paletteSize = m_paletteSize;
        if (m_maskIndex >= 0 && m_maskIndex < m_paletteSize) {
            // Mask index 3 gives the alphas 255, 255, 255, 0. Palette entries after the last alpha
            // listed count as opaque, so the list can end there.
            alpha.assign(static_cast<std::size_t>(m_maskIndex) + 1, 255);
            alpha.back() = 0;
            page.alpha = alpha.data();
            page.alphaCount = static_cast<int>(alpha.size());
        }
    }
    // Dots per inch over 0.0254 gives pixels per metre: 300 corresponds to about 11811. A result
    // of 0 leaves the resolution out of the file.
    page.xPerMetre = static_cast<png_uint_32>(ResolutionField(m_xDPI, 1 / kMetresPerInch, kMaxPngField));
    page.yPerMetre = static_cast<png_uint_32>(ResolutionField(m_yDPI, 1 / kMetresPerInch, kMaxPngField));
    // page only borrows the alpha vector, which must live until this returns. A libpng error lands
    // inside WriteHeader, so the vector is still destroyed normally here.
    if (!WriteHeader(m_state.get(), &page)) return false;
    // Both sizes are equal because rows are written as they come, without conversion. Five 4-bit
    // indices take 20 bits, thus 3 bytes.
    m_rowSize = m_convertedRowSize = (static_cast<unsigned long long>(m_bitsPerComponent) *
                                          static_cast<unsigned long long>(m_componentsPerPixel) *
                                          static_cast<unsigned long long>(m_width) +
                                      7) /
                                     8;
    return true;
}

// Indices beyond the palette, which libpng refuses, take its last entry.
const unsigned char* CCodecPNG::ClampIndices(const unsigned char* data) {
    const int bits = m_bitsPerComponent;
    // With a full palette, such as 16 entries at 4 bits, no index can be too large and the
    // caller's row is used directly.
    if (m_colorSpace != eColorIndexed || m_paletteSize < 1 || m_paletteSize >= 1 << bits) return data;
    const auto last = static_cast<std::uint64_t>(m_paletteSize - 1);
    std::vector<unsigned char>& row = m_state->clampedRow;
    // The caller's row is const, so the changes go into a copy. It belongs to the state and holds
    // until the next row is clamped.
    row.assign(data, data + m_rowSize);
    for (unsigned long long x = 0; x < static_cast<unsigned long long>(m_width); ++x) {
        const unsigned long long bit = x * static_cast<unsigned long long>(bits);
        // With 10 entries at 4 bits, last is 9 and an index of 12 is written as 9.
        if (PackedSample(data, bit, bits) > last) PutPackedSample(row.data(), bit, bits, last);
    }
    return row.data();
}

// The row number is ignored: libpng writes rows in the order they arrive, so they must come from
// top to bottom, each with m_rowSize bytes. The state is tested first because ClampIndices uses
// it.
bool CCodecPNG::OnEncode(int, const unsigned char* data) {
    return m_state && m_state->writing && data != nullptr && WriteRow(m_state.get(), ClampIndices(data));
}

bool CCodecPNG::OnEndPage() {
    if (!m_state || !m_state->writing) return false;
    const bool ended = WriteEnd(m_state.get());
    // Freed whether or not the ending succeeded; clearing the pointer keeps Destroy from freeing
    // it again.
    FreePalette(m_state.get());
    return ended;
}

// Returns false when there is no state, as on a second call. Resetting the state also keeps the
// destructor from destroying it twice.
bool CCodecPNG::OnClose() {
    if (!m_state) return false;
    Destroy(m_state.get());
    m_state.reset();
    return true;
}

}  // namespace PDF
