/* A C host walks, builds and copies form-field trees and their widgets.
 *
 *   c_api_forms read FILE             one line per field node, widget,
 *                                     lookup and page (see check_forms.py)
 *   c_api_forms build PAGES OUT PLAIN copies PAGES' pages into OUT and puts
 *                                     a sub form with two text fields and a
 *                                     check box on them, flags and names
 *                                     set; PLAIN gets the same pages
 *                                     without fields
 *   c_api_forms copy FORM OUT         copies FORM's fields into OUT, then
 *                                     its pages with their widgets attached
 *   c_api_forms fill FORM OUT         copies FORM as copy does, then fills
 *                                     every field of OUT: texts "filled"
 *                                     (those without widgets: one with
 *                                     widgets takes no new text),
 *                                     check boxes checked, radio groups
 *                                     their last button (see check_forms.py
 *                                     filled)
 *   c_api_forms pages FORM CLASH OUT [fill]
 *                                     copies FORM's pages one at a time,
 *                                     then CLASH's, with their fields, into
 *                                     OUT; with fill, looks the fields up
 *                                     in OUT after each copy and checks the
 *                                     check box "agree" and the last button
 *                                     of "size" before closing (see
 *                                     check_forms.py pages)
 *   c_api_forms edges FORM OUT        the refusals and edge cases, FORM an
 *                                     opened form whose first field is a
 *                                     read-only sub form, OUT a created
 *                                     document */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_form_walk.h"
#include "calvorin_gantrel_c.h"

/* External linkage, unlike the static descriptors below; no function here names it directly. */
int g_failures;

/* OpenInput and CreateOutput return documents that work over these descriptors, so the descriptors
   must outlive both helpers and cannot be their locals. Each mode closes a document first and its
   descriptor afterwards. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;
static TQlxSys_StreamDescriptor g_plain;

/* Gives NULL whether the path or the document could not be opened, so callers test one value. It
   uses the single g_input, so one input at a time goes through here; CopyPagesWithFields opens its
   second input over a descriptor of its own. */
static TQlxPdf_Document* OpenInput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

/* The caller names the descriptor because Build keeps two outputs open at once and they must not
   share one. The last argument of the path call is false for a file to be written, where OpenInput
   passes true. */
static TQlxPdf_Document* CreateOutput(TQlxSys_StreamDescriptor* stream, const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(stream, path, false)) return NULL;
    return QlxPdf_Document_Create(stream, NULL, NULL);
}

/* True when the last library error has this code and, unless message is NULL, exactly this text.
   It reads the library's last error, so it must run right after the call under test, before
   another call can replace it. That is why the checks read "call refused && Failed(...)": the &&
   fixes the order and skips Failed when the call was not refused. Differences go to stderr, which
   keeps them out of the report on stdout. */
static bool Failed(TQlx_ErrorCode code, const char* message) {
    char text[160] = "";
    if (Qlx_GetLastError() != code) {
        fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
        return false;
    }
    if (message == NULL) return true;
    Qlx_GetLastErrorMessageA(text, sizeof text);
    if (strcmp(text, message) != 0) fprintf(stderr, "message \"%s\", expected \"%s\"\n", text, message);
    return strcmp(text, message) == 0;
}

/* The success code is compared like any other, without a text. It tells a 0 or NULL that means
   "nothing there" from one that means an error. */
static bool Succeeded(void) {
    return Failed(QLX_ERROR_SUCCESS, NULL);
}

/* A UTF-16 text as hexadecimal units, "-" for none or the empty text. */
static void PrintUnits(const unsigned short* text) {
    /* A name always takes one column of the line, so an absent name cannot shift the columns after
       it. Absent and empty names print alike. */
    if (text == NULL || text[0] == 0) {
        fputs(" -", stdout);
        return;
    }
    putchar(' ');
    /* Four digits for each unit and no separator, so "ab" prints as 00610062, and a name with
       spaces is still one word of the line. */
    for (; *text != 0; ++text) printf("%04x", *text);
}

/* A new copy of a UTF-16 text. */
static unsigned short* Units(const char* ascii) {
    size_t length = strlen(ascii), i;
    unsigned short* text = malloc((length + 1) * sizeof *text);
    /* The loop runs to length inclusive, which copies the terminating zero too. The cast keeps a
       byte above 127 from being sign-extended into a unit such as ffe9. */
    for (i = 0; i <= length; ++i) text[i] = (unsigned char)ascii[i];
    return text;
}

/* The display and export name getters share this signature, so NameOf can serve both. The result
   is a size in units that counts the terminating zero. */
typedef size_t (*TNameGetter)(TQlxPdfForms_FieldNode*, unsigned short*, size_t);

/* A name of node (display or export), NULL when absent; to be freed. */
static unsigned short* NameOf(TQlxPdfForms_FieldNode* node, TNameGetter get) {
    /* First call of two: without a buffer the getter only reports the size it needs. An absent
       name gives 0 with the success code, so the error code is checked before 0 is taken to mean
       "absent". */
    size_t size = get(node, NULL, 0);
    unsigned short* text;
    CHECK(Succeeded());
    if (size == 0) return NULL;
    text = malloc(size * sizeof *text);
    /* The second call must report the same size as the first; otherwise the buffer was not filled
       as measured. */
    CHECK(get(node, text, size) == size);
    return text;
}

/* Starts with a space and ends without one, so it can follow the kind and be followed by the flags
   on the same line. */
static void PrintBox(const TQlxGeomReal_Rectangle* box) {
    printf(" %.6f %.6f %.6f %.6f", box->left, box->bottom, box->right, box->top);
}

/* Prints one line for a widget, whose handle stays with the caller. The kind tells a widget
   reached through its field from the same widget reached through its page. If no box can be read,
   the check fails and the four numbers are left out, so the uninitialized box is never printed. */
static void PrintWidget(const char* kind, TQlxPdfForms_Widget* widget) {
    TQlxGeomReal_Rectangle box;
    bool boxed = QlxPdfForms_Widget_GetBoundingBox(widget, &box);
    CHECK(boxed);
    printf("%s", kind);
    if (boxed) PrintBox(&box);
    printf(" %d %d %d\n", QlxPdfForms_Widget_GetHidden(widget), QlxPdfForms_Widget_GetNoPrint(widget),
           QlxPdfForms_Widget_GetLocked(widget));
}

