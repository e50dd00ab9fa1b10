// The interactive form of a document as a tree of fields: sub forms hold
// named kids, terminal fields hold their widgets with the pages they lie on,
// and the root stands for the catalog's AcroForm dictionary. Every node keeps
// its own copy of what it edits and writes it into its dictionary in Commit;
// Store then writes the dictionaries to the file.
//
// Loading repairs the input in two places, as viewers expect it: a kid whose
// Parent is missing or wrong gets its parent's dictionary, and the first
// widget without P makes the root set P of every annotation of every page.
// Entries of Fields and Kids that make no node (signature fields, which the
// signature subsystem reads, fields of unknown type, duplicates, widgets
// without page) are kept in their place and written back unchanged.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/forms/pdfdefaultappearance.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CDocument;
class CFormFieldRoot;
class CPage_new;
class CSubForm;

using TFieldText = ZAZ::CBasicString<unsigned short>;

// The field-type codes of GetFieldType and CFormFieldAnalyzer::GetType.
enum TFormFieldType : int {
    eFormNotAField = 0,
    eFormSubForm = 1,
    eFormGeneralText = 2,
    eFormCombText = 3,
    eFormPushButton = 4,
    eFormCheckBox = 5,
    eFormRadioGroup = 6,
    eFormListBox = 7,
    eFormComboBox = 8,
    eFormUnknown = 9,
};

// Form trees are a few levels deep; a tree from a file is followed no deeper
// than this, and a Parent chain no longer, so that a hostile chain costs a
// bounded walk and a bounded stack.
inline constexpr int kMaxFormDepth = CWidgetAnnotation::kMaxFieldDepth;

class CFormField : public CSemanticObject {
public:
    using CSemanticObject::Load;
    using CSemanticObject::Store;

    // The node of an existing dictionary (one reference taken); the document
    // is set by Load.
    CFormField(CSubForm* parent, PDF::CObject* dictionary);
    // A new node with a new dictionary of document, registered in its root
    // and locked until Store.
    explicit CFormField(CDocument* document);
    // A copy of source into document: display name, export name and flags;
    // no identifier and no parent. The dictionary is the output object of
    // source's in document's file, registered and locked as a new node's.
    CFormField(CDocument* document, const CFormField& source);
    ~CFormField() override = default;

    virtual int GetFieldType() const = 0;
    virtual bool IsTerminal() const { return false; }
    virtual void SetFlag(CWidgetAnnotation::TFieldFlag flag);
    virtual void ClearFlag(CWidgetAnnotation::TFieldFlag flag);
    virtual void SetFlags(int flags);
    // The effective DA: the own one, else the nearest ancestor's, up to the
    // document-wide one of the root. A node with neither own DA nor parent
    // gets an own empty one.
    virtual CString GetDA() const;
    // Gives the node an own DA of text, unless it has none and its parent
    // yields text already (it then keeps inheriting).
    void SetDA(const CString& text);
    // Reads /T, /TU, /TM, the inherited /Ff and joins the parent; false
    // without dictionary or when the parent refuses the node.
    virtual bool Load();
    // Writes the edited entries; the dictionary (borrowed).
    virtual PDF::CObject* Commit();
    // Commits and writes the dictionary to the file; the dictionary or null.
    virtual PDF::CObject* Store();

    // The node of dictionary, of the class its analysis gives, loaded below
    // parent (may be null); empty, logged, for a dictionary that makes none.
    static ZAZ::CObjectPtr<CFormField> Create(CSubForm* parent, PDF::CObject* dictionary);

    const TFieldText& GetIdentifier() const { return m_identifier; }
    // A sub form of a file without a name of its own, which only groups the
    // fields it holds: names skip it, as they do in form readers, and it
    // writes no T.
    bool IsUnnamed() const { return m_bUnnamed && m_identifier.empty(); }
    // Null when empty.
    const unsigned short* GetDisplayName() const;
    const unsigned short* GetExportName() const;
    void SetDisplayName(const unsigned short* name) { SetName(m_displayName, name); }
    void SetExportName(const unsigned short* name) { SetName(m_exportName, name); }

