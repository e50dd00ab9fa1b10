#include "zidive/pdfcopy/pdfcontextcopier.h"

#include <cstdint>

#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfcontext.h"

namespace PDF {

// A context on top of the stack for a scope, whatever leaves it.
class CContextDocumentCopierNonRec::CContextScope {
public:
    CContextScope(std::vector<CTX::IContext*>& stack, CTX::IContext* context) : m_stack(stack) {
        m_stack.push_back(context);
    }
    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;
    ~CContextScope() { m_stack.pop_back(); }

private:
    std::vector<CTX::IContext*>& m_stack;
};

bool CContextDocumentCopierNonRec::Has(const ZAZ::CBitString& set, int number) {
    return number >= 0 && set.Get(static_cast<std::uint64_t>(number));
}

void CContextDocumentCopierNonRec::Add(ZAZ::CBitString& set, int number) {
    if (number < 0) return;
    const auto bit = static_cast<std::uint64_t>(number);
    if (set.GetLength() <= bit) set.SetLength(bit + 1);
    set.Set(bit, true);
}

CObjectPtr CContextDocumentCopierNonRec::Traverse(const CObjectPtr& value, CTX::IContext* context) {
    const CContextScope scope(m_contexts, context);
    return OnTraverse(value);
}

CObjectPtr CContextDocumentCopierNonRec::OnArrayElement(int index, const CObjectPtr& value) {
    const auto* array = dynamic_cast<const CTX::CArray*>(Top());
    return Traverse(value, array != nullptr ? array->Get(index, value.Get()) : nullptr);
}

CObjectPtr CContextDocumentCopierNonRec::OnDictionaryElement(const char* key, const CObjectPtr& value) {
    const auto* dictionary = dynamic_cast<const CTX::CDict*>(Top());
    return Traverse(value, dictionary != nullptr ? dictionary->Get(key, value.Get()) : nullptr);
}

void CContextDocumentCopierNonRec::QueueWithContext(const CObjectPtr& reference, CTX::IContext* context) {
    m_contextQueue.emplace_back(reference, context);
    Add(m_queuedWithContext, reference->GetObjNumber());
}

CObjectPtr CContextDocumentCopierNonRec::OnQueueIndirectObject(const CObjectPtr& reference) {
    bool created = false;
    CObjectPtr output = MakeOutputObject(reference, created);
    if (output == nullptr) return output;
    CTX::IContext* context = Top();
    const int number = reference->GetObjNumber();
    if (created) {
        CoverNumber(number);
        if (context != nullptr) {
            QueueWithContext(reference, context);
        } else {
            m_queue.push_back(reference);
            Add(m_queuedPlain, number);
        }
        output->Lock();
    } else if (context != nullptr && Has(m_queuedPlain, number) && !IsVisited(number) &&
               !Has(m_queuedWithContext, number)) {
        // Queued without context and not copied yet: copied with this one.
        QueueWithContext(reference, context);
    }
    return output;
}

void CContextDocumentCopierNonRec::OnProcessQueue() {
    while (!m_contextQueue.empty() || !m_queue.empty()) {
        CObjectPtr reference;
        CTX::IContext* context = nullptr;
        if (!m_contextQueue.empty()) {
            reference = std::move(m_contextQueue.back().first);
            context = m_contextQueue.back().second;
            m_contextQueue.pop_back();
        } else {
            reference = PopQueued();
        }
        if (reference == nullptr || IsVisited(reference->GetObjNumber())) continue;
        const CContextScope scope(m_contexts, context);
        CopyQueued(reference);
    }
}

void CContextDocumentCopierNonRec::Restart() {
    CDocumentCopierT<CObjectCopierNonRec>::Restart();
    m_contextQueue.clear();
    m_queuedWithContext = ZAZ::CBitString();
    m_queuedPlain = ZAZ::CBitString();
}

bool CContextDocumentCopierNonRec::OnCopyPage(int page) {
    const CContextScope scope(m_contexts, CTX::Instance<CTX::CPage>());
    return CDocumentCopierT<CObjectCopierNonRec>::OnCopyPage(page);
}

bool CContextDocumentCopierNonRec::OnCopyCatalog() {
    const CContextScope scope(m_contexts, CTX::Instance<CTX::CCatalog>());
    return CDocumentCopierT<CObjectCopierNonRec>::OnCopyCatalog();
}

}  // namespace PDF