/* The field's widgets, each on a line after the field's. */
static void PrintWidgets(TQlxPdfForms_Field* field) {
    /* The list and each widget taken from it are handles of their own and are released separately. */
    TQlxPdfForms_WidgetList* widgets = QlxPdfForms_Field_GetWidgets(field);
    int count = QlxPdfForms_WidgetList_GetCount(widgets), i;
    for (i = 0; i < count; ++i) {
        TQlxPdfForms_Widget* widget = QlxPdfForms_WidgetList_Get(widgets, i);
        CHECK(widget != NULL);
        if (widget == NULL) continue;
        PrintWidget("widget", widget);
        Qlx_Release(widget);
    }
    Qlx_Release(widgets);
}

/* "node NAME TYPE RO REQ NOEXP WIDGETS DISPLAY EXPORT", then its widgets. */
static void PrintNode(TQlxPdfForms_FieldNode* node, const unsigned short* name) {
    /* Both names are fetched before anything is printed and freed at the end; they may be NULL,
       which PrintUnits and free both accept. */
    TQlxPdfForms_FieldNodeType type = QlxPdfForms_FieldNode_GetType(node);
    unsigned short* display = NameOf(node, QlxPdfForms_FieldNode_GetDisplayNameW);
    unsigned short* exported = NameOf(node, QlxPdfForms_FieldNode_GetExportNameW);
    /* The cast means something only for nodes that are not sub forms, so field is used only behind
       tests of type. The library refuses field functions on a sub form, as MapEdges checks. */
    TQlxPdfForms_Field* field = (TQlxPdfForms_Field*)node;
    fputs("node", stdout);
    PrintUnits(name);
    if (type == QLX_FIELD_NODE_SUB_FORM) {
        /* The zeros fill the columns for read-only, required, no export and widget count, so a sub
           form's line has as many columns as a field's. */
        printf(" %d 0 0 0 0", type);
    } else {
        TQlxPdfForms_WidgetList* widgets = QlxPdfForms_Field_GetWidgets(field);
        /* Node kinds and field kinds are numbered separately, two apart. A comb text field, which
           CreatorEdges expects to be node type 5, must therefore report field type 3. */
        CHECK(QlxPdfForms_Field_GetType(field) == type - 2);
        printf(" %d %d %d %d %d", type, QlxPdfForms_Field_GetReadOnly(field),
               QlxPdfForms_Field_GetRequired(field), QlxPdfForms_Field_GetDoNotExport(field),
               QlxPdfForms_WidgetList_GetCount(widgets));
        Qlx_Release(widgets);
    }
    PrintUnits(display);
    PrintUnits(exported);
    putchar('\n');
    free(display);
    free(exported);
    /* Comes after the newline, so that each widget gets a line of its own below its field. */
    if (type != QLX_FIELD_NODE_SUB_FORM) PrintWidgets(field);
}

/* A lookup copies the rest of the name at each level, so looking up every
 * node of a very deep tree takes cubic time: nodes below this depth are not
 * looked up. */
enum { kMaxLookupDepth = 64 };

/* Prints a node; the top-level map (context) looks up each node above
 * kMaxLookupDepth by its qualified name ("lookup NAME SAME TYPE"). */
static void VisitNode(TQlxPdfForms_FieldNode* node, const unsigned short* name, int depth, void* top) {
    TQlxPdfForms_FieldNode* found;
    PrintNode(node, name);
    /* The top level has depth 0, so depths 0 to 63 are looked up. Deeper nodes still get their
       node line, just no lookup line. */
    if (depth >= kMaxLookupDepth) return;
    /* The name is qualified from the top, so the lookup starts at the top-level map and not at the
       map that holds the node. It returns another handle than the walk's, which is why the two are
       compared with Qlx_Equals and not as pointers. */
    found = QlxPdfForms_FieldNodeMap_LookupW((TQlxPdfForms_FieldNodeMap*)top, name);
    fputs("lookup", stdout);
    PrintUnits(name);
    printf(" %d %d\n", found != NULL && Qlx_Equals(found, node), QlxPdfForms_FieldNode_GetType(found));
    if (found != NULL) Qlx_Release(found);
}

