/* C interface of libCalvorin_Gantrel: the values of the terminal form-field
 * kinds: text fields, check boxes, push buttons, radio buttons and choice
 * fields.
 *
 * Common answers. An invalid handle: code 2. A setter on a document opened
 * for reading: false, code 1 "The document is not writable.", tested right
 * after the handle. A setter of what a field's read-only flag (0x1) guards
 * on a read-only field: false, code 2 "The form field is marked as
 * read-only.". What shapes a text or choice field's appearance can be set
 * only while the field has no widget: false, code 2 "The form field has
 * widgets." once it has one. The appearances of every widget are made anew
 * from the values when the document is written.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_FIELDKINDS_H
#define CALVORIN_GANTREL_C_FIELDKINDS_H

#include "calvorin_gantrel_c_annotation_kinds.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_forms.h"
#include "calvorin_gantrel_c_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Text fields ----------------------------------------------------------------------
 * The value (V), alignment (Q: 0 left, 1 centred, 2 right, any other
 * number stored as it is), font size (in DA; 0 is automatic) and maximum
 * length (MaxLen, in UTF-16 units) of general and comb text fields. The
 * value never holds more units than the maximum length: a longer value is
 * refused with code 3, and a new maximum shorter than the value cuts the
 * value to it. Value, alignment, font size, maximum length, multiline and
 * password shape the appearance; the spell-check and scroll flags do not. */

/* 0 a text field of no other kind (also the answer for other fields), 1
 * general text field, 2 comb text field. */
typedef int32_t TQlxPdfForms_TextFieldType;

/* An empty value gives 1 (the terminator alone). A buffer too small: 0,
 * code 3. */
size_t QlxPdfForms_TextField_GetTextW(TQlxPdfForms_TextField* field, unsigned short* buffer, size_t size);
size_t QlxPdfForms_TextField_GetTextA(TQlxPdfForms_TextField* field, char* buffer, size_t size);
/* NULL empties the value. Read-only field: code 2; with widgets: code 2;
 * longer than the maximum length: code 3 and the old value stays. */
bool QlxPdfForms_TextField_SetTextW(TQlxPdfForms_TextField* field, const unsigned short* text);
bool QlxPdfForms_TextField_SetTextA(TQlxPdfForms_TextField* field, const char* text);
TQlxPdfForms_TextAlignment QlxPdfForms_TextField_GetAlignment(TQlxPdfForms_TextField* field);
/* With widgets: code 2. */
bool QlxPdfForms_TextField_SetAlignment(TQlxPdfForms_TextField* field, TQlxPdfForms_TextAlignment alignment);
/* Writes the size and returns true; false with code 0, nothing written,
 * when the size is automatic. NULL size: code 3. */
bool QlxPdfForms_TextField_GetFontSize(TQlxPdfForms_TextField* field, double* size);
/* NULL means 0 (automatic), which changes nothing on a field without its
 * own default appearance. With widgets: code 2; a negative or not finite
 * size, or no default font to name: code 3. */
bool QlxPdfForms_TextField_SetFontSize(TQlxPdfForms_TextField* field, const double* size);
TQlxPdfForms_TextFieldType QlxPdfForms_TextField_GetType(TQlxPdfForms_TextField* field);

/* Writes the maximum length (also 0) and returns true; false with code 0,
 * nothing written, for a field without one. NULL length: code 3. */
bool QlxPdfForms_GeneralTextField_GetMaxLength(TQlxPdfForms_GeneralTextField* field, int32_t* length);
/* NULL removes the maximum; a value longer than the new maximum is cut to
 * it. With widgets: code 2; a negative number: code 3. */
bool QlxPdfForms_GeneralTextField_SetMaxLength(TQlxPdfForms_GeneralTextField* field, const int32_t* length);
/* Flags 0x1000, 0x2000, 0x400000 and 0x800000. */
bool QlxPdfForms_GeneralTextField_GetMultiline(TQlxPdfForms_GeneralTextField* field);
bool QlxPdfForms_GeneralTextField_GetPassword(TQlxPdfForms_GeneralTextField* field);
bool QlxPdfForms_GeneralTextField_GetDoNotSpellCheck(TQlxPdfForms_GeneralTextField* field);
bool QlxPdfForms_GeneralTextField_GetDoNotScroll(TQlxPdfForms_GeneralTextField* field);
/* With widgets: code 2. */
bool QlxPdfForms_GeneralTextField_SetMultiline(TQlxPdfForms_GeneralTextField* field, bool multiline);
bool QlxPdfForms_GeneralTextField_SetPassword(TQlxPdfForms_GeneralTextField* field, bool password);
/* Allowed with widgets. */
bool QlxPdfForms_GeneralTextField_SetDoNotSpellCheck(TQlxPdfForms_GeneralTextField* field,
                                                     bool doNotSpellCheck);
