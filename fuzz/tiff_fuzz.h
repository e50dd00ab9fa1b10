// The TIFF structure path that tiff_fuzzer feeds and the regression test
// replays. The data is opened as a TIFF file, every page of its directory
// chain is read and every entry fetched through the getters its type allows;
// the entries that convert to integers or text are then written into a new
// file page by page, which must read back with as many pages and the same
// values. A page the count promised that cannot be read, a page beyond the
// count that can, or a written file that reads differently abort; only an
// old-style JPEG image that cannot be rebuilt leaves its page unread (its
// directory must exist), and such pages are copied empty. Every
// page's samples are then read to the end (a valid image delivers exactly
// its rows), and its compressed data, and the page is copied into a new
// file both ways (its data, its decoded samples) and its directory carried
// into a big-endian file. Then the data is encoded with PackBits
// in rows and must decode to itself. The sanitizers report the rest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifpackbits.h"
#include "cvrntiff/tifstream.h"
#include "radeze/bsememorystream.h"

namespace TIFF::Fuzzing {

// Values fetched per entry: enough to cover every table of a small image.
inline constexpr int kMaxValues = 4096;

// What the getters give for one entry, as a comparable text.
inline std::string ReadValues(const CEntry& entry, ZAZ::CBufferedInputStream* input) {
    std::string values;
    const int count = std::min(entry.GetAvailableCount(input), kMaxValues);
    switch (entry.m_type) {
        case kTypeAscii:
        case kTypeUndefined: {
            const int size = entry.GetAsciiString(input, nullptr, 0);
            if (size <= 0) break;
            std::string text(static_cast<std::size_t>(size), '\0');
            const int stored = entry.GetAsciiString(input, text.data(), size);
            if (stored > size) std::abort();
            values = text.substr(0, static_cast<std::size_t>(stored));
            ZAZ::CDate date;
            entry.GetDate(input, date);
            break;
        }
        case kTypeRational: {
            std::vector<CRational> rationals(static_cast<std::size_t>(std::max(count, 1)));
            std::vector<double> reals(rationals.size());
            entry.GetRationalArray(input, count, rationals.data());
            entry.GetFloatArray(input, count, reals.data());
            entry.GetFloat(input);
            break;
        }
        default: {
            std::vector<int> numbers(static_cast<std::size_t>(std::max(count, 1)));
            if (!entry.GetIntArray(input, count, numbers.data())) break;
            for (int i = 0; i < count; ++i)
                values += std::to_string(numbers[static_cast<std::size_t>(i)]) + ' ';
            break;
        }
    }
    return values;
}

inline bool IsCopied(TType type) {
    return type == kTypeByte || type == kTypeShort || type == kTypeLong || type == kTypeSByte ||
           type == kTypeSShort || type == kTypeSLong || type == kTypeAscii || type == kTypeUndefined;
}

// The copied entries of each page: tag, type and values.
using TPage = std::vector<std::string>;

// Marks a page whose directory exists but whose image refused to be read.
inline const std::string kUnread = "unread";

// A page the count promised: null only when its image refused to be read.
inline CPage* GetPromisedPage(CDocument& document, int number) {
    CPage* page = document.GetPage(number);
    if (!page && !document.SetPage(number)) std::abort();
    return page;
}

inline std::vector<TPage> ReadPages(ZAZ::IByteStream* stream) {
    const ZAZ::CObjectPtr<CDocument> document(new CDocument(stream, nullptr, false));
    std::vector<TPage> pages;
    const int count = document->GetPageCount();
    for (int number = 1; number <= count; ++number) {
        CPage* page = GetPromisedPage(*document, number);
        TPage& listed = pages.emplace_back();
        if (!page) {
            listed.push_back(kUnread);
            continue;
        }
        const CDictionary& dictionary = page->GetDictionary();
        for (int i = 0; i < dictionary.GetCount(); ++i) {
            const CEntry& entry = dictionary.GetAt(i);
            const std::string values = ReadValues(entry, document->GetInput());
            if (IsCopied(entry.m_type) && entry.m_count >= 0 && entry.m_count <= kMaxValues &&
                entry.GetAvailableCount(document->GetInput()) == entry.m_count)
                listed.push_back(std::to_string(entry.m_tag) + ':' + std::to_string(entry.m_type) + ':' +
                                 values);
        }
    }
    if (document->GetPage(count + 1) || document->GetPageCount() != count) std::abort();
    return pages;
}

// Writes the copied entries of each page of the source into a new file.
inline void CopyEntries(CDocument& source, CDocument& target, const CDictionary& from, CPage& to) {
    ZAZ::CBufferedInputStream* input = source.GetInput();
    for (int i = 0; i < from.GetCount(); ++i) {
        const CEntry& entry = from.GetAt(i);
        if (!IsCopied(entry.m_type) || entry.m_count < 0 || entry.m_count > kMaxValues ||
            entry.GetAvailableCount(input) != entry.m_count)
            continue;
        CEntry* copy = to.GetDictionary().AddEntry(entry.m_tag, entry.m_type);
        if (entry.m_type == kTypeAscii || entry.m_type == kTypeUndefined) {
            std::string text(static_cast<std::size_t>(entry.m_count) + 1, '\0');
            const int stored = entry.GetAsciiString(input, text.data(), static_cast<int>(text.size()));
            std::vector<int> bytes(text.begin(), text.begin() + std::max(stored, 0));
            for (int& byte : bytes) byte &= 0xFF;
            if (!copy->SetIntArray(target.GetOutput(), stored, bytes.data())) std::abort();
        } else {
            std::vector<int> numbers(static_cast<std::size_t>(std::max(entry.m_count, 1)));
            entry.GetIntArray(input, entry.m_count, numbers.data());
            if (!copy->SetIntArray(target.GetOutput(), entry.m_count, numbers.data())) std::abort();
        }
    }
}

// Copies the entries of every page of the file into a new file.
inline void WriteCopy(ZAZ::IByteStream* stream, ZAZ::IByteStream* written) {
    const ZAZ::CObjectPtr<CDocument> source(new CDocument(stream, nullptr, false));
    const ZAZ::CObjectPtr<CDocument> target(new CDocument(written, nullptr, true));
    const int count = source->GetPageCount();
    for (int number = 1; number <= count; ++number) {
        const CPage* from = GetPromisedPage(*source, number);
        const ZAZ::CObjectPtr<CPage> to(target->CreatePage());
        if (from) CopyEntries(*source, *target, from->GetDictionary(), *to);
        // A directory without entries could not be read back.
        if (to->GetDictionary().GetCount() == 0) to->GetDictionary().AddEntry(0xFFFF, kTypeByte);
        // The entries alone make no image to write: the directory is written
        // and linked as it stands.
        if (!to->GetDictionary().Write(target->GetOutput()) ||
            !target->UpdateIFDOffset(to->GetDictionary().GetOffset()))
            std::abort();
    }
}

inline void CheckPackBits(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const unsigned long rowLength = 1 + data[0] % 64;
    const unsigned long rows = static_cast<unsigned long>(size) / rowLength;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> encoded(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<CPackBitsEncodeFilter> encoder(new CPackBitsEncodeFilter(encoded, rowLength));
        if (encoder->Write(data, static_cast<unsigned long>(size)) != rows * rowLength) std::abort();
    }
    encoded->Reset();
    const ZAZ::CObjectPtr<CPackBitsDecodeFilter> decoder(new CPackBitsDecodeFilter(encoded));
    std::vector<std::uint8_t> decoded(rows * rowLength + 1);
    if (decoder->Read(decoded.data(), static_cast<unsigned long>(decoded.size())) != rows * rowLength ||
        !std::equal(data, data + rows * rowLength, decoded.begin()))
        std::abort();
}

inline void DecodePackBits(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<CPackBitsDecodeFilter> decoder(new CPackBitsDecodeFilter(source));
    // Every input byte yields at most 128 output bytes, and the decoder stops.
    std::uint8_t chunk[4096];
    std::size_t decoded = 0;
    for (unsigned long got; (got = decoder->Read(chunk, sizeof chunk)) > 0;) {
        decoded += got;
        if (decoded > size * 128) std::abort();
    }
}

// Samples read beyond this are not read: a fuzzer's input stands for images
// of a few megabytes at most.
inline constexpr long long kMaxSampleBytes = 1 << 26;

// Reads a stream to its end or the cap; the bytes read.
inline long long Drain(ZAZ::IByteStream* stream) {
    std::vector<unsigned char> chunk(std::max<unsigned long>(stream->GetPreferredBufferSize(), 1));
    long long total = 0;
    for (unsigned long got; total < kMaxSampleBytes &&
                            (got = stream->Read(chunk.data(), static_cast<unsigned long>(chunk.size()))) > 0;)
        total += got;
    return total;
}

// Pages of more decoded bytes are not copied: some encoders hold the whole
// image, and a fuzzer's input stands for small images.
inline constexpr long long kMaxCopiedBytes = 1 << 22;

// The page copied into a new file, as its data and as its decoded samples;
// a copy that writes must read back as the file's one page.
inline void CopyPage(const CPage& page) {
    if (!page.IsValid() || page.GetStride() * page.GetHeight() > kMaxCopiedBytes) return;
    for (bool decode : {false, true}) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
        bool wrote = false;
        {
            const ZAZ::CObjectPtr<CDocument> target(new CDocument(written, nullptr, true));
            const ZAZ::CObjectPtr<CPage> copy(target->CreatePage());
            wrote = copy->Copy(&page, decode) && copy->Write();
            target->GetOutput()->Flush();
        }
        written->Reset();
        const ZAZ::CObjectPtr<CDocument> reread(new CDocument(written, nullptr, false));
        if (wrote && reread->GetPageCount() != 1) std::abort();
    }
}

