/*
 * Compares two XMP trees node by node and reports each difference found on a node, while the
 * result says whether there was one. Compare calls Dispatch, which picks a Visit overload by the
 * dynamic types of both nodes; the overloads compare qualifiers and content and go down through
 * CompareChild. A difference does not end the walk, so one run collects the findings of the whole
 * tree. m_bResult is shared by all of these methods and belongs to the innermost Compare running.
 */
#include "cvrnxmp/xmpcompare.h"

#include <algorithm>
#include <utility>

#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"

namespace XMP {

// KindOf returns the addresses of these arrays and Dispatch compares the addresses, not the text.
// A kind must therefore always be named by its array here, never by an equal string literal.
const char sz_literal[] = "literal";
const char sz_seq[] = "seq";
const char sz_bag[] = "bag";
const char sz_alt[] = "alt";
const char sz_structure[] = "structure";
const char sz_meta[] = "meta";
const char sz_empty[] = "empty";

namespace {

constexpr TPDFErrorCode kTypes = 0x0A09CC01;             // type1, type2
constexpr TPDFErrorCode kContent = 0x0A09CC02;           // content1, content2
constexpr TPDFErrorCode kLanguage = 0x0A09CC03;          // language1, language2
constexpr TPDFErrorCode kSize = 0x0A09CC04;              // size1, size2
constexpr TPDFErrorCode kMissingQualifier = 0x0A09CC05;  // prefix, name, lr
constexpr TPDFErrorCode kMissingProperty = 0x0A09CC06;   // prefix, name, lr
constexpr TPDFErrorCode kPrefix = 0x0A09CC07;            // prefix1, prefix2
constexpr TPDFErrorCode kUris = 0x0A09CC08;              // uri1, uri2
constexpr TPDFErrorCode kMissingField = 0x0A09CC09;      // prefix, name, lr
constexpr TPDFErrorCode kFieldNamespaces = 0x0A09CC0A;   // ns1, ns2

const char* KindOf(const CNode& node) {
    if (dynamic_cast<const CLiteral*>(&node) != nullptr) return sz_literal;
    if (dynamic_cast<const CSeq*>(&node) != nullptr) return sz_seq;
    if (dynamic_cast<const CBag*>(&node) != nullptr) return sz_bag;
    if (dynamic_cast<const CAlt*>(&node) != nullptr) return sz_alt;
    return sz_structure;
}

// The prefix the node's root writes ns with (ns imported into the root's
// pool first); none without one.
const unsigned short* PrefixOf(const CNode& node, XML::CUri* ns) {
    CMeta* root = node.GetMetaObject();
    // A node outside a tree has no root and so no prefix. The import matters because two trees can
    // have separate pools, in which the same namespace is a different object.
    if (root == nullptr || ns == nullptr) return nullptr;
    return root->GetPrefix(root->GetNamespacePool()->Import(ns));
}

bool Differ(const unsigned short* a, const unsigned short* b) {
    // Two missing texts are equal, but a missing text and an empty one differ.
    if (a == nullptr || b == nullptr) return a != b;
    return zaz_wcscmp(a, b) != 0;
}

const unsigned short* Either(const unsigned short* preferred, const unsigned short* other) {
    return preferred != nullptr ? preferred : other;
}

// lr is the side that lacks the entry: 1 for the first tree, 2 for the second.
ZAZ::CError* Missing(TPDFErrorCode code, const unsigned short* prefix, const unsigned short* name, int lr) {
    auto* error = new ZAZ::CError(code, "prefix", prefix, "name", name);
    error->GetProperties().Add("lr", lr);
    return error;
}

const unsigned short* TextOf(XML::CUri* uri) {
    return uri != nullptr ? uri->GetString() : nullptr;
}

}  // namespace

CCompare::CCompare(XML::CUriPool* pool) : m_pPool(ZAZ::IsValidPointer(pool) ? pool : new XML::CUriPool) {}

CCompare::~CCompare() = default;

void CCompare::AddExcludedProperty(XML::CUri& ns, const unsigned short* name) {
    const unsigned short* text = ns.GetString();
    if (text == nullptr) return;
    // The key is the namespace text with the name appended, "x/" and "a" giving "x/a". It is made
    // in m_pPool, into which IsExcluded imports property keys, so that both can be matched.
    ZAZ::CBasicString<unsigned short> joined(text);
    joined += name;
    m_excluded.AddEntry(m_pPool->UriFromString(joined));
}

bool CCompare::IsExcluded(XML::CUri* key) {
    // The count is tested first, so nothing is imported into the pool when no exclusions are set.
    return m_excluded.GetCount() != 0 && key != nullptr && m_excluded.Contains(m_pPool->Import(key));
}

void CCompare::Report(CNode& node, ZAZ::CContextError* error) {
    // Every finding counts, so trees that differ in a prefix alone are unequal too.
    m_bResult = false;
    ZAZ::IErrorContext::ReportError(&node, error);
}

void CCompare::ReportTypes(CNode& node, const char* type1, const char* type2) {
    Report(node, new ZAZ::CError(kTypes, "type1", type1, "type2", type2));
}

bool CCompare::Compare(CNode& first, CNode& second) {
    // Each comparison starts with a clean result and puts the enclosing one back when done. If the
    // first child differs and the second is equal, the second call returns true while the
    // enclosing result stays false.
    const bool enclosing = std::exchange(m_bResult, true);
    Dispatch(first, second);
    return std::exchange(m_bResult, enclosing);
}

void CCompare::CompareChild(CNode& first, CNode& second) {
    // The result is only ever cleared here; assigning it would let an equal child hide an earlier
    // difference.
    if (!Compare(first, second)) m_bResult = false;
}

void CCompare::Dispatch(CNode& first, CNode& second) {
    if (auto* literal1 = dynamic_cast<CLiteral*>(&first)) {
        if (auto* literal2 = dynamic_cast<CLiteral*>(&second)) return Visit(*literal1, *literal2);
    } else if (auto* array1 = dynamic_cast<CArray*>(&first)) {
        if (auto* array2 = dynamic_cast<CArray*>(&second)) {
            const char* kind = KindOf(first);
            if (kind != KindOf(second)) {
                ReportTypes(first, kind, KindOf(second));
                // Arrays of different kinds are still compared item by item, so differences in
                // their content show up as well.
                return Visit(*array1, *array2);
            }
            if (kind == sz_seq) return Visit(static_cast<CSeq&>(first), static_cast<CSeq&>(second));
            if (kind == sz_bag) return Visit(static_cast<CBag&>(first), static_cast<CBag&>(second));
            return Visit(static_cast<CAlt&>(first), static_cast<CAlt&>(second));
        }
    } else if (auto* structure1 = dynamic_cast<CStructure*>(&first)) {
        if (auto* structure2 = dynamic_cast<CStructure*>(&second)) {
            auto* meta1 = dynamic_cast<CMeta*>(structure1);
            auto* meta2 = dynamic_cast<CMeta*>(structure2);
            if (meta1 != nullptr && meta2 != nullptr) return Visit(*meta1, *meta2);
            // A root against a plain structure is a type difference, but their fields are compared
            // all the same.
            if (meta1 != nullptr || meta2 != nullptr)
                ReportTypes(first, meta1 != nullptr ? sz_meta : sz_structure,
                            meta2 != nullptr ? sz_meta : sz_structure);
            return Visit(*structure1, *structure2);
        }
    }
    // Reached when the two nodes have no common form, such as a literal against an array.
    // Qualifiers are all that can still be compared.
    ReportTypes(first, KindOf(first), KindOf(second));
    Visit(first, second);
}

void CCompare::Visit(CNode& first, CNode& second) {
    // The first pass compares shared qualifiers and finds those missing in second. The pass over
    // second only looks for ones missing in first, so a shared qualifier is not reported twice.
    for (int i = first.GetQualifierBegin(); i != first.GetQualifierEnd(); i = first.GetQualifierNext(i)) {
        XML::CUri* ns = first.GetQualifierSchema(i);
        const unsigned short* name = first.GetQualifierName(i);
        const unsigned short* prefix1 = PrefixOf(first, ns);
        CNode* other = second.GetQualifier(ns, name);
        if (other == nullptr) {
            Report(first, Missing(kMissingQualifier, prefix1, name, 2));
            continue;
        }
        const unsigned short* prefix2 = PrefixOf(second, ns);
        if (Differ(prefix1, prefix2))
            Report(first, new ZAZ::CError(kPrefix, "prefix1", prefix1, "prefix2", prefix2));
        CompareChild(*first.GetQualifierValue(i), *other);
    }
    for (int i = second.GetQualifierBegin(); i != second.GetQualifierEnd(); i = second.GetQualifierNext(i)) {
        XML::CUri* ns = second.GetQualifierSchema(i);
        const unsigned short* name = second.GetQualifierName(i);
        if (first.GetQualifier(ns, name) == nullptr)
            Report(second, Missing(kMissingQualifier, PrefixOf(second, ns), name, 1));
    }
}

void CCompare::Visit(CLiteral& first, CLiteral& second) {
    Visit(static_cast<CNode&>(first), static_cast<CNode&>(second));
    if (Differ(first._GetTextContent(), second._GetTextContent()))
        Report(first, new ZAZ::CError(kContent, "content1", first._GetTextContent(), "content2",
                                      second._GetTextContent()));
    if (Differ(first.GetLanguage(), second.GetLanguage()))
        Report(first, new ZAZ::CError(kLanguage, "language1", first.GetLanguage(), "language2",
                                      second.GetLanguage()));
}

// Arrays read with numbered items may have empty positions: two of them are
// equal, an empty position against an item is a type difference.
void CCompare::Visit(CArray& first, CArray& second) {
    Visit(static_cast<CNode&>(first), static_cast<CNode&>(second));
    if (first.size() != second.size())
        Report(first, new ZAZ::CError(kSize, "size1", first.size(), "size2", second.size()));
    // With sizes 5 and 3 the size is reported once and items 0 to 2 are compared; the two left
    // over bring no findings of their own.
    const int count = std::min(first.size(), second.size());
    for (int i = 0; i < count; ++i) {
        CNode* item1 = first[i];
        CNode* item2 = second[i];
        if (item1 != nullptr && item2 != nullptr)
            CompareChild(*item1, *item2);
        else if (item1 != item2)
            ReportTypes(item1 != nullptr ? *item1 : first, item1 != nullptr ? KindOf(*item1) : sz_empty,
                        item2 != nullptr ? KindOf(*item2) : sz_empty);
    }
}

void CCompare::Visit(CSeq& first, CSeq& second) {
    Visit(static_cast<CArray&>(first), static_cast<CArray&>(second));
}

void CCompare::Visit(CBag& first, CBag& second) {
    // Items of a bag are matched by position like those of a sequence, so "a, b" against "b, a"
    // gives differences.
    Visit(static_cast<CArray&>(first), static_cast<CArray&>(second));
}

void CCompare::Visit(CAlt& first, CAlt& second) {
    Visit(static_cast<CArray&>(first), static_cast<CArray&>(second));
}

void CCompare::Visit(CStructure& first, CStructure& second) {
    Visit(static_cast<CNode&>(first), static_cast<CNode&>(second));
    XML::CUri* common1 = first.GetNamespace();
    XML::CUri* common2 = second.GetNamespace();
    if (common1 != nullptr && common2 != nullptr && common1 != common2)
        Report(first, new ZAZ::CError(kFieldNamespaces, "ns1", TextOf(common1), "ns2", TextOf(common2)));
    CompareFields(first, second, common1, common2, false);
}

void CCompare::Visit(CMeta& first, CMeta& second) {
    // The URIs of the roots count only when asked for. Qualifiers of the roots are not compared,
    // as the CNode overload is not called here.
    if (m_bCompareMetaUri && first.GetUri() != second.GetUri())
        Report(first,
               new ZAZ::CError(kUris, "uri1", TextOf(first.GetUri()), "uri2", TextOf(second.GetUri())));
    CompareFields(first, second, nullptr, nullptr, true);
}

// In two common namespaces fields match by local name alone, else by their
// own namespace and name. A missing top-level property names the prefix of
// the root that has it; a missing field the prefix of either side.
void CCompare::CompareFields(CStructure& first, CStructure& second, XML::CUri* common1, XML::CUri* common2,
                             bool roots) {
    // With common namespaces A and B, field w of the first is looked up as w in B. If either side
    // has none, the field's own namespace is used on both sides.
    const bool byName = common1 != nullptr && common2 != nullptr;
    const TPDFErrorCode missing = roots ? kMissingProperty : kMissingField;
    for (int i = first.GetPropertyBegin(); i != first.GetPropertyEnd(); i = first.GetPropertyNext(i)) {
        XML::CUri* ns = first.GetSchema(i);
        const unsigned short* name = first.GetName(i);
        const unsigned short* prefix1 = PrefixOf(first, byName ? common1 : ns);
        const unsigned short* prefix2 = PrefixOf(second, byName ? common2 : ns);
        CNode* other = second._GetProperty(byName ? common2 : ns, name);
        if (other == nullptr) {
            Report(second, Missing(missing, roots ? prefix1 : Either(prefix2, prefix1), name, 2));
            continue;
        }
        // The test comes after the lookup, so an excluded property must still exist on both sides;
        // just its prefix and value may differ.
        if (IsExcluded(first.GetPropertyKey(i))) continue;
        CNode* value = first.GetPropertyValue(i);
        if (Differ(prefix1, prefix2))
            Report(*value, new ZAZ::CError(kPrefix, "prefix1", prefix1, "prefix2", prefix2));
        CompareChild(*value, *other);
    }
    for (int i = second.GetPropertyBegin(); i != second.GetPropertyEnd(); i = second.GetPropertyNext(i)) {
        XML::CUri* ns = second.GetSchema(i);
        const unsigned short* name = second.GetName(i);
        // Fields found on both sides were compared in the first loop, so what is left are those
        // that first lacks.
        if (first._GetProperty(byName ? common1 : ns, name) != nullptr) continue;
        const unsigned short* prefix1 = PrefixOf(first, byName ? common1 : ns);
        const unsigned short* prefix2 = PrefixOf(second, byName ? common2 : ns);
        Report(first, Missing(missing, roots ? prefix2 : Either(prefix1, prefix2), name, 1));
    }
}

}  // namespace XMP