bool QlxPdfForms_GeneralTextField_SetDoNotScroll(TQlxPdfForms_GeneralTextField* field, bool doNotScroll);

/* The number of cells, which is the maximum length. */
int32_t QlxPdfForms_CombTextField_GetMaxLength(TQlxPdfForms_CombTextField* field);
/* A value longer than the new number is cut to it. With widgets: code 2;
 * 0 or a negative number (a comb needs cells): code 3. */
bool QlxPdfForms_CombTextField_SetMaxLength(TQlxPdfForms_CombTextField* field, int32_t combs);

/* ---- Check boxes, push buttons and radio buttons --------------------------------------
 * The state of a check box and the chosen button of a radio-button group
 * may change while they have widgets: the widgets show it (their AS, "Off"
 * when unchecked or not chosen) once the document is written. Push buttons
 * have no functions of their own: the field-node and widget functions
 * serve them. */

typedef struct TQlxPdfForms_RadioButton TQlxPdfForms_RadioButton;
typedef struct TQlxPdfForms_RadioButtonList TQlxPdfForms_RadioButtonList;

bool QlxPdfForms_CheckBox_GetChecked(TQlxPdfForms_CheckBox* field);
/* Read-only field: code 2. */
bool QlxPdfForms_CheckBox_SetChecked(TQlxPdfForms_CheckBox* field, bool checked);
/* The value of the checked state: the export value Opt gives it, else the
 * name of its on state ("Yes" for a check box given its first widget here).
 * None: 0, code 0; a buffer too small: 0, code 3. */
size_t QlxPdfForms_CheckBox_GetCheckedExportNameW(TQlxPdfForms_CheckBox* field, unsigned short* buffer,
                                                  size_t size);
size_t QlxPdfForms_CheckBox_GetCheckedExportNameA(TQlxPdfForms_CheckBox* field, char* buffer, size_t size);

/* A new button at the end of the group, its on state named by its position
 * ("0" for the first), its export name (NULL or empty: none) appended to the
 * group's Opt. Allowed with widgets. */
TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_AddNewButtonW(TQlxPdfForms_RadioButtonGroup* group,
                                                                     const unsigned short* exportName);
TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_AddNewButtonA(TQlxPdfForms_RadioButtonGroup* group,
                                                                     const char* exportName);
/* The group's buttons, as they are at each call. */
TQlxPdfForms_RadioButtonList* QlxPdfForms_RadioButtonGroup_GetButtons(TQlxPdfForms_RadioButtonGroup* group);
/* None chosen: NULL, code 0. */
TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_GetChosenButton(TQlxPdfForms_RadioButtonGroup* group);
/* NULL chooses none. A button handle that is not valid: code 3; read-only
 * group: code 2; a button of another group: code 3 "The chosen button object
 * does not belong to this radio button group."; NULL while the group has
 * the no-toggle-to-off flag (0x4000): code 2, no text. */
bool QlxPdfForms_RadioButtonGroup_SetChosenButton(TQlxPdfForms_RadioButtonGroup* group,
                                                  TQlxPdfForms_RadioButton* button);

int32_t QlxPdfForms_RadioButtonList_GetCount(TQlxPdfForms_RadioButtonList* list);
/* An index outside the list: NULL, code 3 without text (unlike the widget
 * and choice-item lists, which say "Index out of bounds."). */
TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonList_Get(TQlxPdfForms_RadioButtonList* list, int32_t index);

/* The export name; a button without one answers with the name of its on
 * state. A buffer too small: 0, code 3. Two handles over one button are
 * Qlx_Equals. */
