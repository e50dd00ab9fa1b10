// The form-field handles: one class per kind of field node over the form
// model's node, the map of a sub form's children, widgets and widget lists.
// The kinds' own functions take the handle of their kind and reach the core
// node of that kind through it.
#pragma once

#include <cstdint>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfchoicefield.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"
#include "zidive/gtl/gtlcontent.h"

// A node of a document's field tree, or one made or copied for it. Handles
// over one node are equal whatever their class.
struct TQlxPdfForms_FieldNode : TComparedModelChild<TQlxPdfForms_FieldNode> {
    TQlxPdfForms_FieldNode(TQlxPdf_Document* document, PDF::CFormField* node)
        : TComparedModelChild(document), m_pNode(node) {}

    // The handle of the most derived class that fits the node's field type,
    // with no reference for the caller; null for no node and a node of no
    // known kind.
    static TQlxPdfForms_FieldNode* Create(TQlxPdf_Document* document, PDF::CFormField* node);

    virtual TQlxPdfForms_FieldNodeType GetFieldNodeType() const { return QLX_FIELD_NODE_FIELD_NODE; }

    ZAZ::CObjectPtr<PDF::CFormField> m_pNode;
    static constexpr std::tuple kHeld{&TQlxPdfForms_FieldNode::m_pNode};
};

struct TQlxPdfForms_SubForm : TQlxPdfForms_FieldNode {
    using TQlxPdfForms_FieldNode::TQlxPdfForms_FieldNode;
    TQlxPdfForms_FieldNodeType GetFieldNodeType() const override { return QLX_FIELD_NODE_SUB_FORM; }
    PDF::CSubForm& GetSubForm() const { return static_cast<PDF::CSubForm&>(*m_pNode); }
};

// A terminal field; each kind's class reaches its own core class.
struct TQlxPdfForms_Field : TQlxPdfForms_FieldNode {
    using TQlxPdfForms_FieldNode::TQlxPdfForms_FieldNode;
    TQlxPdfForms_FieldNodeType GetFieldNodeType() const override { return QLX_FIELD_NODE_FIELD; }
    // The field-node type less the two levels above fields.
    TQlxPdfForms_FieldType GetFieldType() const { return GetFieldNodeType() - QLX_FIELD_NODE_FIELD; }
    PDF::CTerminalFormField& GetTerminal() const { return static_cast<PDF::CTerminalFormField&>(*m_pNode); }
};

// A field class of kind constant over the core class Core, below Base.
#define CVRN_FIELD_KIND(Name, Base, constant, Core, getter)                               \
    struct Name : Base {                                                                  \
        using Base::Base;                                                                 \
        TQlxPdfForms_FieldNodeType GetFieldNodeType() const override { return constant; } \
        PDF::Core& getter() const { return static_cast<PDF::Core&>(*m_pNode); }           \
    };

CVRN_FIELD_KIND(TQlxPdfForms_TextField, TQlxPdfForms_Field, QLX_FIELD_NODE_TEXT_FIELD, CTextField,
                GetTextField)
CVRN_FIELD_KIND(TQlxPdfForms_GeneralTextField, TQlxPdfForms_TextField, QLX_FIELD_NODE_GENERAL_TEXT_FIELD,
                CGeneralTextField, GetGeneralTextField)
CVRN_FIELD_KIND(TQlxPdfForms_CombTextField, TQlxPdfForms_TextField, QLX_FIELD_NODE_COMB_TEXT_FIELD,
                CCombTextField, GetCombTextField)
CVRN_FIELD_KIND(TQlxPdfForms_PushButton, TQlxPdfForms_Field, QLX_FIELD_NODE_PUSH_BUTTON, CPushButtonField,
                GetPushButton)
CVRN_FIELD_KIND(TQlxPdfForms_CheckBox, TQlxPdfForms_Field, QLX_FIELD_NODE_CHECK_BOX, CCheckBoxField,
                GetCheckBox)
CVRN_FIELD_KIND(TQlxPdfForms_RadioButtonGroup, TQlxPdfForms_Field, QLX_FIELD_NODE_RADIO_BUTTON_GROUP,
                CRadioButtonField, GetRadioButtonGroup)
CVRN_FIELD_KIND(TQlxPdfForms_ChoiceField, TQlxPdfForms_Field, QLX_FIELD_NODE_CHOICE_FIELD, CChoiceField,
                GetChoiceField)
