// Copies that carry annotations between PDF documents and exchange files.
//
// CMerger copies a whole PDF document and adds to each page the annotations
// that exchange files hold for it: markup annotations without an appearance
// get one, each annotation and its popup are bound to the new page, and an
// exchange-file annotation named (NM) as an annotation the page had takes
// that one's place. CDocumentCopier copies a whole document keeping chosen
// annotations only. CAnnotCopier copies annotation dictionaries into an FDF
// file.
//
// Each copier is used by one thread; nothing is locked.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "radeze/bseobject.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

namespace FDF {

// The page copy the two whole-document copiers below share.
class CPageFrameCopier : public PDF::CDocumentCopier {
public:
    using PDF::CDocumentCopier::CDocumentCopier;

protected:
    // A new output page for input page (from 1) with the input's boxes and
    // resources (inherited ones too; an indirect resource dictionary stays
    // indirect), its own Rotate as it stands (neither normalised nor turned
    // by the copier's rotation) and every other entry but Annots; null
    // without input page. input receives the input page.
    PDF::CObjectPtr BeginPage(int page, PDF::CObjectPtr& input);
    // Appends output to the output's page tree and unloads both pages;
    // whether it was appended.
    bool EndPage(const PDF::CObjectPtr& input, PDF::CObjectPtr& output);
};

class CMerger : public CPageFrameCopier {
public:
    // Output object numbers by where they came from: 0 the PDF, 2 the first
    // exchange file, 3 the second...
    using TObjectNumberMap = std::unordered_map<int, long>;

    // With documents of its own, reporting to context; holds a reference to
    // each file, in their order.
    CMerger(ZAZ::IErrorContext* context, const ZAZ::CObjectArray<CFile*>& files);
    // Between the given documents (null selects the copier's own).
    CMerger(PDF::CDocument* input, PDF::CDocument* output, const ZAZ::CObjectArray<CFile*>& files);
    // Closes every exchange file.
    ~CMerger() override;

    // Opens the PDF; the password is kept for SaveAs.
    bool Open(PDF::IByteStream* stream, const PDF::CTextString& password);
    // Writes the merged copy to stream, recording in map (may be null) where
    // its annotations came from. An encrypted input keeps its encryption:
    // its permissions, key length and methods, under the password it was
    // opened with, which opens the copy again with the same rights (an
    // owner password the caller did not give is random).
    bool SaveAs(const PDF::CByteStreamPtr& stream, TObjectNumberMap* map);
    PDF::CFile* GetInputFile() const { return PDF::CDocumentCopier::GetInputFile(); }

    bool OnCopyPage(int page) override;

private:
    class CPageMerge;

    // Random bytes of an owner password made for the copy, as hex digits.
    static constexpr int kOwnerPasswordBytes = 16;

    // The owner password of the copy: the caller's when it opened the input
    // as its owner, else a random one; false without random bytes.
    bool OwnerPassword(PDF::CTextString& password) const;

    ZAZ::CObjectArray<CFile*> m_files;
    TObjectNumberMap* m_pMap = nullptr;
    PDF::CTextString m_password;
};

class CDocumentCopier : public CPageFrameCopier {
public:
    CDocumentCopier(PDF::CDocument* input, PDF::CDocument* output);
    // Which entries of each page's Annots are copied (indices from 0, kept
    // as a copy); null or empty: all of them.
    void SetAnnotIndices(const std::vector<int>* indices);

    bool OnCopyPage(int page) override;

private:
    // Sorted.
    std::vector<int> m_indices;
};

// Copies annotations into an FDF file: P and Page go, and AP too but for
// stamps; the annotations named by Popup, Parent and IRT come along as
// annotations. Other values are copied whole. Nothing is stored.
class CAnnotCopier : public PDF::CObjectCopier {
public:
    CAnnotCopier(PDF::CFile* input, PDF::CFile* output);

    PDF::CObjectPtr CopyAnnot(const PDF::CObjectPtr& annotation);
    // A copy that is no annotation's.
    PDF::CObjectPtr Traverse(const PDF::CObjectPtr& object);

    PDF::CObjectPtr OnDictionaryObject(const PDF::CObjectPtr& value) override;
    PDF::CObjectPtr OnDictionaryElement(const char* key, const PDF::CObjectPtr& value) override;

private:
    bool m_bAnnotation = false;
    bool m_bKeepAppearance = false;
};

}  // namespace FDF