size_t QlxPdfForms_RadioButton_GetExportNameW(TQlxPdfForms_RadioButton* button, unsigned short* buffer,
                                              size_t size);
/* The on state's name is copied byte for byte. Neither name: 0, code 0. */
size_t QlxPdfForms_RadioButton_GetExportNameA(TQlxPdfForms_RadioButton* button, char* buffer, size_t size);
/* A widget of the group for this button over rectangle, with appearances
 * for "Off" and the button's on state, on no page yet (place it with the
 * widget functions). NULL rectangle: code 3. */
TQlxPdfForms_Widget* QlxPdfForms_RadioButton_AddNewWidget(TQlxPdfForms_RadioButton* button,
                                                          const TQlxGeomReal_Rectangle* rectangle);
TQlxPdfForms_WidgetList* QlxPdfForms_RadioButton_GetWidgets(TQlxPdfForms_RadioButton* button);

/* ---- Choice fields --------------------------------------------------------------------
 * The items (Opt: a display name and an export name, the value when the
 * item is chosen) of list boxes and combo boxes, the chosen items of a list
 * box (V and I; several only with the multi-select flag 0x200000) and the
 * chosen item or free text of a combo box (V; free text only with the edit
 * flag 0x40000). Items, display names, chosen items and the free text shape
 * the appearance; export names, the two flags and font sizes do not. */

/* 0 a choice field of no other kind (also the answer for other fields), 1
 * list box, 2 combo box. */
typedef int32_t TQlxPdfForms_ChoiceFieldType;

typedef struct TQlxPdfForms_ChoiceItem TQlxPdfForms_ChoiceItem;
typedef struct TQlxPdfForms_ChoiceItemList TQlxPdfForms_ChoiceItemList;

/* A new item at the end, with that display name and no export name; items
 * are never removed. With widgets: code 2. */
TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceField_AddNewItemW(TQlxPdfForms_ChoiceField* field,
                                                             const unsigned short* displayName);
TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceField_AddNewItemA(TQlxPdfForms_ChoiceField* field,
                                                             const char* displayName);
/* Every item, as they are at each call; nothing can be added or removed
 * through it (code 3). */
TQlxPdfForms_ChoiceItemList* QlxPdfForms_ChoiceField_GetItems(TQlxPdfForms_ChoiceField* field);
TQlxPdfForms_ChoiceFieldType QlxPdfForms_ChoiceField_GetType(TQlxPdfForms_ChoiceField* field);

/* A buffer too small: 0, code 3. Two handles over one item are Qlx_Equals. */
size_t QlxPdfForms_ChoiceItem_GetDisplayNameW(TQlxPdfForms_ChoiceItem* item, unsigned short* buffer,
                                              size_t size);
size_t QlxPdfForms_ChoiceItem_GetDisplayNameA(TQlxPdfForms_ChoiceItem* item, char* buffer, size_t size);
/* NULL or empty empties it. Its field with widgets: code 2. */
bool QlxPdfForms_ChoiceItem_SetDisplayNameW(TQlxPdfForms_ChoiceItem* item, const unsigned short* name);
bool QlxPdfForms_ChoiceItem_SetDisplayNameA(TQlxPdfForms_ChoiceItem* item, const char* name);
/* None: 0, code 0; a buffer too small: 0, code 3. */
size_t QlxPdfForms_ChoiceItem_GetExportNameW(TQlxPdfForms_ChoiceItem* item, unsigned short* buffer,
                                             size_t size);
size_t QlxPdfForms_ChoiceItem_GetExportNameA(TQlxPdfForms_ChoiceItem* item, char* buffer, size_t size);
/* NULL or empty removes it. Allowed with widgets. */
bool QlxPdfForms_ChoiceItem_SetExportNameW(TQlxPdfForms_ChoiceItem* item, const unsigned short* name);
bool QlxPdfForms_ChoiceItem_SetExportNameA(TQlxPdfForms_ChoiceItem* item, const char* name);

/* The number of items, or of chosen items for a list box's chosen-item
 * list. */
