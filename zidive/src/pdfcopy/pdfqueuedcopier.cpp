#include "zidive/pdfcopy/pdfqueuedcopier.h"

#include <utility>

#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Holds a flag set for a scope, so that a throw out of the queue's loop does
// not leave later walks believing the loop still runs.
class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;
    ~CFlagScope() { m_flag = false; }

private:
    bool& m_flag;
};

}  // namespace

// ------------------------------------------------------------ queued walk

// Only the outermost call works the queue off, once its own value is
// walked: a reference met anywhere below it waits until then, so that every
// path to it (and the context each path gives) is known before its turn.
CObjectPtr CObjectTraverserNonRec::OnTraverse(const CObjectPtr& value) {
    if (m_bProcessing) return Dispatch(value);
    const CFlagScope processing(m_bProcessing);
    CObjectPtr result = Dispatch(value);
    OnProcessQueue();
    return result;
}

CObjectPtr CObjectTraverserNonRec::Dispatch(const CObjectPtr& value) {
    return value != nullptr && value->GetType() == eIndirect ? OnQueueIndirectObject(value)
                                                             : CObjectTraverser::OnTraverse(value);
}

CObjectPtr CObjectTraverserNonRec::OnQueueIndirectObject(const CObjectPtr& reference) {
    CoverNumber(reference->GetObjNumber());
    m_queue.push_back(reference);
    return reference;
}

void CObjectTraverserNonRec::OnProcessQueue() {
    while (!m_queue.empty()) {
        const CObjectPtr reference = PopQueued();
        if (reference == nullptr || IsVisited(reference->GetObjNumber())) continue;
        OnIndirectObject(reference);
        MarkVisited(reference->GetObjNumber());
    }
}

CObjectPtr CObjectTraverserNonRec::OnIndirectObject(const CObjectPtr& value) {
    if (value == nullptr) return value;
    OnTraverse(value->GetValueObject());
    OnTraverse(value->GetStreamObject());
    return value;
}

void CObjectTraverserNonRec::Restart() {
    m_visited = ZAZ::CBitString();
    m_queue.clear();
}

CObjectPtr CObjectTraverserNonRec::PopQueued() {
    CObjectPtr last = std::move(m_queue.back());
    m_queue.pop_back();
    return last;
}

bool CObjectTraverserNonRec::IsVisited(int number) const {
    return number >= 0 && m_visited.Get(static_cast<std::uint64_t>(number));
}

void CObjectTraverserNonRec::MarkVisited(int number) {
    CoverNumber(number);
    if (number >= 0) m_visited.Set(static_cast<std::uint64_t>(number), true);
}

void CObjectTraverserNonRec::CoverNumber(int number) {
    const auto needed = static_cast<std::uint64_t>(number) + 1;
    if (number >= 0 && m_visited.GetLength() < needed) m_visited.SetLength(needed);
}

// ----------------------------------------------------------- queued copy

CObjectCopierNonRec::CObjectCopierNonRec(CFile* input, CFile* output, TObjStmCategory category)
    : m_category(category) {
    Init(input, output);
}

void CObjectCopierNonRec::Init(CFile* input, CFile* output) {
    Restart();
    m_pInput = input;
    m_pOutput = output;
    if (input == nullptr || output == nullptr) return;
    output->AddInputFile(input);
    input->AddOutputFile(output);
}

CObjectPtr CObjectCopierNonRec::OnArrayObject(const CObjectPtr& value) {
    CObjectPtr copy = new CArrayObject();
    const int size = value->GetSize();
    copy->SetSize(size);
    for (int index = 0; index < size; ++index) copy->SetAt(index, OnArrayElement(index, value->GetAt(index)));
    return copy;
}

CObjectPtr CObjectCopierNonRec::OnDictionaryObject(const CObjectPtr& value) {
    CObjectPtr copy = new CDictionaryObject();
    // The end is read again after each entry: a handler may add to the source.
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        copy->AddEntry(key, OnDictionaryElement(key, value->GetValue(position)));
    }
    return copy;
}

CObjectPtr CObjectCopierNonRec::MakeOutputObject(const CObjectPtr& reference, bool& created) {
    created = false;
    if (m_pOutput == nullptr) return CObjectPtr();
    const TObjStmCategory category =
        m_category == kNoObjectStream ? reference->GetObjStmCategory() : m_category;
    return m_pOutput->CreateOutputObject(reference->GetFile(), reference->GetObjNumber(), created, category);
}

CObjectPtr CObjectCopierNonRec::OnQueueIndirectObject(const CObjectPtr& reference) {
    bool created = false;
    CObjectPtr output = MakeOutputObject(reference, created);
    if (output != nullptr && created) {
        CoverNumber(reference->GetObjNumber());
        m_queue.push_back(reference);
        // Until its copy is complete: no store writes it empty meanwhile.
        output->Lock();
    }
    return output;
}

void CObjectCopierNonRec::OnProcessQueue() {
    while (!m_queue.empty()) {
        const CObjectPtr reference = PopQueued();
        if (reference != nullptr && !IsVisited(reference->GetObjNumber())) CopyQueued(reference);
    }
}

void CObjectCopierNonRec::CopyQueued(const CObjectPtr& reference) {
    const CObjectPtr output = OnIndirectObject(reference);
    MarkVisited(reference->GetObjNumber());
    if (output == nullptr) return;
    output->Unlock();
    if (m_bStore) output->Store(true);
    // The copy holds what the graph still needs of the input: a clean input
    // object is loaded again when it is next read.
    reference->Unload();
}

CObjectPtr CObjectCopierNonRec::OnIndirectObject(const CObjectPtr& value) {
    CObjectPtr output = m_pOutput != nullptr && value != nullptr
                            ? m_pOutput->GetOutputObject(value->GetFile(), value->GetObjNumber())
                            : CObjectPtr();
    if (output == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Indirect object has not been created.");
        return output;
    }
    output->SetValueObject(OnTraverse(value->GetValueObject()));
    output->SetStreamObject(OnTraverse(value->GetStreamObject()));
    return output;
}

}  // namespace PDF
