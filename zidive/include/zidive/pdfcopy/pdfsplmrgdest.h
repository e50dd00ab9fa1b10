// The destinations of a merge. A destination met in a copied object (the
// Dest of a link or outline item, the D of a GoTo action, the catalog's
// OpenAction, a named destination of an input) names a page of the input
// and coordinates in that page's space; it can be written only once the page
// has a place in the output and the transform into that place is known.
//
// An output destination is the waiting object: it keeps a copy of the input
// array and knows where the finished array, or a name replacing it, goes.
// The destination manager, which every output document owns, records the
// page transforms, keeps the destinations that cannot be written yet, and
// finishes each one exactly once: with its page (SetPage), with a name
// (SetName) or without a target (RemoveDestination) when its page never
// arrives. Everything runs on the thread of the output document; nothing
// here locks.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CDocument;
class CSplMrgOutputDocument;

// The copier that hands destinations to the destination manager, as the
// manager sees it: the input it copies, the options that decide how, and the
// copies it makes. The split/merge copier implements it, so that the manager
// below it reads nothing of the copier but this.
class IDestinationCopier {
public:
    // The input document, and its number among the output's inputs.
    virtual CDocument* GetDestinationInput() const = 0;
    virtual int GetDestinationInputNo() const = 0;
    // Whether named destinations stay named, and whether the logical
    // structure is copied (so that a destination into a structure element
    // waits for the element's copy).
    virtual bool KeepsNamedDestinations() const = 0;
    virtual bool CopiesLogicalStructure() const = 0;
    // The output copy of the input's object number; null while there is none.
    virtual CObjectPtr GetOutputCopy(int number) const = 0;
    // The copy of a GoTo action, its destination left for the manager.
    virtual CObjectPtr CopyGoToAction(const CObjectPtr& action) = 0;
    // Lets the next range copy the input's object number anew.
    virtual void CopyAnewPerRange(int number) = 0;

protected:
    ~IDestinationCopier() = default;
};

// The input page element 0 of destination names: the element itself, or for
// a direct integer, an index from 0, the input's page of that index, taken
// in 64 bits; null for an index outside the input's pages.
CObjectPtr DestinationPage(CDocument* input, const CObjectPtr& destination);

// The degrees of a rotation from 0 to 359; a value that is no multiple of 90
// counts as 0, as page rotations are read everywhere.
int NormalizedRotation(int degrees);

class COutputDest : public ZAZ::CObject {
public:
    explicit COutputDest(CSplMrgOutputDocument* output) : m_pOutput(output) {}

    // The page is the output page to name; matrix maps the input page's
    // coordinates onto it, crop bounds the input coordinates, and a rotation
    // of 90 or 270 (modulo 360) exchanges the axes.
    virtual void SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                         const CRect& crop) = 0;
    // With a string object: the destination becomes a reference by name.
    virtual void SetName(const CObjectPtr& name) = 0;
    virtual void RemoveDestination() = 0;

    // A new array shaped as destination (none for a value that is no
    // array): the page left empty, the type as a name and every further
    // element a real or null, so nothing refers into the input.
    CObjectPtr OnCopyDest(const CObjectPtr& destination) const;
    // A new array naming page with destination's view carried through
    // matrix (see the source for the rules of each type).
    CObjectPtr OnTransformDest(const CObjectPtr& destination, const CObjectPtr& page,
                               const CTransformMatrix& matrix, int rotation, const CRect& crop) const;
    // Makes this a structure destination: the finished array names element,
    // the copy of its structure element, in place of the page whose
    // transform it takes (the element's page).
    void SetStructureElement(const CObjectPtr& element) { m_pElement = element; }

protected:
    // What the finished destination names: its structure element, else page.
    CObjectPtr Target(const CObjectPtr& page) const { return m_pElement != nullptr ? m_pElement : page; }

    CSplMrgOutputDocument* m_pOutput;
    CObjectPtr m_pElement;
};

// A destination written under key of its output holder (a link annotation,
// an outline item, the catalog). The holder stays locked, in memory and
// unwritten, until the destination is finished.
class CExplicitOutputDest : public COutputDest {
public:
    CExplicitOutputDest(CSplMrgOutputDocument* output, const CObjectPtr& holder, const char* key,
                        const CObjectPtr& destination);

    void SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                 const CRect& crop) override;
    void SetName(const CObjectPtr& name) override;
    // The entry was never set, so the holder is written without it.
    void RemoveDestination() override;

private:
    CObjectPtr m_pHolder;
    std::string m_key;
    CObjectPtr m_pDestination;
};

// The D of the GoTo action the holder has under key (the copied action). A
// destination that never finds its page takes the action out of the holder.
class CGoToOutputDest : public COutputDest {
public:
    CGoToOutputDest(CSplMrgOutputDocument* output, const CObjectPtr& holder, const char* key,
                    const CObjectPtr& destination);

    void SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                 const CRect& crop) override;
    void SetName(const CObjectPtr& name) override;
    void RemoveDestination() override;

private:
    void Finish();

    CObjectPtr m_pHolder;
    CObjectPtr m_pAction;
    std::string m_key;
    CObjectPtr m_pDestination;
};

// A named destination of an input on its way into the output's Dests tree,
// under its name or the first free variant of it. One whose page never
// arrives is not written; it holds no lock.
class CNamedOutputDest : public COutputDest {
public:
    CNamedOutputDest(CSplMrgOutputDocument* output, int inputFileNo, const CString& name,
                     const CObjectPtr& destination);

