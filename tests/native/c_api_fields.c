/* A C host reads and sets the values of every terminal field kind.
 *
 *   c_api_fields build OUT          a page with a field of every kind and
 *                                   their values: text in ASCII, German
 *                                   and Japanese, alignments, a comb,
 *                                   check boxes, a radio group, a list box
 *                                   with several chosen items and combo
 *                                   boxes (see check_fields.py built)
 *   c_api_fields read FILE          one line per terminal field of FILE
 *                                   (see check_fields.py read)
 *   c_api_fields refuse FILE OUT    the refusals of the three families on
 *                                   fields of a new document OUT and on
 *                                   the fields of FILE, opened for reading
 *
 * Texts are printed as the hexadecimal UTF-16 units of the W getters, "-"
 * for none. */
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Has external linkage, so code outside this translation unit can refer to it. Nothing below names
   it directly. */
int g_failures;

/* Longer texts are not needed by the fixtures; a longer one is cut. */
enum { kTextUnits = 4096 };

/* Both descriptors sit at file scope because the library is given their addresses and works
   through them as long as the document is open. OpenForm returns with the document still live, so
   a descriptor local to it would be gone by the time CloseForm writes. Each is closed after its
   document. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

/* Tests the code before the text, and a NULL message leaves the text untested. The last error is a
   single library-wide state, so the call belongs directly behind the one under test, joined with
   &&. Failed(0, NULL) is the way to tell "there is no value" from a failure: the getter returned
   false or 0 and yet reported no error. */
static bool Failed(TQlx_ErrorCode code, const char* message) {
    char text[160] = "";
    if (Qlx_GetLastError() != code) {
        fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
        return false;
    }
    Qlx_GetLastErrorMessageA(text, sizeof text);
    if (message == NULL) return true;
    if (strcmp(text, message) != 0) fprintf(stderr, "message \"%s\", expected \"%s\"\n", text, message);
    return strcmp(text, message) == 0;
}

/* A failure whose message is the code's standard text, not one of its own. */
static bool FailedWithoutText(TQlx_ErrorCode code) {
    /* There is no way to ask for a standard text directly, so it is produced: the code is set
       again with a NULL message, and what the library then answers is compared with the text read
       before. This replaces the last error, so a message of interest must be read before this
       call. */
    unsigned short text[160];
    unsigned short standard[160];
    TQlx_ErrorCode saved = Qlx_GetLastError();
    size_t length;
    if (!Failed(code, NULL)) return false;
    length = Qlx_GetLastErrorMessageW(text, 160);
    Qlx_SetLastErrorW(saved, NULL);
    /* The length is compared first, which keeps memcmp from accepting a text that merely starts
       like the standard one. Units are two bytes wide, hence length * 2. */
    return length == Qlx_GetLastErrorMessageW(standard, 160) && memcmp(text, standard, length * 2) == 0;
}

/* UTF-8 as zero-terminated UTF-16 in one of a few rotating buffers. */
static const unsigned short* U(const char* utf8) {
    /* A result stays valid for the next three calls and is overwritten by the fourth, so it is
       meant to be passed on at once and not kept. Every use below hands it straight to a library
       call or to Same. Literals have to fit 256 units with their zero. */
    static unsigned short buffers[4][256];
    static int next;
    return Utf16FromUtf8(utf8, buffers[next++ % 4], 256);
}

/* Both texts must end in a zero. The loop stops at the first difference or at the end of a, and
   the final comparison decides: for "Yes" against "Ye" it compares "s" with 0 and fails, while two
   texts that end together compare 0 with 0. */
