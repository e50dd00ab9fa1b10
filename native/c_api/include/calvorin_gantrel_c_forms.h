/* C interface of libCalvorin_Gantrel: form fields and their widgets.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_FORMS_H
#define CALVORIN_GANTREL_C_FORMS_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Field tree ---------------------------------------------------------------------
 * A document's interactive form is a tree of field nodes: sub forms hold
 * children, each under a partial name; terminal fields (text fields,
 * buttons, choice fields) hold widgets. A node's fully qualified name is the
 * chain of partial names from the top, joined by ".". The top level of a
 * document (QlxPdf_Document_GetFormFields) and the children of a sub form
 * are field-node maps. Signature fields are not in this tree.
 *
 * Every field-node handle is a child of its document, made as the most
 * derived type that fits the node (QlxPdfForms_FieldNode_GetType tells
 * which type a handle may be converted to). Two handles over one node are
 * Qlx_Equals and hash alike, whatever their type; a map is equal only to
 * itself. Invalid handles: code 2. */

typedef struct TQlxPdfForms_FieldNode TQlxPdfForms_FieldNode;
typedef struct TQlxPdfForms_SubForm TQlxPdfForms_SubForm;
typedef struct TQlxPdfForms_Field TQlxPdfForms_Field;
typedef struct TQlxPdfForms_TextField TQlxPdfForms_TextField;
typedef struct TQlxPdfForms_GeneralTextField TQlxPdfForms_GeneralTextField;
typedef struct TQlxPdfForms_CombTextField TQlxPdfForms_CombTextField;
typedef struct TQlxPdfForms_PushButton TQlxPdfForms_PushButton;
typedef struct TQlxPdfForms_CheckBox TQlxPdfForms_CheckBox;
typedef struct TQlxPdfForms_RadioButtonGroup TQlxPdfForms_RadioButtonGroup;
typedef struct TQlxPdfForms_ChoiceField TQlxPdfForms_ChoiceField;
typedef struct TQlxPdfForms_ListBox TQlxPdfForms_ListBox;
typedef struct TQlxPdfForms_ComboBox TQlxPdfForms_ComboBox;
typedef struct TQlxPdfForms_Widget TQlxPdfForms_Widget;

/* The type of a field-node handle; the abstract types (0, 2, 3, 9) are
 * never returned but 0 also answers for a node of no known kind. */
typedef int32_t TQlxPdfForms_FieldNodeType;
enum {
    QLX_FIELD_NODE_FIELD_NODE = 0,
    QLX_FIELD_NODE_SUB_FORM = 1,
    QLX_FIELD_NODE_FIELD = 2,
    QLX_FIELD_NODE_TEXT_FIELD = 3,
    QLX_FIELD_NODE_GENERAL_TEXT_FIELD = 4,
    QLX_FIELD_NODE_COMB_TEXT_FIELD = 5,
    QLX_FIELD_NODE_PUSH_BUTTON = 6,
    QLX_FIELD_NODE_CHECK_BOX = 7,
    QLX_FIELD_NODE_RADIO_BUTTON_GROUP = 8,
    QLX_FIELD_NODE_CHOICE_FIELD = 9,
    QLX_FIELD_NODE_LIST_BOX = 10,
    QLX_FIELD_NODE_COMBO_BOX = 11,
};
/* The type of a terminal field: the field-node type less two; the
 * abstract types (0, 1, 7) are never returned but 0 also answers for a
 * field of no known kind. */
typedef int32_t TQlxPdfForms_FieldType;
enum {
    QLX_FIELD_FIELD = 0,
    QLX_FIELD_TEXT_FIELD = 1,
    QLX_FIELD_GENERAL_TEXT_FIELD = 2,
    QLX_FIELD_COMB_TEXT_FIELD = 3,
    QLX_FIELD_PUSH_BUTTON = 4,
    QLX_FIELD_CHECK_BOX = 5,
    QLX_FIELD_RADIO_BUTTON_GROUP = 6,
    QLX_FIELD_CHOICE_FIELD = 7,
    QLX_FIELD_LIST_BOX = 8,
    QLX_FIELD_COMBO_BOX = 9,
};

/* Creators: a new node of a document being created, unnamed and in no sub
 * form until QlxPdfForms_FieldNodeMap_SetW inserts it. Codes, all with
 * NULL: 3 for an invalid document (not 2), 3 "The document is not
 * writable.", 3 "The document has implicitly copied form fields." when
 * form fields came along with copied pages. */
TQlxPdfForms_SubForm* QlxPdfForms_SubForm_Create(TQlxPdf_Document* document);
/* Empty, no maximum length, automatic font size, left aligned. */
TQlxPdfForms_GeneralTextField* QlxPdfForms_GeneralTextField_Create(TQlxPdf_Document* document);
/* A text field of exactly combs characters, each in a cell of its own:
 * code 3 for fewer than 1 comb, since the cells divide the field's width. */