int32_t QlxPdfForms_ChoiceItemList_GetCount(TQlxPdfForms_ChoiceItemList* list);
/* An index outside the list: NULL, code 3 "Index out of bounds.". */
TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceItemList_Get(TQlxPdfForms_ChoiceItemList* list, int32_t index);
/* Chooses item in a list box's chosen-item list; refused, in this order:
 * another list: code 3 ("The choice item list belongs to a combo box." for a
 * combo box's items); an item handle that is not valid: code 3; an item of
 * another document: code 3 "The choice item object belongs to a different
 * document."; read-only list box: code 2; with widgets: code 2; an item of
 * another field: code 3 "The choice item belongs to a different choice item
 * list."; without the multi-select flag, a list holding another item: code
 * 2, no text; an item chosen already: code 22 "The choice item has already
 * been added to this list.". */
bool QlxPdfForms_ChoiceItemList_Add(TQlxPdfForms_ChoiceItemList* list, TQlxPdfForms_ChoiceItem* item);
/* Of a chosen-item list only: any other list gives code 3, no text, before
 * the writability test. Read-only list box, with widgets: code 2. */
bool QlxPdfForms_ChoiceItemList_Clear(TQlxPdfForms_ChoiceItemList* list);
/* As Clear; an index outside the chosen items: code 3 "Index out of
 * bounds.". */
bool QlxPdfForms_ChoiceItemList_Remove(TQlxPdfForms_ChoiceItemList* list, int32_t index);

bool QlxPdfForms_ListBox_GetAllowMultiSelect(TQlxPdfForms_ListBox* field);
/* Allowed with widgets. Clearing the flag leaves the chosen items as they
 * are, several ones included. */
bool QlxPdfForms_ListBox_SetAllowMultiSelect(TQlxPdfForms_ListBox* field, bool allow);
/* The chosen items in the order chosen, changeable through the list. */
TQlxPdfForms_ChoiceItemList* QlxPdfForms_ListBox_GetChosenItems(TQlxPdfForms_ListBox* field);
/* 0 for automatic. */
double QlxPdfForms_ListBox_GetFontSize(TQlxPdfForms_ListBox* field);
/* 0 is automatic, which changes nothing on a field without its own default
 * appearance. Allowed with widgets. A negative or not finite size, or no
 * default font to name: code 3. */
bool QlxPdfForms_ListBox_SetFontSize(TQlxPdfForms_ListBox* field, double size);

double QlxPdfForms_ComboBox_GetFontSize(TQlxPdfForms_ComboBox* field);
/* As QlxPdfForms_ListBox_SetFontSize. */
bool QlxPdfForms_ComboBox_SetFontSize(TQlxPdfForms_ComboBox* field, double size);
bool QlxPdfForms_ComboBox_GetCanEdit(TQlxPdfForms_ComboBox* field);
/* Clearing the flag also empties the free text. Allowed with widgets and
 * on read-only fields. */
bool QlxPdfForms_ComboBox_SetCanEdit(TQlxPdfForms_ComboBox* field, bool canEdit);
/* None chosen: NULL, code 0. */
TQlxPdfForms_ChoiceItem* QlxPdfForms_ComboBox_GetChosenItem(TQlxPdfForms_ComboBox* field);
/* Chooses item and empties the free text; there is no choosing none. An
 * item handle that is not valid (NULL too): code 3; read-only field, with
 * widgets: code 2; an item of another field: code 3 "The chosen item does
 * not belong to this combo box.". */
bool QlxPdfForms_ComboBox_SetChosenItem(TQlxPdfForms_ComboBox* field, TQlxPdfForms_ChoiceItem* item);
/* The free text; 0 with code 0 while an item is chosen. A buffer too small:
 * 0, code 3. */
size_t QlxPdfForms_ComboBox_GetEditableItemNameW(TQlxPdfForms_ComboBox* field, unsigned short* buffer,
                                                 size_t size);
size_t QlxPdfForms_ComboBox_GetEditableItemNameA(TQlxPdfForms_ComboBox* field, char* buffer, size_t size);
/* Sets the free text (NULL: empty) and chooses no item. Read-only field,
 * with widgets: code 2; without the edit flag: code 2 "The combo box field
 * has no editable item.". */
bool QlxPdfForms_ComboBox_SetEditableItemNameW(TQlxPdfForms_ComboBox* field, const unsigned short* text);
bool QlxPdfForms_ComboBox_SetEditableItemNameA(TQlxPdfForms_ComboBox* field, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_FIELDKINDS_H */