/* "page N COUNT" and each widget of the page's list. */
static void PrintPages(TQlxPdf_Document* document) {
    /* Reaches widgets by way of the pages, where PrintWidgets goes by way of the fields. The two
       sets of lines can then be compared to see that each widget is known on both sides. */
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    int count = QlxPdf_PageList_GetCount(pages), p, i;
    for (p = 0; p < count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        TQlxPdfForms_WidgetList* widgets = QlxPdf_Page_GetWidgets(page);
        int listed = QlxPdfForms_WidgetList_GetCount(widgets);
        /* Pages are numbered from 1 in the report and from 0 in the list. The count is printed
           before the widgets, so a reader knows how many lines should follow. */
        printf("page %d %d\n", p + 1, listed);
        for (i = 0; i < listed; ++i) {
            TQlxPdfForms_Widget* widget = QlxPdfForms_WidgetList_Get(widgets, i);
            CHECK(widget != NULL);
            if (widget == NULL) continue;
            PrintWidget("pagewidget", widget);
            Qlx_Release(widget);
        }
        Qlx_Release(widgets);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
}

/* Prints the whole field tree first and then the pages; the report depends on this order. Nothing
   is changed in the document. */
static int Read(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    TQlxPdfForms_FieldNodeMap* top;
    CHECK(document != NULL);
    if (document == NULL) return CHECK_RESULT();
    top = QlxPdf_Document_GetFormFields(document);
    CHECK(top != NULL && Succeeded());
    /* The map is passed twice, as the tree to walk and as the context in which VisitNode looks
       names up, so it is released only after the walk. The NULL prefix makes top-level names plain
       keys: "city" below "person" becomes "person.city", with no leading dot. */
    WalkFieldNodes(top, NULL, 0, VisitNode, top);
    Qlx_Release(top);
    PrintPages(document);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- Building ------------------------------------------------------------------------ */

static TQlxPdfForms_Widget* PlaceWidget(TQlxPdfForms_Field* field, TQlxPdf_Page* page,
                                        TQlxGeomReal_Rectangle rect) {
    /* The widget comes from the field and is then added to the page's list, which ties the two
       together. The page must be a copy not yet appended to its document. The caller releases the
       returned handle and must allow for NULL. */
    TQlxPdfForms_Widget* widget = QlxPdfForms_Field_AddNewWidget(field, &rect);
    TQlxPdfForms_WidgetList* list = QlxPdf_Page_GetWidgets(page);
    TQlxGeomReal_Rectangle box;
    CHECK(widget != NULL);
    if (widget == NULL) return NULL;
    /* Before it is placed, the rectangle it was made with. */
    CHECK(QlxPdfForms_Widget_GetBoundingBox(widget, &box) && memcmp(&box, &rect, sizeof box) == 0);
    CHECK(QlxPdfForms_WidgetList_Add(list, widget));
    /* Read a second time because the widget now belongs to a page, which may be turned. It must
       still report the rectangle it was given, but within a tolerance, where the check before
       placing compared the bytes. */
    CHECK(QlxPdfForms_Widget_GetBoundingBox(widget, &box));
    CHECK(fabs(box.left - rect.left) < 1e-6 && fabs(box.bottom - rect.bottom) < 1e-6 &&
          fabs(box.right - rect.right) < 1e-6 && fabs(box.top - rect.top) < 1e-6);
    /* A widget goes into one page list once; adding it again must be refused with this very
       message. */
    CHECK(!QlxPdfForms_WidgetList_Add(list, widget) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The widget has already been added to a list."));
    Qlx_Release(list);
    return widget;
}

/* For insertions that have to succeed; refused ones are written out at their place. The void
   pointer lets callers pass a handle of any field kind without a cast. The caller keeps its own
   handle and still has to release it. */
static void Insert(TQlxPdfForms_FieldNodeMap* map, const char* name, void* node) {
    CHECK(QlxPdfForms_FieldNodeMap_SetA(map, name, (TQlxPdfForms_FieldNode*)node));
    CHECK(Succeeded());
}

/* The pages of input copied into output under options, not yet appended. */
static TQlxPdf_Page** CopyPages(TQlxPdf_Document* input, TQlxPdf_Document* output,
                                TQlxPdf_PageCopyOptions* options, int* count) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_Page** copies;
    int p;
    *count = QlxPdf_PageList_GetCount(pages);
    /* One entry more than needed, so that a document without pages does not ask for zero bytes.
       The entries start as NULL. */
    copies = calloc((size_t)*count + 1, sizeof *copies);
    for (p = 0; p < *count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        /* The copy belongs to output but is not yet in its page list, which leaves the caller time
           to place widgets or fill fields. A failed copy leaves NULL in its slot, and AppendPages
           passes over it. */
        copies[p] = QlxPdf_Page_Copy(output, page, options);
        CHECK(copies[p] != NULL);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    return copies;
}

/* Takes over the array from CopyPages: it releases every copy and frees the array, so neither may
   be used afterwards. Call it last, when the fields and widgets of these pages are finished. */
static void AppendPages(TQlxPdf_Document* output, TQlxPdf_Page** copies, int count) {
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    int p;
    for (p = 0; p < count; ++p) {
        /* A copy that failed was already reported by CopyPages, so it is only skipped here. */
        if (copies[p] == NULL) continue;
        CHECK(QlxPdf_PageList_Add(target, copies[p]));
        Qlx_Release(copies[p]);
    }
    free(copies);
    Qlx_Release(target);
}

/* The widgets go on the pages turned by 90 and 270 degrees (the second and
 * fourth of the rotated fixture), the check box on the first. */
static int Build(const char* path, const char* out, const char* plainPath) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(&g_output, out);
    TQlxPdf_Document* plain = CreateOutput(&g_plain, plainPath);
    TQlxPdf_Page **copies, **plainCopies;
    TQlxPdfForms_FieldNodeMap *top, *children;
    TQlxPdfForms_SubForm* group;
    TQlxPdfForms_GeneralTextField* first;
    TQlxPdfForms_CombTextField* second;
    TQlxPdfForms_CheckBox* agree;
    TQlxPdfForms_Widget *a, *b, *c, *d;
    const TQlxGeomReal_Rectangle rectA = {40, 600, 300, 630}, rectB = {40, 500, 200, 530};
    const TQlxGeomReal_Rectangle rectC = {100, 100, 400, 140}, rectD = {60, 700, 80, 720};
    int count, plainCount;
    CHECK(input != NULL && output != NULL && plain != NULL);
    if (input == NULL || output == NULL || plain == NULL) return CHECK_RESULT();
    copies = CopyPages(input, output, NULL, &count);
    /* The same pages go into plain without any field, so that the effect of the fields can be seen
       by comparing the two outputs. */
    plainCopies = CopyPages(input, plain, NULL, &plainCount);
    /* Widgets are placed on copies[0], copies[1] and copies[3] below, so fewer than four pages
       will not do. */
    CHECK(count >= 4);
    if (count < 4) return CHECK_RESULT();

    group = QlxPdfForms_SubForm_Create(output);
    first = QlxPdfForms_GeneralTextField_Create(output);
    /* The number of combs has to be at least 1; CreatorEdges checks that 0 and -1 are refused. */
    second = QlxPdfForms_CombTextField_Create(output, 5);
    agree = QlxPdfForms_CheckBox_Create(output);
    CHECK(group != NULL && first != NULL && second != NULL && agree != NULL);
    top = QlxPdf_Document_GetFormFields(output);
    children = QlxPdfForms_SubForm_GetChildren(group);
    /* The sub form's children are put in while it is still outside the tree, and the whole group
       is then inserted under the top. The qualified names come out as "group.first",
       "group.second" and "agree". */
    Insert(children, "first", first);
    Insert(children, "second", second);
    Insert(top, "group", group);
    Insert(top, "agree", agree);
    CHECK(QlxPdfForms_FieldNode_SetDisplayNameA((TQlxPdfForms_FieldNode*)first, "First name"));
    CHECK(QlxPdfForms_FieldNode_SetExportNameA((TQlxPdfForms_FieldNode*)first, "given"));
    CHECK(QlxPdfForms_FieldNode_SetDisplayNameA((TQlxPdfForms_FieldNode*)group, "Person"));
    CHECK(QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)first, true));
    CHECK(QlxPdfForms_Field_SetRequired((TQlxPdfForms_Field*)second, true));
    CHECK(QlxPdfForms_Field_SetDoNotExport((TQlxPdfForms_Field*)agree, true));

    /* The first field gets two widgets on different pages, so its node line must show a widget
       count of 2 and be followed by two widget lines. The other two fields get one each. */
    a = PlaceWidget((TQlxPdfForms_Field*)first, copies[1], rectA);
    b = PlaceWidget((TQlxPdfForms_Field*)first, copies[3], rectB);
    c = PlaceWidget((TQlxPdfForms_Field*)second, copies[3], rectC);
    d = PlaceWidget((TQlxPdfForms_Field*)agree, copies[0], rectD);
    /* Flags of placed widgets, and of a field with widgets. */
    CHECK(QlxPdfForms_Widget_SetLocked(a, true) && QlxPdfForms_Widget_GetLocked(a));
    /* A different flag from the one set on the field's other widget, which shows that flags belong
       to the single widget and not to the field. */
    CHECK(QlxPdfForms_Widget_SetHidden(b, true) && QlxPdfForms_Widget_GetHidden(b));
    /* Field flags may still change once widgets exist, unlike the text of a text field, which
       FillNode finds refused. This field ends up both read-only and required. */
    CHECK(QlxPdfForms_Field_SetRequired((TQlxPdfForms_Field*)first, true));
    Qlx_Release(a);
    Qlx_Release(b);
    Qlx_Release(c);
    Qlx_Release(d);

    /* Only now, with every widget placed and every flag set, because a page that has been written
       takes no change. */
    AppendPages(output, copies, count);
    AppendPages(plain, plainCopies, plainCount);
    Qlx_Release(children);
    Qlx_Release(top);
    Qlx_Release(group);
    Qlx_Release(first);
    Qlx_Release(second);
    Qlx_Release(agree);
    CHECK(QlxPdf_Document_Close(output));
    CHECK(QlxPdf_Document_Close(plain));
    QlxPdf_Document_Close(input);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_plain);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- Copying ------------------------------------------------------------------------- */

