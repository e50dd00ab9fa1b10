// The states that content elements hang under: transformations, clipping
// paths and text clips met while a content stream was read, shared by the
// elements painted under them, so that the chains of all elements of one
// content form a tree whose root stands for the start of the content and
// whose leaves are one terminal state per element, holding the element's own
// matrix.
//
// Matrices follow the library's convention: A·B applies A first; an
// element's concatenated transformation is m(s0)·m(s1)·…·m(root), s0 the
// state nearest to it. Each state caches its concatenated transformation;
// setting a matrix or moving a state invalidates every cache at once, so
// reading the elements of a deep chain one after the other costs each state
// one multiplication.
//
// A state holds a reference to its parent and none to its children, which
// list themselves with their parent. Releasing a chain a million states
// deep frees it one state after the other, without recursion.
//
// States are used by the one thread that works on their document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/doccontent.h"
#include "cvrndoc/docpath.h"
#include "cvrndoc/doctext.h"
#include "radeze/bsegraphics.h"
#include "radeze/bseobject.h"

namespace PDF::Edit {

class CCopier;
class CElementStateCtm;
class CElementStateClipPath;
class CElementStateClipText;

// A clipping path and its rule. Equal when the rules are equal and the
// paths have the same vertices, read in step up to a shared end.
struct CClipPathParams {
    CClipPathParams(TPDFFillRule rule, const ZAZ::CObjectPtr<DOC::IPath>& path)
        : m_eFillRule(rule), m_pPath(path) {}
    explicit CClipPathParams(const DOC::CPaintPathParams& params)
        : m_eFillRule(params.m_eClipRule), m_pPath(params.m_pPath) {}
    bool operator==(const CClipPathParams& other) const;

    TPDFFillRule m_eFillRule;
    ZAZ::CObjectPtr<DOC::IPath> m_pPath;
};

// One run of a text clip.
struct CClipTextFragment {
    CClipTextFragment(double fontSize, double charSpacing, double wordSpacing, double horizontalScaling,
                      double rise, const DOC::CText& text, const ZAZ::CTransformMatrix& matrix,
                      DOC::IFont* font);
    explicit CClipTextFragment(const DOC::CTextFragmentParams& params);
    // Numbers compared exactly, the font by identity, the strings by bytes.
    bool operator==(const CClipTextFragment& other) const;
    // The run as the fragment of a clip-only paint-text operator.
    std::unique_ptr<DOC::CTextFragmentParams> MakeParams() const;

    DOC::CText m_text;
    ZAZ::CTransformMatrix m_matrix;
    ZAZ::CObjectPtr<DOC::IFont> m_pFont;
    double m_dFontSize;
    double m_dCharSpacing;
    double m_dWordSpacing;
    double m_dHorizontalScaling;
    double m_dTextRise;
};

// The runs of a text clip, in order.
struct CClipTextParams {
    CClipTextParams() = default;
    // Copies every run.
    CClipTextParams(const CClipTextParams& other);
    CClipTextParams& operator=(const CClipTextParams&) = delete;
    // One run per fragment of the operator.
    explicit CClipTextParams(const DOC::CPaintTextParams& params);
    bool operator==(const CClipTextParams& other) const;

    std::vector<std::unique_ptr<CClipTextFragment> > m_fragments;
};

class CElementState : public ZAZ::CObject {
public:
    enum TType : std::int32_t {
        eCtm = 0,
        eClipPath = 1,
        eClipText = 2,
    };

    CElementState(const CElementState&) = delete;
    CElementState& operator=(const CElementState&) = delete;

    // Double dispatch: each kind asks the other state's typed comparison.
    virtual bool operator==(const CElementState& other) const = 0;
    virtual bool operator==(const CElementStateCtm&) const { return false; }
    virtual bool operator==(const CElementStateClipPath&) const { return false; }
    virtual bool operator==(const CElementStateClipText&) const { return false; }
    virtual TType GetType() const = 0;
    virtual bool IsTerminal() const { return false; }
    // Appends the operators that establish the state.
    virtual void Generate(DOC::IGenerator<DOC::COperator>* generator) const = 0;
    // A new state of the same kind under parent. Without a copier the copy
    // shares the state's path and fonts; a copier copies them into its
    // target (a clip keeps no path when its path cannot be copied, a text
    // clip drops the runs whose font cannot be, logging each).
    virtual ZAZ::CObjectPtr<CElementState> CreateCopy(CElementState* parent, CCopier* copier) const = 0;

    CElementState* GetParent() const { return m_pParent; }
    const std::vector<CElementState*>& GetChildren() const { return m_children; }
    // Null changes nothing; else the state moves under parent.
    void SetParent(CElementState* parent);
    // Appends this state and its ancestors, the root last.
    void GetTrace(std::vector<const CElementState*>& trace) const;
    void GetTrace(std::vector<CElementState*>& trace);
    void ComputeConcatenatedCTM(ZAZ::CTransformMatrix& ctm) const;
    // A new transformation state between this state and its parent (null,
    // changing nothing, at a root).
    CElementStateCtm* InjectParentStateCtm(const ZAZ::CTransformMatrix& matrix);
    // Raised by every change of a matrix or a parent of any state: what was
    // derived from states holds while it stays the same.
    static std::uint64_t GetChangeEpoch();

protected:
    explicit CElementState(CElementState* parent);
    ~CElementState() override;
    // Every cached concatenated transformation is out of date.
    static void InvalidateConcatenatedCTMs();
    // The own matrix of a transformation state, else null.
    virtual const ZAZ::CTransformMatrix* GetOwnMatrix() const { return nullptr; }

private:
    void Join(CElementState* parent);
    void Leave();