static bool Same(const unsigned short* a, const unsigned short* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

/* length counts the terminating zero, as the W getters do: 0 is no text, 1 is an empty one, and 4
   for "Yes" prints the three units 007900650073. For 0 and 1 the units are not read, so a caller
   may pass a buffer that was never filled. */
static void PrintUnits(const unsigned short* units, size_t length) {
    size_t i;
    if (length <= 1) {
        printf(length == 1 ? "~" : "-");
        return;
    }
    /* Written as i + 1 < length, so that the zero at the end is not printed. */
    for (i = 0; i + 1 < length; ++i) printf("%04x", units[i]);
}

/* ---- Reading ------------------------------------------------------------------------- */

typedef size_t (*TGetText)(void* handle, unsigned short* buffer, size_t size);

/* A text through a W getter: "-" when absent (0), "~" when empty. */
static void PrintText(const char* key, TGetText get, void* handle) {
    /* The getter is called twice: with no buffer it returns the units needed, zero included, and
       then it fills the buffer and has to return the same number. */
    unsigned short text[kTextUnits];
    size_t length = get(handle, NULL, 0);
    printf(" %s=", key);
    /* A text that needs more than 4096 units is not fetched and prints as "-", the same as an
       absent one. */
    if (length > kTextUnits) length = 0;
    if (length > 0) CHECK(get(handle, text, length) == length);
    PrintUnits(text, length);
}

/* The library's getters take typed handles, while PrintText calls through a pointer to a function
   taking void*. Calling through a pointer of a different function type is undefined in C, so these
   small functions convert the handle instead of a cast on the getter. */
static size_t ItemDisplay(void* item, unsigned short* buffer, size_t size) {
    return QlxPdfForms_ChoiceItem_GetDisplayNameW(item, buffer, size);
}
static size_t TextValue(void* field, unsigned short* buffer, size_t size) {
    return QlxPdfForms_TextField_GetTextW(field, buffer, size);
}
static size_t CheckedName(void* field, unsigned short* buffer, size_t size) {
    return QlxPdfForms_CheckBox_GetCheckedExportNameW(field, buffer, size);
}
static size_t ButtonName(void* button, unsigned short* buffer, size_t size) {
    return QlxPdfForms_RadioButton_GetExportNameW(button, buffer, size);
}
static size_t EditText(void* field, unsigned short* buffer, size_t size) {
    return QlxPdfForms_ComboBox_GetEditableItemNameW(field, buffer, size);
}

/* Each item of the list as DISPLAY:EXPORT, separated by ",". */
static void PrintItems(const char* key, TQlxPdfForms_ChoiceItemList* list) {
    /* An item "Red" exported as "R" prints as 005200650064:0052, and "Bern" without an export name
       as 004200650072006e:-. The colon and comma cannot be mistaken for text, since texts appear
       as hexadecimal digits, "-" or "~". */
    int count = QlxPdfForms_ChoiceItemList_GetCount(list), i;
    printf(" %s=", key);
    for (i = 0; i < count; ++i) {
        TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceItemList_Get(list, i);
        unsigned short text[kTextUnits];
        size_t length = QlxPdfForms_ChoiceItem_GetDisplayNameW(item, text, kTextUnits);
        if (i > 0) printf(",");
        PrintUnits(text, length);
        printf(":");
        length = QlxPdfForms_ChoiceItem_GetExportNameW(item, text, kTextUnits);
        PrintUnits(text, length);
        /* Get returns a reference of its own for each item, so it is given back in every round. */
        Qlx_Release(item);
    }
    /* An empty list prints a bare "-", which differs from an item lacking both names, "-:-". */
    if (count == 0) printf("-");
}

static void PrintTextField(TQlxPdfForms_TextField* field) {
    /* The starting values are what is printed if the field has no setting: the getters return
       false and leave the variable alone, so maxlen=-1 means no maximum. RefuseLengths and
       RefuseTexts check that the variables stay untouched. */
    double size = 0;
    int32_t length = -1;
    /* Type 1 is the general text field and 2 the comb, as RefuseLengths checks. The casts below
       depend on this test. A comb has a maximum at all times, so its getter returns the number
       itself instead of filling a variable. */
    bool general = QlxPdfForms_TextField_GetType(field) == 1;
    PrintText("value", TextValue, field);
    if (general)
        QlxPdfForms_GeneralTextField_GetMaxLength((TQlxPdfForms_GeneralTextField*)field, &length);
    else
        length = QlxPdfForms_CombTextField_GetMaxLength((TQlxPdfForms_CombTextField*)field);
    QlxPdfForms_TextField_GetFontSize(field, &size);
    printf(" maxlen=%d q=%d size=%g", (int)length, (int)QlxPdfForms_TextField_GetAlignment(field), size);
    if (general) {
        TQlxPdfForms_GeneralTextField* g = (TQlxPdfForms_GeneralTextField*)field;
        printf(" multiline=%d password=%d nospell=%d noscroll=%d",
               QlxPdfForms_GeneralTextField_GetMultiline(g), QlxPdfForms_GeneralTextField_GetPassword(g),
               QlxPdfForms_GeneralTextField_GetDoNotSpellCheck(g),
               QlxPdfForms_GeneralTextField_GetDoNotScroll(g));
    }
}

/* Prints the buttons in list order, then the chosen one by export name and by position. The
   position is needed as well because the name alone does not show which button of the list was
   meant. */
static void PrintRadioGroup(TQlxPdfForms_RadioButtonGroup* group) {
    TQlxPdfForms_RadioButtonList* buttons = QlxPdfForms_RadioButtonGroup_GetButtons(group);
    TQlxPdfForms_RadioButton* chosen = QlxPdfForms_RadioButtonGroup_GetChosenButton(group);
    /* Stays -1 when no button is chosen, or when the chosen one is not found in the list. */
    int count = QlxPdfForms_RadioButtonList_GetCount(buttons), i, at = -1;
    printf(" buttons=");
    for (i = 0; i < count; ++i) {
        TQlxPdfForms_RadioButton* button = QlxPdfForms_RadioButtonList_Get(buttons, i);
        unsigned short text[kTextUnits];
        size_t length = QlxPdfForms_RadioButton_GetExportNameW(button, text, kTextUnits);
        if (i > 0) printf(",");
        PrintUnits(text, length);
        /* The list and the group may return different handles for the same button, so the
           comparison goes through Qlx_Equals and not through the pointers. */
        if (chosen != NULL && Qlx_Equals(button, chosen)) at = i;
        Qlx_Release(button);
    }
    if (count == 0) printf("-");
    if (chosen != NULL)
        PrintText("chosen", ButtonName, chosen);
    else
        printf(" chosen=-");
    printf(" at=%d", at);
    Qlx_Release(chosen);
    Qlx_Release(buttons);
}

/* Items print the same way for both kinds. After them a list box (type 1) can have several chosen
   items and prints a list, while a combo box has one chosen item or a free text. */
static void PrintChoiceField(TQlxPdfForms_ChoiceField* field) {
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems(field);
    PrintItems("items", items);
    if (QlxPdfForms_ChoiceField_GetType(field) == 1) {
        TQlxPdfForms_ListBox* box = (TQlxPdfForms_ListBox*)field;
        TQlxPdfForms_ChoiceItemList* chosen = QlxPdfForms_ListBox_GetChosenItems(box);
        PrintItems("chosen", chosen);
        printf(" multi=%d size=%g", QlxPdfForms_ListBox_GetAllowMultiSelect(box),
               QlxPdfForms_ListBox_GetFontSize(box));
        Qlx_Release(chosen);
    } else {
        TQlxPdfForms_ComboBox* box = (TQlxPdfForms_ComboBox*)field;
        TQlxPdfForms_ChoiceItem* chosen = QlxPdfForms_ComboBox_GetChosenItem(box);
        if (chosen != NULL) {
            PrintText("chosen", ItemDisplay, chosen);
            /* A chosen item and a free text exclude each other: with an item chosen, the getter
               must return 0 without an error, so the "edit" value printed below is "-". */
            CHECK(QlxPdfForms_ComboBox_GetEditableItemNameW(box, NULL, 0) == 0 && Qlx_GetLastError() == 0);
        } else {
            printf(" chosen=-");
        }
        PrintText("edit", EditText, box);
        printf(" canedit=%d size=%g", QlxPdfForms_ComboBox_GetCanEdit(box),
               QlxPdfForms_ComboBox_GetFontSize(box));
        Qlx_Release(chosen);
    }
    Qlx_Release(items);
}

/* Each terminal field below map, named by its fully qualified name. */
static void PrintFields(TQlxPdfForms_FieldNodeMap* map, const unsigned short* prefix, size_t prefixLength,
                        int depth) {
    /* Positions are not consecutive indexes: GetNext gives the one after position, and the walk
       ends at GetEnd. The name is built as prefix, dot and key, so below "radio" (5 units) the key
       "locked" (7 with its zero) gives 5 + 1 + 7 - 1 = 12 units, "radio.locked". A sub-form passes
       that name down as the prefix of its children. */
    int end = QlxPdfForms_FieldNodeMap_GetEnd(map), position;
    for (position = 0; position < end; position = QlxPdfForms_FieldNodeMap_GetNext(map, position)) {
        TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(map, position);
        unsigned short name[kTextUnits];
        /* length holds the units of the name without a zero, while key includes the zero, as the
           size query returns it. */
        size_t length = prefixLength, key = QlxPdfForms_FieldNodeMap_GetKeyW(map, position, NULL, 0);
        if (node == NULL) continue;
        /* At the root the prefix is NULL, and memcpy must not be given a null pointer even for
           zero bytes. The root keys also get no leading dot. */
        if (prefixLength > 0) memcpy(name, prefix, prefixLength * 2);
        if (prefixLength > 0) name[length++] = '.';
        /* Names that do not fit are left out of the listing. What passes has length + key of at
           most 4096, so the finished name is at most 4095 units long and the dot written for a
           child still fits in the buffer. Both early exits from here on release the node first. */
        if (key == 0 || length + key > kTextUnits) {
            Qlx_Release(node);
            continue;
        }
        QlxPdfForms_FieldNodeMap_GetKeyW(map, position, name + length, key);
        /* Takes the zero off again; the copy of it in the buffer is overwritten by the dot if the
           name becomes a prefix. */
        length += key - 1;
        /* A sub-form is no terminal field and prints no line itself; its children do. */
        if (QlxPdfForms_FieldNode_GetType(node) == QLX_FIELD_NODE_SUB_FORM) {
            TQlxPdfForms_FieldNodeMap* children =
                QlxPdfForms_SubForm_GetChildren((TQlxPdfForms_SubForm*)node);
            /* Every level holds a name buffer of 4096 units, 8 KB, on the stack, so the limit
               keeps the recursion to about half a megabyte. Fields nested deeper are not listed,
               but their map is still released. */
            if (depth < 64) PrintFields(children, name, length, depth + 1);
            Qlx_Release(children);
            Qlx_Release(node);
            continue;
        }
        /* The line is put together in a fixed order: kind, name, read-only flag, then what the
           kind adds. That is why the type is switched on twice, before and after the common part. */
        switch (QlxPdfForms_FieldNode_GetType(node)) {
            case QLX_FIELD_NODE_GENERAL_TEXT_FIELD:
                printf("text ");
                break;
            case QLX_FIELD_NODE_COMB_TEXT_FIELD:
                printf("comb ");
                break;
            case QLX_FIELD_NODE_PUSH_BUTTON:
                printf("push ");
                break;
            case QLX_FIELD_NODE_CHECK_BOX:
                printf("check ");
                break;
            case QLX_FIELD_NODE_RADIO_BUTTON_GROUP:
                printf("radio ");
                break;
            case QLX_FIELD_NODE_LIST_BOX:
                printf("list ");
                break;
            case QLX_FIELD_NODE_COMBO_BOX:
                printf("combo ");
                break;
            default:
                printf("other ");
        }
        /* length leaves out the zero and PrintUnits expects it counted, hence the 1. A root field
           with an empty key thus prints "~". */
        PrintUnits(name, length + 1);
        printf(" ro=%d", QlxPdfForms_Field_GetReadOnly((TQlxPdfForms_Field*)node));
        switch (QlxPdfForms_FieldNode_GetType(node)) {
            case QLX_FIELD_NODE_GENERAL_TEXT_FIELD:
            case QLX_FIELD_NODE_COMB_TEXT_FIELD:
                PrintTextField((TQlxPdfForms_TextField*)node);
                break;
            case QLX_FIELD_NODE_CHECK_BOX:
                printf(" checked=%d", QlxPdfForms_CheckBox_GetChecked((TQlxPdfForms_CheckBox*)node));
                PrintText("export", CheckedName, node);
                break;
            case QLX_FIELD_NODE_RADIO_BUTTON_GROUP:
                PrintRadioGroup((TQlxPdfForms_RadioButtonGroup*)node);
                break;
            case QLX_FIELD_NODE_LIST_BOX:
            case QLX_FIELD_NODE_COMBO_BOX:
                PrintChoiceField((TQlxPdfForms_ChoiceField*)node);
                break;
            /* Push buttons and unknown kinds have no value to show, and their line ends after the
               read-only flag. */
            default:
                break;
        }
        printf("\n");
        Qlx_Release(node);
    }
}

/* Returns 2 when the file or document does not open, the same code main uses for wrong arguments,
   and the result of the checks otherwise. */
static int Read(const char* path) {
    TQlxPdf_Document* document;
    TQlxPdfForms_FieldNodeMap* fields;
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return 2;
    document = QlxPdf_Document_OpenA(&g_input, NULL);
    if (document == NULL) {
        fprintf(stderr, "%s does not open: code %d\n", path, Qlx_GetLastError());
        /* No document took over the stream, so it is closed here before leaving. */
        QlxSys_PathStreamDescriptor_Close(&g_input);
        return 2;
    }
    fields = QlxPdf_Document_GetFormFields(document);
    CHECK(fields != NULL);
    if (fields != NULL) PrintFields(fields, NULL, 0, 0);
    /* Given back from the inside out: first the map, then the document, and last the stream the
       document reads from. */
    Qlx_Release(fields);
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- Building ------------------------------------------------------------------------ */

typedef struct {
    /* Set up by OpenForm and released by CloseForm; the Build functions in between use the members
       without taking references. */
    TQlxPdf_Document* document;
    /* Not part of the document's page list until CloseForm appends it. */
    TQlxPdf_Page* page;
    TQlxPdfForms_FieldNodeMap* fields;
    /* The widgets of page. A widget appears on the page through this list, and Place fills it. */
    TQlxPdfForms_WidgetList* widgets;
} TForm;

/* PDF coordinates grow upwards, so top is the larger value and rows are counted down from 800 in
   steps of 40. Row 3 with height 36 runs from 680 down to 644, which leaves 4 units above row 4 at
   640. A higher box has to skip a row. */
static TQlxGeomReal_Rectangle Row(int row, double left, double width, double height) {
    TQlxGeomReal_Rectangle rect;
    rect.left = left;
    rect.top = 800 - 40.0 * row;
    rect.right = left + width;
    rect.bottom = rect.top - height;
    return rect;
}

/* Takes over the caller's reference: the widget is released once it is in the page's list. Callers
   therefore pass the result of AddNewWidget directly and do not use it again. */
static void Place(TForm* form, TQlxPdfForms_Widget* widget) {
    CHECK(widget != NULL && QlxPdfForms_WidgetList_Add(form->widgets, widget));
    Qlx_Release(widget);
}

/* Inserts field under name and places one widget of it at rect. */
static void Insert(TForm* form, const char* name, void* field, TQlxGeomReal_Rectangle rect) {
    /* From the first widget on, the library refuses changes to what a field shows, such as its
       text or alignment. Those settings have to be made before calling this. */
    CHECK(field != NULL && QlxPdfForms_FieldNodeMap_SetA(form->fields, name, field));
    /* A radio group has its widgets on its buttons, which do not exist yet at this point. For a
       group rect is ignored, and BuildButtons places the buttons. */
    if (QlxPdfForms_FieldNode_GetType(field) != QLX_FIELD_NODE_RADIO_BUTTON_GROUP)
        Place(form, QlxPdfForms_Field_AddNewWidget(field, &rect));
}

static TQlxPdfForms_GeneralTextField* Text(TForm* form, const char* value, TQlxPdfForms_TextAlignment q,
                                           double size) {
    /* Returns the field with a reference the caller must release. No widget is added here, so the
       caller can go on changing it until Insert. */
    TQlxPdfForms_GeneralTextField* field = QlxPdfForms_GeneralTextField_Create(form->document);
    CHECK(QlxPdfForms_TextField_SetTextW((TQlxPdfForms_TextField*)field, U(value)));
    CHECK(QlxPdfForms_TextField_SetAlignment((TQlxPdfForms_TextField*)field, q));
    CHECK(QlxPdfForms_TextField_SetFontSize((TQlxPdfForms_TextField*)field, &size));
    return field;
}

static void BuildTexts(TForm* form) {
    /* A carriage return separates the two lines of the value. */
    TQlxPdfForms_GeneralTextField* notes = Text(form, "Line one\rLine two", 0, 10);
    TQlxPdfForms_GeneralTextField* secret = Text(form, "hunter2", 0, 12);
    TQlxPdfForms_CombTextField* comb = QlxPdfForms_CombTextField_Create(form->document, 6);
    /* The notes text has 8 + 1 + 8 = 17 characters, so a maximum of 40 leaves it whole. */
    int32_t length = 40;
    double size = 14;
    void* fields[3];
    int i;
    fields[0] = Text(form, "Hello, world", 0, 12);
    fields[1] = Text(form, "Grüße", 1, 14);
    fields[2] = Text(form, "東京タワー", 2, 12);
    /* The A form in the host's UTF-8 locale gives the same value. */
    CHECK(QlxPdfForms_TextField_SetTextA(fields[1], "Grüße"));
    Insert(form, "ascii", fields[0], Row(0, 50, 250, 24));
    Insert(form, "umlaut", fields[1], Row(1, 50, 250, 24));
    Insert(form, "cjk", fields[2], Row(2, 50, 250, 24));
    /* Multiline and the maximum length must be set before Insert, as both are refused once the
       field has a widget. */
    CHECK(QlxPdfForms_GeneralTextField_SetMultiline(notes, true));
    CHECK(QlxPdfForms_GeneralTextField_SetDoNotSpellCheck(notes, true));
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(notes, &length));
    Insert(form, "notes", notes, Row(3, 50, 250, 36));
    /* Allowed with widgets, as it does not change what they show. */
    CHECK(QlxPdfForms_GeneralTextField_SetDoNotScroll(notes, true));
    CHECK(QlxPdfForms_GeneralTextField_SetPassword(secret, true));
    Insert(form, "secret", secret, Row(4, 50, 250, 24));
    /* Six characters for the six cells of the comb: the value fills it exactly, and a longer one
       would be refused. */
    CHECK(QlxPdfForms_TextField_SetTextW((TQlxPdfForms_TextField*)comb, U("AB12CD")));
    CHECK(QlxPdfForms_TextField_SetFontSize((TQlxPdfForms_TextField*)comb, &size));
    Insert(form, "comb", comb, Row(5, 50, 180, 24));
    /* The releases give back the references from the Create calls. The fields live on in the form
       map, into which Insert put them. */
    for (i = 0; i < 3; ++i) Qlx_Release(fields[i]);
    Qlx_Release(notes);
    Qlx_Release(secret);
    Qlx_Release(comb);
}

static void BuildButtons(TForm* form) {
    static const char* const kSizes[] = {"S", "M", "L"};
    TQlxPdfForms_CheckBox* agree = QlxPdfForms_CheckBox_Create(form->document);
    TQlxPdfForms_CheckBox* news = QlxPdfForms_CheckBox_Create(form->document);
    TQlxPdfForms_RadioButtonGroup* group = QlxPdfForms_RadioButtonGroup_Create(form->document);
    TQlxPdfForms_RadioButton* medium = NULL;
    int i;
    /* Check boxes go the other way round from the text fields: the widget comes first and the
       state after it. A box has no name for its checked state until it has a widget, as
       RefuseCheckBoxes shows. */
    Insert(form, "agree", agree, Row(6, 50, 20, 20));
    Insert(form, "newsletter", news, Row(6, 100, 20, 20));
    /* States change with widgets. */
    CHECK(QlxPdfForms_CheckBox_SetChecked(agree, true));
    CHECK(QlxPdfForms_CheckBox_SetChecked(news, false));
    Insert(form, "size", group, Row(7, 50, 20, 20));
    /* The three buttons stand side by side in row 7, at 50, 90 and 130. */
    for (i = 0; i < 3; ++i) {
        TQlxPdfForms_RadioButton* button = QlxPdfForms_RadioButtonGroup_AddNewButtonA(group, kSizes[i]);
        TQlxGeomReal_Rectangle rect = Row(7, 50 + 40 * i, 20, 20);
        CHECK(button != NULL);
        Place(form, QlxPdfForms_RadioButton_AddNewWidget(button, &rect));
        /* The reference to the middle button is kept beyond the loop because it is chosen below;
           the others are released at once. */
        if (i == 1)
            medium = button;
        else
            Qlx_Release(button);
    }
    CHECK(QlxPdfForms_RadioButtonGroup_SetChosenButton(group, medium));
    CHECK(QlxPdfForms_Field_SetRequired((TQlxPdfForms_Field*)group, true));
    Qlx_Release(medium);
    Qlx_Release(agree);
    Qlx_Release(news);
    Qlx_Release(group);
}

/* Items of DISPLAY and EXPORT pairs (EXPORT NULL: none); returns the item
 * at keep with a reference, or NULL. */
static TQlxPdfForms_ChoiceItem* AddItems(void* field, const char* const* names, int count, int keep) {
    TQlxPdfForms_ChoiceItem* kept = NULL;
    int i;
    /* names is a flat array in which item i has its display name at 2 * i and its export name at 2
       * i + 1, and count counts pairs. With kColours, 3 and 1 the loop adds Red, Green and Blue
       and returns Green. A keep of -1 matches no item, so nothing is kept. */
    for (i = 0; i < count; ++i) {
        TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceField_AddNewItemW(field, U(names[2 * i]));
        CHECK(item != NULL);
        if (names[2 * i + 1] != NULL) CHECK(QlxPdfForms_ChoiceItem_SetExportNameA(item, names[2 * i + 1]));
        if (i == keep)
            kept = item;
        else
            Qlx_Release(item);
    }
    return kept;
}

static void BuildChoices(TForm* form) {
    static const char* const kColours[] = {"Red", "R", "Green", "G", "Blue", "B"};
    static const char* const kCities[] = {"Bern", NULL, "Genf", NULL};
    static const char* const kCountries[] = {"Germany", "DE", "Japan", "JP"};
    TQlxPdfForms_ListBox* colours = QlxPdfForms_ListBox_Create(form->document);
    TQlxPdfForms_ComboBox* city = QlxPdfForms_ComboBox_Create(form->document);
    TQlxPdfForms_ComboBox* country = QlxPdfForms_ComboBox_Create(form->document);
    /* The list is taken while the box is still empty and stays connected to it: adding to it below
       is what chooses the items. */
    TQlxPdfForms_ChoiceItemList* chosen = QlxPdfForms_ListBox_GetChosenItems(colours);
    TQlxPdfForms_ChoiceItem* green = AddItems(colours, kColours, 3, 1);
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems((TQlxPdfForms_ChoiceField*)colours);
    TQlxPdfForms_ChoiceItem* blue = QlxPdfForms_ChoiceItemList_Get(items, 2);
    TQlxPdfForms_ChoiceItem* japan;
    /* Must come before the two Add calls. Without the flag a list box takes one chosen item and
       refuses the second, Blue. */
    CHECK(QlxPdfForms_ListBox_SetAllowMultiSelect(colours, true));
    CHECK(QlxPdfForms_ChoiceItemList_Add(chosen, green) && QlxPdfForms_ChoiceItemList_Add(chosen, blue));
    CHECK(QlxPdfForms_ListBox_SetFontSize(colours, 11));
    /* The box is 60 high and reaches from 480 down to 420, across the top of row 9 at 440. The
       next field therefore goes into row 10. */
    Insert(form, "colours", colours, Row(8, 50, 120, 60));
    CHECK(QlxPdfForms_ChoiceItemList_GetCount(chosen) == 2);
    Qlx_Release(AddItems(city, kCities, 2, -1));
    /* A free text is refused as long as the flag is not set, so the order of these two calls
       matters. "Zürich" is none of the items, which makes it a free text and not a choice. */
    CHECK(QlxPdfForms_ComboBox_SetCanEdit(city, true));
    CHECK(QlxPdfForms_ComboBox_SetEditableItemNameA(city, "Zürich"));
    Insert(form, "city", city, Row(10, 50, 150, 22));
    japan = AddItems(country, kCountries, 2, 1);
    CHECK(QlxPdfForms_ComboBox_SetChosenItem(country, japan));
    Insert(form, "country", country, Row(11, 50, 150, 22));
    Qlx_Release(japan);
    Qlx_Release(blue);
    Qlx_Release(green);
    Qlx_Release(items);
    Qlx_Release(chosen);
    Qlx_Release(colours);
    Qlx_Release(city);
    Qlx_Release(country);
}

/* On success the caller must finish with CloseForm, which releases the four handles, closes the
   document and then the stream. */
static bool OpenForm(TForm* form, const char* path) {
    TQlxGeomReal_Size size = {595, 842};
    /* Clears the form first, so that every member is NULL if the stream cannot be created. */
    memset(form, 0, sizeof *form);
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return false;
    form->document = QlxPdf_Document_Create(&g_output, NULL, NULL);
    form->page = QlxPdf_Page_Create(form->document, &size);
    form->fields = QlxPdf_Document_GetFormFields(form->document);
    form->widgets = QlxPdf_Page_GetWidgets(form->page);
    CHECK(form->document != NULL && form->page != NULL && form->fields != NULL && form->widgets != NULL);
    return form->widgets != NULL && form->fields != NULL;
}

/* Appends the page and writes the document. */
static void CloseForm(TForm* form) {
    /* Appends the page after all widgets were placed on it. */
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(form->document);
    CHECK(QlxPdf_PageList_Add(pages, form->page));
    Qlx_Release(form->page);
    Qlx_Release(form->widgets);
    Qlx_Release(form->fields);
    Qlx_Release(pages);
    /* Closing is what completes the file, so the stream has to stay open until after this call. */
    CHECK(QlxPdf_Document_Close(form->document));
    QlxSys_PathStreamDescriptor_Close(&g_output);
}

/* Each of the three steps uses its own rows of the one page: texts 0 to 5, buttons 6 and 7,
   choices from 8. */
static int Build(const char* path) {
    TForm form;
    if (!OpenForm(&form, path)) return 2;
    BuildTexts(&form);
    BuildButtons(&form);
    BuildChoices(&form);
    CloseForm(&form);
    return CHECK_RESULT();
}

/* ---- Refusals ------------------------------------------------------------------------ */

static const char* const kHasWidgets = "The form field has widgets.";
/* Failed compares these texts exactly, so a change of wording in the library has to be repeated
   here. */
static const char* const kReadOnly = "The form field is marked as read-only.";
static const char* const kNotWritable = "The document is not writable.";
/* Used for the choice item lists. The radio button list reports the same mistake under code 3 with
   the standard text, so its checks use FailedWithoutText. */
static const char* const kOutOfBounds = "Index out of bounds.";

/* The widget is not put on a page. It serves to bring a field into the state in which changes are
   refused. Callers release the handle at once, and the field still counts as having a widget. */
static TQlxPdfForms_Widget* LoneWidget(void* field) {
    TQlxGeomReal_Rectangle rect = {10, 10, 110, 30};
    TQlxPdfForms_Widget* widget = QlxPdfForms_Field_AddNewWidget(field, &rect);
    CHECK(widget != NULL);
    return widget;
}

/* An empty text returns 1 for its zero, so HasText(t, "") can be true; 0 means that there is none
   or that it does not fit in 64 units. */
static bool HasText(TQlxPdfForms_TextField* field, const char* utf8) {
    unsigned short text[64];
    return QlxPdfForms_TextField_GetTextW(field, text, 64) > 0 && Same(text, U(utf8));
}

/* Maximum lengths: values longer are refused, a shorter maximum cuts. */
static void RefuseLengths(TQlxPdf_Document* document) {
    TQlxPdfForms_GeneralTextField* g = QlxPdfForms_GeneralTextField_Create(document);
    TQlxPdfForms_TextField* t = (TQlxPdfForms_TextField*)g;
    TQlxPdfForms_CombTextField* comb = QlxPdfForms_CombTextField_Create(document, 6);
    /* Filled with ones to show how much a getter writes: after reading an empty text the first
       unit is 0 and the second still 1. */
    unsigned short text[4] = {1, 1, 1, 1};
    int32_t length = 7, five = 5, zero = 0, three = 3, minus = -1, eight = 8;
    CHECK(QlxPdfForms_TextField_GetTextW(t, NULL, 0) == 1 && Failed(0, NULL));
    CHECK(QlxPdfForms_TextField_GetTextW(t, text, 4) == 1 && text[0] == 0 && text[1] == 1);
    CHECK(QlxPdfForms_TextField_SetTextA(t, "abc"));
    /* "abc" needs 4 units with its zero. A buffer of 3 gets no shortened text but 0 and code 3. */
    CHECK(QlxPdfForms_TextField_GetTextW(t, text, 3) == 0 && FailedWithoutText(3));
    /* No maximum is not an error: the result is false, the code 0, and length keeps its 7. */
    CHECK(!QlxPdfForms_GeneralTextField_GetMaxLength(g, &length) && Failed(0, NULL) && length == 7);
    CHECK(!QlxPdfForms_GeneralTextField_GetMaxLength(g, NULL) && Failed(3, NULL));
    /* With a maximum of 5, the six characters of "abcdef" are refused and the old value stays,
       while the five of "abcde" just fit. Setting a value too long fails, but lowering the maximum
       below the length of the value succeeds and cuts it. */
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, &five));
    CHECK(!QlxPdfForms_TextField_SetTextA(t, "abcdef") && FailedWithoutText(3) && HasText(t, "abc"));
    CHECK(QlxPdfForms_TextField_SetTextA(t, "abcde") && HasText(t, "abcde"));
    CHECK(!QlxPdfForms_GeneralTextField_SetMaxLength(g, &minus) && FailedWithoutText(3));
    /* 0 is a maximum of its own, under which the text becomes empty; NULL removes the maximum. */
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, &zero) && HasText(t, ""));
    CHECK(QlxPdfForms_GeneralTextField_GetMaxLength(g, &length) && length == 0);
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, NULL));
    CHECK(!QlxPdfForms_GeneralTextField_GetMaxLength(g, &length) && Failed(0, NULL));
    /* Cut without and with a maximum before. */
    CHECK(QlxPdfForms_TextField_SetTextA(t, "abcdefgh"));
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, &three) && HasText(t, "abc"));
    /* Raising the maximum does not bring back what was cut, so the text is set again before the
       next cut. */
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, &eight) &&
          QlxPdfForms_TextField_SetTextA(t, "abcdefgh"));
    CHECK(QlxPdfForms_GeneralTextField_SetMaxLength(g, &three) && HasText(t, "abc"));
    /* A comb needs a cell: 0 would divide its width by nothing. */
    CHECK(QlxPdfForms_TextField_SetTextA((TQlxPdfForms_TextField*)comb, "AB12CD"));
    CHECK(!QlxPdfForms_CombTextField_SetMaxLength(comb, 0) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_CombTextField_SetMaxLength(comb, -1) && FailedWithoutText(3));
    CHECK(QlxPdfForms_CombTextField_GetMaxLength(comb) == 6);
    /* The comb keeps its first four characters when it goes from six cells to four. */
    CHECK(QlxPdfForms_CombTextField_SetMaxLength(comb, 4) && HasText((TQlxPdfForms_TextField*)comb, "AB12"));
    CHECK(QlxPdfForms_CombTextField_GetMaxLength(comb) == 4);
    CHECK(QlxPdfForms_TextField_GetType(t) == 1 &&
          QlxPdfForms_TextField_GetType((TQlxPdfForms_TextField*)comb) == 2);
    Qlx_Release(g);
    Qlx_Release(comb);
}