TQlxPdfForms_CombTextField* QlxPdfForms_CombTextField_Create(TQlxPdf_Document* document, int combs);
TQlxPdfForms_CheckBox* QlxPdfForms_CheckBox_Create(TQlxPdf_Document* document);
TQlxPdfForms_RadioButtonGroup* QlxPdfForms_RadioButtonGroup_Create(TQlxPdf_Document* document);
TQlxPdfForms_ListBox* QlxPdfForms_ListBox_Create(TQlxPdf_Document* document);
TQlxPdfForms_ComboBox* QlxPdfForms_ComboBox_Create(TQlxPdf_Document* document);

/* Copies a node of a document opened for reading into a document being
 * created, with its display and export names and flags, a sub form with
 * all its descendants under their partial names, a terminal field without
 * widgets (pages copied later with "attach widgets" bring them). The copy
 * is unnamed, to be inserted like a created node; copying one node twice
 * gives the first copy. Codes, all with NULL: 3 for an invalid document or
 * node or a node of a created document, 3 "The document is not
 * writable.", 3 "The document has implicitly copied form fields.", 18 when
 * the document's conformance cannot take the node's document, 4 when the
 * copy fails. */
TQlxPdfForms_FieldNode* QlxPdfForms_FieldNode_Copy(TQlxPdf_Document* document, TQlxPdfForms_FieldNode* node);

/* The display name (TU) and the export name (TM): an absent name gives 0
 * with code 0, too small a buffer 0 with code 3. */
size_t QlxPdfForms_FieldNode_GetDisplayNameW(TQlxPdfForms_FieldNode* node, unsigned short* buffer,
                                             size_t size);
size_t QlxPdfForms_FieldNode_GetDisplayNameA(TQlxPdfForms_FieldNode* node, char* buffer, size_t size);
/* NULL or the empty text removes the name. Code 1 "The document is not
 * writable.". */
bool QlxPdfForms_FieldNode_SetDisplayNameW(TQlxPdfForms_FieldNode* node, const unsigned short* name);
bool QlxPdfForms_FieldNode_SetDisplayNameA(TQlxPdfForms_FieldNode* node, const char* name);
size_t QlxPdfForms_FieldNode_GetExportNameW(TQlxPdfForms_FieldNode* node, unsigned short* buffer,
                                            size_t size);
size_t QlxPdfForms_FieldNode_GetExportNameA(TQlxPdfForms_FieldNode* node, char* buffer, size_t size);
bool QlxPdfForms_FieldNode_SetExportNameW(TQlxPdfForms_FieldNode* node, const unsigned short* name);
bool QlxPdfForms_FieldNode_SetExportNameA(TQlxPdfForms_FieldNode* node, const char* name);
TQlxPdfForms_FieldNodeType QlxPdfForms_FieldNode_GetType(TQlxPdfForms_FieldNode* node);

/* A new map of the sub form's children, which follows later insertions. */
TQlxPdfForms_FieldNodeMap* QlxPdfForms_SubForm_GetChildren(TQlxPdfForms_SubForm* subForm);

/* The read-only (Ff 1), required (2) and do-not-export (4) flags, inherited
 * ones included. The setters also work on a field with widgets; code 1
 * "The document is not writable.". */
bool QlxPdfForms_Field_GetReadOnly(TQlxPdfForms_Field* field);
bool QlxPdfForms_Field_SetReadOnly(TQlxPdfForms_Field* field, bool value);
bool QlxPdfForms_Field_GetRequired(TQlxPdfForms_Field* field);
bool QlxPdfForms_Field_SetRequired(TQlxPdfForms_Field* field, bool value);
bool QlxPdfForms_Field_GetDoNotExport(TQlxPdfForms_Field* field);
bool QlxPdfForms_Field_SetDoNotExport(TQlxPdfForms_Field* field, bool value);
TQlxPdfForms_FieldType QlxPdfForms_Field_GetType(TQlxPdfForms_Field* field);

/* ---- Field-node maps ----------------------------------------------------------------
 * The children of one sub form in their order, at positions 0 to count - 1
 * (the end position is the count). A new child is appended, so positions
 * stay valid across insertions. Invalid map handles: -1, NULL or false
 * with code 2. */

/* GetCount and GetSize are the same. */
int QlxPdfForms_FieldNodeMap_GetCount(TQlxPdfForms_FieldNodeMap* map);
int QlxPdfForms_FieldNodeMap_GetSize(TQlxPdfForms_FieldNodeMap* map);
int QlxPdfForms_FieldNodeMap_GetBegin(TQlxPdfForms_FieldNodeMap* map);
int QlxPdfForms_FieldNodeMap_GetEnd(TQlxPdfForms_FieldNodeMap* map);
/* position + 1, without range check. */
int QlxPdfForms_FieldNodeMap_GetNext(TQlxPdfForms_FieldNodeMap* map, int position);
/* The position of the direct child of that partial name (exact
 * comparison): -1 with code 5 when there is none, 3 for a NULL name. */
int QlxPdfForms_FieldNodeMap_GetW(TQlxPdfForms_FieldNodeMap* map, const unsigned short* name);
int QlxPdfForms_FieldNodeMap_GetA(TQlxPdfForms_FieldNodeMap* map, const char* name);
/* The partial name at the position: code 3 outside the map; too small a
 * buffer gives 0 with code 0 in the W variant. */