    int GetFlags() const { return m_nFlags; }
    bool FlagIsSet(CWidgetAnnotation::TFieldFlag flag) const { return (m_nFlags & flag) != 0; }
    bool FlagIsClear(CWidgetAnnotation::TFieldFlag flag) const { return (m_nFlags & flag) == 0; }

    CSubForm* GetParent() const { return m_pParent; }
    CDocument* GetDocument() const { return m_pDocument; }
    // The document's root, created when missing; null without document.
    CFormFieldRoot* GetRoot() const;
    // False for a node with another parent, or a null, empty or dotted
    // identifier. The parent's children are not touched.
    bool SetIdentifierAndParent(const unsigned short* identifier, CSubForm* parent);
    // Leaves the parent's children and clears the parent.
    void Unload();
    // Appends the dotted name from the root.
    void GetFullyQualifiedFieldIdentifier(TFieldText& name) const;
    // key of the own dictionary, else of the nearest ancestor's (the root's
    // is AcroForm); empty when none has it. A new reference, as the value of
    // a numbered dictionary lives only while that dictionary is loaded.
    CObjectPtr GetInheritedAttr(const char* key) const;
    // The node of root's document this node was copied to (through the
    // copy constructor, which makes the output object of this node's
    // dictionary), or null; borrowed from root.
    CFormField* GetOutputFormField(const CFormFieldRoot& root) const;

protected:
    // The root's document, which no parent gives it.
    void SetDocument(CDocument* document) { m_pDocument = document; }
    // The own DA, or null when the node inherits.
    CDefaultAppearance* GetOwnDA() const { return m_pDA.get(); }
    // Replaces the own DA by one of text, or by da.
    CDefaultAppearance& NewOwnDA(const CString& text) const;
    CDefaultAppearance& NewOwnDA(std::unique_ptr<CDefaultAppearance> da) const;

private:
    friend class CSubForm;

    void SetName(TFieldText& name, const unsigned short* text);
    // Commit with the Ff the node inherits.
    PDF::CObject* CommitOwnEntries(const CObjectPtr& inherited);
    // GetInheritedAttr of Ff as a load needs it.
    CObjectPtr LoadedInheritedFlags() const;
    // Loads node made of dictionary by Create; empty when it does not load.
    static ZAZ::CObjectPtr<CFormField> LoadNew(const ZAZ::CObjectPtr<CFormField>& node,
                                               PDF::CObject* dictionary);
    // Makes dictionary the node's, registered in the root and locked.
    void AdoptNewDictionary(const CObjectPtr& dictionary);

    TFieldText m_identifier;
    TFieldText m_displayName;
    TFieldText m_exportName;
    int m_nFlags = 0;
    bool m_bUnnamed = false;
    // Made on demand by the reading GetDA too.
    mutable std::unique_ptr<CDefaultAppearance> m_pDA;
    CSubForm* m_pParent = nullptr;
    CDocument* m_pDocument = nullptr;
};

// The walk that loads a subtree with its own stack (pdfformtree.cpp).
class CFormTreeLoader;

class CSubForm : public CFormField {
public:
    CSubForm(CSubForm* parent, PDF::CObject* dictionary) : CFormField(parent, dictionary) {}
    explicit CSubForm(CDocument* document) : CFormField(document) {}
    // A copy of source into document without children, which the copier
    // adds one by one.
    CSubForm(CDocument* document, const CSubForm& source) : CFormField(document, source) {}
    ~CSubForm() override;

    int GetFieldType() const override { return eFormSubForm; }
    // The node, then its kids, each in its place; kids that make no node are
    // kept for Store.
    bool Load() override;
    PDF::CObject* Commit() override;
    PDF::CObject* Store() override;