static void RefuseTexts(TQlxPdf_Document* document) {
    static const double kSizes[] = {-1, -0.0001};
    TQlxPdfForms_GeneralTextField* g = QlxPdfForms_GeneralTextField_Create(document);
    TQlxPdfForms_TextField* t = (TQlxPdfForms_TextField*)g;
    TQlxPdfForms_CheckBox* box = QlxPdfForms_CheckBox_Create(document);
    double size = 99, sizes[5];
    int32_t length = 3;
    int i;
    /* Five values in one array, so that a single loop covers the negative sizes, the one that is
       not a number and both infinities. */
    sizes[0] = kSizes[0];
    sizes[1] = kSizes[1];
    sizes[2] = NAN;
    sizes[3] = INFINITY;
    sizes[4] = -INFINITY;
    /* NULL removes the size. The getter then returns false without an error and leaves size at 99. */
    CHECK(QlxPdfForms_TextField_SetFontSize(t, NULL));
    CHECK(!QlxPdfForms_TextField_GetFontSize(t, &size) && Failed(0, NULL) && size == 99);
    CHECK(!QlxPdfForms_TextField_GetFontSize(t, NULL) && Failed(3, NULL));
    /* Negative sizes, and sizes that DA could only hold as 0 or the largest
     * float. */
    for (i = 0; i < 5; ++i) CHECK(!QlxPdfForms_TextField_SetFontSize(t, &sizes[i]) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_TextField_GetFontSize(t, &size) && Failed(0, NULL));
    size = 9.5;
    CHECK(QlxPdfForms_TextField_SetFontSize(t, &size) && QlxPdfForms_TextField_GetFontSize(t, &size) &&
          size == 9.5);
    /* The alignment is stored as given: 7 is accepted and read back unchanged. */
    CHECK(QlxPdfForms_TextField_SetAlignment(t, 7) && QlxPdfForms_TextField_GetAlignment(t) == 7);
    CHECK(QlxPdfForms_TextField_SetAlignment(t, 1));
    /* A handle of another kind is refused, never misread. */
    CHECK(!QlxPdfForms_TextField_SetTextA((TQlxPdfForms_TextField*)box, "x") && Failed(2, NULL));
    CHECK(QlxPdfForms_TextField_GetAlignment((TQlxPdfForms_TextField*)box) == 0 && Failed(2, NULL));
    /* From here on the field has a widget. Text, alignment, size, maximum, multiline and password
       are refused, whereas the scroll and spelling flags can still be changed. */
    Qlx_Release(LoneWidget(g));
    CHECK(!QlxPdfForms_TextField_SetTextA(t, "x") && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_TextField_SetAlignment(t, 2) && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_TextField_SetFontSize(t, &size) && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_GeneralTextField_SetMaxLength(g, &length) && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_GeneralTextField_SetMultiline(g, true) && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_GeneralTextField_SetPassword(g, true) && Failed(2, kHasWidgets));
    CHECK(QlxPdfForms_GeneralTextField_SetDoNotScroll(g, true) &&
          QlxPdfForms_GeneralTextField_GetDoNotScroll(g));
    CHECK(QlxPdfForms_GeneralTextField_SetDoNotSpellCheck(g, true));
    CHECK(QlxPdfForms_GeneralTextField_GetDoNotSpellCheck(g) &&
          !QlxPdfForms_GeneralTextField_GetMultiline(g));
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)g, true));
    /* The field is read-only and has a widget, and the message names the first: the library tests
       read-only before widgets. */
    CHECK(!QlxPdfForms_TextField_SetTextA(t, "x") && Failed(2, kReadOnly));
    /* Still the 1 set above, so the refused change to 2 left no trace. */
    CHECK(QlxPdfForms_TextField_GetAlignment(t) == 1);
    Qlx_Release(g);
    Qlx_Release(box);
}