size_t QlxPdfForms_FieldNodeMap_GetKeyW(TQlxPdfForms_FieldNodeMap* map, int position, unsigned short* buffer,
                                        size_t size);
size_t QlxPdfForms_FieldNodeMap_GetKeyA(TQlxPdfForms_FieldNodeMap* map, int position, char* buffer,
                                        size_t size);
/* The child at the position: code 3 outside the map; NULL with code 0 for
 * a child of no known kind. */
TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_GetValue(TQlxPdfForms_FieldNodeMap* map, int position);
/* The node of a fully qualified name below the map's sub form (NULL counts
 * as empty): the head before the first "." names a direct child, a sub
 * form looks up the rest, a terminal field is the answer whatever follows;
 * a name without "." equal to the sub form's own partial name gives the
 * sub form itself (so "" gives the root in a document's top-level map). A
 * name that starts with "." finds nothing. Code 5 when nothing is found. */
TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_LookupW(TQlxPdfForms_FieldNodeMap* map,
                                                         const unsigned short* name);
TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_LookupA(TQlxPdfForms_FieldNodeMap* map, const char* name);
/* Inserts a created or copied node under a partial name, as the last
 * child. Codes: 1 "The document is not writable."; 3 for a NULL name or
 * node, an empty name or one with ".", a node that has a partial name
 * already (inserting a node twice), the map's own sub form or one that
 * holds it; 3 "The field node object belongs to a different document."; 2
 * "The form field is marked as read-only." for a read-only sub form; 22
 * when a child has that partial name already. */
bool QlxPdfForms_FieldNodeMap_SetW(TQlxPdfForms_FieldNodeMap* map, const unsigned short* name,
                                   TQlxPdfForms_FieldNode* node);
bool QlxPdfForms_FieldNodeMap_SetA(TQlxPdfForms_FieldNodeMap* map, const char* name,
                                   TQlxPdfForms_FieldNode* node);
/* Not supported: false with code 1. */
bool QlxPdfForms_FieldNodeMap_SetValue(TQlxPdfForms_FieldNodeMap* map, int position,
                                       TQlxPdfForms_FieldNode* node);

/* ---- Widgets ------------------------------------------------------------------------
 * A widget shows a terminal field (or a radio button) on at most one page.
 * Rectangles are in the page's coordinates as it is displayed (see
 * "Pages"); a widget on no page keeps the rectangle it was made with.
 * Widget handles are children of their document; two over one widget are
 * Qlx_Equals and hash alike; a widget list is equal only to itself.
 * Invalid handles: code 2. */

/* A new widget of the field at the rectangle, on no page until
 * QlxPdfForms_WidgetList_Add places it; a check box's widget gets its
 * appearances. Codes: 1 "The document is not writable.", 3 for a NULL or
 * non-finite rectangle and for a radio-button group (its buttons carry the
 * widgets); NULL with code 0 when the field cannot make one. */
TQlxPdfForms_Widget* QlxPdfForms_Field_AddNewWidget(TQlxPdfForms_Field* field,
                                                    const TQlxGeomReal_Rectangle* rect);
/* A new list of the field's widgets, in the field's order. */
TQlxPdfForms_WidgetList* QlxPdfForms_Field_GetWidgets(TQlxPdfForms_Field* field);
/* A page's list (QlxPdf_Page_GetWidgets) counts the widgets among the
 * page's annotations anew at each call. -1 on failure. */
int QlxPdfForms_WidgetList_GetCount(TQlxPdfForms_WidgetList* list);
/* Code 3 "Index out of bounds.". */
TQlxPdfForms_Widget* QlxPdfForms_WidgetList_Get(TQlxPdfForms_WidgetList* list, int index);
/* Places a widget made for the list's document on the list's page,
 * converting its rectangle from the page's displayed coordinates and
 * making its appearance. Codes: 2 for a list that is not a page's and when
 * the page refuses it, 1 "The document is not writable.", 3 for an invalid
 * widget, "The widget object belongs to a different document." and "The
 * widget has already been added to a list.". */
bool QlxPdfForms_WidgetList_Add(TQlxPdfForms_WidgetList* list, TQlxPdfForms_Widget* widget);
/* The annotation flags hidden (F 2), locked (F 128) and no print (F 4
 * clear); the setters keep the other flags and always succeed on a valid
 * widget. */
bool QlxPdfForms_Widget_GetHidden(TQlxPdfForms_Widget* widget);
bool QlxPdfForms_Widget_SetHidden(TQlxPdfForms_Widget* widget, bool value);
bool QlxPdfForms_Widget_GetLocked(TQlxPdfForms_Widget* widget);
bool QlxPdfForms_Widget_SetLocked(TQlxPdfForms_Widget* widget, bool value);
bool QlxPdfForms_Widget_GetNoPrint(TQlxPdfForms_Widget* widget);
/* The widget's rectangle, normalised once it is on a page: code 3 for a
 * NULL box, 16 when its page is not found or its coordinates do not
 * invert. */
bool QlxPdfForms_Widget_GetBoundingBox(TQlxPdfForms_Widget* widget, TQlxGeomReal_Rectangle* box);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_FORMS_H */
