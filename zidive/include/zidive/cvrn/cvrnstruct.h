// The logical structure of a document in the helper layer: structure
// elements and the structure tree root as views of their dictionaries, the
// standard structure types, role mapping, and the declaration of a document
// as accessible.
//
// Elements and roots hold their dictionary by reference count and their
// document by reference: the caller keeps the document alive while they are
// used. They change only PDF objects and cache nothing. Getters answer a
// missing or ill-typed entry with an empty option, an empty vector or 0;
// only StructElem::getTag throws (std::bad_optional_access, for an element
// without a name under S). create and read report their failures as
// results with the code kStructureError; nothing goes to an error context.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "zidive/cvrn/cvrnproperty.h"
#include "zidive/document/pdfdocument.h"

namespace cvrn {

inline constexpr TPDFErrorCode kStructureError = 0x80300105;

// Role maps followed in a row: longer chains stop at the type reached.
inline constexpr int kMaxRoleMapChain = 32;

namespace names {

// The structure types that need no role mapping, compared exactly: the
// standard types of PDF 1.7 with Artifact and Field.
inline const std::unordered_set<std::string_view> predefinedTags = {
    "Document", "Part",      "Art",     "Sect",  "Div",      "BlockQuote", "Caption", "TOC",       "TOCI",
    "Index",    "NonStruct", "Private", "P",     "H",        "H1",         "H2",      "H3",        "H4",
    "H5",       "H6",        "L",       "LI",    "Lbl",      "LBody",      "Table",   "TR",        "TH",
    "TD",       "THead",     "TBody",   "TFoot", "Span",     "Quote",      "Note",    "Reference", "BibEntry",
    "Code",     "Link",      "Annot",   "Ruby",  "RB",       "RT",         "RP",      "Warichu",   "WT",
    "WP",       "Figure",    "Formula", "Form",  "Artifact", "Field",
};

}  // namespace names

class StructTreeRoot;

class StructElem {
public:
    using Parent = OneOf<std::monostate, StructTreeRoot, StructElem>;

    StructElem(RcRawDictionary dictionary, PDF::CDocument& document)
        : m_dictionary(std::move(dictionary)), m_document(&document) {}

    // A new numbered element of the document's file with Type StructElem,
    // not linked anywhere yet.
    static Result<StructElem> create(PDF::CDocument& document);
    // An element when S, references followed, is a name.
    static Option<StructElem> tryFrom(const RcRawDictionary& dictionary, PDF::CDocument& document);

    // The view of the dictionary: a numbered element's view holds its
    // reference.
    const RcRawDictionary& dictionary() const { return m_dictionary; }
    PDF::CDocument& document() const { return *m_document; }

    void setTag(std::string_view tag);
    std::string getTag() const;
    Option<std::string> getType() const;
    void setLang(std::string_view text) { setText(StdKey::Lang, text); }
    Option<std::string> getLang() const { return getText(StdKey::Lang); }
    void setAlternativeText(std::string_view text) { setText(StdKey::Alt, text); }
    Option<std::string> getAlternativeText() const { return getText(StdKey::Alt); }
    void setActualText(std::string_view text) { setText(StdKey::ActualText, text); }
    Option<std::string> getActualText() const { return getText(StdKey::ActualText); }
    void setAbbreviation(std::string_view text) { setText(StdKey::E, text); }
    Option<std::string> getAbbreviation() const { return getText(StdKey::E); }

    // Pg holds the page's object as the page holds it.
    void setPage(const PDF::CPage& page);
    Option<PDF::CPage> getPage() const;

    // Replaces the kids with the one identifier.
    void setMarkedContentId(int mcid);
    // K as an integer, or the first integer element of K's array.
    Option<int> getMarkedContentId() const;
    // 1 when K is an integer or an array, else 0.
    int getContentType() const;

    // The entry of the attribute dictionary A as stored.
    Option<RcRawObject> getAttribute(std::string_view key) const;
    void setAttribute(std::string_view key, const RcRawObject& value);
    // A, or a new empty direct dictionary stored under A.
    RcRawDictionary getOrCreateAttributeDict();
    // Written as four reals into BBox of the element and of its attributes.
    void setBoundingBox(const Rectangle<double>& box);
    // The element's own BBox, else that of its attributes.
    Option<Rectangle<double>> getBoundingBox() const;

    Parent getParent() const;
    // The kids that are elements; empty when K holds anything but
    // dictionaries.
    std::vector<StructElem> getChildren() const;
    // The element's own kids array when it is empty or starts with an
    // identifier (made empty when K is missing), else nothing.
    Option<RcRawArray> getChildrenAsMCIDArray() const;
    // Sets the child's P to this element and appends it to the kids.
    void addChild(const StructElem& child);

    // The texts shown in the element's marked-content sequences, one per
    // text run of the content extractor, whose text-mode bits mode steers
    // how runs are cut (7: words). The sequences are taken in the order of
    // the kids, those of child elements in their place, each on the page of
    // its marked-content reference or of the nearest element that names
    // one, or in the form its reference names; within a sequence the runs
    // come in content order. Nothing when no sequence lies on a page; an
    // empty vector when the sequences show no text.
    Option<std::vector<std::string>> extractText(int mode) const;

private:
    void setText(StdKey key, std::string_view text);
    Option<std::string> getText(StdKey key) const;

    RcRawDictionary m_dictionary;
    PDF::CDocument* m_document;
};

// An element's tag through a role map: the first mapping is always taken,
// and further ones while the type reached is no standard type, at most
// kMaxRoleMapChain in all and never back to a type already met.
class StructElemResolver {
public:
    StructElemResolver(StructElem element, Option<RcRawDictionary> roleMap)
        : m_element(std::move(element)), m_roleMap(std::move(roleMap)) {}
    std::string getTag() const;

private:
    StructElem m_element;
    Option<RcRawDictionary> m_roleMap;
};

class StructTreeRoot {
public:
    StructTreeRoot(RcRawDictionary dictionary, PDF::CDocument& document)
        : m_dictionary(std::move(dictionary)), m_document(&document) {}

    // The document's root, made when missing; the document's structure-tree
    // kind becomes "created" whatever the outcome.
    static Result<StructTreeRoot> create(PDF::CDocument& document);
    static Result<StructTreeRoot> read(PDF::CDocument& document);
    // A root when Type, references followed, is the name StructTreeRoot.
    static Option<StructTreeRoot> tryFrom(const RcRawDictionary& dictionary, PDF::CDocument& document);

    const RcRawDictionary& dictionary() const { return m_dictionary; }
    PDF::CDocument& document() const { return *m_document; }

    void addChild(const StructElem& child);
    std::vector<StructElem> getChildren() const;
    Option<RcRawDictionary> getRoleMap() const;
    RcRawDictionary getOrCreateRoleMap();

    // The element owning the identifier on the page: the parent-tree entry
    // under the page's StructParents, at the identifier's position; when
    // that holds no element, the first element of the entry whose kids hold
    // the identifier (as an integer or a marked-content reference).
    Option<StructElem> find(const PDF::CPage& page, int mcid) const;

private:
    RcRawDictionary m_dictionary;
    PDF::CDocument* m_document;
};

// Sets MarkInfo Marked and the PDF/UA-1 identification of the XMP metadata
// (made when missing), or removes both.
void declareAsAccessible(PDF::CDocument& document, bool accessible);
// Marked and identified as PDF/UA-1.
bool isDeclaredAsAccessible(PDF::CDocument& document);

}  // namespace cvrn
