#include "zidive/document/pdfdocumentparts.h"

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

// Node names are converted into this many UTF-16 units.
constexpr std::size_t kNodeNameUnits = 128;

}  // namespace

bool CDPart::Load(PDF::CObject* node, CDocument* document) {
    if (!CSemanticObject::Load(node)) return false;
    m_pDocument = document;
    const CObjectPtr dictionary(node);
    m_pStart = Entry(dictionary, "Start");
    m_pEnd = Entry(dictionary, "End");
    m_pDPM = Entry(dictionary, "DPM");
    SetModified(false);
    return true;
}

int CDPart::PageNumber(const CObjectPtr& page) const {
    CBTree* tree = m_pDocument != nullptr ? m_pDocument->GetPageTree() : nullptr;
    return tree != nullptr && page != nullptr ? tree->GetPage(page) : 0;
}

const ZAZ::CIObjectArray& CDPart::GetChildren() const {
    // Reading the children once is part of reading the node, not a change.
    if (!m_bChildrenLoaded) const_cast<CDPart*>(this)->LoadChildren();
    return m_aChildren;
}

bool CDPart::IsOwnOrAncestorDictionary(const CObject* dictionary) const {
    for (const CDPart* node = this; node != nullptr; node = node->m_pParent)
        if (node->GetObject() == dictionary) return true;
    return false;
}

void CDPart::LoadChildren() {
    m_bChildrenLoaded = true;
    const CObjectPtr parts = Entry(CObjectPtr(GetObject()), "DParts");
    for (int outer = 0; IsArray(parts) && outer < parts->GetSize(); ++outer) {
        const CObjectPtr group = parts.GetProxy()[outer];
        for (int inner = 0; IsArray(group) && inner < group->GetSize(); ++inner) {
            const CObjectPtr element = group.GetProxy()[inner];
            const ZAZ::CObjectPtr<CDPart> child(new CDPart());
            child->m_pParent = this;
            if (element == nullptr || IsOwnOrAncestorDictionary(element.Get()) ||
                !child->Load(element.Get(), m_pDocument)) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load document part");
                continue;
            }
            m_aChildren.Add(child.Get());
        }
    }
}

bool CDPartRoot::Load(PDF::CObject* root, CDocument* document) {
    const CObjectPtr dictionary(root);
    if (dictionary == nullptr) return false;
    const CObjectPtr node = Entry(dictionary, "DPartRootNode");
    if (document == nullptr || node == nullptr || !CDPart::Load(node.Get(), document)) return false;
    m_pRootDict = dictionary;
    m_nRecordLevel = IntegerOf(Entry(dictionary, "RecordLevel"));
    const CObjectPtr names = Entry(dictionary, "NodeNameList");
    for (int index = 0; IsArray(names) && index < names->GetSize(); ++index) {
        const char* text = NameOf(names.GetProxy()[index]);
        if (text == nullptr) continue;
        unsigned short name[kNodeNameUnits] = {};
        CName::Name2UTF16(name, kNodeNameUnits, text);
        m_aNodeNames.Add(name);
    }
    return true;
}

// ------------------------------------------------------------------ document

CDPartRoot* CDocument::GetDPartRoot() {
    if (m_pDPartRoot != nullptr) return m_pDPartRoot.Get();
    m_pDPartRoot = new CDPartRoot();
    if (!m_pDPartRoot->Load(Entry(m_pCatalog, "DPartRoot").Get(), this)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load document parts.");
        m_pDPartRoot = nullptr;
    }
    return m_pDPartRoot.Get();
}

}  // namespace PDF
