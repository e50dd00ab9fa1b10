// Literals of an RDF graph: plain ones with an optional language, typed ones
// with a datatype URI. A literal is made by its graph, copies its texts and
// belongs to the property that takes it as object.
#pragma once

#include "cvrnxml/xmluri.h"
#include "cvrnxmp/rdfnode.h"

namespace RDF {

class CLiteral : public CNode, public IObjectNode {
public:
    // Copies text; none leaves the literal without content (not valid).
    CLiteral(CGraph* graph, const unsigned short* text);
    ~CLiteral() override;

    bool OnIsValid() const override { return CNode::OnIsValid() && m_content != nullptr; }
    IObjectNode* GetObjectNode() override { return this; }
    CNode* GetNode() override { return this; }

    // The content, or none.
    const unsigned short* _GetContent() const { return m_content; }
    // Copies at most size units, zero-filling the rest and leaving the copy
    // unterminated when the text does not fit; answers the smaller of size
    // and the length with terminator, 0 for no buffer or no content.
    unsigned long _GetContent(unsigned short* buffer, unsigned long size) const;
    // Without text: whether the content is absent; else whether it equals.
    bool _HasContent(const unsigned short* text) const;

    const unsigned short* GetContent() const { return IsValid() ? _GetContent() : nullptr; }

private:
    unsigned short* m_content;
};

class CPlainLiteral : public CLiteral {
public:
    // Copies both texts; the empty language stays a language, none is none.
    CPlainLiteral(CGraph* graph, const unsigned short* text, const unsigned short* language);
    ~CPlainLiteral() override;

    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    const unsigned short* _GetLang() const { return m_language; }
    // As the content's forms.
    unsigned long _GetLang(unsigned short* buffer, unsigned long size) const;
    bool _HasLang(const unsigned short* text) const;

    const unsigned short* GetLang() const { return IsValid() ? _GetLang() : nullptr; }

private:
    unsigned short* m_language;
};

class CTypedLiteral : public CLiteral {
public:
    CTypedLiteral(CGraph* graph, const unsigned short* text, XML::CUri* datatype)
        : CLiteral(graph, text), m_pType(datatype) {}

    bool OnIsValid() const override { return m_pType != nullptr && CLiteral::OnIsValid(); }
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    XML::CUri* _GetType() const { return m_pType; }
    XML::CUri* GetType() const { return IsValid() ? _GetType() : nullptr; }

private:
    ZAZ::CObjectPtr<XML::CUri> m_pType;
};

}  // namespace RDF