// The page's directory carried with its data into a new big-endian file; a
// copy that keeps entries must read back as the file's one page.
inline void CopyDirectory(CDocument& source, const CDictionary& directory) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
    CDictionary copy;
    bool copied;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(written, true));
        const unsigned char header[8] = {'M', 'M', 0, 42, 0, 0, 0, 0};
        output->Write(header, sizeof header);
        copied = copy.Copy(directory, output, source.GetInput(), 1) && output->Flush();
    }
    const auto offset = static_cast<std::uint32_t>(copy.GetOffset());
    const unsigned char link[4] = {
        static_cast<unsigned char>(offset >> 24), static_cast<unsigned char>(offset >> 16),
        static_cast<unsigned char>(offset >> 8), static_cast<unsigned char>(offset)};
    written->Seek(4);
    written->Write(link, sizeof link);
    written->Reset();
    const ZAZ::CObjectPtr<CDocument> reread(new CDocument(written, nullptr, false));
    if (copied && copy.GetCount() > 0 && reread->GetPageCount() != 1) std::abort();
}

// Every page's samples and compressed data, read to the end; every page
// copied, as an image and as a directory.
inline void ReadSamples(ZAZ::IByteStream* stream) {
    const ZAZ::CObjectPtr<CDocument> document(new CDocument(stream, nullptr, false));
    const int count = document->GetPageCount();
    for (int number = 1; number <= count; ++number) {
        const ZAZ::CObjectPtr<CPage> page(GetPromisedPage(*document, number));
        if (!page) continue;
        const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = Adopt(page->GetSamples());
        if (samples) {
            const long long expected = samples->GetLength();
            const long long read = Drain(samples);
            // Rows are completed whatever the data hold.
            if (expected >= 0 && expected <= kMaxSampleBytes && read != expected &&
                page->GetCompression() != 6)
                std::abort();
        }
        const ZAZ::CObjectPtr<ZAZ::IByteStream> compressed = Adopt(page->GetCompressedStream());
        if (compressed) Drain(compressed);
        CopyPage(*page);
        CopyDirectory(*document, page->GetDictionary());
    }
}