/* Options that copy pages with their widgets attached to the fields copied
 * before; unsigned signatures, which would bring fields of their own, go. */
static TQlxPdf_PageCopyOptions* AttachingWidgets(void) {
    /* The caller releases the options. They suit pages whose fields are already in the output, so
       Copy uses them only after its loop over the fields. */
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    CHECK(QlxPdf_PageCopyOptions_SetFormFields(options, 4));
    CHECK(QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3));
    return options;
}

/* Fills one field node of the output as the fill mode says. */
static void FillNode(TQlxPdfForms_FieldNode* node, const unsigned short* name, int depth, void* context) {
    TQlxPdfForms_RadioButtonList* buttons;
    int count;
    (void)name;
    (void)depth;
    (void)context;
    /* Sub forms do nothing here and fall to the default; the walk visits their children as nodes
       of their own, so nested fields are filled too. */
    switch (QlxPdfForms_FieldNode_GetType(node)) {
        case QLX_FIELD_NODE_GENERAL_TEXT_FIELD:
        case QLX_FIELD_NODE_COMB_TEXT_FIELD:
            /* The text of a field that has widgets is set before they are. */
            if (!QlxPdfForms_TextField_SetTextA((TQlxPdfForms_TextField*)node, "filled")) {
                /* A refusal is accepted for one reason alone. The message is compared so that a
                   text refused for anything else still counts as a failure. */
                char text[160] = "";
                Qlx_GetLastErrorMessageA(text, sizeof text);
                CHECK(strcmp(text, "The form field has widgets.") == 0);
            }
            break;
        case QLX_FIELD_NODE_CHECK_BOX:
            CHECK(QlxPdfForms_CheckBox_SetChecked((TQlxPdfForms_CheckBox*)node, true));
            break;
        case QLX_FIELD_NODE_RADIO_BUTTON_GROUP:
            buttons = QlxPdfForms_RadioButtonGroup_GetButtons((TQlxPdfForms_RadioButtonGroup*)node);
            count = QlxPdfForms_RadioButtonList_GetCount(buttons);
            /* A group without buttons is left as it is, since there is no index count - 1 to ask
               for. */
            if (count > 0) {
                TQlxPdfForms_RadioButton* last = QlxPdfForms_RadioButtonList_Get(buttons, count - 1);
                CHECK(
                    QlxPdfForms_RadioButtonGroup_SetChosenButton((TQlxPdfForms_RadioButtonGroup*)node, last));
                Qlx_Release(last);
            }
            Qlx_Release(buttons);
            break;
        default:
            break;
    }
}

/* Works in a fixed order: fields first, then page copies whose widgets attach to those fields,
   then the optional filling, and the pages appended last. With fill set, the result differs from a
   plain copy only in the values given by FillNode. */
static int Copy(const char* path, const char* out, bool fill) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(&g_output, out);
    TQlxPdfForms_FieldNodeMap *from, *to;
    TQlxPdf_PageCopyOptions* options = AttachingWidgets();
    TQlxPdf_Page** copies;
    int end, position, count;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    from = QlxPdf_Document_GetFormFields(input);
    to = QlxPdf_Document_GetFormFields(output);
    end = QlxPdfForms_FieldNodeMap_GetEnd(from);
    /* Only the top level is walked, since copying a node is expected to bring its children along.
       Counting by one gives the same positions as GetNext, which MapEdges checks to be position +
       1. */
    for (position = 0; position < end; ++position) {
        TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(from, position);
        TQlxPdfForms_FieldNode *copy, *again;
        /* Room for a key of 255 units and its terminating zero. A longer key would make the getter
           return 0 and fail the check below. */
        unsigned short key[256];
        if (node == NULL) continue;
        CHECK(QlxPdfForms_FieldNodeMap_GetKeyW(from, position, key, 256) > 0);
        /* The copy belongs to output but has no place in its tree until it is set under the
           original's key. */
        copy = QlxPdfForms_FieldNode_Copy(output, node);
        CHECK(copy != NULL && QlxPdfForms_FieldNode_GetType(copy) == QlxPdfForms_FieldNode_GetType(node));
        /* A second copy is the first; unnamed until inserted. */
        again = QlxPdfForms_FieldNode_Copy(output, node);
        /* Copying the same node again must give the same node through another handle, not a
           duplicate. Both handles need releasing. */
        CHECK(again != NULL && Qlx_Equals(again, copy));
        CHECK(QlxPdfForms_FieldNodeMap_SetW(to, key, copy));
        printf("copied %d\n", QlxPdfForms_FieldNode_GetType(copy));
        Qlx_Release(again);
        Qlx_Release(copy);
        Qlx_Release(node);
    }
    /* The output's form started out empty, so the count equals the input's end only if every
       position held a node and every insertion succeeded. */
    CHECK(QlxPdfForms_FieldNodeMap_GetCount(to) == end);
    /* Has to follow the loop above: the options attach each widget to a field already copied, so
       the fields must be there first. */
    copies = CopyPages(input, output, options, &count);
    /* Fields are filled before their pages are appended: a written page
     * takes no change. */
    if (fill) WalkFieldNodes(to, NULL, 0, FillNode, NULL);
    AppendPages(output, copies, count);
    Qlx_Release(options);
    Qlx_Release(to);
    Qlx_Release(from);
    CHECK(QlxPdf_Document_Close(output));
    /* Also checks that no error is left behind by the last call. */
    CHECK(QlxPdf_Document_Close(input) && Succeeded());
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- Copying pages with their fields ------------------------------------------------- */

