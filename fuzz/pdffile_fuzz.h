// The file-opening path that pdffile_fuzzer feeds and the regression test
// replays: the input opened as a PDF file (header, trailer chain,
// cross-reference tables and streams, the repair scan of a damaged file),
// then every object of its table loaded, directly or out of its object
// stream, and the data of every stream decoded through its filters; then a
// copy opened for update, every object stored again, the revision flushed,
// and the result opened and loaded again. Anything the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// Object numbers loaded at most: enough for every input the fuzzer makes
// while keeping one run short when a table claims millions of entries.
constexpr int kMaxLoadedObjects = 100000;
// Decoded bytes read of one stream at most: every filter runs through its
// data while a few input bytes that inflate to gigabytes stay quick.
constexpr unsigned long kMaxDecodedBytes = 1UL << 20;
// Table size up to which a file is written back: the inputs hold a few
// hundred objects at most, while one reference to a huge number stretches the
// table, and writing it would put millions of lines into the new section.
constexpr int kMaxWrittenTableSize = 10000;

inline void DecodeStream(const CObjectPtr& object) {
    const CByteStreamPtr decoded = object->GetDecodedStream();
    if (decoded == nullptr) return;
    unsigned char buffer[4096];
    for (unsigned long total = 0; total < kMaxDecodedBytes;) {
        const unsigned long got = decoded->Read(buffer, sizeof buffer);
        if (got == 0) break;
        total += got;
    }
}

// The object of number with its value loaded, or null.
inline CObjectPtr LoadedObject(CFile& file, int number) {
    const CXRefTable::CEntry& entry = file.GetXRefTable().GetEntry(number);
    const CObjectPtr object = file.GetObject(number, entry.kind == CXRefTable::eInUse ? entry.nSecond : 0);
    return object != nullptr && object->GetValueObject() != nullptr ? object : CObjectPtr();
}

// Loads the value of every object of the file's table.
inline void LoadEveryObject(CFile& file) {
    // Loading may recover objects and so grow the table.
    for (int number = 1; number < std::min(file.GetXRefTable().GetSize(), kMaxLoadedObjects); ++number) {
        const CObjectPtr object = LoadedObject(file, number);
        if (object != nullptr && object->IsStream()) DecodeStream(object);
    }
}

// Opens a copy of the input for update, stores every object again and
// flushes the revision, so that whatever a damaged file holds passes through
// the writer and is appended to the file it was read from; then opens the
// result and loads every object of it, as the next reader of the file would.
inline void WriteBack(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> copy = new ZAZ::CMemoryStream();
    copy->Write(data, static_cast<unsigned long>(size));
    copy->Reset();
    {
        CFile file(nullptr);
        if (!file.Open(copy.Get(), true)) return;
        if (file.GetXRefTable().GetSize() > kMaxWrittenTableSize) return;
        for (int number = 1; number < std::min(file.GetXRefTable().GetSize(), kMaxWrittenTableSize);
             ++number) {
            const CObjectPtr object = LoadedObject(file, number);
            if (object == nullptr) continue;
            object->SetDirty(true);
            file.StoreObject(object, false);
        }
        file.Close();
    }
    copy->Reset();
    CFile written(nullptr);
    if (!written.Open(copy.Get(), false)) return;
    LoadEveryObject(written);
    written.Close();
}

inline int FuzzPDFFile(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    LoadEveryObject(file);
    file.GetObjectStreams();
    file.Close();
    WriteBack(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
