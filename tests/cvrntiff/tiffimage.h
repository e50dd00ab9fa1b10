// TIFF files of one image written by hand (little-endian unless asked):
// the sample data first, the directory after it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "tiffbytes.h"

namespace TIFF::Testing {

struct STag {
    unsigned tag;
    unsigned type;
    std::uint32_t count;
    std::uint32_t value;
};

// Data starts at offset 8.
inline constexpr std::uint32_t kDataStart = 8;

inline std::string MakeTiff(std::vector<STag> tags, const std::string& data, bool bigEndian = false) {
    CTiffBytes bytes(bigEndian);
    const auto directory = static_cast<std::uint32_t>((kDataStart + data.size() + 1) & ~std::size_t{1});
    bytes.Header(directory).Text(data);
    if (bytes.Size() < directory) bytes.U8(0);
    std::sort(tags.begin(), tags.end(), [](const STag& a, const STag& b) { return a.tag < b.tag; });
    bytes.U16(static_cast<unsigned>(tags.size()));
    for (const STag& tag : tags) bytes.Entry(tag.tag, tag.type, tag.count, tag.value);
    bytes.U32(0);
    return bytes.Bytes();
}

// The tags of a striped image of one strip holding all of `data`.
inline std::vector<STag> OneStrip(std::uint32_t width, std::uint32_t height, unsigned bits, unsigned samples,
                                  unsigned photometric, std::size_t dataSize) {
    return {{256, kTypeLong, 1, width},        {257, kTypeLong, 1, height},
            {258, kTypeShort, 1, bits},        {259, kTypeShort, 1, 1},
            {262, kTypeShort, 1, photometric}, {273, kTypeLong, 1, kDataStart},
            {277, kTypeShort, 1, samples},     {279, kTypeLong, 1, static_cast<std::uint32_t>(dataSize)}};
}

inline void SetTag(std::vector<STag>& tags, STag tag) {
    for (STag& old : tags)
        if (old.tag == tag.tag) {
            old = tag;
            return;
        }
    tags.push_back(tag);
}

// The first page of a file, kept with its document.
struct SOpened {
    ZAZ::CObjectPtr<CDocument> document;
    ZAZ::CObjectPtr<CPage> page;
};

inline SOpened OpenPage(const std::string& bytes, ZAZ::IErrorContext* context = nullptr) {
    SOpened opened;
    opened.document = new CDocument(Memory(bytes), context, false);
    opened.page = opened.document->GetPage(1);
    return opened;
}

// Everything a stream delivers, read in reads of `chunk` bytes.
inline std::string ReadToEnd(ZAZ::IByteStream* stream, unsigned long chunk = 1 << 16) {
    std::string all;
    std::string buffer(chunk, '\0');
    for (unsigned long got; (got = stream->Read(reinterpret_cast<unsigned char*>(buffer.data()), chunk)) > 0;)
        all.append(buffer, 0, got);
    return all;
}

// libtiff-tools, the reference readers of written files.
inline bool HaveTools() {
    return std::filesystem::exists("/usr/bin/tiffdump") && std::filesystem::exists("/usr/bin/tiffinfo") &&
           std::filesystem::exists("/usr/bin/tiffcp") && std::filesystem::exists("/usr/bin/tiff2rgba");
}

// What the command prints on its standard output.
inline std::string RunTool(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
        pclose(pipe);
    }
    return output;
}

}  // namespace TIFF::Testing