    const ZAZ::CIObjectArray& GetChildren() const { return m_aChildren; }
    int GetChildCount() const { return m_aChildren.size(); }
    CFormField* GetChild(int index) const { return dynamic_cast<CFormField*>(m_aChildren[index]); }
    // 0 added; 1 a child has the identifier; 2 the child has another parent
    // or the identifier is empty (unless the child is unnamed) or dotted; 3
    // a null argument.
    int AddChild(const unsigned short* identifier, CFormField* child);
    // The child's parent stays as it is.
    void RemoveChild(CFormField* child);
    // The node of a dotted name below this one; null for none. The kids of
    // unnamed sub forms are found as if they were this node's.
    CFormField* Lookup(const unsigned short* name);

    // A Kids entry that made no node, to be written back after the first
    // position children.
    void KeepEntry(const CObjectPtr& entry) { m_aKept.emplace_back(m_aChildren.size(), entry); }

protected:
    // Kids (or Fields) written anew: the stored children with the kept
    // entries in their places; null when a child stores nothing and
    // stopAtFailure.
    CObjectPtr StoreKids(bool stopAtFailure);
    // Commits every node below this one, children before their parent.
    void CommitDescendants();
    // Whether Commit has anything to write for the field.
    static bool IsUncommitted(const CFormField* field);

private:
    friend class CFormField;
    friend class CFormTreeLoader;

    ZAZ::CIObjectArray m_aChildren;
    // Entries that made no node, each after its number of children.
    std::vector<std::pair<int, CObjectPtr>> m_aKept;
    // While this node's kids load as part of a larger walk.
    CFormTreeLoader* m_pLoader = nullptr;
};

class CFormFieldRoot : public CSubForm {
public:
    // The root of document's AcroForm (locked when there is one).
    explicit CFormFieldRoot(CDocument* document);
    ~CFormFieldRoot() override;

    bool Load() override;
    PDF::CObject* Commit() override;
    // Commits every node, as Store does before it writes, for a document
    // that writes the dictionaries itself.
    void CommitTree();
    // Nothing without children; else Fields written anew and AcroForm
    // stored.
    PDF::CObject* Store() override;

    // NeedAppearances of AcroForm; false without.
    bool GetNeedAppearances() const;
    // Sets P of every annotation of every page, once per root.
    void RepairPEntryInAnnotations();
    // Number 0 is never stored.
    void SetObjectMapping(int number, CSemanticObject* object);
    void RemoveObjectMapping(int number);
    CSemanticObject* GetSemanticObject(int number) const;
    // The terminal field widget belongs to, or null.
    CFormField* GetFormFieldFromWidget(CWidgetAnnotation* widget) const;
    // The document-wide DA: AcroForm's DA, or "/Helv 0 Tf 0 g" written into
    // AcroForm when it has none; the first call also makes sure that DR
    // holds a Font dictionary with Helv, the document's default font.
    CString GetDA() const override;
    // AcroForm's DR after that set-up; empty without AcroForm.
    CObjectPtr GetDR() const;

private:
    void SetUpDefaultAppearance() const;

    // Every node with a numbered dictionary, by that number; not referenced.
    std::unordered_map<int, CSemanticObject*> m_objectMap;
    bool m_bRepairedPEntries = false;
};

class CTerminalFormField : public CFormField {
public:
    CTerminalFormField(CSubForm* parent, PDF::CObject* dictionary) : CFormField(parent, dictionary) {}
    explicit CTerminalFormField(CDocument* document) : CFormField(document) {}
    // Without widgets or pages until the copier attaches the copied ones.
    CTerminalFormField(CDocument* document, const CTerminalFormField& source)
        : CFormField(document, source), m_bMergedWithWidget(source.m_bMergedWithWidget) {}