static void RefuseCheckBoxes(TQlxPdf_Document* document) {
    TQlxPdfForms_CheckBox* box = QlxPdfForms_CheckBox_Create(document);
    unsigned short name[8];
    char bytes[8];
    CHECK(!QlxPdfForms_CheckBox_GetChecked(box) && Failed(0, NULL));
    /* Without a widget there is no name for the checked state: 0 and no error. With its first
       widget the box answers "Yes", 4 units with the zero. */
    CHECK(QlxPdfForms_CheckBox_GetCheckedExportNameW(box, NULL, 0) == 0 && Failed(0, NULL));
    Qlx_Release(LoneWidget(box));
    CHECK(QlxPdfForms_CheckBox_GetCheckedExportNameW(box, name, 8) == 4 && Same(name, U("Yes")));
    CHECK(QlxPdfForms_CheckBox_GetCheckedExportNameA(box, bytes, 8) == 4 && strcmp(bytes, "Yes") == 0);
    CHECK(QlxPdfForms_CheckBox_GetCheckedExportNameW(box, name, 3) == 0 && FailedWithoutText(3));
    /* Unlike the value of a text field, the state can be changed while the box has a widget;
       read-only still refuses it. */
    CHECK(QlxPdfForms_CheckBox_SetChecked(box, true) && QlxPdfForms_CheckBox_GetChecked(box));
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)box, true));
    CHECK(!QlxPdfForms_CheckBox_SetChecked(box, false) && Failed(2, kReadOnly));
    CHECK(QlxPdfForms_CheckBox_GetChecked(box));
    Qlx_Release(box);
}