static TQlxSys_StreamDescriptor g_clash;

/* The node under a qualified name of output's form, of the given kind;
 * null when it is missing or of another kind. */
static TQlxPdfForms_FieldNode* LookUp(TQlxPdf_Document* output, const char* name, int kind) {
    /* Looks a field up from outside the walk, by a name written in the test. The caller releases
       the node it gets; a node of the wrong kind is released here and NULL returned, so callers
       may cast without asking for the type again. */
    TQlxPdfForms_FieldNodeMap* top = QlxPdf_Document_GetFormFields(output);
    TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_LookupA(top, name);
    /* The node's handle does not depend on the map's, so the map can be released before the node
       is used. */
    Qlx_Release(top);
    /* Printed before the check, so the report shows what was found even when it is wrong; 0 stands
       for a missing node. */
    printf("lookup %s %d\n", name, node != NULL ? QlxPdfForms_FieldNode_GetType(node) : 0);
    CHECK(node != NULL && QlxPdfForms_FieldNode_GetType(node) == kind);
    if (node != NULL && QlxPdfForms_FieldNode_GetType(node) == kind) return node;
    Qlx_Release(node);
    return NULL;
}

/* The node must be a field and not a sub form, which has no widgets to ask for. */
static int WidgetCount(TQlxPdfForms_FieldNode* field) {
    TQlxPdfForms_WidgetList* widgets = QlxPdfForms_Field_GetWidgets((TQlxPdfForms_Field*)field);
    const int count = QlxPdfForms_WidgetList_GetCount(widgets);
    Qlx_Release(widgets);
    return count;
}

/* Expects a general text field of this name holding exactly this text. The buffer allows 31
   characters, ample for the short texts used here. It starts out empty, so if nothing is read the
   comparison is with the empty text. */
static void ExpectText(TQlxPdf_Document* output, const char* name, const char* text) {
    TQlxPdfForms_FieldNode* node = LookUp(output, name, QLX_FIELD_NODE_GENERAL_TEXT_FIELD);
    char read[32] = "";
    if (node == NULL) return;
    QlxPdfForms_TextField_GetTextA((TQlxPdfForms_TextField*)node, read, sizeof read);
    CHECK(strcmp(read, text) == 0);
    Qlx_Release(node);
}

/* After each page of the form: the check box has a widget per page copied. */
static void LookUpCopied(TQlxPdf_Document* output, int pages) {
    /* If the check box is missing, LookUp has already failed a check, so the next line lets NULL
       pass and does not report the same fault twice. */
    TQlxPdfForms_FieldNode* agree = LookUp(output, "agree", QLX_FIELD_NODE_CHECK_BOX);
    /* The field must be shared by the pages and not made anew for each: after the first page it
       has one widget, after the second two. */
    CHECK(agree == NULL || WidgetCount(agree) == pages);
    Qlx_Release(agree);
    ExpectText(output, "name", "Ann");
}

/* Runs once the pages of both inputs are in the output. "agree" must still be the check box, while
   the text field that reads "no" is found as "agree[0]", so the two exist side by side.
   "person.city" shows that a field inside a sub form keeps its full name. */
static void FillCopied(TQlxPdf_Document* output) {
    TQlxPdfForms_FieldNode* agree = LookUp(output, "agree", QLX_FIELD_NODE_CHECK_BOX);
    TQlxPdfForms_FieldNode* size = LookUp(output, "size", QLX_FIELD_NODE_RADIO_BUTTON_GROUP);
    ExpectText(output, "name", "Ann");
    ExpectText(output, "agree[0]", "no");
    ExpectText(output, "person.city", "Oslo");
    /* The check box already has widgets on appended pages, and it is still expected to take a new
       state. */
    if (agree != NULL) CHECK(QlxPdfForms_CheckBox_SetChecked((TQlxPdfForms_CheckBox*)agree, true));
    if (size != NULL) {
        TQlxPdfForms_RadioButtonList* buttons =
            QlxPdfForms_RadioButtonGroup_GetButtons((TQlxPdfForms_RadioButtonGroup*)size);
        const int count = QlxPdfForms_RadioButtonList_GetCount(buttons);
        /* The check that follows wants exactly two buttons, so this is the button at index 1. */
        TQlxPdfForms_RadioButton* last = QlxPdfForms_RadioButtonList_Get(buttons, count - 1);
        CHECK(count == 2 && last != NULL);
        CHECK(QlxPdfForms_RadioButtonGroup_SetChosenButton((TQlxPdfForms_RadioButtonGroup*)size, last));
        Qlx_Release(last);
        Qlx_Release(buttons);
    }
    Qlx_Release(agree);
    Qlx_Release(size);
}

/* Each copy is appended before the next page is copied, where CopyPages copies them all first. The
   form can thus be looked at while it grows, and a field met again on a later page has to join the
   one already there. All pages share one set of options. */
static void CopyEachPage(TQlxPdf_Document* input, TQlxPdf_Document* output, bool lookUp) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    const int count = QlxPdf_PageList_GetCount(pages);
    int p;
    for (p = 0; p < count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        TQlxPdf_Page* copy = QlxPdf_Page_Copy(output, page, options);
        CHECK(copy != NULL && QlxPdf_PageList_Add(target, copy));
        /* p counts from 0, so p + 1 is the number of pages copied so far, which is also the number
           of widgets "agree" should have. */
        if (lookUp) LookUpCopied(output, p + 1);
        Qlx_Release(copy);
        Qlx_Release(page);
    }
    Qlx_Release(options);
    Qlx_Release(target);
    Qlx_Release(pages);
}

/* The order of the two inputs matters: the form's fields enter the empty output first and take
   their plain names, and the names of the second input meet them there. All values are set before
   output is closed. */
