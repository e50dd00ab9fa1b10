// The path that jbig2file_fuzzer feeds: the input read as a JBIG2 file by the
// JBIG2 codec (each of its first pages selected, its samples made and its
// rows decoded), then the pages written as a new JBIG2 file and read back. A
// page beyond the pixel budget, samples other than the page's rows, a row
// that does not decode or written pages that read back differently abort; so
// does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/pdfcodecjb2.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF::Fuzzing {

// Pages decoded and written back: enough for every branch of the reader,
// few and small enough that a hostile file stays fast under the sanitizers.
inline constexpr int kMaxFuzzedJBIG2Pages = 4;
inline constexpr std::uint64_t kMaxFuzzedJBIG2Pixels = 1 << 20;

struct TJBIG2Page {
    int width;
    int height;
    std::string rows;
};

inline std::size_t ReadFuzzedJBIG2(unsigned char* buffer, std::size_t offset, std::size_t size, void* user) {
    const auto& input = *static_cast<const std::string*>(user);
    if (offset >= input.size()) return 0;
    return input.copy(reinterpret_cast<char*>(buffer), size, offset);
}

// The pixels of each of the first pages the kit finds, as the file states
// them; empty when the kit refuses the file.
inline std::vector<std::uint64_t> JBIG2PagePixels(const std::string& input) {
    JB2_Handle_Document document = nullptr;
    std::vector<std::uint64_t> pixels;
    if (JB2_Document_Start(&document, JB2_Callback_Alloc, nullptr, JB2_Callback_Free, nullptr,
                           ReadFuzzedJBIG2, const_cast<std::string*>(&input), nullptr,
                           nullptr) != cJB2_Error_OK)
        return pixels;
    std::uint64_t pages = 0, width = 0, height = 0;
    JB2_Document_Get_Property(document, cJB2_Prop_Page_Count, &pages);
    for (std::uint64_t page = 0; page < pages && page < kMaxFuzzedJBIG2Pages; ++page) {
        JB2_Document_Set_Page(document, static_cast<unsigned long>(page));
        JB2_Document_Get_Property(document, cJB2_Prop_Page_Width, &width);
        JB2_Document_Get_Property(document, cJB2_Prop_Page_Height, &height);
        pixels.push_back(width * height);
    }
    JB2_Document_End(&document);
    return pixels;
}

inline std::string JBIG2Samples(ZAZ::IBasicStream<unsigned char>* stream) {
    std::string bytes;
    if (stream == nullptr) std::abort();
    stream->Reset();
    unsigned char buffer[4096];
    while (const unsigned long got = stream->Read(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    return bytes;
}

// Rows with the bits past the width set (white), which a writer ignores.
inline std::string WithoutPadding(std::string rows, int width) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (width % 8 != 0)
        for (std::size_t at = rowBytes - 1; at < rows.size(); at += rowBytes)
            rows[at] = static_cast<char>(rows[at] | (0xFF >> (width % 8)));
    return rows;
}

// The selected page's rows through Decode, which must agree with its samples.
inline TJBIG2Page DecodedJBIG2Page(CCodec& codec) {
    TJBIG2Page page{codec.GetWidth(), codec.GetHeight(), {}};
    if (static_cast<long long>(page.width) * page.height > kMaxImagePixels) std::abort();
    std::vector<unsigned char> row(codec.GetRowSize());
    for (int y = 0; y < page.height; ++y) {
        if (!codec.Decode(y, row.data())) std::abort();
        page.rows.append(row.begin(), row.end());
    }
    if (JBIG2Samples(codec.GetSamples()) != page.rows) std::abort();
    page.rows = WithoutPadding(page.rows, page.width);
    return page;
}

inline std::vector<TJBIG2Page> ReadJBIG2Pages(const std::string& file) {
    std::vector<TJBIG2Page> pages;
    const std::vector<std::uint64_t> pixels = JBIG2PagePixels(file);
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(new ZAZ::CMemoryStream(
            reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()))),
        false);
    CCodecJBIG2 codec(nullptr);
    if (!codec.Open(input.Get())) return pages;
    for (int page = 1; page <= codec.GetPageCount() && page <= static_cast<int>(pixels.size()); ++page)
        if (pixels[page - 1] <= kMaxFuzzedJBIG2Pixels && codec.SetPage(page))
            pages.push_back(DecodedJBIG2Page(codec));
    return pages;
}

// The pages written as a new JBIG2 file read back as the same rows.
inline void WriteJBIG2Back(const std::vector<TJBIG2Page>& pages) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    CCodecJBIG2 writer(nullptr);
    if (!writer.Create(file.Get())) std::abort();
    for (const TJBIG2Page& page : pages) {
        writer.SetBitsPerComponent(1);
        writer.SetComponentsPerPixel(1);
        writer.SetWidth(page.width);
        writer.SetHeight(page.height);
        if (!writer.BeginPage()) std::abort();
        const std::size_t rowBytes = (static_cast<std::size_t>(page.width) + 7) / 8;
        for (int y = 0; y < page.height; ++y)
            if (!writer.Encode(y, reinterpret_cast<const unsigned char*>(page.rows.data()) + y * rowBytes))
                std::abort();
        if (!writer.EndPage()) std::abort();
    }
    if (!writer.Close()) std::abort();
    const std::vector<TJBIG2Page> read = ReadJBIG2Pages(JBIG2Samples(file.Get()));
    if (read.size() != pages.size()) std::abort();
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i].width != pages[i].width || read[i].height != pages[i].height ||
            read[i].rows != pages[i].rows)
            std::abort();
}

inline int FuzzJBIG2File(const std::uint8_t* data, std::size_t size) {
    const std::vector<TJBIG2Page> pages =
        ReadJBIG2Pages(std::string(reinterpret_cast<const char*>(data), size));
    if (!pages.empty()) WriteJBIG2Back(pages);
    return 0;
}

}  // namespace PDF::Fuzzing
