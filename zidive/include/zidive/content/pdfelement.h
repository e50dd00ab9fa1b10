// Content elements: one painting operation of a content stream lifted out
// with what it needs to be painted again elsewhere — its format-neutral
// operator, the chain of element states in force and its optional-content
// membership. The box and the concatenated transformation are computed on
// first read and cached; changing the transformation or a text element's
// fragments invalidates them. An element does not notice changes made to
// its states through other elements that share them.
//
// Boxes are in the element's own space, before its transformation. A path's
// box covers its vertices, control points included, read through the path's
// vertex extractor.
//
// Elements are used by the one thread that works on their document.
#pragma once

#include <cstdint>
#include <vector>

#include "zidive/content/pdfelementstate.h"
#include "zidive/content/pdftextfragment.h"
#include "zidive/document/pdfoptionalcontent.h"

namespace PDF::Edit {

class CElement : public ZAZ::CObject {
public:
    enum TType : std::int32_t {
        ePath = 0,
        eImage = 1,
        eImageMask = 2,
        eText = 3,
        eGroup = 4,
        eShading = 5,
    };

    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    virtual TType GetType() const = 0;
    // A new element of the same class on terminal and op, with the same
    // error context and a copy of the membership.
    virtual ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                                 DOC::CTempOperator op) const = 0;

    // Its operator, wrapped in save, the terminal matrix and restore when
    // that matrix is not the identity.
    void Generate(DOC::IGenerator<DOC::COperator>* generator) const;
    DOC::COperator Clone() const { return m_operator.Clone(); }
    const DOC::COperator& GetOperator() const { return m_operator; }
    const COptionalContentMembership& GetOcm() const { return m_membership; }
    CElementStateTerminal* GetTerminal() const { return m_pTerminal; }
    ZAZ::IErrorContext* GetErrorContext() const { return m_pContext; }

    const ZAZ::CTransformMatrix& GetConcatenatedCTM() const;
    const ZAZ::CRect& GetBoundingBox() const;
    // Mode 0 changes nothing and answers true, mode 2 answers false; other
    // modes refuse a matrix that is not valid. With bit 1 set the clips of
    // the chain move with the element, else the change is made at its
    // terminal. False when a matrix that must be inverted is singular.
    virtual bool OnSetConcatenatedCTM(const ZAZ::CTransformMatrix& m, int mode);
    // The element's transformation becomes t·(its former one), by the same
    // mode rules.
    bool Transform(const ZAZ::CTransformMatrix& t, int mode);

protected:
    CElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
             COptionalContentMembership membership);
    ~CElement() override = default;

    virtual void OnGetConcatenatedCTM() const;
    virtual void OnGetBoundingBox() const = 0;
    void InvalidateBoundingBox() { m_bBoxValid = false; }
    // Mode rules shared by the setters: an answer when the mode decides,
    // else nothing.
    static std::optional<bool> Refuse(const ZAZ::CTransformMatrix& m, int mode);

    DOC::COperator m_operator;
    mutable bool m_bBoxValid = false;
    mutable ZAZ::CRect m_box;
    mutable bool m_bCtmValid = false;
    mutable ZAZ::CTransformMatrix m_ctm;
    COptionalContentMembership m_membership;
    ZAZ::CObjectPtr<CElementStateTerminal> m_pTerminal;
    ZAZ::IErrorContext* m_pContext;
};

class CPathElement : public CElement {
public:
    CPathElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                 const COptionalContentMembership& membership)
        : CElement(terminal, std::move(op), context, membership) {}

    TType GetType() const override { return ePath; }
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;
    // The box of the path's vertices; the bounding box adds half the line
    // width on every side of a stroked path.
    const ZAZ::CRect& GetAlignmentBox() const;
    void Extract() const;

protected:
    void OnGetBoundingBox() const override { Extract(); }

private:
    mutable ZAZ::CRect m_alignmentBox;
};

// Images and image masks are the unit square of their own space.
class CImageElementBase : public CElement {
protected:
    CImageElementBase(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                      const COptionalContentMembership& membership);
    void OnGetBoundingBox() const override {}
};

class CImageElement : public CImageElementBase {
public:
    CImageElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                  const COptionalContentMembership& membership)
        : CImageElementBase(terminal, std::move(op), context, membership) {}
    TType GetType() const override { return eImage; }
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;
};

class CImageMaskElement : public CImageElementBase {
public:
    CImageMaskElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                      const COptionalContentMembership& membership)
        : CImageElementBase(terminal, std::move(op), context, membership) {}
    TType GetType() const override { return eImageMask; }
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;
};

// Fragment i stands for text fragment i of the operator; runs without
// strings are dropped from the operator when the element is made.
class CTextElement : public CElement {
public:
    CTextElement(CElementStateTerminal* terminal, DOC::CTempOperator op, CTextHelperCache* cache,
                 ZAZ::IErrorContext* context, const COptionalContentMembership& membership);

    TType GetType() const override { return eText; }
    // Uses the cache of the first fragment (none without fragments).
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;

    const std::vector<ZAZ::CObjectPtr<CTextFragment> >& GetFragments() const { return m_fragments; }
    bool GetFlag() const { return m_bFlag; }
    // Removes fragment index (0 ≤ index < count, the caller checks), which
    // takes its parameters with it, so that a handle still held stays
    // readable.
    void Delete(int index);
    void Clear();

protected:
    void OnGetBoundingBox() const override;

private:
    std::vector<ZAZ::CObjectPtr<CTextFragment> > m_fragments;
    bool m_bFlag = false;
};

class CGroupElement : public CElement {
public:
    CGroupElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                  const COptionalContentMembership& membership)
        : CElement(terminal, std::move(op), context, membership) {}

    TType GetType() const override { return eGroup; }
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;
    // The group's matrix is part of the transformation read and set.
    bool OnSetConcatenatedCTM(const ZAZ::CTransformMatrix& m, int mode) override;
    // Painting the group as a plain form gives the same result.
    bool IsEquivalentToForm() const;
    // The same of a group painted with params: neither isolated nor
    // knockout, without soft mask, opaque and with the normal blend mode.
    static bool IsEquivalentToForm(const DOC::CPaintGroupParams& params);

protected:
    void OnGetConcatenatedCTM() const override;
    void OnGetBoundingBox() const override;

private:
    ZAZ::CTransformMatrix GroupMatrix() const;
};

class CShadingElement : public CElement {
public:
    CShadingElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                    const COptionalContentMembership& membership)
        : CElement(terminal, std::move(op), context, membership) {}

    TType GetType() const override { return eShading; }
    ZAZ::CObjectPtr<CElement> CreateCopy(CElementStateTerminal* terminal,
                                         DOC::CTempOperator op) const override;

protected:
    void OnGetBoundingBox() const override;
};

}  // namespace PDF::Edit