/* Releases the list it is given, so the result of a GetWidgets call can be passed in directly. */
static int CountWidgets(TQlxPdfForms_WidgetList* list) {
    int count = QlxPdfForms_WidgetList_GetCount(list);
    Qlx_Release(list);
    return count;
}

static void RefuseRadioButtons(TQlxPdf_Document* document) {
    TQlxPdfForms_RadioButtonGroup* group = QlxPdfForms_RadioButtonGroup_Create(document);
    TQlxPdfForms_RadioButtonGroup* other = QlxPdfForms_RadioButtonGroup_Create(document);
    TQlxPdfForms_RadioButton* small = QlxPdfForms_RadioButtonGroup_AddNewButtonW(group, U("Smäll"));
    TQlxPdfForms_RadioButton* large = QlxPdfForms_RadioButtonGroup_AddNewButtonA(group, "L");
    TQlxPdfForms_RadioButton* foreign = QlxPdfForms_RadioButtonGroup_AddNewButtonA(other, "X");
    TQlxPdfForms_RadioButtonList* list = QlxPdfForms_RadioButtonGroup_GetButtons(group);
    TQlxPdfForms_RadioButtonList* again = QlxPdfForms_RadioButtonGroup_GetButtons(group);
    TQlxPdfForms_RadioButton* first = QlxPdfForms_RadioButtonList_Get(list, 0);
    TQlxPdfForms_RadioButton* nameless;
    TQlxGeomReal_Rectangle rect = {10, 10, 30, 30};
    unsigned short name[8];
    char bytes[8];
    int i;
    CHECK(QlxPdfForms_RadioButtonGroup_GetChosenButton(group) == NULL && Failed(0, NULL));
    CHECK(QlxPdfForms_RadioButtonList_GetCount(list) == 2);
    CHECK(QlxPdfForms_RadioButtonList_Get(list, 2) == NULL && FailedWithoutText(3));
    CHECK(QlxPdfForms_RadioButtonList_Get(list, -1) == NULL && FailedWithoutText(3));
    /* Two handles to the same button are equal and share a hash code, although one comes from
       creating it and the other from the list. Two lists of the same group are not equal. */
    CHECK(Qlx_Equals(first, small) && Qlx_GetHashCode(first) == Qlx_GetHashCode(small));
    CHECK(!Qlx_Equals(first, large) && !Qlx_Equals(list, again));
    /* The W form counts UTF-16 units and the A form bytes: "Smäll" is 5 units and a zero, 6, but
       "ä" takes two bytes in UTF-8, which gives 7. */
    CHECK(QlxPdfForms_RadioButton_GetExportNameW(small, name, 8) == 6 && Same(name, U("Smäll")));
    CHECK(QlxPdfForms_RadioButton_GetExportNameA(small, bytes, 8) == 7 && strcmp(bytes, "Smäll") == 0);
    CHECK(QlxPdfForms_RadioButton_GetExportNameW(small, name, 5) == 0 && FailedWithoutText(3));
    /* Two widgets for one button and one for the other: the group counts the widgets of all its
       buttons, 3. */
    for (i = 0; i < 2; ++i) Qlx_Release(QlxPdfForms_RadioButton_AddNewWidget(small, &rect));
    Qlx_Release(QlxPdfForms_RadioButton_AddNewWidget(large, &rect));
    CHECK(QlxPdfForms_RadioButton_AddNewWidget(large, NULL) == NULL && Failed(3, NULL));
    CHECK(CountWidgets(QlxPdfForms_RadioButton_GetWidgets(small)) == 2);
    CHECK(CountWidgets(QlxPdfForms_Field_GetWidgets((TQlxPdfForms_Field*)group)) == 3);
    CHECK(!QlxPdfForms_RadioButtonGroup_SetChosenButton(group, foreign) &&
          Failed(3, "The chosen button object does not belong to this radio button group."));
    /* A handle that is no button at all gets the standard text, in contrast to a button of another
       group, which has a message of its own. */
    CHECK(!QlxPdfForms_RadioButtonGroup_SetChosenButton(group, (TQlxPdfForms_RadioButton*)list) &&
          FailedWithoutText(3));
    CHECK(QlxPdfForms_RadioButtonGroup_SetChosenButton(group, large));
    /* NULL removes the choice. This group allows it; RefuseToggleToOff covers one that does not. */
    CHECK(QlxPdfForms_RadioButtonGroup_SetChosenButton(group, NULL));
    CHECK(QlxPdfForms_RadioButtonGroup_GetChosenButton(group) == NULL && Failed(0, NULL));
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)group, true));
    CHECK(!QlxPdfForms_RadioButtonGroup_SetChosenButton(group, small) && Failed(2, kReadOnly));
    /* Buttons are added to a read-only group with widgets too; one without
     * export name answers with its state's name, the A form byte for byte. */
    nameless = QlxPdfForms_RadioButtonGroup_AddNewButtonA(group, NULL);
    /* list was taken when the group had two buttons and now counts three, so it follows the group. */
    CHECK(QlxPdfForms_RadioButtonList_GetCount(list) == 3);
    /* The third button, at index 2, was added without a name and answers "2". */
    CHECK(QlxPdfForms_RadioButton_GetExportNameW(nameless, name, 8) == 2 && Same(name, U("2")));
    CHECK(QlxPdfForms_RadioButton_GetExportNameA(nameless, bytes, 8) == 2 && strcmp(bytes, "2") == 0);
    CHECK(QlxPdfForms_RadioButton_GetExportNameA(nameless, bytes, 1) == 0 && FailedWithoutText(3));
    Qlx_Release(nameless);
    Qlx_Release(first);
    Qlx_Release(list);
    Qlx_Release(again);
    Qlx_Release(small);
    Qlx_Release(large);
    Qlx_Release(group);
    /* A button handle keeps its group: released first, it leaves the button
     * whole. */
    Qlx_Release(other);
    CHECK(QlxPdfForms_RadioButton_GetExportNameA(foreign, bytes, 8) == 2 && strcmp(bytes, "X") == 0);
    CHECK(CountWidgets(QlxPdfForms_RadioButton_GetWidgets(foreign)) == 0);
    Qlx_Release(foreign);
}

