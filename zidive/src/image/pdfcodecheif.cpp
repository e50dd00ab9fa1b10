#include "image/pdfcodecheif.h"

#include <libheif/heif.h>

#include <cstring>
#include <string_view>

#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

namespace {

// Bytes of a stream's start looked at for the file-type box.
constexpr int kProbeBytes = 10;
constexpr int kProbeWindow = 9;

// libheif starts the codecs it was built with (HEVC, AV1 and more) as it is
// loaded, which costs every process time and memory: it is loaded on the
// first HEIF file instead, by the soname of the version it was built against.
constexpr const char* kLibheifName = CVRN_LIBHEIF_SONAME;

// The functions of libheif the codec calls, looked up once per process.
struct Libheif {
    Libheif();
    bool IsLoaded() const { return m_library && m_loaded; }

    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_reader) readFromReader = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_get_bits_per_pixel) bitsPerPixel = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;

private:
    template <class T>
    void Find(T& function, const char* name) {
        function = reinterpret_cast<T>(m_library->GetSymbolAddress(name));
        m_loaded = m_loaded && function != nullptr;
    }

    ZAZ::CObjectPtr<ZAZ::CDynamicLibrary> m_library;
    bool m_loaded = false;
};

Libheif::Libheif() : m_library(new ZAZ::CDynamicLibrary(kLibheifName)) {
    if (!m_library->IsValid()) return;
    m_loaded = true;
    Find(contextAlloc, "heif_context_alloc");
    Find(contextFree, "heif_context_free");
    Find(readFromReader, "heif_context_read_from_reader");
    Find(primaryImageHandle, "heif_context_get_primary_image_handle");
    Find(handleRelease, "heif_image_handle_release");
    Find(handleWidth, "heif_image_handle_get_width");
    Find(handleHeight, "heif_image_handle_get_height");
    Find(decodeImage, "heif_decode_image");
    Find(imageRelease, "heif_image_release");
    Find(imageWidth, "heif_image_get_width");
    Find(imageHeight, "heif_image_get_height");
    Find(bitsPerPixel, "heif_image_get_bits_per_pixel");
    Find(planeReadonly, "heif_image_get_plane_readonly");
}

// Null when libheif cannot be loaded or lacks a function, which is logged.
const Libheif* LoadLibheif() {
    // Never destroyed: libheif stays loaded until the process ends, and what
    // its codecs allocated stays reachable.
    static const Libheif* const libheif = new Libheif();
    if (libheif->IsLoaded()) return libheif;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to open HEIF image: {} cannot be loaded", kLibheifName);
    return nullptr;
}

// libheif pulls the file's bytes from a library stream through these.
ZAZ::CBufferedInputStream* StreamOf(void* userdata) {
    return static_cast<ZAZ::CBufferedInputStream*>(userdata);
}

int64_t GetPosition(void* userdata) {
    return StreamOf(userdata)->Tell();
}

// 0 when exactly size bytes arrived, else 1.
int ReadBytes(void* data, size_t size, void* userdata) {
    const unsigned long got =
        StreamOf(userdata)->Read(static_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    return got == size ? 0 : 1;
}

// 0 when the stream moved there, else 1.
int SeekTo(int64_t position, void* userdata) {
    return StreamOf(userdata)->Seek(position) ? 0 : 1;
}

heif_reader_grow_status WaitForFileSize(int64_t target, void* userdata) {
    return StreamOf(userdata)->GetLength() >= target ? heif_reader_grow_status_size_reached
                                                     : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kReader = {1, GetPosition, ReadBytes, SeekTo, WaitForFileSize};

bool Succeeded(const heif_error& error) {
    if (error.code == heif_error_Ok) return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to open image, error {:d}: {}",
                   static_cast<int>(error.code), error.message ? error.message : "");
    return false;
}

}  // namespace

// The libheif objects of an open file, released in reverse order: the image,
// its handle, the context, the stream it reads.
struct Handle {
    Handle(const Libheif& library, const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>& input)
        : libheif(library), stream(input), context(library.contextAlloc()) {}
    ~Handle() {
        if (image) libheif.imageRelease(image);
        if (imageHandle) libheif.handleRelease(imageHandle);
        if (context) libheif.contextFree(context);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    const Libheif& libheif;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream;
    heif_context* context;
    heif_image_handle* imageHandle = nullptr;
    heif_image* image = nullptr;
};

CCodecHEIF::CCodecHEIF(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

CCodecHEIF::~CCodecHEIF() = default;

bool CCodecHEIF::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    if (!stream->Reset()) return false;
    unsigned char bytes[kProbeBytes];
    const unsigned long got = stream->Read(bytes, kProbeBytes);
    char text[kProbeWindow];
    for (int i = 0; i < kProbeWindow; ++i) {
        const auto value = static_cast<signed char>(bytes[i]);
        text[i] = static_cast<unsigned long>(i) < got && value > 31 ? static_cast<char>(value) : ' ';
    }
    return std::string_view(text, kProbeWindow).find("ftyp") != std::string_view::npos;
}

bool CCodecHEIF::OnOpen(ZAZ::CBufferedInputStream* stream) {
    const Libheif* libheif = LoadLibheif();
    if (!libheif || !stream->Reset()) return false;
    auto handle = std::make_unique<Handle>(*libheif, ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(stream));
    if (!handle->context || !Succeeded(libheif->readFromReader(handle->context, &kReader, stream, nullptr)) ||
        !Succeeded(libheif->primaryImageHandle(handle->context, &handle->imageHandle)))
        return false;
    // libheif would decode a page of any size: the budget of decoded pages
    // holds before it does.
    const long long pixels = static_cast<long long>(libheif->handleWidth(handle->imageHandle)) *
                             libheif->handleHeight(handle->imageHandle);
    if (pixels > kMaxImagePixels) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to open image of {:d} pixels", pixels);
        return false;
    }
    if (!Succeeded(libheif->decodeImage(handle->imageHandle, &handle->image, heif_colorspace_RGB,
                                        heif_chroma_interleaved_RGB, nullptr)))
        return false;
    m_handle = std::move(handle);
    return SetAttributes();
}

bool CCodecHEIF::SetAttributes() {
    const Libheif& libheif = m_handle->libheif;
    const heif_image* image = m_handle->image;
    m_width = libheif.imageWidth(image, heif_channel_interleaved);
    m_height = libheif.imageHeight(image, heif_channel_interleaved);
    m_colorSpace = eColorRGB;
    m_componentsPerPixel = 3;
    m_bitsPerComponent = libheif.bitsPerPixel(image, heif_channel_interleaved) / 3;
    m_xDPI = m_yDPI = kDefaultResolution;
    m_pageCount = 1;
    int stride = 0;
    m_plane = libheif.planeReadonly(image, heif_channel_interleaved, &stride);
    m_rowSize =
        (static_cast<unsigned long long>(m_width) * 3 * static_cast<unsigned>(m_bitsPerComponent) + 7) / 8;
    m_convertedRowSize = static_cast<unsigned long long>(stride);
    return m_plane && m_convertedRowSize >= m_rowSize;
}

bool CCodecHEIF::OnSetPage(int page) {
    return page == 1 && m_handle && SetAttributes();
}

bool CCodecHEIF::OnDecode(int row, unsigned char* data) {
    if (!m_handle || !m_plane || row < 0 || row >= m_height) return false;
    std::memcpy(data, m_plane + static_cast<unsigned long long>(row) * m_convertedRowSize, m_rowSize);
    return true;
}

bool CCodecHEIF::OnClose() {
    m_handle.reset();
    m_plane = nullptr;
    return false;
}

}  // namespace PDF