static int CopyPagesWithFields(const char* path, const char* clashPath, const char* out, bool fill) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* clash = NULL;
    TQlxPdf_Document* output = CreateOutput(&g_output, out);
    if (QlxSys_PathStreamDescriptor_CreateA(&g_clash, clashPath, true))
        clash = QlxPdf_Document_OpenA(&g_clash, NULL);
    CHECK(input != NULL && clash != NULL && output != NULL);
    if (input == NULL || clash == NULL || output == NULL) return CHECK_RESULT();
    CopyEachPage(input, output, fill);
    /* No lookups here: the widget counts LookUpCopied expects hold only while the form's own pages
       are being copied. */
    CopyEachPage(clash, output, false);
    if (fill) FillCopied(output);
    CHECK(QlxPdf_Document_Close(output));
    CHECK(QlxPdf_Document_Close(input) && QlxPdf_Document_Close(clash) && Succeeded());
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_clash);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- Edge cases ---------------------------------------------------------------------- */

static void MapEdges(TQlxPdf_Document* output) {
    /* Takes one map from empty to nested and checks each refusal with its error code. The steps
       build on each other: "box" goes in first, then "sub" under the top, then "inner", and the
       later lookups need all three in place. */
    TQlxPdfForms_SubForm* sub = QlxPdfForms_SubForm_Create(output);
    TQlxPdfForms_SubForm* inner = QlxPdfForms_SubForm_Create(output);
    TQlxPdfForms_CheckBox* box = QlxPdfForms_CheckBox_Create(output);
    TQlxPdfForms_FieldNodeMap* top = QlxPdf_Document_GetFormFields(output);
    TQlxPdfForms_FieldNodeMap* map = QlxPdfForms_SubForm_GetChildren(sub);
    /* A second handle to the same children, used to see that changes made through one handle show
       through the other. */
    TQlxPdfForms_FieldNodeMap* again = QlxPdfForms_SubForm_GetChildren(sub);
    TQlxPdfForms_FieldNode *value, *root;
    unsigned short one[1], key[8];
    /* A dot separates the levels of a qualified name, so a key that contains one could not be told
       from a path and must be refused. */
    unsigned short* dotted = Units("a.b");
    CHECK(sub != NULL && inner != NULL && box != NULL && map != NULL);
    /* An empty map. */
    CHECK(QlxPdfForms_FieldNodeMap_GetCount(map) == 0 && QlxPdfForms_FieldNodeMap_GetBegin(map) == 0 &&
          QlxPdfForms_FieldNodeMap_GetEnd(map) == 0);
    CHECK(QlxPdfForms_FieldNodeMap_GetValue(map, 0) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* GetNext only adds one and does not stop at the end, even in this empty map. A loop has to
       compare the position with GetEnd itself, as WalkFieldNodes does. */
    CHECK(QlxPdfForms_FieldNodeMap_GetNext(map, 0) == 1 && QlxPdfForms_FieldNodeMap_GetNext(map, 1) == 2);
    /* Maps are equal only when they are the same handle, even over the same children. Nodes behave
       differently, as the check with value and box shows. */
    CHECK(!Qlx_Equals(map, again) && Qlx_Equals(map, map));
    /* Names: dotted and empty 3, taken 22, twice 3. */
    CHECK(!QlxPdfForms_FieldNodeMap_SetW(map, dotted, (TQlxPdfForms_FieldNode*)box) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(map, "", (TQlxPdfForms_FieldNode*)box) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(map, NULL, (TQlxPdfForms_FieldNode*)box) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(map, "box", NULL) && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    Insert(map, "box", box);
    /* The name is free but the node already has a place in the tree, and a node can have only one.
       The call goes through the second handle, which therefore has to know of the insertion. */
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(again, "other", (TQlxPdfForms_FieldNode*)box) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(map, "box", (TQlxPdfForms_FieldNode*)inner) &&
          Failed(QLX_ERROR_EXISTS, NULL));
    /* Still 1, so the refused calls have changed nothing. */
    CHECK(QlxPdfForms_FieldNodeMap_GetCount(again) == 1);
    /* A position cannot be given another node; entries come in by name only. */
    CHECK(!QlxPdfForms_FieldNodeMap_SetValue(map, 0, (TQlxPdfForms_FieldNode*)inner) &&
          Failed(QLX_ERROR_NOT_SUPPORTED, NULL));
    /* Equal handles over one node. */
    value = QlxPdfForms_FieldNodeMap_GetValue(map, 0);
    /* Two handles to one node differ as pointers but are equal and have equal hash codes, so they
       count as one key in a hash table. */
    CHECK(value != NULL && (void*)value != (void*)box && Qlx_Equals(value, box) &&
          Qlx_GetHashCode(value) == Qlx_GetHashCode(box));
    /* The result is a position, and 0 is a valid one, so a missing name gives -1. The two -1
       results below are told apart by their error codes. */
    CHECK(QlxPdfForms_FieldNodeMap_GetA(map, "box") == 0 && Succeeded());
    CHECK(QlxPdfForms_FieldNodeMap_GetA(map, "none") == -1 && Failed(QLX_ERROR_NOT_FOUND, NULL));
    CHECK(QlxPdfForms_FieldNodeMap_GetW(map, NULL) == -1 && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* Keys: a buffer too small gives 0 with code 0; outside the map 3. */
    CHECK(QlxPdfForms_FieldNodeMap_GetKeyW(map, 0, one, 1) == 0 && Succeeded());
    /* The size counts the terminating zero: "box" takes 3 + 1 = 4 units. The one-unit buffer above
       could not hold it. */
    CHECK(QlxPdfForms_FieldNodeMap_GetKeyW(map, 0, key, 8) == 4 && key[0] == 'b' && key[3] == 0);
    /* The map has one entry, at position 0, so position 1 is already outside. */
    CHECK(QlxPdfForms_FieldNodeMap_GetKeyW(map, 1, key, 8) == 0 && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfForms_FieldNodeMap_GetKeyA(map, -1, NULL, 0) == 0 &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* Lookups: a terminal head takes the rest; a leading "." finds nothing;
     * the sub form's own name is the sub form. */
    Insert(top, "sub", sub);
    /* Puts inner two levels below the root, which is what makes the insertion of the root below it
       a cycle. */
    Insert(map, "inner", inner);
    /* The lookup goes down through "sub" to "box", and since a check box has no children it ends
       there and ignores "anything". A node found this way need not have the full name that was
       asked for. */
    root = QlxPdfForms_FieldNodeMap_LookupA(top, "sub.box.anything");
    CHECK(root != NULL && Qlx_Equals(root, box));
    Qlx_Release(root);
    CHECK(QlxPdfForms_FieldNodeMap_LookupA(top, ".sub") == NULL && Failed(QLX_ERROR_NOT_FOUND, NULL));
    CHECK(QlxPdfForms_FieldNodeMap_LookupA(top, "none") == NULL && Failed(QLX_ERROR_NOT_FOUND, NULL));
    /* The lookup starts in the children of "sub", where no child has that name, yet it finds the
       sub form that owns the map. */
    root = QlxPdfForms_FieldNodeMap_LookupA(map, "sub");
    CHECK(root != NULL && Qlx_Equals(root, sub));
    Qlx_Release(root);
    /* The root, the empty name's node, inserted below itself: 3. */
    root = QlxPdfForms_FieldNodeMap_LookupW(top, NULL);
    CHECK(root != NULL && QlxPdfForms_FieldNode_GetType(root) == QLX_FIELD_NODE_SUB_FORM);
    {
        TQlxPdfForms_FieldNodeMap* innerMap = QlxPdfForms_SubForm_GetChildren(inner);
        /* The root already contains sub and sub contains inner, so the root below inner would
           close a circle and a walk over the tree would never end. Directly under the top, as
           "self", it would contain itself. */
        CHECK(!QlxPdfForms_FieldNodeMap_SetA(innerMap, "loop", root) &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        CHECK(!QlxPdfForms_FieldNodeMap_SetA(top, "self", root) && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        Qlx_Release(innerMap);
    }
    /* A sub form is no field: the field functions refuse it. */
    CHECK(!QlxPdfForms_Field_SetReadOnly((TQlxPdfForms_Field*)sub, true) &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    Qlx_Release(root);
    Qlx_Release(value);
    free(dotted);
    Qlx_Release(again);
    Qlx_Release(map);
    Qlx_Release(top);
    Qlx_Release(box);
    Qlx_Release(inner);
    Qlx_Release(sub);
}

/* Tries the creators and setters with bad values and bad documents. The fields made here are never
   inserted under a name, so they leave nothing in output's form tree. */
static void CreatorEdges(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    TQlxPdfForms_CombTextField* comb;
    TQlxPdfForms_GeneralTextField* text;
    TQlxPdfForms_RadioButtonGroup* radio;
    TQlxPdfForms_ComboBox* combo;
    unsigned short name[16];
    char narrow[16];
    /* Combs: -1 and 0 refused, 1 made. */
    CHECK(QlxPdfForms_CombTextField_Create(output, -1) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfForms_CombTextField_Create(output, 0) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    comb = QlxPdfForms_CombTextField_Create(output, 1);
    CHECK(comb != NULL && QlxPdfForms_FieldNode_GetType((TQlxPdfForms_FieldNode*)comb) == 5);
    Qlx_Release(comb);
    /* Input documents and invalid handles: 3. */
    CHECK(QlxPdfForms_SubForm_Create(input) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The document is not writable."));
    CHECK(QlxPdfForms_ListBox_Create(NULL) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* Both arguments are wrong here, and the message shows which is judged first: the document,
       before the number of combs. */
    CHECK(QlxPdfForms_CombTextField_Create(input, 0) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The document is not writable."));
    /* Kinds and their flags. */
    radio = QlxPdfForms_RadioButtonGroup_Create(output);
    combo = QlxPdfForms_ComboBox_Create(output);
    CHECK(QlxPdfForms_Field_GetType((TQlxPdfForms_Field*)radio) == QLX_FIELD_RADIO_BUTTON_GROUP);
    CHECK(QlxPdfForms_Field_GetType((TQlxPdfForms_Field*)combo) == QLX_FIELD_COMBO_BOX);
    {
        const TQlxGeomReal_Rectangle rect = {0, 0, 10, 10};
        /* The rectangle is a good one, so the refusal comes from the kind of field: a radio button
           group takes no widget of its own. */
        CHECK(QlxPdfForms_Field_AddNewWidget((TQlxPdfForms_Field*)radio, &rect) == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    }
    /* Names: absent 0 with code 0, too small 3, empty removes. */
    text = QlxPdfForms_GeneralTextField_Create(output);
    /* No name gives size 0 and the success code, which is what NameOf relies on. */
    CHECK(QlxPdfForms_FieldNode_GetDisplayNameW((TQlxPdfForms_FieldNode*)text, NULL, 0) == 0 && Succeeded());
    CHECK(QlxPdfForms_FieldNode_SetDisplayNameA((TQlxPdfForms_FieldNode*)text, "Street"));
    /* "Street" needs 6 + 1 = 7 units, so 3 are too few. Unlike the key getter of a map, which
       gives 0 with the success code in this case, the name getter reports an error. */
    CHECK(QlxPdfForms_FieldNode_GetDisplayNameW((TQlxPdfForms_FieldNode*)text, name, 3) == 0 &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfForms_FieldNode_GetDisplayNameA((TQlxPdfForms_FieldNode*)text, narrow, 16) == 7 &&
          strcmp(narrow, "Street") == 0);
    CHECK(QlxPdfForms_FieldNode_SetDisplayNameA((TQlxPdfForms_FieldNode*)text, ""));
    CHECK(QlxPdfForms_FieldNode_GetDisplayNameW((TQlxPdfForms_FieldNode*)text, NULL, 0) == 0 && Succeeded());
    CHECK(QlxPdfForms_FieldNode_SetExportNameA((TQlxPdfForms_FieldNode*)text, "street"));
    /* NULL removes the name just as the empty text does, and the next line sees it gone. */
    CHECK(QlxPdfForms_FieldNode_SetExportNameW((TQlxPdfForms_FieldNode*)text, NULL));
    CHECK(QlxPdfForms_FieldNode_GetExportNameA((TQlxPdfForms_FieldNode*)text, NULL, 0) == 0 && Succeeded());
    /* Widgets: none yet, bad rectangles. */
    {
        /* Taken before there is a widget and kept throughout. The list follows the field: its
           count goes from 0 to 1 below without the list being fetched again, and it would be
           higher if one of the refused rectangles had left a widget behind. */
        TQlxPdfForms_WidgetList* widgets = QlxPdfForms_Field_GetWidgets((TQlxPdfForms_Field*)text);
        const TQlxGeomReal_Rectangle nan = {0, 0, NAN, 10}, infinite = {0, -INFINITY, 10, 10};
        const TQlxGeomReal_Rectangle rect = {1, 2, 30, 40};
        TQlxPdfForms_Widget* widget;
        CHECK(QlxPdfForms_WidgetList_GetCount(widgets) == 0);
        CHECK(QlxPdfForms_WidgetList_Get(widgets, 0) == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "Index out of bounds."));
        CHECK(QlxPdfForms_Field_AddNewWidget((TQlxPdfForms_Field*)text, NULL) == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        CHECK(QlxPdfForms_Field_AddNewWidget((TQlxPdfForms_Field*)text, &nan) == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        CHECK(QlxPdfForms_Field_AddNewWidget((TQlxPdfForms_Field*)text, &infinite) == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        widget = QlxPdfForms_Field_AddNewWidget((TQlxPdfForms_Field*)text, &rect);
        CHECK(widget != NULL && QlxPdfForms_WidgetList_GetCount(widgets) == 1);
        /* A field's list takes no widget: 2. */
        CHECK(!QlxPdfForms_WidgetList_Add(widgets, widget) && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
        /* Hidden cleared, print kept. */
        CHECK(QlxPdfForms_Widget_SetHidden(widget, true) && QlxPdfForms_Widget_GetHidden(widget));
        CHECK(QlxPdfForms_Widget_SetHidden(widget, false) && !QlxPdfForms_Widget_GetHidden(widget) &&
              !QlxPdfForms_Widget_GetNoPrint(widget));
        CHECK(!QlxPdfForms_Widget_GetBoundingBox(widget, NULL) && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
        Qlx_Release(widget);
        Qlx_Release(widgets);
    }
    Qlx_Release(text);
    Qlx_Release(radio);
    Qlx_Release(combo);
}

/* Needs an input whose first top-level node is a read-only sub form with the display name
   "Person"; the later checks depend on each of these. The node created here belongs to output and
   serves as a valid argument, so that each refusal has a single cause. */
static void CopyEdges(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    TQlxPdfForms_FieldNodeMap* fields = QlxPdf_Document_GetFormFields(input);
    TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(fields, 0);
    TQlxPdfForms_FieldNode* created = (TQlxPdfForms_FieldNode*)QlxPdfForms_CheckBox_Create(output);
    TQlxPdfForms_FieldNode* copy;
    CHECK(node != NULL && created != NULL);
    /* Setters on an opened document: 1. */
    CHECK(!QlxPdfForms_FieldNode_SetDisplayNameA(node, "x") &&
          Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
    CHECK(!QlxPdfForms_FieldNodeMap_SetA(fields, "x", created) &&
          Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
    /* Copies: of a created node 3, into an opened document 3. */
    CHECK(QlxPdfForms_FieldNode_Copy(output, created) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfForms_FieldNode_Copy(input, node) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The document is not writable."));
    CHECK(QlxPdfForms_FieldNode_Copy(NULL, node) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    copy = QlxPdfForms_FieldNode_Copy(output, node);
    CHECK(copy != NULL && QlxPdfForms_FieldNode_GetType(copy) == QlxPdfForms_FieldNode_GetType(node));
    /* Unnamed until inserted, and only into its own document; the copy of
     * the read-only sub form takes no children. */
    {
        TQlxPdfForms_FieldNodeMap* top = QlxPdf_Document_GetFormFields(output);
        TQlxPdfForms_FieldNodeMap* children;
        char display[16];
        CHECK(QlxPdfForms_FieldNode_GetType(copy) == QLX_FIELD_NODE_SUB_FORM);
        /* The display name comes along with the copy, and 7 is "Person" with its terminating zero.
           A name for the tree is only given by the insertion below. */
        CHECK(QlxPdfForms_FieldNode_GetDisplayNameA(copy, display, sizeof display) == 7 &&
              strcmp(display, "Person") == 0);
        /* The map belongs to the opened input, so it refuses the node whatever the key. */
        CHECK(!QlxPdfForms_FieldNodeMap_SetA(fields, "copied", copy) &&
              Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
        CHECK(QlxPdfForms_FieldNodeMap_SetA(top, "copied", copy));
        children = QlxPdfForms_SubForm_GetChildren((TQlxPdfForms_SubForm*)copy);
        /* The read-only flag is copied too and is still in force after the insertion, so even a
           node of the same document is turned away. */
        CHECK(!QlxPdfForms_FieldNodeMap_SetA(children, "new", created) &&
              Failed(QLX_ERROR_ILLEGAL_STATE, "The form field is marked as read-only."));
        Qlx_Release(children);
        Qlx_Release(top);
    }
    Qlx_Release(copy);
    Qlx_Release(created);
    Qlx_Release(node);
    Qlx_Release(fields);
}

/* Runs the three groups on one pair of documents. MapEdges leaves "sub" at the top of output and
   CopyEdges adds "copied" beside it, so their names must stay different. */
static int Edges(const char* path, const char* out) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(&g_output, out);
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    MapEdges(output);
    CreatorEdges(input, output);
    CopyEdges(input, output);
    CHECK(QlxPdf_Document_Close(output));
    /* Many calls before this one failed on purpose, so the check also shows that a call that
       succeeds clears the error left by earlier ones. */
    CHECK(QlxPdf_Document_Close(input) && Succeeded());
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    /* Has to come before any other call to the library, so it stands ahead of the choice of mode. */
    Qlx_Initialize();
    if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 5 && strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3], argv[4]);
    if (argc == 4 && strcmp(argv[1], "copy") == 0) return Copy(argv[2], argv[3], false);
    if (argc == 4 && strcmp(argv[1], "fill") == 0) return Copy(argv[2], argv[3], true);
    if (argc == 5 && strcmp(argv[1], "pages") == 0)
        return CopyPagesWithFields(argv[2], argv[3], argv[4], false);
    /* A sixth argument is accepted only if it is the word "fill"; anything else falls through to
       the usage text. */
    if (argc == 6 && strcmp(argv[1], "pages") == 0 && strcmp(argv[5], "fill") == 0)
        return CopyPagesWithFields(argv[2], argv[3], argv[4], true);
    if (argc == 4 && strcmp(argv[1], "edges") == 0) return Edges(argv[2], argv[3]);
    fprintf(stderr,
            "usage: %s read FILE | build PAGES OUT PLAIN | copy FORM OUT | pages FORM CLASH OUT [fill] | "
            "edges FORM OUT\n",
            argv[0]);
    /* Reached when no mode matches the first argument together with the number of arguments; no
       document has been opened by then. */
    return 2;
}