/* The item has a reference of its own and outlives the list released here. The caller releases it. */
static TQlxPdfForms_ChoiceItem* ItemAt(void* field, int index) {
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems(field);
    TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceItemList_Get(items, index);
    Qlx_Release(items);
    return item;
}

static void RefuseListBoxes(TQlxPdf_Document* document, TQlxPdfForms_ChoiceItem* ofInput) {
    static const char* const kNames[] = {"One", NULL, "Two", NULL, "Three", NULL};
    TQlxPdfForms_ListBox* box = QlxPdfForms_ListBox_Create(document);
    TQlxPdfForms_ListBox* other = QlxPdfForms_ListBox_Create(document);
    TQlxPdfForms_ComboBox* combo = QlxPdfForms_ComboBox_Create(document);
    TQlxPdfForms_ChoiceItemList* chosen = QlxPdfForms_ListBox_GetChosenItems(box);
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems((TQlxPdfForms_ChoiceField*)box);
    TQlxPdfForms_ChoiceItemList* comboItems =
        QlxPdfForms_ChoiceField_GetItems((TQlxPdfForms_ChoiceField*)combo);
    TQlxPdfForms_ChoiceItem *one, *two, *three, *foreign;
    unsigned short name[8];
    /* The names are pairs with NULL for the export name, so 3 is the number of items. The other
       box gets just the first, "One", to have an equal name in a different field. */
    Qlx_Release(AddItems(box, kNames, 3, -1));
    foreign = AddItems(other, kNames, 1, 0);
    one = ItemAt(box, 0);
    two = ItemAt(box, 1);
    three = ItemAt(box, 2);
    CHECK(QlxPdfForms_ChoiceItem_GetExportNameW(one, NULL, 0) == 0 && Failed(0, NULL));
    CHECK(QlxPdfForms_ChoiceItem_GetDisplayNameW(one, name, 8) == 4 && Same(name, U("One")));
    CHECK(QlxPdfForms_ChoiceItemList_Get(items, 3) == NULL && Failed(3, kOutOfBounds));
    CHECK(QlxPdfForms_ChoiceItemList_Add(chosen, one));
    /* One item is chosen and multiple selection is off, so a second is refused. The refusals that
       follow report their own reasons in the same state: a duplicate, a foreign item and an item
       of another document are detected before the limit of one. */
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, two) && FailedWithoutText(2));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, one) &&
          Failed(22, "The choice item has already been added to this list."));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, foreign) &&
          Failed(3, "The choice item belongs to a different choice item list."));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, ofInput) &&
          Failed(3, "The choice item object belongs to a different document."));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, NULL) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(comboItems, one) &&
          Failed(3, "The choice item list belongs to a combo box."));
    /* items holds what can be chosen, not what is chosen, so Add, Clear and Remove do not apply to
       it. */
    CHECK(!QlxPdfForms_ChoiceItemList_Add(items, two) && Failed(3, NULL));
    CHECK(!QlxPdfForms_ChoiceItemList_Clear(items) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_ChoiceItemList_Remove(items, 0) && FailedWithoutText(3));
    CHECK(QlxPdfForms_ListBox_SetAllowMultiSelect(box, true) && QlxPdfForms_ListBox_GetAllowMultiSelect(box));
    CHECK(QlxPdfForms_ChoiceItemList_Add(chosen, two) && QlxPdfForms_ChoiceItemList_Add(chosen, three));
    CHECK(QlxPdfForms_ChoiceItemList_GetCount(chosen) == 3);
    /* With three chosen the valid indexes are 0 to 2, so 3 is the first one out of bounds. */
    CHECK(!QlxPdfForms_ChoiceItemList_Remove(chosen, 3) && Failed(3, kOutOfBounds));
    /* Clearing the flag leaves the three chosen. */
    CHECK(QlxPdfForms_ListBox_SetAllowMultiSelect(box, false) &&
          QlxPdfForms_ChoiceItemList_GetCount(chosen) == 3);
    CHECK(QlxPdfForms_ChoiceItemList_Remove(chosen, 0) && QlxPdfForms_ChoiceItemList_GetCount(chosen) == 2);
    CHECK(QlxPdfForms_ChoiceItemList_Clear(chosen) && QlxPdfForms_ChoiceItemList_GetCount(chosen) == 0);
    CHECK(!QlxPdfForms_ListBox_SetFontSize(box, -0.5) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_ListBox_SetFontSize(box, NAN) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_ComboBox_SetFontSize(combo, INFINITY) && FailedWithoutText(3));
    CHECK(QlxPdfForms_ListBox_SetFontSize(box, 0) && QlxPdfForms_ListBox_GetFontSize(box) == 0);
    /* Leaves one item chosen, so that the Clear and Remove below fail because of the field's state
       and not for want of an item. */
    CHECK(QlxPdfForms_ChoiceItemList_Add(chosen, two));
    Qlx_Release(LoneWidget(box));
    CHECK(QlxPdfForms_ChoiceField_AddNewItemA((TQlxPdfForms_ChoiceField*)box, "Four") == NULL &&
          Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_ChoiceItem_SetDisplayNameA(one, "Eins") && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_ChoiceItemList_Add(chosen, three) && Failed(2, kHasWidgets));
    CHECK(!QlxPdfForms_ChoiceItemList_Clear(chosen) && Failed(2, kHasWidgets));
    /* Changes still possible with a widget: the export name, the multiple selection flag and the
       font size. The size of a text field, in contrast, is fixed by then. */
    CHECK(QlxPdfForms_ChoiceItem_SetExportNameA(one, "1") &&
          QlxPdfForms_ListBox_SetAllowMultiSelect(box, true));
    CHECK(QlxPdfForms_ListBox_SetFontSize(box, 8) && QlxPdfForms_ListBox_GetFontSize(box) == 8);
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)box, true));
    CHECK(!QlxPdfForms_ChoiceItemList_Remove(chosen, 0) && Failed(2, kReadOnly));
    Qlx_Release(one);
    Qlx_Release(two);
    Qlx_Release(three);
    Qlx_Release(items);
    Qlx_Release(comboItems);
    Qlx_Release(chosen);
    Qlx_Release(box);
    Qlx_Release(combo);
    /* An item handle keeps its field, as a button handle its group. */
    Qlx_Release(other);
    CHECK(QlxPdfForms_ChoiceItem_GetDisplayNameW(foreign, name, 8) == 4 && Same(name, U("One")));
    CHECK(QlxPdfForms_ChoiceItem_SetDisplayNameA(foreign, "Uno"));
    Qlx_Release(foreign);
}

