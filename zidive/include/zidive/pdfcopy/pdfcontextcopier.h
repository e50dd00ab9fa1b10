// The whole-document copier on the queued copier, carrying along for every
// value the type context it was reached under: a dictionary entry or array
// element is copied under the context its container's context gives it, and
// a queued object under the context of the reference that queued it.
//
// A context first learned for an object that was queued without one is kept
// while the object's copy has not started: such objects are copied before
// those without context. An object copied already is not copied again.
#pragma once

#include <utility>
#include <vector>

#include "radeze/bsebitstring.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"
#include "zidive/pdfcopy/pdfqueuedcopier.h"

namespace CTX {
class IContext;
}

namespace PDF {

class CContextDocumentCopierNonRec : public CDocumentCopierT<CObjectCopierNonRec> {
public:
    using CDocumentCopierT<CObjectCopierNonRec>::CDocumentCopierT;

    // OnTraverse(value) with context (not owned; null for none) as the
    // context of value.
    virtual CObjectPtr Traverse(const CObjectPtr& value, CTX::IContext* context);

    CObjectPtr OnArrayElement(int index, const CObjectPtr& value) override;
    CObjectPtr OnDictionaryElement(const char* key, const CObjectPtr& value) override;
    CObjectPtr OnQueueIndirectObject(const CObjectPtr& reference) override;
    void OnProcessQueue() override;
    // Also forgets the contexts learned for queued objects.
    void Restart() override;
    bool OnCopyPage(int page) override;
    bool OnCopyCatalog() override;

private:
    class CContextScope;

    CTX::IContext* Top() const { return m_contexts.empty() ? nullptr : m_contexts.back(); }
    static bool Has(const ZAZ::CBitString& set, int number);
    static void Add(ZAZ::CBitString& set, int number);
    void QueueWithContext(const CObjectPtr& reference, CTX::IContext* context);

    std::vector<CTX::IContext*> m_contexts;
    std::vector<std::pair<CObjectPtr, CTX::IContext*>> m_contextQueue;
    ZAZ::CBitString m_queuedWithContext;
    // Numbers this copier queued without context: only those may still gain
    // one. The pages, made ahead and locked until their own copy, are not
    // among them.
    ZAZ::CBitString m_queuedPlain;
};

}  // namespace PDF
