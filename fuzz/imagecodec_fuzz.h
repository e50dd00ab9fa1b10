// The path that imagecodec_fuzzer feeds: the input as an image file, its
// codec chosen by content, opened, and every page selected with the data
// passed through and decoded (samples, stencil mask, soft mask, rows one by
// one); then the first page read into an image object of a new document and
// written back as PNG and JPEG. A stream longer than the page promises, or a
// page beyond the pixel budget, aborts; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF::Fuzzing {

// Pages decoded whole: enough for every branch of small images, few enough
// that a hostile header stays fast.
inline constexpr long long kMaxFuzzedCodecPixels = 1 << 18;
inline constexpr int kMaxFuzzedCodecPages = 4;

inline unsigned long long StreamLength(ZAZ::IBasicStream<unsigned char>* stream) {
    if (stream == nullptr) return 0;
    stream->Reset();
    std::vector<unsigned char> buffer(8192);
    unsigned long long total = 0;
    while (const unsigned long got = stream->Read(buffer.data(), static_cast<unsigned long>(buffer.size())))
        total += got;
    return total;
}

// Samples, masks and rows of the selected page; lengths the page's
// attributes bound.
inline void DecodePage(CCodec& codec) {
    const long long pixels = static_cast<long long>(codec.GetWidth()) * codec.GetHeight();
    if (pixels > kMaxImagePixels) std::abort();
    if (pixels > kMaxFuzzedCodecPixels) return;
    const unsigned long long rows = codec.GetRowSize() * static_cast<unsigned long long>(codec.GetHeight());
    if (StreamLength(codec.GetSamples()) > rows) std::abort();
    const unsigned long long maskRow = (static_cast<unsigned long long>(codec.GetWidth()) + 7) / 8;
    if (StreamLength(codec.GetMask()) > maskRow * static_cast<unsigned long long>(codec.GetHeight()))
        std::abort();
    if (StreamLength(codec.GetSMask()) > rows) std::abort();
    std::vector<unsigned char> row(codec.GetRowSize() + 1);
    for (int y = 0; y < codec.GetHeight(); ++y)
        if (!codec.Decode(y, row.data())) break;
}

// The first page read into a new image and written as PNG and JPEG.
inline void ReadAndWrite(ZAZ::IBasicStream<unsigned char>* file) {
    const CByteStreamPtr output = new ZAZ::CMemoryStream();
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Create(output, CTextString(), CTextString(), -1, 0, nullptr, nullptr, CString(), false))
        return;
    CImage image(document.GetFile()->CreateObject(0, 0, kNoObjectStream), &document);
    file->Reset();
    if (!image.Read(file) ||
        image.GetWidth() * static_cast<long long>(image.GetHeight()) > kMaxFuzzedCodecPixels)
        return;
    for (const char* name : {"out.png", "out.jpg"}) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
        image.Write(out.Get(), name, eCompressionByName);
    }
}

inline int FuzzImageCodec(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(file.Get()), false);
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, input.Get());
    if (!codec || !codec->Open(input.Get())) return 0;
    // A few bytes of GIF can declare a first page of the whole pixel budget,
    // whose samples take seconds to store in an image: only small first
    // pages are read into one.
    bool readBack = true;
    for (int page = 1; page <= std::min(codec->GetPageCount(), kMaxFuzzedCodecPages); ++page) {
        if (!codec->SetPage(page)) continue;
        const bool small =
            static_cast<long long>(codec->GetWidth()) * codec->GetHeight() <= kMaxFuzzedCodecPixels;
        if (page == 1) readBack = small;
        if (small) {
            codec->SetDecompress(false);
            StreamLength(codec->GetCompressedStream());
            codec->SetDecompress(true);
        }
        DecodePage(*codec);
    }
    codec->Close();
    if (readBack) ReadAndWrite(file.Get());
    return 0;
}

}  // namespace PDF::Fuzzing