static void RefuseComboBoxes(TQlxPdf_Document* document) {
    static const char* const kNames[] = {"Bern", "BE", "Genf", "GE"};
    TQlxPdfForms_ComboBox* combo = QlxPdfForms_ComboBox_Create(document);
    TQlxPdfForms_ComboBox* other = QlxPdfForms_ComboBox_Create(document);
    TQlxPdfForms_ChoiceItem* bern = AddItems(combo, kNames, 2, 0);
    TQlxPdfForms_ChoiceItem* foreign = AddItems(other, kNames, 1, 0);
    TQlxPdfForms_ChoiceItem* chosen;
    unsigned short text[8];
    CHECK(QlxPdfForms_ChoiceField_GetType((TQlxPdfForms_ChoiceField*)combo) == 2);
    /* Fails because the edit flag is off, which is the state of a new combo box. */
    CHECK(!QlxPdfForms_ComboBox_SetEditableItemNameA(combo, "Basel") &&
          Failed(2, "The combo box field has no editable item."));
    CHECK(QlxPdfForms_ComboBox_SetCanEdit(combo, true) && QlxPdfForms_ComboBox_GetCanEdit(combo));
    CHECK(QlxPdfForms_ComboBox_SetChosenItem(combo, bern));
    /* Setting a free text takes away the chosen item, and choosing an item below takes away the
       free text. */
    CHECK(QlxPdfForms_ComboBox_SetEditableItemNameA(combo, "Basel"));
    CHECK(QlxPdfForms_ComboBox_GetChosenItem(combo) == NULL && Failed(0, NULL));
    CHECK(QlxPdfForms_ComboBox_GetEditableItemNameW(combo, text, 8) == 6 && Same(text, U("Basel")));
    CHECK(QlxPdfForms_ComboBox_GetEditableItemNameW(combo, text, 5) == 0 && FailedWithoutText(3));
    CHECK(QlxPdfForms_ComboBox_SetChosenItem(combo, bern));
    CHECK(QlxPdfForms_ComboBox_GetEditableItemNameW(combo, NULL, 0) == 0 && Failed(0, NULL));
    chosen = QlxPdfForms_ComboBox_GetChosenItem(combo);
    CHECK(Qlx_Equals(chosen, bern) && Qlx_GetHashCode(chosen) == Qlx_GetHashCode(bern));
    /* A combo box cannot be cleared with NULL, unlike a radio group. */
    CHECK(!QlxPdfForms_ComboBox_SetChosenItem(combo, NULL) && FailedWithoutText(3));
    CHECK(!QlxPdfForms_ComboBox_SetChosenItem(combo, foreign) &&
          Failed(3, "The chosen item does not belong to this combo box."));
    /* Clearing the edit flag drops a free text. */
    CHECK(QlxPdfForms_ComboBox_SetEditableItemNameA(combo, "Basel") &&
          QlxPdfForms_ComboBox_SetCanEdit(combo, false));
    /* 1 is an empty text, not an absent one, which would be 0. */
    CHECK(QlxPdfForms_ComboBox_GetEditableItemNameW(combo, text, 8) == 1);
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)combo, true));
    CHECK(!QlxPdfForms_ComboBox_SetChosenItem(combo, bern) && Failed(2, kReadOnly));
    /* The edit flag can be changed on a read-only box. It has to be set here, as the check after
       it would otherwise meet a box without an editable item. */
    CHECK(QlxPdfForms_ComboBox_SetCanEdit(combo, true));
    CHECK(!QlxPdfForms_ComboBox_SetEditableItemNameA(combo, "Basel") && Failed(2, kReadOnly));
    Qlx_Release(LoneWidget(other));
    CHECK(!QlxPdfForms_ComboBox_SetChosenItem(other, foreign) && Failed(2, kHasWidgets));
    Qlx_Release(chosen);
    Qlx_Release(bern);
    Qlx_Release(foreign);
    Qlx_Release(combo);
    Qlx_Release(other);
}

