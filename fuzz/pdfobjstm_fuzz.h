// The cross-reference-stream and object-stream readers that pdfobjstm_fuzzer
// feeds. The first byte chooses the reader (bit 0 set: cross-reference
// stream); the rest is a stream dictionary in PDF syntax, the line
// "stream", and the stored data (decoded by the dictionary's filters).
// Object-stream mode lists objects 1 to 16 as compressed in the stream at
// indexes 0 to 15, loads each of them, unloads the stream and loads object 1
// again. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "file/pdfxrefstream.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"

namespace PDF::Fuzzing {

inline constexpr int kFuzzStreamNumber = 100;
inline constexpr int kFuzzCompressedObjects = 16;

// A new stream object of file with the dictionary and data of text.
inline CObjectPtr MakeFuzzStream(CFile& file, std::string_view text) {
    constexpr std::string_view kSeparator = "stream\n";
    const std::size_t split = text.find(kSeparator);
    const std::string_view dictionary = text.substr(0, split);
    const std::string_view data =
        split == std::string_view::npos ? std::string_view() : text.substr(split + kSeparator.size());

    ZAZ::CObjectPtr<ZAZ::IByteStream> memory =
        new ZAZ::CMemoryStream(dictionary.data(), static_cast<unsigned long>(dictionary.size()));
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = new ZAZ::CBufferedInputStream(memory, false, 8192);
    CParser parser(&file, input);
    parser.GetScanner().GetToken();
    CObjectPtr stream = file.CreateObject(kFuzzStreamNumber, 0, kNoObjectStream);
    stream->SetValueObject(parser.ParseValue());
    stream->SetStreamObject(
        new CStreamObject(new ZAZ::CMemoryStream(data.data(), static_cast<unsigned long>(data.size()))));
    return stream;
}

inline void FuzzObjectStream(CFile& file, const CObjectPtr& streamObject) {
    for (int index = 0; index < kFuzzCompressedObjects; ++index)
        file.GetXRefTable().AddNewEntry(index + 1, 0, 0, kFuzzStreamNumber, index);
    CObjectStream stream(streamObject);
    for (int index = 0; index < kFuzzCompressedObjects; ++index) {
        const CObjectPtr loaded = stream.LoadObject(file.GetObject(index + 1, 0), index);
        if (loaded != nullptr) loaded->GetValueObject();
    }
    for (int index = stream.GetCount() - 1; index >= 0; --index) stream.GetValue(index);
    stream.Unload();
    stream.LoadObject(file.GetObject(1, 0), 0);
}

inline int FuzzPDFObjectStreams(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CFile file(nullptr);
    const CObjectPtr stream =
        MakeFuzzStream(file, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (data[0] & 1) {
        CXRefTable table(nullptr);
        CXRefStream(stream).LoadXRefTable(table);
    } else {
        FuzzObjectStream(file, stream);
    }
    return 0;
}

}  // namespace PDF::Fuzzing
