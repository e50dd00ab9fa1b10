// The logical-structure handles of the C interface: the structure tree, its
// nodes, lists of a node's children and the role map, each a child of the
// document handle it was obtained from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_text.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/gtl/gtlcontent.h"

// A node of another document than the one it is used with.
inline constexpr CWideLiteral kNodeElsewhere("The structure node belongs to a different document.");

// What a node or list stands for: nothing (closed), the tree root or an
// element.
using TStructureOwner = cvrn::StructElem::Parent;

// The dictionary object behind a view, references followed, for identity.
const PDF::CObject* IdentityOf(const cvrn::RcRawDictionary& dictionary);
const PDF::CObject* IdentityOf(const TStructureOwner& owner);

// Whether the handle's document takes changes: only a created one does.
inline bool IsWritable(const TQlxPdf_Document* document) {
    return document != nullptr && document->GetOutputDocument() != nullptr;
}

struct TQlxPdfStructure_Tree : CDocumentChild {
    TQlxPdfStructure_Tree(TQlxPdf_Document* document, cvrn::StructTreeRoot root)
        : CDocumentChild(document), m_root(std::move(root)) {}

    bool OnIsValid() const override { return m_root.has_value() && IsDocumentOpen(); }
    bool DoClose() override {
        m_root.reset();
        m_pDocument = nullptr;
        return true;
    }

    std::optional<cvrn::StructTreeRoot> m_root;
};

// A node keeps the page given to it until it is closed.
struct TQlxPdfStructure_Node : CDocumentChild {
    TQlxPdfStructure_Node(TQlxPdf_Document* document, TStructureOwner owner)
        : CDocumentChild(document), m_owner(std::move(owner)) {}

    bool OnIsValid() const override { return m_owner.index() != 0 && IsDocumentOpen(); }
    bool DoClose() override {
        m_owner = std::monostate();
        m_pPage = nullptr;
        m_pDocument = nullptr;
        return true;
    }
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    // Over the same element, or the same root: an element is never a root.
    bool IsEqualTo(TQlxPdfStructure_Node* other) {
        return m_owner.index() != 0 && m_owner.index() == other->m_owner.index() &&
               IdentityOf(m_owner) == IdentityOf(other->m_owner);
    }

    // Null for a node over the root.
    cvrn::StructElem* Element() { return std::get_if<cvrn::StructElem>(&m_owner); }

    TStructureOwner m_owner;
    ZAZ::CObjectPtr<PDF::GTL::CPage> m_pPage;
};

// A snapshot of an owner's children, taken again after each addition
// through this list.
struct TQlxPdfStructure_NodeList : CDocumentChild {
    TQlxPdfStructure_NodeList(TQlxPdf_Document* document, TStructureOwner owner)
        : CDocumentChild(document), m_owner(std::move(owner)) {
        ReadChildren();
    }

    bool OnIsValid() const override { return m_owner.index() != 0 && IsDocumentOpen(); }
    bool DoClose() override {
        m_owner = std::monostate();
        m_children.clear();
        m_pDocument = nullptr;
        return true;
    }
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    // The same elements in the same order, whoever owns them.
    bool IsEqualTo(TQlxPdfStructure_NodeList* other);

    void ReadChildren();

    TStructureOwner m_owner;
    std::vector<cvrn::StructElem> m_children;
};

struct TQlxPdfStructure_RoleMap : TModelChild<TQlxPdfStructure_RoleMap> {
    TQlxPdfStructure_RoleMap(TQlxPdf_Document* document, PDF::CObjectPtr map)
        : TModelChild(document), m_pMap(std::move(map)) {}

    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfStructure_RoleMap* other) { return other->m_pMap.Get() == m_pMap.Get(); }

    // The dictionary itself, never a reference to it: positions are its own.
    PDF::CObjectPtr m_pMap;
    static constexpr std::tuple kHeld{&TQlxPdfStructure_RoleMap::m_pMap};
};

// Tags and role-map entries are UTF-8 in the file whatever the variant, so
// that a tag and the key it is mapped under compare byte for byte.
// UTF-16 text as UTF-8; none for an unpaired surrogate.
std::optional<std::string> Utf8Of(const unsigned short* text);
// Multibyte text of the process locale as UTF-8; none when the locale cannot
// decode it.
std::optional<std::string> Utf8OfLocale(const char* text);
// UTF-8 as zero-terminated UTF-16; none when it is not UTF-8.
std::optional<std::vector<unsigned short>> Utf16Of(const std::string& text);