/* The no-toggle-to-off rule on a copy of FILE's group "radio.locked",
 * which has the flag and a chosen button. */
static void RefuseToggleToOff(TQlxPdf_Document* output, TQlxPdfForms_FieldNodeMap* input) {
    /* The rule cannot be tested on the input itself, which refuses every change as not writable,
       so the group is copied into the output. The lookup takes the fully qualified name, its parts
       joined by dots. */
    TQlxPdfForms_FieldNode* locked = QlxPdfForms_FieldNodeMap_LookupA(input, "radio.locked");
    TQlxPdfForms_RadioButtonGroup* copy =
        (TQlxPdfForms_RadioButtonGroup*)QlxPdfForms_FieldNode_Copy(output, locked);
    TQlxPdfForms_RadioButton* chosen = QlxPdfForms_RadioButtonGroup_GetChosenButton(copy);
    CHECK(copy != NULL && chosen != NULL);
    CHECK(!QlxPdfForms_RadioButtonGroup_SetChosenButton(copy, NULL) && FailedWithoutText(2));
    /* Choosing the button that is chosen already is allowed, since the group does not end up
       without a choice. */
    CHECK(QlxPdfForms_RadioButtonGroup_SetChosenButton(copy, chosen));
    Qlx_Release(chosen);
    Qlx_Release(copy);
    Qlx_Release(locked);
}

/* Setters on FILE's fields: the document is opened for reading. */
static void RefuseInput(TQlxPdfForms_FieldNodeMap* input) {
    /* FILE must contain these four fields, and the group must have a chosen button. The setters
       get values that would otherwise be acceptable, so that the document is what refuses them. */
    TQlxPdfForms_FieldNode* text = QlxPdfForms_FieldNodeMap_LookupA(input, "text.plain");
    TQlxPdfForms_FieldNode* box = QlxPdfForms_FieldNodeMap_LookupA(input, "check.plain");
    TQlxPdfForms_FieldNode* group = QlxPdfForms_FieldNodeMap_LookupA(input, "radio.locked");
    TQlxPdfForms_FieldNode* list = QlxPdfForms_FieldNodeMap_LookupA(input, "choice.list");
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems((TQlxPdfForms_ChoiceField*)list);
    TQlxPdfForms_ChoiceItem* item = ItemAt(list, 0);
    TQlxPdfForms_RadioButton* button =
        QlxPdfForms_RadioButtonGroup_GetChosenButton((TQlxPdfForms_RadioButtonGroup*)group);
    unsigned short name[16];
    char bytes[16];
    CHECK(text != NULL && box != NULL && group != NULL && list != NULL && item != NULL && button != NULL);
    CHECK(!QlxPdfForms_TextField_SetTextA((TQlxPdfForms_TextField*)text, "x") && Failed(1, kNotWritable));
    CHECK(!QlxPdfForms_CheckBox_SetChecked((TQlxPdfForms_CheckBox*)box, true) && Failed(1, kNotWritable));
    CHECK(!QlxPdfForms_RadioButtonGroup_SetChosenButton((TQlxPdfForms_RadioButtonGroup*)group, button) &&
          Failed(1, kNotWritable));
    CHECK(QlxPdfForms_RadioButtonGroup_AddNewButtonA((TQlxPdfForms_RadioButtonGroup*)group, "Z") == NULL &&
          Failed(1, kNotWritable));
    CHECK(!QlxPdfForms_ChoiceItem_SetExportNameA(item, "x") && Failed(1, kNotWritable));
    CHECK(!QlxPdfForms_ListBox_SetFontSize((TQlxPdfForms_ListBox*)list, 3) && Failed(1, kNotWritable));
    /* The kind of list is tested before the document. */
    CHECK(!QlxPdfForms_ChoiceItemList_Clear(items) && FailedWithoutText(3));
    /* A button loaded without Opt is exported under its state's name. */
    CHECK(QlxPdfForms_RadioButton_GetExportNameW(button, name, 16) == 5 && Same(name, U("Beta")));
    CHECK(QlxPdfForms_RadioButton_GetExportNameA(button, bytes, 16) == 5 && strcmp(bytes, "Beta") == 0);
    Qlx_Release(button);
    Qlx_Release(item);
    Qlx_Release(items);
    Qlx_Release(text);
    Qlx_Release(box);
    Qlx_Release(group);
    Qlx_Release(list);
}

/* The input stays open throughout: its fields serve the last two steps, and one of its items is
   offered to a list box of the output as an item from a different document. The other steps create
   their own fields in the output and do not depend on each other. */
static int Refuse(const char* path, const char* out) {
    TQlxPdf_Document *input, *output;
    TQlxPdfForms_FieldNodeMap* fields;
    TQlxPdfForms_FieldNode* list;
    TQlxPdfForms_ChoiceItem* ofInput;
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return 2;
    input = QlxPdf_Document_OpenA(&g_input, NULL);
    if (input == NULL || !QlxSys_PathStreamDescriptor_CreateA(&g_output, out, false)) return 2;
    output = QlxPdf_Document_Create(&g_output, NULL, NULL);
    fields = QlxPdf_Document_GetFormFields(input);
    list = QlxPdfForms_FieldNodeMap_LookupA(fields, "choice.list");
    ofInput = ItemAt(list, 0);
    RefuseLengths(output);
    RefuseTexts(output);
    RefuseCheckBoxes(output);
    RefuseRadioButtons(output);
    RefuseListBoxes(output, ofInput);
    RefuseComboBoxes(output);
    RefuseToggleToOff(output, fields);
    RefuseInput(fields);
    /* The handles into the input are released before the documents are closed, and the streams are
       closed last. */
    Qlx_Release(ofInput);
    Qlx_Release(list);
    Qlx_Release(fields);
    CHECK(QlxPdf_Document_Close(output));
    CHECK(QlxPdf_Document_Close(input));
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    /* The A functions convert by the host's locale. The texts in this source are UTF-8, so names
       such as "Zürich" and "Smäll", and the byte counts checked for them, depend on this call
       coming first. */
    setlocale(LC_ALL, "C.UTF-8");
    Qlx_Initialize();
    if (argc == 3 && strcmp(argv[1], "build") == 0) return Build(argv[2]);
    if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 4 && strcmp(argv[1], "refuse") == 0) return Refuse(argv[2], argv[3]);
    fprintf(stderr, "usage: c_api_fields build OUT | read FILE | refuse FILE OUT\n");
    return 2;
}
