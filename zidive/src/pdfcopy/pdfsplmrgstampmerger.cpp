#include "zidive/pdfcopy/pdfsplmrgstampmerger.h"

#include <string>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"
#include "zidive/pdfcopy/pdfsplmrgprivate.h"

namespace PDF {

CSplMrgStampMerger CSplMrgStampMerger::g_instance;
ISplMrgMergerHelper* g_mergeHelpers = &CSplMrgStampMerger::g_instance;

namespace {

// One document's /Stamps and /Fonts; usable when both are dictionaries.
struct CStampIndex {
    CObjectPtr privateData, stamps, fonts;

    explicit CStampIndex(CDocument* document) { GetPrivate(document, privateData, stamps, fonts); }
    bool IsUsable() const { return IsDictionary(stamps) && IsDictionary(fonts); }
};

bool IsNumbered(const CObjectPtr& value) {
    return value != nullptr && value->IsReference() && value->GetObjNumber() > 0;
}

// Calls visit(name, value) for each entry of dictionary.
template <class TVisit>
void ForEachEntry(const CObjectPtr& dictionary, TVisit visit) {
    for (int position = dictionary->GetBegin(); position != dictionary->GetEnd();
         position = dictionary->GetNext(position))
        if (const char* name = dictionary->GetKey(position); name != nullptr)
            visit(name, dictionary->GetValue(position));
}

// Lets copies of the numbered input object resolve to the numbered output
// one.
void Associate(CFile* outputFile, CFile* inputFile, const CObjectPtr& input, const CObjectPtr& output) {
    if (IsNumbered(input) && IsNumbered(output))
        outputFile->SetAssociation(inputFile, input->GetObjNumber(), output->GetObjNumber());
}

// The output copy of a numbered input object, null when it has none.
CObjectPtr CopyOf(CFile* outputFile, CFile* inputFile, const CObjectPtr& input) {
    return IsNumbered(input) ? outputFile->GetOutputObject(inputFile, input->GetObjNumber()) : CObjectPtr();
}

}  // namespace

void CSplMrgStampMerger::AssociateDocuments(CSplMrgInputDocument* input, CSplMrgOutputDocument* output) {
    const CStampIndex in(input), out(output);
    if (!in.IsUsable() || !out.IsUsable()) return;
    CFile* inputFile = input->GetFile();
    CFile* outputFile = output->GetFile();
    CObjectComparer comparer;
    ForEachEntry(in.stamps, [&](const char* name, const CObjectPtr& entry) {
        const CObjectPtr indexed = out.stamps->GetEntry(name);
        const CObjectPtr inX = Entry(entry, "X"), outX = Entry(indexed, "X");
        if (!IsNumbered(inX) || !IsNumbered(outX) || !comparer.AreEqual(inX, outX)) return;
        Associate(outputFile, inputFile, inX, outX);
        // The companion value goes with its stamp, compared or not.
        Associate(outputFile, inputFile, Entry(entry, "M"), Entry(indexed, "M"));
    });
    // Fonts are shared only when equal: a stamp of the input drawn with the
    // output's font of its name would show the wrong glyphs, or none.
    ForEachEntry(in.fonts, [&](const char* name, const CObjectPtr& font) {
        const CObjectPtr indexed = out.fonts->GetEntry(name);
        if (indexed == nullptr) return;
        if (IsNumbered(font) && IsNumbered(indexed) && comparer.AreEqual(font, indexed)) {
            Associate(outputFile, inputFile, font, indexed);
            return;
        }
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Font /{} of the private index differs from the output's and is copied on its own.",
                      name);
    });
}

void CSplMrgStampMerger::OnTeardownCopyPages(CSplMrgCopier* copier, int /*first*/, int /*last*/) {
    const CStampIndex in(copier->GetInputDocument());
    if (!in.IsUsable()) return;
    CStampIndex out(copier->GetOutputDocument());
    CFile* inputFile = copier->GetInputFile();
    CFile* outputFile = copier->GetOutputFile();
    bool triedCreating = false;
    // The output's index is made by the first copy that needs it, once: a
    // damaged level stays unusable.
    const auto ensure = [&](const CObjectPtr& part) {
        if (part == nullptr && !triedCreating) {
            triedCreating = true;
            CreatePrivate(outputFile, out.privateData, out.stamps, out.fonts);
        }
    };
    ForEachEntry(in.stamps, [&](const char* name, const CObjectPtr& entry) {
        const CObjectPtr copy = CopyOf(outputFile, inputFile, Entry(entry, "X"));
        if (copy == nullptr) return;
        ensure(out.stamps);
        if (!IsDictionary(out.stamps)) return;
        const CObjectPtr indexed = out.stamps->GetEntry(name);
        if (indexed == nullptr) {
            const CObjectPtr added(new CDictionaryObject());
            added->AddEntry("X", copy);
            // The companion value is copied as it is, without a context.
            if (const CObjectPtr m = Entry(entry, "M"); m != nullptr)
                if (const CObjectPtr mCopy = copier->Traverse(m, nullptr, true); mCopy != nullptr)
                    added->AddEntry("M", mCopy);
            out.stamps->AddEntry(name, added);
            return;
        }
        // Two different stamps of one name: neither is indexed, and close
        // drops the entry.
        if (const CObjectPtr x = Entry(indexed, "X");
            x == nullptr || x->GetObjNumber() != copy->GetObjNumber()) {
            indexed->DeleteEntry("X");
            out.stamps->SetDirty(true);
        }
    });
    ForEachEntry(in.fonts, [&](const char* name, const CObjectPtr& font) {
        const CObjectPtr copy = CopyOf(outputFile, inputFile, font);
        if (copy == nullptr) return;
        ensure(out.fonts);
        if (IsDictionary(out.fonts) && out.fonts->GetEntry(name) == nullptr) out.fonts->AddEntry(name, copy);
    });
}

void CSplMrgStampMerger::CloseOutputDocument(CSplMrgOutputDocument* output) {
    const CStampIndex out(output);
    if (!out.IsUsable()) return;
    std::vector<std::string> dropped;
    ForEachEntry(out.stamps, [&](const char* name, const CObjectPtr& entry) {
        if (Entry(entry, "X") == nullptr) dropped.emplace_back(name);
    });
    for (const std::string& name : dropped) out.stamps->DeleteEntry(name.c_str());
    for (const CObjectPtr& part : {out.stamps, out.fonts}) {
        if (part->IsLocked()) part->Unlock();
        part->Store(true);
    }
}

}  // namespace PDF
