#include "zidive/document/pdfnavigation.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The elements of the page's "Annots" when it is an array.
CObjectPtr PageAnnotations(CBTree* tree, int page) {
    const CObjectPtr annots = tree != nullptr ? Entry(tree->GetPage(page), "Annots") : CObjectPtr();
    return annots != nullptr && annots->IsArray() ? annots : CObjectPtr();
}

int DigitValue(unsigned short c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits accumulated modulo 2^32, so that a long number keeps its low bits
// as a 32-bit reader would.
std::uint32_t ReadDigits(const unsigned short*& text, unsigned base) {
    std::uint32_t value = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text)
        value = value * base + static_cast<std::uint32_t>(digit);
    return value;
}

}  // namespace

int parseInt(const unsigned short*& text) {
    while (*text >= 1 && *text <= 32) ++text;
    if (text[0] == '0' && text[1] == 'x') {
        text += 2;
        return static_cast<int>(ReadDigits(text, 16));
    }
    if (text[0] == '\'') {
        ++text;
        if (text[0] == 0) return 0;  // nothing quoted: stay on the end
        const unsigned short quoted = text[0];
        ++text;
        if (text[0] != '\'') return 0;
        ++text;
        return quoted;
    }
    const bool negative = text[0] == '-';
    if (negative) ++text;
    const std::uint32_t value = ReadDigits(text, 10);
    return static_cast<int>(negative ? 0u - value : value);
}

// ------------------------------------------------------------------ document

COutline* CDocument::GetOutlines() {
    if (m_pOutlines == nullptr) {
        m_pOutlines = new COutline();
        m_pOutlines->Load(Entry(m_pCatalog, "Outlines").Get(), this);
    }
    return m_pOutlines.Get();
}

COutline* CCreator::CreateOutlines() {
    ZAZ::CObjectPtr<COutline>& outline = OutlineSlot();
    if (outline == nullptr) outline = new COutline();
    return outline.Get();
}

COutlineItem* CCreator::CreateOutlineItem(const CString& title, const CObjectPtr& destination) {
    ZAZ::CObjectPtr<COutlineItem> item(new COutlineItem());
    item->SetTitle(title);
    if (destination != nullptr) item->SetDestination(destination);
    return item.Detach();
}

COutlineItem* CCreator::AddOutlineItem(COutline* parent, const CString& title,
                                       const CObjectPtr& destination) {
    if (parent == nullptr) return nullptr;
    ZAZ::CObjectPtr<COutlineItem> item;
    item.Attach(CreateOutlineItem(title, destination));
    parent->AddChild(item);
    // A parent that refused the item leaves it to this reference alone.
    return item->GetParent() == parent ? item.Get() : nullptr;
}

// A string names a destination of the Dests name tree, a name one of the
// catalog's Dests dictionary; a dictionary stands for its D.
CDestination CDocument::GetDestination(const CObjectPtr& object) const {
    CObjectPtr destination = object;
    if (object != nullptr && object->IsString()) {
        const CObjectPtr tree = Entry(Entry(m_pCatalog, "Names"), "Dests");
        if (tree == nullptr) return CDestination();
        destination = LookupDestinationName(tree, object->GetStringValue());
    } else if (object != nullptr && object->IsName()) {
        const CObjectPtr dests = Entry(m_pCatalog, "Dests");
        if (dests == nullptr || !dests->IsDictionary()) return CDestination();
        destination = dests->GetEntry(object->GetName());
    }
    if (destination != nullptr && destination->IsDictionary()) destination = destination->GetEntry("D");
    return destination != nullptr && destination->IsArray() ? CDestination(destination) : CDestination();
}

CObjectPtr CDocument::LookupDestinationName(const CObjectPtr& root, const CString& name) const {
    CDestinationNames& names = m_destinationNames;
    const std::lock_guard<std::mutex> lock(names.lock);
    if (names.root.Get() != root.Get()) {
        names.root = root;
        names.indexed = names.index.Build(root);
    }
    return names.indexed ? names.index.Lookup(name) : CNameTree(root).Lookup(name);
}

// A document with a Dests dictionary looks names up only there.
CDestination CDocument::GetDestination(const char* name) const {
    if (name == nullptr) return CDestination();
    if (Entry(m_pCatalog, "Dests") != nullptr) return GetDestination(CObjectPtr(new CNameObject(name)));
    const CObjectPtr text =
        new CStringObject(reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    return GetDestination(text);
}

bool CDocument::HasAnnotations(int page) const {
    const CObjectPtr annots = PageAnnotations(m_pPageTree.get(), page);
    return annots != nullptr && annots->GetSize() > 0;
}

bool CDocument::HasPopups(int page) const {
    const CObjectPtr annots = PageAnnotations(m_pPageTree.get(), page);
    const int size = annots != nullptr ? annots->GetSize() : 0;
    for (int index = 0; index < size; ++index) {
        const CObjectPtr subtype = Entry(annots->GetAt(index), "Subtype");
        if (subtype != nullptr && subtype->NameIs("Popup")) return true;
    }
    return false;
}

bool CDocument::GetXFANeedsRendering() const {
    const CObjectPtr needed = Entry(m_pCatalog, "NeedsRendering");
    if (needed == nullptr || !needed->IsBoolean() || !needed->GetBooleanValue()) return false;
    const CObjectPtr xfa = Entry(Entry(m_pCatalog, "AcroForm"), "XFA");
    return xfa != nullptr && (xfa->IsStream() || xfa->IsArray());
}

}  // namespace PDF
