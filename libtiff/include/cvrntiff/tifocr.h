// The result an OCR engine delivers for a page image, as a tree of elements.
//
// The element interfaces say where an element may stand: a page holds page
// elements (header, footer, page section, artifact); a page section holds
// page-section elements (incut group, incut, footnote and every content
// element); headers, footers, artifacts, incuts, footnotes, table cells and
// captions hold content elements (text, table, picture, barcode); a table
// holds table elements (row, caption), a row cells, a picture captions; a
// text block or list item holds text elements (paragraph, heading, list), a
// list items; a paragraph holds words, a word text fragments.
//
// Ownership: an element owns its children and deletes them, in order, when
// it is deleted (null children are skipped), so a tree is owned from its top
// and deleting any element through any of its interfaces deletes its subtree.
// Elements are plain heap objects without reference counts; nothing here is
// locked, a tree is used by one thread at a time.
//
// Visiting: Accept calls the visitor's overload for the element's own class
// and does not descend; a visitor that wants a subtree walks the children
// itself and calls Accept on each.
#pragma once

#include "radeze/bseobject.h"

namespace TIFF {

class IOcrVisitor;

class IOcrElement {
public:
    virtual ~IOcrElement() = default;
    virtual void Accept(IOcrVisitor& visitor) = 0;
};

class IOcrPageElement : public virtual IOcrElement {};
class IOcrPageSectionElement : public virtual IOcrPageElement {};
class IOcrContentElement : public virtual IOcrPageSectionElement {};
class IOcrTableElement : public virtual IOcrElement {};
class IOcrTextElement : public virtual IOcrElement {};
class IOcrParagraphElement : public virtual IOcrTextElement {};

// Base of every element with children of type T; owns them.
template <class T>
class COcrContainer : public virtual IOcrElement {
public:
    COcrContainer() = default;
    COcrContainer(const COcrContainer&) = delete;
    COcrContainer& operator=(const COcrContainer&) = delete;
    ~COcrContainer() override {
        for (int i = 0; i < m_children.size(); ++i) delete GetAt(i);
        m_children.Clear();
    }

    // Appends a child and takes it over; a null child is kept as a gap.
    void Add(T* child) { m_children.Add(child); }
    int GetCount() const { return m_children.size(); }
    // Null outside 0 to GetCount() - 1.
    T* GetAt(int index) const { return m_children[index]; }

private:
    ZAZ::CPtrArray<T*> m_children;
};

// Where an element lies on the page image, in pixels from its top left.
struct COcrBlock {
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

// A run of recognised text in a word; engines derive their fragments from
// it.
class COcrTextFragment {
public:
    COcrTextFragment() = default;
    COcrTextFragment(const COcrTextFragment&) = delete;
    COcrTextFragment& operator=(const COcrTextFragment&) = delete;
    virtual ~COcrTextFragment() = default;
};

class COcrHeader : public COcrContainer<IOcrContentElement>, public virtual IOcrPageElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrFooter : public COcrContainer<IOcrContentElement>, public virtual IOcrPageElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrPageSection : public COcrContainer<IOcrPageSectionElement>, public virtual IOcrPageElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrArtifact : public COcrContainer<IOcrContentElement>, public virtual IOcrPageElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrIncut : public COcrContainer<IOcrContentElement>, public virtual IOcrPageSectionElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrIncutGroup : public COcrContainer<COcrIncut>, public virtual IOcrPageSectionElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrFootnote : public COcrContainer<IOcrContentElement>, public virtual IOcrPageSectionElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrCaption : public COcrContainer<IOcrContentElement>, public virtual IOcrTableElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrPicture : public COcrBlock, public COcrContainer<COcrCaption>, public virtual IOcrContentElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrBarcode : public COcrBlock, public virtual IOcrContentElement {
public:
    COcrBarcode() = default;
    COcrBarcode(const COcrBarcode&) = delete;
    COcrBarcode& operator=(const COcrBarcode&) = delete;
    ~COcrBarcode() override;

    void Accept(IOcrVisitor& visitor) override;
    // The decoded text, or null when none was set.
    const char* GetText() const { return m_text; }
    // Keeps a heap copy of the text (null clears it); false, keeping the old
    // text, when the copy cannot be allocated.
    bool SetText(const char* text);

private:
    char* m_text = nullptr;  // malloc'd, owned
};

class COcrTableCell : public COcrContainer<IOcrContentElement>, public virtual IOcrElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrTableRow : public COcrContainer<COcrTableCell>, public virtual IOcrTableElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrTable : public COcrContainer<IOcrTableElement>, public virtual IOcrContentElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrText : public COcrContainer<IOcrTextElement>, public virtual IOcrContentElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrListItem : public COcrContainer<IOcrTextElement>, public virtual IOcrElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrList : public COcrContainer<COcrListItem>, public virtual IOcrTextElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrParagraph : public COcrBlock,
                      public COcrContainer<IOcrParagraphElement>,
                      public virtual IOcrTextElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrHeading : public COcrParagraph {
public:
    void Accept(IOcrVisitor& visitor) override;
};

class COcrWord : public COcrBlock,
                 public COcrContainer<COcrTextFragment>,
                 public virtual IOcrParagraphElement {
public:
    void Accept(IOcrVisitor& visitor) override;
};

// Told the concrete class of each element it is given. No element calls the
// destructor; the overloads follow in the order of the classes above.
class IOcrVisitor {
public:
    virtual ~IOcrVisitor() = default;
    virtual void Visit(COcrHeader& element) = 0;
    virtual void Visit(COcrFooter& element) = 0;
    virtual void Visit(COcrPageSection& element) = 0;
    virtual void Visit(COcrArtifact& element) = 0;
    virtual void Visit(COcrIncutGroup& element) = 0;
    virtual void Visit(COcrIncut& element) = 0;
    virtual void Visit(COcrFootnote& element) = 0;
    virtual void Visit(COcrPicture& element) = 0;
    virtual void Visit(COcrBarcode& element) = 0;
    virtual void Visit(COcrTable& element) = 0;
    virtual void Visit(COcrTableRow& element) = 0;
    virtual void Visit(COcrTableCell& element) = 0;
    virtual void Visit(COcrCaption& element) = 0;
    virtual void Visit(COcrText& element) = 0;
    virtual void Visit(COcrList& element) = 0;
    virtual void Visit(COcrListItem& element) = 0;
    virtual void Visit(COcrHeading& element) = 0;
    virtual void Visit(COcrParagraph& element) = 0;
    virtual void Visit(COcrWord& element) = 0;
};

// The interface an OCR engine implements; the library holds none.
class COCREngine {
public:
    virtual ~COCREngine() = default;
    // The kind of the engine's last failure; 0 when the engine keeps none.
    virtual int GetLastErrorType() { return 0; }
};

}  // namespace TIFF