    ZAZ::CObjectPtr<CElementState> m_pParent;
    std::vector<CElementState*> m_children;  // in no particular order
    size_t m_nIndexInParent = 0;
    mutable ZAZ::CTransformMatrix m_concatenated;
    mutable std::uint64_t m_nConcatenatedEpoch = 0;  // 0: never computed
};

class CElementStateCtm : public CElementState {
public:
    CElementStateCtm(CElementState* parent, const ZAZ::CTransformMatrix& matrix)
        : CElementState(parent), m_matrix(matrix) {}

    using CElementState::operator==;
    bool operator==(const CElementState& other) const override { return other == *this; }
    bool operator==(const CElementStateCtm& other) const override;
    TType GetType() const override { return eCtm; }
    void Generate(DOC::IGenerator<DOC::COperator>* generator) const override;
    ZAZ::CObjectPtr<CElementState> CreateCopy(CElementState* parent, CCopier* copier) const override;

    const ZAZ::CTransformMatrix& GetMatrix() const { return m_matrix; }
    void SetMatrix(const ZAZ::CTransformMatrix& matrix);

protected:
    const ZAZ::CTransformMatrix* GetOwnMatrix() const override { return &m_matrix; }

private:
    ZAZ::CTransformMatrix m_matrix;
};

class CElementStateClipPath : public CElementState {
public:
    CElementStateClipPath(CElementState* parent, const DOC::CPaintPathParams& params)
        : CElementState(parent), m_params(params) {}
    CElementStateClipPath(CElementState* parent, TPDFFillRule rule, const ZAZ::CObjectPtr<DOC::IPath>& path)
        : CElementState(parent), m_params(rule, path) {}
    CElementStateClipPath(CElementState* parent, const CClipPathParams& params)
        : CElementState(parent), m_params(params) {}

    using CElementState::operator==;
    bool operator==(const CElementState& other) const override { return other == *this; }
    bool operator==(const CElementStateClipPath& other) const override { return m_params == other.m_params; }
    TType GetType() const override { return eClipPath; }
    void Generate(DOC::IGenerator<DOC::COperator>* generator) const override;
    ZAZ::CObjectPtr<CElementState> CreateCopy(CElementState* parent, CCopier* copier) const override;

    const CClipPathParams& GetParams() const { return m_params; }

private:
    CClipPathParams m_params;
};

class CElementStateClipText : public CElementState {
public:
    CElementStateClipText(CElementState* parent, const CClipTextParams& params)
        : CElementState(parent), m_params(params) {}
    CElementStateClipText(CElementState* parent, const DOC::CPaintTextParams& params)
        : CElementState(parent), m_params(params) {}

    using CElementState::operator==;
    bool operator==(const CElementState& other) const override { return other == *this; }
    bool operator==(const CElementStateClipText& other) const override { return m_params == other.m_params; }
    TType GetType() const override { return eClipText; }
    void Generate(DOC::IGenerator<DOC::COperator>* generator) const override;
    ZAZ::CObjectPtr<CElementState> CreateCopy(CElementState* parent, CCopier* copier) const override;

    const CClipTextParams& GetParams() const { return m_params; }

private:
    CClipTextParams m_params;
};

// The leaf of an element's chain: its own matrix. Compares as a
// transformation state.
class CElementStateTerminal : public CElementStateCtm {
public:
    CElementStateTerminal(CElementState* parent, const ZAZ::CTransformMatrix& matrix)
        : CElementStateCtm(parent, matrix) {}

    bool IsTerminal() const override { return true; }
    ZAZ::CObjectPtr<CElementState> CreateCopy(CElementState* parent, CCopier* copier) const override;

    // Each answers true on success and false, changing nothing, when a
    // matrix it must invert is singular.
    // The element's concatenated transformation becomes m.
    bool SetConcatenatedCtmAtTerminal(const ZAZ::CTransformMatrix& m);
    // The element's transformation becomes t·(its former one).
    bool TransformAtTerminal(const ZAZ::CTransformMatrix& t);
    // The same two, with the clips of the chain moving along with the
    // element: the part of the chain from the outermost clip inward is made
    // the element's own, and the change is inserted above it.
    bool SetConcatenatedCtmBeforeClipping(const ZAZ::CTransformMatrix& m);
    bool TransformBeforeClipping(const ZAZ::CTransformMatrix& t);

private:
    bool ChangeBeforeClipping(const ZAZ::CTransformMatrix* target, const ZAZ::CTransformMatrix* transform);
};

}  // namespace PDF::Edit
