// zidive_pdfrewrite INPUT OUTPUT: opens INPUT, loads every object its
// cross-reference table lists and writes them all into a new file OUTPUT with
// object streams and a cross-reference stream, stream data copied as stored.
// The object streams and cross-reference streams of INPUT are not copied:
// OUTPUT gets its own.
#include <cstdio>
#include <vector>

#include "radeze/bsefilestream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/file/pdfxref.h"

namespace {

using PDF::CFile;
using PDF::CObjectPtr;

// Every copy that may go into an object stream goes into one of this
// category.
constexpr PDF::TObjStmCategory kObjectStream = 0;

ZAZ::CObjectPtr<ZAZ::CFileStream> OpenStream(const char* path, ZAZ::CFileStream::TAccess access) {
    return new ZAZ::CFileStream(path, access, nullptr);
}

bool IsFileStructure(const CObjectPtr& object) {
    const CObjectPtr type = object.GetProxy()["Type"];
    return type != nullptr && (type->NameIs("XRef") || type->NameIs("ObjStm"));
}

// The numbers of the object streams the table names for its compressed
// entries: they are known without loading them, and the library let go of
// each stream's dictionary once it had read the objects in it.
std::vector<bool> ObjectStreamNumbers(PDF::CXRefTable& table) {
    std::vector<bool> streams(static_cast<std::size_t>(table.GetSize()));
    table.ForEachEntry([&streams](int, const PDF::CXRefTable::CEntry& entry) {
        if (entry.kind == PDF::CXRefTable::eCompressed && entry.nFirst > 0 &&
            entry.nFirst < static_cast<long long>(streams.size()))
            streams[static_cast<std::size_t>(entry.nFirst)] = true;
    });
    return streams;
}

// Copies every object of input into output, which stores each copy at once.
bool CopyObjects(CFile& input, CFile& output) {
    // The copy of a reference is the output object the first copy made.
    PDF::CObjectCopier copier(&input, &output, kObjectStream);
    PDF::CXRefTable& table = input.GetXRefTable();
    const std::vector<bool> objectStreams = ObjectStreamNumbers(table);
    for (int number = 1; number < table.GetSize(); ++number) {
        const PDF::CXRefTable::CEntry entry = table.GetEntry(number);
        // Numbers a repair adds on the way are above those the table had.
        const bool objectStream = static_cast<std::size_t>(number) < objectStreams.size() &&
                                  objectStreams[static_cast<std::size_t>(number)];
        if (entry.kind == PDF::CXRefTable::eFree || objectStream) continue;
        // Copied already, with the graph of an object before it.
        if (output.GetOutputObject(&input, number) != nullptr) continue;
        const int generation = entry.kind == PDF::CXRefTable::eInUse ? entry.nSecond : 0;
        const CObjectPtr object = input.GetObject(number, generation);
        if (!input.LoadObject(object) || IsFileStructure(object)) continue;
        if (copier.OnTraverse(object) == nullptr) return false;
    }
    output.SetRoot(copier.OnTraverse(input.GetRoot()));
    if (input.GetInfo() != nullptr) output.SetInfo(copier.OnTraverse(input.GetInfo()));
    return true;
}

bool Rewrite(const char* inputPath, const char* outputPath) {
    CFile output(nullptr);
    const auto outputStream = OpenStream(outputPath, ZAZ::CFileStream::eWrite);
    {
        CFile input(nullptr);
        const auto inputStream = OpenStream(inputPath, ZAZ::CFileStream::eRead);
        if (!input.Open(inputStream, false)) return false;
        if (!output.Create(outputStream, input.GetIdentifiers().first, true) || !output.SetVersion({1, 5}) ||
            !CopyObjects(input, output))
            return false;
        // Closed before the output is finished, as a document closes its
        // inputs before it writes the rest of itself.
        input.Close();
    }
    return output.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    return Rewrite(argv[1], argv[2]) ? 0 : 1;
}
