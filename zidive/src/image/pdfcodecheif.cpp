#include "image/pdfcodecheif.h"

#include <libheif/heif_cxx.h>

#include <cstring>
#include <string_view>

#include "radeze/bselog.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

// Lets libheif pull the file's bytes from a library stream.
class Reader : public heif::Context::Reader {
public:
    explicit Reader(const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>& stream) : m_stream(stream) {
        if (m_stream) m_stream->Reset();
    }

    int64_t get_position() const override { return m_stream ? m_stream->Tell() : 0; }

    // 0 when exactly size bytes arrived, else 1.
    int read(void* data, size_t size) override {
        if (!m_stream) return size > 0 ? 1 : 0;
        const unsigned long got =
            m_stream->Read(static_cast<unsigned char*>(data), static_cast<unsigned long>(size));
        return got == size ? 0 : 1;
    }

    // 0 when the stream moved there, else 1.
    int seek(int64_t position) override { return m_stream && m_stream->Seek(position) ? 0 : 1; }

    heif_reader_grow_status wait_for_file_size(int64_t target) override {
        const long long length = m_stream ? m_stream->GetLength() : 0;
        return length >= target ? heif_reader_grow_status_size_reached
                                : heif_reader_grow_status_size_beyond_eof;
    }

private:
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_stream;
};

// Members are released in reverse order: the image, its handle, the reader
// with its stream, the context.
struct Handle {
    explicit Handle(const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>& stream) : reader(stream) {}

    heif::Context context;
    Reader reader;
    heif::ImageHandle imageHandle;
    heif::Image image;
};

namespace {

// Bytes of a stream's start looked at for the file-type box.
constexpr int kProbeBytes = 10;
constexpr int kProbeWindow = 9;

}  // namespace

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
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(stream);
    auto handle = std::make_unique<Handle>(input);
    try {
        handle->context.read_from_reader(handle->reader);
        handle->imageHandle = handle->context.get_primary_image_handle();
        if (handle->imageHandle.empty()) return false;
        // libheif would decode a page of any size: the budget of decoded
        // pages holds before it does.
        const long long pixels =
            static_cast<long long>(handle->imageHandle.get_width()) * handle->imageHandle.get_height();
        if (pixels > kMaxImagePixels) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to open image of {:d} pixels", pixels);
            return false;
        }
        handle->image = handle->imageHandle.decode_image(heif_colorspace_RGB, heif_chroma_interleaved_RGB);
    } catch (const heif::Error& error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to open image, error {:d}: {}",
                       static_cast<int>(error.get_code()), error.get_message());
        return false;
    }
    m_handle = std::move(handle);
    return SetAttributes();
}

bool CCodecHEIF::SetAttributes() {
    heif::Image& image = m_handle->image;
    m_width = image.get_width(heif_channel_interleaved);
    m_height = image.get_height(heif_channel_interleaved);
    m_colorSpace = eColorRGB;
    m_componentsPerPixel = 3;
    m_bitsPerComponent = image.get_bits_per_pixel(heif_channel_interleaved) / 3;
    m_xDPI = m_yDPI = kDefaultResolution;
    m_pageCount = 1;
    int stride = 0;
    m_plane = image.get_plane(heif_channel_interleaved, &stride);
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