inline int FuzzTiffStructure(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const std::vector<TPage> pages = ReadPages(stream);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
    WriteCopy(stream, written);
    std::vector<TPage> again = ReadPages(written);
    if (again.size() != pages.size()) std::abort();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The filler entry of an empty page is no value of the source.
        if (pages[i].empty()) again[i].clear();
        // Copied offsets point elsewhere in the copy: an old-style JPEG image
        // may be rebuilt on one side only.
        if (pages[i] == TPage{kUnread} || again[i] == TPage{kUnread}) continue;
        // Reading a grey directory of three samples adds PhotometricInterpretation
        // RGB when the entry is missing, as it is from a copy whose source entry
        // had a type that is not copied; a duplicate entry of that type, which
        // the source took its value from, leaves the other one grey in the copy.
        const std::string rgb = "262:3:2 ";
        TPage expected = pages[i];
        if (std::find(expected.begin(), expected.end(), rgb) == expected.end() &&
            std::erase(again[i], rgb) > 0)
            std::erase_if(expected, [](const std::string& entry) { return entry.starts_with("262:"); });
        if (again[i] != expected) std::abort();
    }
    ReadSamples(stream);
    CheckPackBits(data, size);
    DecodePackBits(data, std::min<std::size_t>(size, 4096));
    return 0;
}

}  // namespace TIFF::Fuzzing
