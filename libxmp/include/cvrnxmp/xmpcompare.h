// Comparison of two XMP nodes with everything below them. Every difference
// is reported as a warning through the error context of a node of the two
// trees, so that it carries the node's path, and the comparison goes on:
// one run reports all differences. Arrays of every kind are compared
// position by position; an empty position equals only an empty position.
//
// The two trees are expected to share one URI pool: root URIs, namespaces and
// prefixes are matched by identity. A comparer keeps its exclusions and the
// root-URI flag between runs and is used by one thread at a time.
#pragma once

#include "cvrnxmp/xmpmeta.h"
#include "radeze/bsecoll.h"

namespace XMP {

// Kind names shown in the type-difference message.
extern const char sz_literal[];
extern const char sz_seq[];
extern const char sz_bag[];
extern const char sz_alt[];
extern const char sz_structure[];
extern const char sz_meta[];
// An empty array position.
extern const char sz_empty[];

class CCompare {
public:
    // Over pool, or over a new pool of its own for none.
    explicit CCompare(XML::CUriPool* pool);
    CCompare(const CCompare&) = delete;
    CCompare& operator=(const CCompare&) = delete;
    virtual ~CCompare();

    // Properties and fields of this namespace and name are not compared when
    // both sides have them (missing ones are still reported).
    void AddExcludedProperty(XML::CUri& ns, const unsigned short* name);
    // Whether two roots must have the same URI; on at first.
    void SetCompareMetaUri(bool compare) { m_bCompareMetaUri = compare; }

    // True when no difference was found at and below the two nodes.
    bool Compare(CNode& first, CNode& second);

    // Dispatched to by Compare; each reports what differs.
    virtual void Visit(CNode& first, CNode& second);  // the qualifiers
    virtual void Visit(CLiteral& first, CLiteral& second);
    virtual void Visit(CArray& first, CArray& second);
    virtual void Visit(CSeq& first, CSeq& second);
    virtual void Visit(CBag& first, CBag& second);
    virtual void Visit(CAlt& first, CAlt& second);
    virtual void Visit(CStructure& first, CStructure& second);
    virtual void Visit(CMeta& first, CMeta& second);

protected:
    // Reports error through node and marks the comparison as failed.
    void Report(CNode& node, ZAZ::CContextError* error);

private:
    void Dispatch(CNode& first, CNode& second);
    void CompareChild(CNode& first, CNode& second);
    void CompareFields(CStructure& first, CStructure& second, XML::CUri* common1, XML::CUri* common2,
                       bool roots);
    void ReportTypes(CNode& node, const char* type1, const char* type2);
    bool IsExcluded(XML::CUri* key);

    ZAZ::CObjectPtr<XML::CUriPool> m_pPool;
    ZAZ::CBasicPtrSet m_excluded;
    bool m_bCompareMetaUri = true;
    bool m_bResult = true;
};

}  // namespace XMP
