// Opening a PDF file and loading every object its cross-reference table
// lists: what the file benchmarks measure, in their own process and in a
// program of its own (zidive_pdfwalk).
#pragma once

#include "radeze/bsefilestream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfxref.h"

namespace PDF::Bench {

// The number of objects loaded; -1 when the file does not open. With load
// false the file is only opened.
inline long OpenAndLoadAll(const char* path, bool load) {
    CFile file(nullptr);
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr);
    if (!file.Open(stream, false)) return -1;
    long loaded = 0;
    CXRefTable& table = file.GetXRefTable();
    for (int number = 1; load && number < table.GetSize(); ++number) {
        const CXRefTable::CEntry entry = table.GetEntry(number);
        if (entry.kind == CXRefTable::eFree) continue;
        const int generation = entry.kind == CXRefTable::eInUse ? entry.nSecond : 0;
        loaded += file.LoadObject(file.GetObject(number, generation));
    }
    return loaded;
}

}  // namespace PDF::Bench