    void SetPage(const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                 const CRect& crop) override;
    void SetName(const CObjectPtr&) override {}
    void RemoveDestination() override {}

private:
    int m_nInputFileNo;
    CString m_name;
    CObjectPtr m_pDestination;
};

// The destinations of one output document and the page transforms they
// wait for. A plain member of the output document; Close must run before it
// is destroyed, which does not finish what is still pending.
class CDestinationManger {
public:
    using TPendingList = std::vector<ZAZ::CObjectPtr<COutputDest>>;

    // A name whose candidates N, N.R1, ... N.R1048575 are all taken is not
    // entered: the variants stop where the Dests tree's convention does.
    static constexpr int kMaxNameVariants = 1048576;

    explicit CDestinationManger(CSplMrgOutputDocument* output) : m_pOutput(output) {}
    CDestinationManger(const CDestinationManger&) = delete;
    CDestinationManger& operator=(const CDestinationManger&) = delete;

    // Finishes what waits for the input page inputKey of that input file or
    // for outputKey (the output object standing for the page), then records
    // the transform under outputKey.
    void SetPageTransform(int inputFileNo, int inputKey, int outputKey, const CObjectPtr& page,
                          const CTransformMatrix& matrix, int rotation, const CRect& crop);
    // Records a transform under outputKey, replacing an earlier one.
    void SetPageTransform(int outputKey, const CObjectPtr& page, const CTransformMatrix& matrix, int rotation,
                          const CRect& crop);
    // The target page recorded under outputKey with its transform in the
    // out-arguments; null, leaving them untouched, when none is recorded.
    CObjectPtr GetPageTransform(int outputKey, CTransformMatrix& matrix, int& rotation, CRect& crop) const;

    // The pending lists, created empty when missing.
    TPendingList& CreateInDestArray(int inputFileNo, int inputKey);
    TPendingList& CreateOutDestArray(int inputFileNo, int outputKey);
    TPendingList& CreateNamedDestArray(int inputFileNo, const CString& name);

    // Takes the destination or GoTo action under key of inputHolder; the
    // output holder (a numbered output object) receives it, at once or when
    // its page arrives. The copier gives the documents, the input file
    // number and the copy flags.
    void CopyItem(const CObjectPtr& inputHolder, const CObjectPtr& outputHolder, const char* key,
                  IDestinationCopier* copier);
    // Places the input's named destination name whose page has the output
    // object outputPage: into the Dests tree at once when that page's
    // transform is recorded, else when it is.
    void CopyNamedDest(const CString& name, const CObjectPtr& destination, const CObjectPtr& outputPage,
                       IDestinationCopier* copier);
    // The references of that input that wait for name now name outputName,
    // a string object.
    void SetNamedDestinationName(int inputFileNo, const CString& name, const CObjectPtr& outputName);

    // The first of name, name.R1, name.R2, ... that the output's Dests tree
    // does not hold, recorded as naming page; false when all are taken.
    bool TakeFreeName(const CString& name, const CObjectPtr& page, CString& freeName);

    // The structure destinations of that input that wait for the copy of
    // the structure element inElement (of the copier's input) name its copy
    // outElement, and wait for the element's page.
    void SetStructureElementCopy(const CObjectPtr& inElement, const CObjectPtr& outElement,
                                 IDestinationCopier* copier);

    // Finishes what is pending for the input file: destinations are
    // removed, references by name keep the input's name.
    void CloseInputFile(int inputFileNo);
    // Finishes everything pending and drops the page transforms.
    void Close();

private:
    struct CPageTransform {
        CObjectPtr pPage;
        CTransformMatrix matrix;
        CRect crop;
        int nRotation;
    };
    // The names a base name was given in the Dests tree so far: the next
    // suffix to try, and the first name given for each target page (by
    // object number). Names never leave the tree, so no search restarts.
    struct CNameVariants {
        int nNext = 0;
        std::unordered_map<int, std::string> byPage;
    };
    template <class TKey>
    using TTable = std::unordered_map<int, std::map<TKey, TPendingList>>;

    // Where a copied destination d goes, by its kind.
    void Place(const ZAZ::CObjectPtr<COutputDest>& destination, const CObjectPtr& d,
               IDestinationCopier* copier);
    // Finishes destination with the transform of the input page, or lets it
    // wait for the page.
    void PlaceOnInputPage(const ZAZ::CObjectPtr<COutputDest>& destination, const CObjectPtr& page,
                          IDestinationCopier* copier);
    // Finishes destination with the transform recorded under outputKey, or
    // lets it wait for one.
    void PlaceOnOutputPage(const ZAZ::CObjectPtr<COutputDest>& destination, int inputFileNo, int outputKey);
    void PlaceNamed(const ZAZ::CObjectPtr<COutputDest>& destination, const CObjectPtr& reference,
                    const CObjectPtr& resolved, IDestinationCopier* copier);
    // The name given for base whose array names page; null when none.
    const std::string* FindGivenName(const std::string& base, const CObjectPtr& page) const;
    template <class TKey>
    void FinishPending(TTable<TKey>& table, int inputFileNo, const TKey& key,
                       const CPageTransform& transform);

    CSplMrgOutputDocument* m_pOutput;
    std::unordered_map<int, CPageTransform> m_pageTransforms;
    // Destinations whose input page has no output object yet, by input page;
    // those whose output object has no transform yet, by output object; and
    // references waiting for a named destination's output name.
    TTable<int> m_inDests;
    TTable<int> m_outDests;
    // Structure destinations waiting for the copy of their element, by the
    // element's input object.
    TTable<int> m_elementDests;
    TTable<std::string> m_namedDests;
    std::unordered_map<std::string, CNameVariants> m_nameVariants;
};

}  // namespace PDF
