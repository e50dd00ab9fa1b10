// Walking and copying graphs of PDF values without recursing into numbered
// objects: a reference met on the way is put on a work list and answered at
// once (by itself, or by its output object when copying), and the outermost
// call works the list off in a loop. The stack therefore grows with the
// nesting of direct values only, which the parser bounds, however long a
// chain of references is.
//
// Each number is handled once in a walk: the set of visited object numbers
// only grows until the copier is bound to its files again (Init), which
// starts a new copy with nothing visited.
#pragma once

#include <vector>

#include "radeze/bsebitstring.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CObjectTraverserNonRec : public CObjectTraverser {
public:
    CObjectTraverserNonRec() = default;

    // The handler's result for value; a reference is queued rather than
    // entered. The outermost call then works off the queue.
    CObjectPtr OnTraverse(const CObjectPtr& value) override;
    // Walks the referenced object's value and stream.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;
    // Puts a reference on the work list; the answer stands for it meanwhile.
    virtual CObjectPtr OnQueueIndirectObject(const CObjectPtr& reference);
    // Takes references off the work list, last first, until it is empty.
    virtual void OnProcessQueue();
    // Forgets every object walked or waiting: the next walk starts afresh.
    virtual void Restart();

protected:
    // The handler of value's kind; a reference is queued.
    CObjectPtr Dispatch(const CObjectPtr& value);
    bool IsVisited(int number) const;
    void MarkVisited(int number);
    // Lengthens the visited set to hold number.
    void CoverNumber(int number);
    // The last element of the work list, taken off it.
    CObjectPtr PopQueued();

    // Set while the outermost call runs.
    bool m_bProcessing = false;
    // By object number. The reader refuses numbers above 8,388,607, so the
    // set stays within 1 MiB.
    ZAZ::CBitString m_visited;
    std::vector<CObjectPtr> m_queue;
};

// Copies a graph from one file into another on the queued walk. A reference
// is answered with its output object, made when the input object is first
// met and locked until its copy is complete; the copy is then stored at
// once (while the store flag is set) and the input object unloaded, so that
// neither the output nor the input holds the whole graph. Objects met again
// share their output object.
class CObjectCopierNonRec : public CObjectTraverserNonRec {
public:
    // Registers the files with each other when both are given. category is
    // the object stream of new output objects; kNoObjectStream keeps each
    // input object's.
    CObjectCopierNonRec(CFile* input, CFile* output, TObjStmCategory category = kNoObjectStream);
    // Binds the copier to the files for a new copy (Restart): an output made
    // afresh, or another input, shares no numbers with the copy before.
    void Init(CFile* input, CFile* output);

    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
    CObjectPtr OnArrayObject(const CObjectPtr& value) override;
    // Fills the output object made for value when it was queued; null, with
    // an error logged, when there is none.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;
    // The output object of reference, queued for copying when made now.
    CObjectPtr OnQueueIndirectObject(const CObjectPtr& reference) override;
    void OnProcessQueue() override;

protected:
    // The output object of reference, made when there is none (created
    // tells); null without an output file.
    CObjectPtr MakeOutputObject(const CObjectPtr& reference, bool& created);
    // Copies one queued input object into its output object, then releases
    // and stores the output object.
    void CopyQueued(const CObjectPtr& reference);

    // Each newly filled output object is stored at once.
    bool m_bStore = true;
    CFile* m_pInput = nullptr;
    CFile* m_pOutput = nullptr;
    TObjStmCategory m_category;
};

}  // namespace PDF