    bool IsTerminal() const override { return true; }
    // The node, then the widgets it has on pages, with their pages; widgets
    // on no page stay in the file. False when the node does not load, or a
    // dictionary merged with its widget on a page makes no widget.
    bool Load() override;
    PDF::CObject* Commit() override;
    PDF::CObject* Store() override;
    // A new widget of the field with rect, stored into a new dictionary.
    virtual CWidgetAnnotation* CreateNewWidget(const CRect& rect);
    virtual void AddWidget(CWidgetAnnotation* widget, CPage_new* page);
    virtual void RegisterPageForWidget(CWidgetAnnotation* widget, CPage_new* page);
    virtual void RecreateOptArray() {}

    int GetWidgetCount() const { return m_aWidgets.size(); }
    // Null outside the list.
    CWidgetAnnotation* GetWidget(int index) const;
    int GetPageCount() const { return m_aPages.size(); }
    bool IsMergedWithWidget() const { return m_bMergedWithWidget; }
    bool NeedsAppearanceCreation() const { return m_bNeedsAppearanceCreation; }

protected:
    // A value change that alters what the widgets show.
    void SetNeedsAppearanceCreation() { m_bNeedsAppearanceCreation = true; }
    // Modified, and the widgets need new appearances.
    void MarkChanged() {
        SetModified(true);
        SetNeedsAppearanceCreation();
    }
    // The size of the own DA; 0 for a field that only inherits one (the
    // inherited DA is not consulted).
    double GetOwnFontSize() const;
    // Gives the field an own DA at size (starting from the initial state,
    // not from the inherited DA), with the document's default font when it
    // names none. A field that inherits keeps inheriting for size 0. False,
    // with nothing changed, for a negative or non-finite size, and when no
    // default font can be had.
    bool SetOwnFontSize(double size);

private:
    bool LoadMergedWidget();
    void LoadKidWidget(const CObjectPtr& kid);
    // The widgets below a kid without T that groups widgets, and below the
    // nameless kids it holds; each such node once (seen) and no deeper than
    // kMaxFormDepth.
    void LoadNamelessNode(const CObjectPtr& node, int depth, std::unordered_set<int>& seen);
    // The kid of holder (the field or a nameless node below it) as a widget
    // of its page, set into page; null when it lies on no page or is no
    // widget.
    ZAZ::CObjectPtr<CWidgetAnnotation> PlaceWidget(const CObjectPtr& kid, const CObjectPtr& holder,
                                                   CPage_new*& page);
    CObjectPtr PageOf(const CObjectPtr& widget, const char* noPage);
    // Kids written anew from the widgets, with the kept entries in place.
    CObjectPtr StoreWidgets(bool stopAtFailure);

    ZAZ::CIObjectArray m_aWidgets;
    ZAZ::CIObjectArray m_aPages;
    std::vector<std::pair<int, CObjectPtr>> m_aKept;
    // Indexes of the widgets that a nameless kid holds: its Kids list them,
    // so the field's own Kids do not.
    std::vector<int> m_aNested;
    bool m_bMergedWithWidget = false;
    bool m_bNeedsAppearanceCreation = false;
};

// The field type of a dictionary, from its entries, its kids and what it
// inherits through its Parent chain.
class CFormFieldAnalyzer {
public:
    explicit CFormFieldAnalyzer(const CObjectPtr& dictionary) : m_pDictionary(dictionary) {}

    // The first key on the Parent chain (a new reference); empty when none
    // has it, or when the chain loops or is deeper than kMaxFormDepth.
    CObjectPtr GetInheritedAttr(const char* key) const;
    bool FlagIsSet(CWidgetAnnotation::TFieldFlag flag) const;
    bool FlagIsClear(CWidgetAnnotation::TFieldFlag flag) const;
    int GetType() const;

private:
    // The type by FT and flags, for a node that holds widgets.
    int GetTerminalType() const;
    int GetButtonType() const;

    CObjectPtr m_pDictionary;
};

}  // namespace PDF