CVRN_FIELD_KIND(TQlxPdfForms_ListBox, TQlxPdfForms_ChoiceField, QLX_FIELD_NODE_LIST_BOX, CListBoxField,
                GetListBox)
CVRN_FIELD_KIND(TQlxPdfForms_ComboBox, TQlxPdfForms_ChoiceField, QLX_FIELD_NODE_COMBO_BOX, CComboBoxField,
                GetComboBox)

#undef CVRN_FIELD_KIND

// The children of one sub form, a live view of them.
struct TQlxPdfForms_FieldNodeMap : TModelChild<TQlxPdfForms_FieldNodeMap> {
    TQlxPdfForms_FieldNodeMap(TQlxPdf_Document* document, PDF::CSubForm* subForm)
        : TModelChild(document), m_pSubForm(subForm) {}

    ZAZ::CObjectPtr<PDF::CSubForm> m_pSubForm;
    static constexpr std::tuple kHeld{&TQlxPdfForms_FieldNodeMap::m_pSubForm};
};

// A widget of a field or radio button, with the page it was on when the
// handle was made (none for a widget on no page).
struct TQlxPdfForms_Widget : TComparedModelChild<TQlxPdfForms_Widget> {
    TQlxPdfForms_Widget(TQlxPdf_Document* document, PDF::CWidgetAnnotation* widget);

    ZAZ::CObjectPtr<PDF::CWidgetAnnotation> m_pWidget;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfForms_Widget::m_pWidget, &TQlxPdfForms_Widget::m_pPage};
};

// The widgets of exactly one of: a terminal field, a radio button, a page.
// A page's widgets are filtered from its annotations again only when the
// page holds another number of annotations, so that reading all of them
// stays linear.
struct TQlxPdfForms_WidgetList : CDocumentChild {
    TQlxPdfForms_WidgetList(TQlxPdf_Document* document, PDF::CTerminalFormField* field)
        : CDocumentChild(document), m_pField(field) {}
    TQlxPdfForms_WidgetList(TQlxPdf_Document* document, PDF::CRadioButton* button)
        : CDocumentChild(document), m_pButton(button) {}
    TQlxPdfForms_WidgetList(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::GTL::CPage> page)
        : CDocumentChild(document), m_pPage(std::move(page)) {}

    bool OnIsValid() const override;
    bool DoClose() override;

    int GetCount();
    // Null outside 0 to count - 1.
    PDF::CWidgetAnnotation* GetWidget(int index);

    ZAZ::CObjectPtr<PDF::CTerminalFormField> m_pField;
    ZAZ::CObjectPtr<PDF::CRadioButton> m_pButton;
    ZAZ::CObjectPtr<PDF::GTL::CPage> m_pPage;

private:
    // The page's widgets, refreshed as said above.
    const std::vector<ZAZ::CObjectPtr<PDF::CWidgetAnnotation>>& GetPageWidgets();

    std::vector<ZAZ::CObjectPtr<PDF::CWidgetAnnotation>> m_pageWidgets;
    int m_nListedFrom = -1;
};

// Whether the document may take new or changed form nodes: it has an
// output document. False with the failure stored (code, "The document is
// not writable.") otherwise.
bool IsFormWritable(const TQlxPdf_Document& document, TQlx_ErrorCode code, ZAZ::CLastErrorSetter& lastError);
// Whether a widget may be made at rect: given and finite in all four
// values. False with code 3 stored otherwise.
bool IsUsableWidgetRectangle(const TQlxGeomReal_Rectangle* rect, ZAZ::CLastErrorSetter& lastError);
// A new widget handle (one reference for the caller) over widget; null
// stays null.
TQlxPdfForms_Widget* HandedOutWidget(TQlxPdf_Document* document, PDF::CWidgetAnnotation* widget);

// QlxPdf_Document_GetFormFields: a new map (one reference for the caller) of
// the document's top level; the output's tree is made on first request.
TQlxPdfForms_FieldNodeMap* TopLevelFormFields(TQlxPdf_Document* document);
// QlxPdf_Page_GetWidgets: a new list (one reference for the caller) of the
// widgets among the page's annotations.
TQlxPdfForms_WidgetList* PageWidgets(TQlxPdf_Page* page);
