/* The logical structure as a C host sees it: trees read from files, a
 * tagged document built from nothing, the role map's rules and the
 * refusals of the structure functions. Modes:
 *   build FONT OUT     OUT, two pages tagged through two generators each:
 *                      Document with H1, P, L/LI/LBody, Table/TR/TD, a
 *                      Figure with alternate text and bounding box, and a
 *                      custom type Kapitel mapped through Section to Sect
 *   read FILE          prints the tree of FILE, one node a line, depth
 *                      first, "depth|tag|alt|actual|lang|abbreviation|page"
 *                      (page counted from 1, - without), then the role map
 *                      as "role|key|value" lines
 *   checks FILE OUT    the edge cases below; FILE is a document with a
 *                      structure tree whose pages are copied into OUT */
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Runs one of three modes picked by main, each of which drives the library through its C functions
   and returns CHECK_RESULT() as the exit code. Build makes a tagged file, Read walks the tree of a
   file and prints it, and Checks runs five self-contained tests, four of them on in-memory
   documents of their own. A CHECK records a failure and lets the run go on, so steps that cannot
   continue need their own return. Handles are released before their document closes, with a few
   deliberate exceptions, and a document closes before the stream below it. The last error code
   tells an empty result (0) from a refusal. */
int g_failures;

/* The depth to which read walks a tree. */
#define MAX_DEPTH 64

/* ---- Helpers ------------------------------------------------------------------ */

static int LastMessageIs(const char* text) {
    /* The returned length counts the terminating zero, hence the + 1. The text is compared in
       full, so a message that merely starts with the expected one fails. */
    char buffer[512];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* Must follow the call under test directly, since another library call may replace the code.
   Called with 0 it confirms success, which is how a NULL or 0 result is shown to mean "nothing
   there" and not "refused". */
static int FailedWith(int code) {
    return Qlx_GetLastError() == code;
}

/* UTF-8 text as UTF-16 in one of a few rotating buffers (no surrogates). */
static const unsigned short* W(const char* text) {
    /* Four buffers let one expression hold several converted texts, such as the key and value of
       one SetW call. A pointer stays good only until the fourth later call of W, so a result must
       not be kept. */
    static unsigned short buffers[4][256];
    static int next;
    unsigned short* buffer = buffers[next++ % 4];
    const unsigned char* p = (const unsigned char*)text;
    size_t n = 0;
    /* Stops at 255 units so that the terminating zero still fits; longer text is cut. */
    while (*p != 0 && n < 255) {
        if (*p < 0x80) {
            buffer[n++] = *p++;
        } else if ((*p & 0xE0) == 0xC0) {
            /* Takes five bits from the lead byte and six from the next. For "ü", bytes C3 BC, that
               is 3 << 6 = 192, or 60, which gives 252 = 0xFC. */
            buffer[n++] = (unsigned short)(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            /* Every other lead byte is taken as the start of a three-byte sequence: four bits,
               then six and six. "€", bytes E2 82 AC, gives 8192 + 128 + 44 = 8364 = 0x20AC. */
            buffer[n++] = (unsigned short)(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        }
    }
    buffer[n] = 0;
    return buffer;
}

static int SameUnits(const unsigned short* a, const unsigned short* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    /* The loop ends at the first difference or at the end of a. Equal units here mean that both
       texts ended together; where one is a prefix of the other, a zero meets a nonzero unit and
       the result is 0. */
    return *a == *b;
}

/* Kept at file scope because a document goes on using its stream after OpenFile or CreateFile has
   returned. There is one of each, so only one path-based input and one output can be open at a
   time. */
static TQlxSys_StreamDescriptor g_input, g_output;

/* The caller closes the document first and then g_input. NULL can come from the stream or from the
   document; the error code is left for the caller to look at. */
static TQlxPdf_Document* OpenFile(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

/* The counterpart of OpenFile for g_output, with false where the input streams pass true. The
   document must be closed before g_output is. */
static TQlxPdf_Document* CreateFile(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return NULL;
    return QlxPdf_Document_Create(&g_output, NULL, NULL);
}

/* The descriptor belongs to the caller and has to outlive the document; each test closes it right
   after QlxPdf_Document_Close. */
static TQlxPdf_Document* CreateInMemory(TQlxSys_StreamDescriptor* memory) {
    CHECK(QlxSys_MemoryStreamDescriptor_Create(memory));
    return QlxPdf_Document_Create(memory, NULL, NULL);
}

/* A new element tagged tag below parent (NULL: not linked), on page. */
static TQlxPdfStructure_Node* Child(TQlxPdfStructure_Node* parent, const char* tag,
                                    TQlxPdf_Document* document, TQlxPdf_Page* page) {
    /* The page may be NULL, and it need not belong to the document's page list yet: Build makes
       its nodes before it adds the pages. */
    TQlxPdfStructure_Node* node = QlxPdfStructure_Node_NewW(W(tag), document, page);
    CHECK(node != NULL);
    if (parent != NULL) {
        /* The list is only a handle on the parent's children. Releasing it does not undo the link,
           which is kept in the document. */
        TQlxPdfStructure_NodeList* children = QlxPdfStructure_Node_GetChildren(parent);
        CHECK(QlxPdfStructure_NodeList_Add(children, node));
        Qlx_Release(children);
    }
    /* The caller owns this reference even when the node has been linked below a parent, and has to
       release it. */
    return node;
}

/* ---- build ------------------------------------------------------------------- */

typedef struct {
    TQlxPdf_Document* document;
    TQlxPdfContent_Font* font;
    TQlxPdfContent_Paint* black;
} TBuilder;

/* The text is first written into an object of its own and then painted as a whole. It falls under
   whatever tagging is current on the generator, so the caller has to tag before calling. */
static void Show(TBuilder* b, TQlxPdfContent_ContentGenerator* generator, double x, double y,
                 const char* text) {
    TQlxPdfContent_Text* shown = QlxPdfContent_Text_Create(b->document);
    TQlxGeomReal_Point at;
    TQlxPdfContent_TextGenerator* writer;
    at.x = x;
    at.y = y;
    writer = QlxPdfContent_TextGenerator_New(shown, b->font, 14, &at);
    CHECK(QlxPdfContent_TextGenerator_ShowW(writer, W(text)));
    /* The writer has to be closed before its text is painted. No release follows, because closing
       gives the reference back, as it does for a content generator. */
    CHECK(QlxPdfContent_TextGenerator_Close(writer));
    CHECK(QlxPdfContent_ContentGenerator_PaintText(generator, shown));
    Qlx_Release(shown);
}

/* Builds the path, then fills it without a stroke (the final NULL). Like Show, it paints into the
   tagging that is current on the generator. */
static void PaintSquare(TBuilder* b, TQlxPdfContent_ContentGenerator* generator,
                        const TQlxGeomReal_Rectangle* box) {
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* lines = QlxPdfContent_PathGenerator_New(path);
    TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(b->black);
    CHECK(QlxPdfContent_PathGenerator_AddRectangle(lines, box));
    CHECK(QlxPdfContent_PathGenerator_Close(lines));
    CHECK(QlxPdfContent_ContentGenerator_PaintPath(generator, path, fill, NULL));
    Qlx_Release(fill);
    Qlx_Release(path);
}

/* Opens a new generator on the page's content. The caller must close it, which also gives back its
   reference. Build calls this twice for a page, but closes the first generator before it opens the
   second. */
static TQlxPdfContent_ContentGenerator* Generator(TQlxPdf_Page* page) {
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    CHECK(generator != NULL);
    Qlx_Release(content);
    return generator;
}

/* Starting the artifact ends the tagging before it, so no StopTagging is needed when this follows
   tagged content, as the footer of page 2 does. */
static void Pagination(TBuilder* b, TQlxPdfContent_ContentGenerator* generator, const char* text) {
    CHECK(QlxPdfContent_ContentGenerator_TagAsArtifact(generator, QLX_ARTIFACT_PAGINATION));
    Show(b, generator, 20, 20, text);
}

/* Ties what Show paints next to the node. Calls can follow each other directly, each one ending
   the tagging before it. The language goes with this piece of content and not with the node; NULL
   gives none. */
static void Tagged(TBuilder* b, TQlxPdfContent_ContentGenerator* generator, TQlxPdfStructure_Node* node,
                   const char* language, double y, const char* text) {
    CHECK(QlxPdfContent_ContentGenerator_TagAsW(generator, node, language != NULL ? W(language) : NULL));
    Show(b, generator, 40, y, text);
}

/* The order matters here: role map before nodes, nodes before the content tagged with them,
   content before the pages join the document, and all handles released before the close. */
static int Build(const char* fontPath, const char* out) {
    TBuilder b;
    TQlxSys_StreamDescriptor fontFile;
    TQlxGeomReal_Size size = {300, 400};
    TQlxPdf_Page* pages[2];
    TQlxPdf_PageList* list;
    TQlxPdfStructure_Tree* tree;
    TQlxPdfStructure_RoleMap* roles;
    TQlxPdfStructure_Node *document, *h1, *p, *l, *li, *body, *table, *tr, *td1, *td2, *figure, *chapter,
        *street, *number, *again;
    TQlxPdfContent_ContentGenerator* g;
    TQlxPdfContent_ColorSpace* gray;
    /* The order is left, bottom, right, top, so this is a square of 100 by 100. The same box is
       painted and set as the figure's bounding box, which keeps the attribute true to the content. */
    TQlxGeomReal_Rectangle figureBox = {50, 100, 150, 200};
    const double zero = 0;
    int i;

    b.document = CreateFile(out);
    CHECK(b.document != NULL);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&fontFile, fontPath, true));
    b.font = QlxPdfContent_Font_Create(b.document, &fontFile, true);
    CHECK(b.font != NULL);
    gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(b.document, 1);
    /* The colour space has one component, so the paint takes a single value, and 0 is black. */
    b.black = QlxPdfContent_Paint_Create(b.document, gray, &zero, 1, NULL);
    for (i = 0; i < 2; ++i) pages[i] = QlxPdf_Page_Create(b.document, &size);

    tree = QlxPdfStructure_Tree_New(b.document);
    CHECK(tree != NULL);
    document = QlxPdfStructure_Tree_GetDocumentNode(tree);
    /* Asking again must lead to the same Document node and not add a second one. The two handles
       are compared with Qlx_Equals, not by pointer. */
    again = QlxPdfStructure_Tree_GetDocumentNode(tree);
    CHECK(document != NULL && Qlx_Equals(document, again));
    Qlx_Release(again);
    roles = QlxPdfStructure_Tree_GetRoleMap(tree);
    /* This entry has to come first. A new type must map to a standard tag or to one already in the
       map, so Kapitel to Section would be refused without it. Kapitel then resolves through
       Section to Sect. */
    CHECK(QlxPdfStructure_RoleMap_SetA(roles, "Section", "Sect"));
    CHECK(QlxPdfStructure_RoleMap_SetW(roles, W("Kapitel"), W("Section")));

    h1 = Child(document, "H1", b.document, pages[0]);
    /* This sets the language on the node itself, while the paragraph below gets its "en-GB" only
       at tagging. The file thus holds both forms. */
    CHECK(QlxPdfStructure_Node_SetLanguageW(h1, W("de-CH")));
    p = Child(document, "P", b.document, pages[0]);
    l = Child(document, "L", b.document, pages[0]);
    /* L, LI and LBody are nested by passing each node as the next one's parent. Only the innermost
       node, body, gets content. */
    li = Child(l, "LI", b.document, pages[0]);
    body = Child(li, "LBody", b.document, pages[0]);
    table = Child(document, "Table", b.document, pages[1]);
    tr = Child(table, "TR", b.document, pages[1]);
    td1 = Child(tr, "TD", b.document, pages[1]);
    td2 = Child(tr, "TD", b.document, pages[1]);
    /* The actual text equals the word that is painted for this cell further down, so what is read
       back can be compared with the page. */
    CHECK(QlxPdfStructure_Node_SetActualTextW(td2, W("Größe")));
    figure = Child(document, "Figure", b.document, pages[1]);
    CHECK(QlxPdfStructure_Node_SetAlternateTextW(figure, W("Grüße")));
    CHECK(QlxPdfStructure_Node_SetBoundingBox(figure, &figureBox));
    CHECK(QlxPdfStructure_Node_SetStringAttributeA(figure, "Placement", "Block"));
    chapter = Child(document, "Kapitel", b.document, pages[1]);
    street = Child(chapter, "P", b.document, pages[1]);
    number = Child(chapter, "Span", b.document, pages[1]);
    CHECK(QlxPdfStructure_Node_SetAbbreviationW(number, W("Nummer")));

    /* Page 1: a header artifact, the heading and the paragraph; then the
     * list item in a second generator, whose identifiers continue. */
    g = Generator(pages[0]);
    Pagination(&b, g, "Seite 1");
    Tagged(&b, g, h1, NULL, 340, "Grüße aus Zürich");
    Tagged(&b, g, p, "en-GB", 300, "A paragraph of text.");
    /* One call is enough for the whole generator, because only the last tagging, the paragraph's,
       is still open. */
    CHECK(QlxPdfContent_ContentGenerator_StopTagging(g));
    CHECK(QlxPdfContent_ContentGenerator_Close(g));
    g = Generator(pages[0]);
    Tagged(&b, g, body, NULL, 260, "First item");
    /* Nothing is painted between this call and the next, so it covers an artifact that stays
       empty, with its type passed as a plain number. */
    CHECK(QlxPdfContent_ContentGenerator_TagAsArtifact(g, 7));
    CHECK(QlxPdfContent_ContentGenerator_StopTagging(g));
    CHECK(QlxPdfContent_ContentGenerator_Close(g));

    /* Page 2: the table, then the figure, the custom chapter and the
     * footer; the second generator's first tagging ends nothing. */
    g = Generator(pages[1]);
    Tagged(&b, g, td1, NULL, 340, "Zelle A");
    Tagged(&b, g, td2, NULL, 320, "Größe");
    /* Closed without StopTagging, so the tagging of td2 is still open. The close has to succeed
       all the same. */
    CHECK(QlxPdfContent_ContentGenerator_Close(g));
    g = Generator(pages[1]);
    CHECK(QlxPdfContent_ContentGenerator_TagAsA(g, figure, NULL));
    /* Painted while the figure's tagging is current, which is what makes the square the figure's
       content. */
    PaintSquare(&b, g, &figureBox);
    Tagged(&b, g, street, NULL, 80, "Straße");
    Tagged(&b, g, number, NULL, 60, "Nr.");
    Pagination(&b, g, "Seite 2");
    CHECK(QlxPdfContent_ContentGenerator_StopTagging(g));
    CHECK(QlxPdfContent_ContentGenerator_Close(g));

    /* A page set before the page joins the document is not found yet. */
    CHECK(QlxPdfStructure_Node_GetPage(h1) == NULL && FailedWith(0));
    list = QlxPdf_Document_GetPages(b.document);
    for (i = 0; i < 2; ++i) {
        CHECK(QlxPdf_PageList_Add(list, pages[i]));
        /* The document keeps the page once it is in the list, so the local reference can go.
           pages[] must not be used after this loop. */
        Qlx_Release(pages[i]);
    }
    {
        TQlxPdf_Page* found = QlxPdfStructure_Node_GetPage(td1);
        /* Positions in the list count from 0, so 1 is the second page, the one td1 was made with. */
        TQlxPdf_Page* second = QlxPdf_PageList_Get(list, 1);
        CHECK(found != NULL && Qlx_Equals(found, second));
        Qlx_Release(found);
        Qlx_Release(second);
    }
    Qlx_Release(list);
    {
        /* Holds every node Build still has a reference to; "again" was released earlier. A node
           added to Build has to be added here too. Parents may go before their children, since
           these are only handles. */
        TQlxPdfStructure_Node* nodes[] = {document, h1,  p,   l,      li,      body,   table,
                                          tr,       td1, td2, figure, chapter, street, number};
        for (i = 0; i < (int)(sizeof nodes / sizeof nodes[0]); ++i) Qlx_Release(nodes[i]);
    }
    Qlx_Release(roles);
    Qlx_Release(tree);
    Qlx_Release(b.black);
    Qlx_Release(gray);
    Qlx_Release(b.font);
    /* The font stream and the output stream are closed after the document, so that neither is gone
       while the document can still need it. */
    CHECK(QlxPdf_Document_Close(b.document));
    QlxSys_PathStreamDescriptor_Close(&fontFile);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    return CHECK_RESULT();
}

/* ---- read -------------------------------------------------------------------- */

typedef size_t (*TTextGetter)(TQlxPdfStructure_Node*, char*, size_t);

/* Asks for the length first, then fetches the text into a buffer of that size. For "H1" the length
   is 3, with the terminating zero. The separator is printed even without a text, so each line
   keeps its number of fields. */
static void PrintText(TQlxPdfStructure_Node* node, TTextGetter get) {
    const size_t length = get(node, NULL, 0);
    /* A length of 0 means that there is no text, and no buffer is made. A failed allocation takes
       the same path and prints an empty field. */
    char* buffer = length > 0 ? malloc(length) : NULL;
    /* Checked after the length query, as 0 would also be the answer of a failed getter; only code
       0 makes it an absent text. */
    CHECK(FailedWith(0));
    printf("|%s", buffer != NULL && get(node, buffer, length) == length ? buffer : "");
    free(buffer);
}

/* The position of the node's page in the document, 0 without one. */
static int PageNumberOf(TQlxPdfStructure_Node* node, TQlxPdf_PageList* pages) {
    TQlxPdf_Page* page = QlxPdfStructure_Node_GetPage(node);
    int number = 0, i;
    CHECK(FailedWith(0));
    if (page == NULL) return 0;
    /* Compares with Qlx_Equals, as two handles of one page need not be the same pointer. The loop
       ends at the first match, so index 0 gives page 1. A page that is not in the list also leaves
       0. */
    for (i = 0; i < QlxPdf_PageList_GetCount(pages) && number == 0; ++i) {
        TQlxPdf_Page* listed = QlxPdf_PageList_Get(pages, i);
        if (Qlx_Equals(listed, page)) number = i + 1;
        Qlx_Release(listed);
    }
    Qlx_Release(page);
    return number;
}

/* Prints a node before its children, which gives the depth-first order. The caller keeps ownership
   of both lists and of owner. At the top level owner is NULL, since Read has no handle of the root
   to compare with. */
static void Walk(TQlxPdfStructure_Node* owner, TQlxPdfStructure_NodeList* children, TQlxPdf_PageList* pages,
                 int depth) {
    const int count = QlxPdfStructure_NodeList_GetCount(children);
    int i;
    CHECK(count >= 0);
    for (i = 0; i < count; ++i) {
        TQlxPdfStructure_Node* node = QlxPdfStructure_NodeList_Get(children, i);
        TQlxPdfStructure_Node* parent = QlxPdfStructure_Node_GetParent(node);
        TQlxPdfStructure_NodeList* below;
        int number;
        CHECK(node != NULL);
        /* Children name their parent; those of the root name the root. */
        CHECK(parent != NULL && (owner == NULL || Qlx_Equals(parent, owner)));
        printf("%d", depth);
        PrintText(node, QlxPdfStructure_Node_GetTagA);
        PrintText(node, QlxPdfStructure_Node_GetAlternateTextA);
        PrintText(node, QlxPdfStructure_Node_GetActualTextA);
        PrintText(node, QlxPdfStructure_Node_GetLanguageA);
        PrintText(node, QlxPdfStructure_Node_GetAbbreviationA);
        /* 0 stands for no page and is printed as "-", so a reader can tell it from a page number,
           which starts at 1. */
        number = PageNumberOf(node, pages);
        if (number > 0)
            printf("|%d\n", number);
        else
            printf("|-\n");
        below = QlxPdfStructure_Node_GetChildren(node);
        /* Bounds the recursion even for a tree that is very deep or leads back into itself. Nodes
           at depths 0 to 64 are printed; what lies below depth 64 is left out without a message. */
        if (depth < MAX_DEPTH) Walk(node, below, pages, depth + 1);
        Qlx_Release(below);
        Qlx_Release(parent);
        Qlx_Release(node);
    }
}

/* found, none (no children) or the code of the refusal. */
static void PrintDocumentNode(TQlxPdfStructure_Tree* tree) {
    TQlxPdfStructure_Node* node = QlxPdfStructure_Tree_GetDocumentNode(tree);
    if (node != NULL)
        printf("document|found\n");
    else if (FailedWith(0))
        printf("document|none\n");
    else
        printf("document|%d\n", Qlx_GetLastError());
    Qlx_Release(node);
}

static void PrintRoleMap(TQlxPdfStructure_Tree* tree) {
    TQlxPdfStructure_RoleMap* map = QlxPdfStructure_Tree_GetRoleMap(tree);
    int position, steps = 0;
    if (map == NULL) {
        /* A tree without a role map answers NULL with code 2. That is a valid outcome of read, and
           no role lines are printed. */
        CHECK(FailedWith(2));
        return;
    }
    /* Positions are not plain indexes: the end may be larger than the count, so the walk has to go
       through GetNext and must not add 1. */
    for (position = QlxPdfStructure_RoleMap_GetBegin(map); position != QlxPdfStructure_RoleMap_GetEnd(map);
         position = QlxPdfStructure_RoleMap_GetNext(map, position)) {
        char key[1024], value[1024];
        const size_t keyLength = QlxPdfStructure_RoleMap_GetKeyA(map, position, key, sizeof key);
        const size_t valueLength = QlxPdfStructure_RoleMap_GetValueA(map, position, value, sizeof value);
        /* Saved at once, before other calls can replace it. Code 2 is accepted for a value and
           printed as "?", which sets it apart from an empty one. */
        const int valueCode = Qlx_GetLastError();
        CHECK(valueCode == 0 || valueCode == 2);
        printf("role|%s|%s\n", keyLength > 0 ? key : "",
               valueCode == 2 ? "?" : (valueLength > 0 ? value : ""));
        ++steps;
    }
    /* The number of steps must agree with the count, which catches a walk that skips an entry or
       visits one twice. */
    CHECK(steps == QlxPdfStructure_RoleMap_GetCount(map));
    Qlx_Release(map);
}

static int Read(const char* path) {
    TQlxPdf_Document* document = OpenFile(path);
    TQlxPdfStructure_Tree* tree;
    CHECK(document != NULL);
    /* CHECK has only recorded the failure, so without this return the calls below would run on a
       NULL document. */
    if (document == NULL) return CHECK_RESULT();
    /* The narrow getters used by Walk convert through the locale. Under the default "C" locale,
       non-ASCII text such as "Grüße" would not come out as UTF-8. */
    setlocale(LC_ALL, "C.UTF-8");
    tree = QlxPdfStructure_Tree_New(document);
    if (tree != NULL) {
        TQlxPdfStructure_NodeList* children = QlxPdfStructure_Tree_GetChildren(tree);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        /* Starts at depth 0 with no owner, so for these nodes Walk checks only that they have a
           parent. */
        Walk(NULL, children, pages, 0);
        PrintDocumentNode(tree);
        PrintRoleMap(tree);
        Qlx_Release(pages);
        Qlx_Release(children);
        Qlx_Release(tree);
    } else {
        /* The spelling is that of the library's message, and LastMessageIs compares exactly.
           Changing it here would make the check fail for every file without a tree. */
        CHECK(FailedWith(3) && LastMessageIs("Failied to read or create the document logical structure"));
        printf("none\n");
    }
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- checks ------------------------------------------------------------------ */

/* The role map's rules, in the order of their checks. */
static void CheckRoleMapRules(void) {
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document = CreateInMemory(&memory);
    TQlxPdfStructure_Tree* tree = QlxPdfStructure_Tree_New(document);
    TQlxPdfStructure_RoleMap* map = QlxPdfStructure_Tree_GetRoleMap(tree);
    /* A second handle on the same map, there to show that both compare equal. */
    TQlxPdfStructure_RoleMap* same = QlxPdfStructure_Tree_GetRoleMap(tree);
    /* The rows run in order on one map and build on each other. Section to Chapter is refused only
       because Chapter already maps to Section. Code 0 means that the row is accepted; a NULL
       message means that the text is not compared. */
    static const struct {
        const char *key, *value, *message;
        int code;
    } cases[] = {
        {"Section", "Sect", NULL, 0},
        {"Chapter", "Section", NULL, 0},
        {"Sect", "Div",
         "The reserved tags from the PDF standard are not allowed to be used as tag names "
         "in a RoleMap.",
         3},
        {"Foo", "Bar",
         "New tag definitions should map to a tag name that is either defined in the present RoleMap or in "
         "the PDF standard.",
         3},
        {"Section", "Chapter", "Circular reference of tag names.", 3},
        {"Same", "Same", NULL, 3},
        /* A cycle of three: Part2 -> Part1 -> Part3 -> Part2. */
        {"Part1", "P", NULL, 0},
        {"Part2", "Part1", NULL, 0},
        {"Part3", "Part2", NULL, 0},
        {"Part1", "Part3", "Circular reference of tag names.", 3},
    };
    size_t i;
    int position, steps = 0;
    char buffer[64];
    CHECK(map != NULL && Qlx_Equals(map, same));
    /* An empty map has its begin at its end, so a walk takes no step. */
    CHECK(QlxPdfStructure_RoleMap_GetCount(map) == 0 &&
          QlxPdfStructure_RoleMap_GetBegin(map) == QlxPdfStructure_RoleMap_GetEnd(map));
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int count = QlxPdfStructure_RoleMap_GetCount(map);
        const bool set = QlxPdfStructure_RoleMap_SetW(map, W(cases[i].key), W(cases[i].value));
        CHECK(set == (cases[i].code == 0) && FailedWith(cases[i].code));
        if (cases[i].message != NULL) CHECK(LastMessageIs(cases[i].message));
        /* A refusal leaves the map as it was. */
        if (!set) CHECK(QlxPdfStructure_RoleMap_GetCount(map) == count);
    }
    CHECK(QlxPdfStructure_RoleMap_SetW(map, NULL, W("P")) == false && FailedWith(3));
    /* Replacing at a position runs the same checks. */
    position = QlxPdfStructure_RoleMap_GetA(map, "Section");
    /* -1 would mean that the key is not there, and the calls below need a real position. */
    CHECK(position >= 0);
    /* Chapter still maps to Section here, so the new value would close the loop Section, Chapter,
       Section. */
    CHECK(!QlxPdfStructure_RoleMap_SetValueW(map, position, W("Chapter")) && FailedWith(3) &&
          LastMessageIs("Circular reference of tag names."));
    /* Div is a standard tag, so this is accepted. It changes the value in place, and the entry
       count below stays the same. */
    CHECK(QlxPdfStructure_RoleMap_SetValueA(map, position, "Div"));
    /* "Div" has three letters, so the length with its zero is 4. */
    CHECK(QlxPdfStructure_RoleMap_GetValueA(map, position, buffer, sizeof buffer) == 4 &&
          strcmp(buffer, "Div") == 0);
    CHECK(!QlxPdfStructure_RoleMap_SetValueW(map, QlxPdfStructure_RoleMap_GetEnd(map), W("P")) &&
          FailedWith(3));
    /* The walk visits each entry once; the end is no entry. */
    for (position = QlxPdfStructure_RoleMap_GetNext(map, -1); position != QlxPdfStructure_RoleMap_GetEnd(map);
         position = QlxPdfStructure_RoleMap_GetNext(map, position))
        ++steps;
    /* The five are the accepted rows: Section, Chapter, Part1, Part2 and Part3. A row added to the
       table above that is accepted changes this number. */
    CHECK(steps == QlxPdfStructure_RoleMap_GetCount(map) && steps == 5);
    CHECK(QlxPdfStructure_RoleMap_GetEnd(map) >= steps);
    /* A position far past the end leads to the end and is no failure, so a walk started from a
       stale position still stops. */
    CHECK(QlxPdfStructure_RoleMap_GetNext(map, 1 << 30) == QlxPdfStructure_RoleMap_GetEnd(map));
    CHECK(QlxPdfStructure_RoleMap_GetKeyA(map, QlxPdfStructure_RoleMap_GetEnd(map), buffer, sizeof buffer) ==
              0 &&
          FailedWith(5));
    /* A key that is absent gives code 5 and a NULL key code 3, both with -1. The code is what
       tells them apart. */
    CHECK(QlxPdfStructure_RoleMap_GetA(map, "Absent") == -1 && FailedWith(5));
    CHECK(QlxPdfStructure_RoleMap_GetA(map, NULL) == -1 && FailedWith(3));
    position = QlxPdfStructure_RoleMap_GetW(map, W("Chapter"));
    CHECK(QlxPdfStructure_RoleMap_GetKeyW(map, position, NULL, 0) == 8 && FailedWith(0));
    /* "Chapter" needs 8 units, so 7 are one too few. The result is 0 without an error code, which
       looks just like an empty text; a caller has to ask for the length first. */
    CHECK(QlxPdfStructure_RoleMap_GetKeyW(map, position, (unsigned short*)buffer, 7) == 0 && FailedWith(0));
    CHECK(QlxPdfStructure_RoleMap_GetCount(NULL) == -1 && FailedWith(2));
    CHECK(QlxPdfStructure_Tree_GetRoleMap(NULL) == NULL && FailedWith(3));
    Qlx_Release(same);
    Qlx_Release(map);
    Qlx_Release(tree);
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

/* Non-ASCII types entered and looked up through both variants under the
 * C and C.UTF-8 locales: the file holds UTF-8 whatever the locale, so a
 * tag set through one variant is found under the key set through the
 * other, and tagging accepts it. */
static void CheckNonAsciiTypes(void) {
    static const char* const locales[] = {"C", "C.UTF-8"};
    size_t i;
    for (i = 0; i < 2; ++i) {
        TQlxSys_StreamDescriptor memory;
        TQlxPdf_Document* document = CreateInMemory(&memory);
        TQlxPdfStructure_Tree* tree = QlxPdfStructure_Tree_New(document);
        TQlxPdfStructure_RoleMap* map = QlxPdfStructure_Tree_GetRoleMap(tree);
        TQlxGeomReal_Size size = {100, 100};
        TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
        /* Made before its type is in the role map. Making a node does not need the mapping; the
           entries follow before the node is used for tagging. */
        TQlxPdfStructure_Node* node = QlxPdfStructure_Node_NewW(W("Überschrift"), document, page);
        TQlxPdfContent_ContentGenerator* generator = Generator(page);
        unsigned short tag[32];
        const int utf8 = i == 1;
        /* Has to come before the narrow calls below, whose text is decoded by the locale in force
           at that moment. */
        CHECK(setlocale(LC_ALL, locales[i]) != NULL);
        CHECK(QlxPdfStructure_RoleMap_SetW(map, W("Überschrift"), W("H1")));
        CHECK(QlxPdfStructure_RoleMap_SetW(map, W("Kapitelüberschrift"), W("Überschrift")));
        /* The cycle through the non-ASCII key is found. */
        CHECK(!QlxPdfStructure_RoleMap_SetW(map, W("Überschrift"), W("Kapitelüberschrift")) &&
              LastMessageIs("Circular reference of tag names."));
        CHECK(QlxPdfStructure_RoleMap_GetW(map, W("Überschrift")) >= 0);
        /* The locale's multibyte text reaches the same key only where the
         * locale decodes it. */
        CHECK((QlxPdfStructure_RoleMap_GetA(map,
                                            "\xc3\x9c"
                                            "berschrift") >= 0) == utf8);
        /* "Überschrift" has 11 letters, so 12 units with the zero. The wide variant gives the same
           result under both locales. */
        CHECK(QlxPdfStructure_Node_GetTagW(node, tag, 32) == 12 && SameUnits(tag, W("Überschrift")));
        CHECK(QlxPdfContent_ContentGenerator_TagAsA(generator, node, NULL));
        if (utf8) {
            char narrow[32];
            /* The literal is split after \xbc because the "be" that follows would be read as more
               hex digits. Under UTF-8 this narrow tag meets the key that was set wide as
               "Kapitelüberschrift". */
            CHECK(QlxPdfStructure_Node_SetTagA(node,
                                               "Kapitel\xc3\xbc"
                                               "berschrift"));
            /* Counts bytes and not letters: 7 for "Kapitel", 2 for "ü", 10 for "berschrift" and
               the zero make 20. */
            CHECK(QlxPdfStructure_Node_GetTagA(node, narrow, sizeof narrow) == 20 &&
                  strcmp(narrow,
                         "Kapitel\xc3\xbc"
                         "berschrift") == 0);
        } else {
            /* The "C" locale cannot decode the two bytes, so the tag is refused. */
            CHECK(!QlxPdfStructure_Node_SetTagA(node,
                                                "Kapitel\xc3\xbc"
                                                "berschrift") &&
                  FailedWith(3));
        }
        /* Under UTF-8 the node now has the tag set through the narrow call, which tagging must
           find in the map. Under "C" the refused call must have left a tag that is still accepted. */
        CHECK(QlxPdfContent_ContentGenerator_TagAsA(generator, node, NULL));
        CHECK(QlxPdfContent_ContentGenerator_Close(generator));
        Qlx_Release(node);
        Qlx_Release(page);
        Qlx_Release(map);
        Qlx_Release(tree);
        CHECK(QlxPdf_Document_Close(document));
        QlxSys_MemoryStreamDescriptor_Close(&memory);
    }
    /* Puts back the locale a C program starts with, so the checks that follow do not depend on
       this one. */
    setlocale(LC_ALL, "C");
}

/* Nodes, lists and their refusals on a created document. */
static void CheckNodes(void) {
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document = CreateInMemory(&memory);
    TQlxPdfStructure_Tree* tree = QlxPdfStructure_Tree_New(document);
    TQlxPdfStructure_Tree* again = QlxPdfStructure_Tree_New(document);
    TQlxPdfStructure_Node* root_child = QlxPdfStructure_Tree_GetDocumentNode(tree);
    /* The root is reached as the parent of the Document node and serves below as the node that has
       no type and cannot be tagged or moved. */
    TQlxPdfStructure_Node* root = QlxPdfStructure_Node_GetParent(root_child);
    /* Both lists are taken while the Document node is still empty, so that an addition through one
       can be compared with what the other reports. */
    TQlxPdfStructure_NodeList* before = QlxPdfStructure_Node_GetChildren(root_child);
    TQlxPdfStructure_NodeList* adding = QlxPdfStructure_Node_GetChildren(root_child);
    TQlxPdfStructure_Node *section = QlxPdfStructure_Node_NewA("Sect", document, NULL), *got, *parent;
    TQlxGeomReal_Rectangle box = {10, 20, 110, 220}, read;
    TQlxGeomReal_Rectangle bad = {0, 0, NAN, 1}, infinite = {0, -INFINITY, 1, 1};
    unsigned short text[8];
    char narrow[16];

    /* Two calls on one created document both succeed, but their tree handles do not compare equal,
       unlike two handles of one role map or one node. */
    CHECK(tree != NULL && again != NULL && !Qlx_Equals(tree, again));
    CHECK(root != NULL && QlxPdfStructure_Node_GetTagW(root, NULL, 0) == 0 && FailedWith(3));
    {
        TQlxPdfStructure_NodeList* rootChildren = QlxPdfStructure_Node_GetChildren(root);
        TQlxPdfStructure_NodeList* treeChildren = QlxPdfStructure_Tree_GetChildren(tree);
        /* The root's children and the tree's children are the same list, with the Document node as
           its only entry. */
        CHECK(QlxPdfStructure_NodeList_GetCount(rootChildren) == 1 && Qlx_Equals(rootChildren, treeChildren));
        Qlx_Release(rootChildren);
        Qlx_Release(treeChildren);
    }
    /* For the root, asking for a parent is refused with code 3. For the unlinked section further
       down, NULL comes with code 0, as it may still get a parent. */
    CHECK(QlxPdfStructure_Node_GetParent(root) == NULL && FailedWith(3));
    CHECK(QlxPdfStructure_Node_NewA("", document, NULL) == NULL && FailedWith(3));
    CHECK(QlxPdfStructure_Node_NewA(NULL, document, NULL) == NULL && FailedWith(3));
    /* A handle of another kind given as the page makes no node. */
    CHECK(QlxPdfStructure_Node_NewA("P", document, (TQlxPdf_Page*)document) == NULL && FailedWith(2));
    CHECK(QlxPdfStructure_Node_NewW(W("P"), document, (TQlxPdf_Page*)tree) == NULL && FailedWith(2));
    CHECK(QlxPdfStructure_Node_GetParent(section) == NULL && FailedWith(0));

    /* A list made before an addition through another keeps its count. */
    CHECK(QlxPdfStructure_NodeList_Add(adding, section));
    CHECK(QlxPdfStructure_NodeList_GetCount(before) == 0 && QlxPdfStructure_NodeList_GetCount(adding) == 1);
    got = QlxPdfStructure_NodeList_Get(adding, 0);
    parent = QlxPdfStructure_Node_GetParent(section);
    CHECK(Qlx_Equals(got, section) && Qlx_Equals(parent, root_child));
    CHECK(QlxPdfStructure_NodeList_Get(adding, -1) == NULL && FailedWith(3) &&
          LastMessageIs("Index out of bounds."));
    /* With one child the only valid index is 0; the count itself is already out of range. */
    CHECK(QlxPdfStructure_NodeList_Get(adding, 1) == NULL && FailedWith(3));
    /* A tree has one parent per element and no cycle. */
    CHECK(!QlxPdfStructure_NodeList_Add(adding, section) && FailedWith(3));
    {
        TQlxPdfStructure_NodeList* own = QlxPdfStructure_Node_GetChildren(section);
        TQlxPdfStructure_Node* loose = QlxPdfStructure_Node_NewA("Div", document, NULL);
        TQlxPdfStructure_Node* inner = QlxPdfStructure_Node_NewA("P", document, NULL);
        TQlxPdfStructure_NodeList* loose_children = QlxPdfStructure_Node_GetChildren(loose);
        TQlxPdfStructure_NodeList* inner_children = QlxPdfStructure_Node_GetChildren(inner);
        CHECK(QlxPdfStructure_NodeList_Add(loose_children, inner));
        /* inner is already below loose, so this would close a circle. Neither node is linked to
           the tree, so the rule also holds for loose parts. */
        CHECK(!QlxPdfStructure_NodeList_Add(inner_children, loose) && FailedWith(3) &&
              LastMessageIs("The structure node cannot be added below itself."));
        CHECK(!QlxPdfStructure_NodeList_Add(own, root) && FailedWith(3));
        Qlx_Release(inner_children);
        Qlx_Release(loose_children);
        Qlx_Release(inner);
        Qlx_Release(loose);
        Qlx_Release(own);
    }

    CHECK(QlxPdfStructure_Node_SetBoundingBox(section, &box));
    CHECK(QlxPdfStructure_Node_GetBoundingBox(section, &read) && read.left == 10 && read.bottom == 20 &&
          read.right == 110 && read.top == 220);
    CHECK(!QlxPdfStructure_Node_SetBoundingBox(section, &bad) && FailedWith(3));
    CHECK(!QlxPdfStructure_Node_SetBoundingBox(section, &infinite) && FailedWith(3));
    /* Neither refused box has touched the stored one: bottom is still 20, where the second refused
       box had minus infinity. */
    CHECK(QlxPdfStructure_Node_GetBoundingBox(section, &read) && read.bottom == 20);
    CHECK(!QlxPdfStructure_Node_GetBoundingBox(section, NULL) && FailedWith(3));
    /* The Document node never got a box. False with code 0 means "none set", unlike the NULL
       target before it, which is an error. */
    CHECK(!QlxPdfStructure_Node_GetBoundingBox(root_child, &read) && FailedWith(0));

    CHECK(QlxPdfStructure_Node_SetStringAttributeA(section, "Placement", "Block"));
    CHECK(QlxPdfStructure_Node_GetStringAttributeA(section, "Placement", narrow, sizeof narrow) == 6 &&
          strcmp(narrow, "Block") == 0);
    CHECK(QlxPdfStructure_Node_SetStringAttributeW(section, W("Höhe"), W("Größe")));
    /* "Größe" takes 5 units and a zero, 6 in all, and fits the 8 units of text. */
    CHECK(QlxPdfStructure_Node_GetStringAttributeW(section, W("Höhe"), text, 8) == 6 &&
          SameUnits(text, W("Größe")));
    CHECK(QlxPdfStructure_Node_GetStringAttributeA(section, "Absent", narrow, sizeof narrow) == 0 &&
          FailedWith(0));
    CHECK(QlxPdfStructure_Node_GetStringAttributeA(section, NULL, narrow, sizeof narrow) == 0 &&
          FailedWith(3));

    CHECK(QlxPdfStructure_Node_GetAlternateTextW(section, text, 8) == 0 && FailedWith(0));
    CHECK(QlxPdfStructure_Node_SetAlternateTextW(section, W("Sieben")));
    CHECK(QlxPdfStructure_Node_GetAlternateTextW(section, NULL, 0) == 7);
    /* "Sieben" needs 7 units, so 6 are too few by just the terminating zero. Nothing is returned
       and no error is set. */
    CHECK(QlxPdfStructure_Node_GetAlternateTextW(section, text, 6) == 0 && FailedWith(0));
    CHECK(!QlxPdfStructure_Node_SetActualTextA(section, NULL) && FailedWith(3));
    /* An empty language is accepted, while NULL is refused for the texts around it. It reads back
       as length 0, the same as a language that was never set. */
    CHECK(QlxPdfStructure_Node_SetLanguageA(section, ""));
    CHECK(QlxPdfStructure_Node_GetLanguageA(section, narrow, sizeof narrow) == 0 && FailedWith(0));
    CHECK(!QlxPdfStructure_Node_SetTagA(section, NULL) && FailedWith(3));
    CHECK(QlxPdfStructure_Node_SetTagA(section, "Sect"));
    CHECK(QlxPdfStructure_Node_SetPage(section, NULL) && FailedWith(0));

    /* Tagged content leaves an element no element children. */
    {
        TQlxGeomReal_Size size = {100, 100};
        TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
        TQlxPdfStructure_Node* leaf = QlxPdfStructure_Node_NewA("P", document, page);
        TQlxPdfStructure_Node* child = QlxPdfStructure_Node_NewA("Span", document, page);
        TQlxPdfStructure_NodeList* leafChildren;
        TQlxPdfContent_ContentGenerator* generator = Generator(page);
        /* An empty language is accepted here as well; the other calls pass NULL for none. */
        CHECK(QlxPdfContent_ContentGenerator_TagAsA(generator, leaf, ""));
        CHECK(!QlxPdfContent_ContentGenerator_TagAsA(generator, root, NULL) && FailedWith(3));
        CHECK(!QlxPdfContent_ContentGenerator_TagAsA(generator, NULL, NULL) && FailedWith(3));
        {
            TQlxSys_StreamDescriptor otherMemory;
            TQlxPdf_Document* other = CreateInMemory(&otherMemory);
            TQlxPdfStructure_Node* foreign = QlxPdfStructure_Node_NewA("P", other, NULL);
            CHECK(!QlxPdfContent_ContentGenerator_TagAsA(generator, foreign, NULL) && FailedWith(3) &&
                  LastMessageIs("The structure node belongs to a different document."));
            /* The list applies the same rule as the generator: a node can be used only within its
               own document. */
            CHECK(!QlxPdfStructure_NodeList_Add(adding, foreign) && FailedWith(3));
            Qlx_Release(foreign);
            CHECK(QlxPdf_Document_Close(other));
            QlxSys_MemoryStreamDescriptor_Close(&otherMemory);
        }
        CHECK(QlxPdfContent_ContentGenerator_TagAsArtifact(generator, 7) && FailedWith(0));
        CHECK(!QlxPdfContent_ContentGenerator_AppendContentElement(generator, NULL) && FailedWith(3));
        /* Closing gives back a reference: the one kept here shows the
         * closed generator refused. */
        Qlx_AddRef(generator);
        CHECK(QlxPdfContent_ContentGenerator_Close(generator));
        CHECK(!QlxPdfContent_ContentGenerator_StopTagging(generator) && FailedWith(2));
        leafChildren = QlxPdfStructure_Node_GetChildren(leaf);
        /* The addition succeeds although leaf already holds tagged content from the closed
           generator. */
        CHECK(QlxPdfStructure_NodeList_Add(leafChildren, child));
        /* The element added beside the leaf's marked content is its child. */
        CHECK(QlxPdfStructure_NodeList_GetCount(leafChildren) == 1);
        Qlx_Release(leafChildren);
        /* Gives back the reference added before the close; the close gave back the one from
           Generator. */
        Qlx_Release(generator);
        Qlx_Release(child);
        Qlx_Release(leaf);
        Qlx_Release(page);
    }

    Qlx_Release(parent);
    Qlx_Release(got);
    Qlx_Release(section);
    Qlx_Release(adding);
    Qlx_Release(before);
    Qlx_Release(root);
    Qlx_Release(root_child);
    Qlx_Release(again);
    /* tree is the one structure handle still held here, so that the check below can show what it
       answers once the document is closed. */
    CHECK(QlxPdf_Document_Close(document));
    /* Handles close with their document. */
    CHECK(QlxPdfStructure_Tree_GetChildren(tree) == NULL && FailedWith(2));
    Qlx_Release(tree);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

/* An opened document's tree is read only, and a created document that has
 * a tree of its own refuses pages copied with their structure. */
static void CheckOpenedAndCopied(const char* path) {
    /* FILE has to have a structure tree with at least one node at the top, as the checks below
       work on the first one. */
    TQlxPdf_Document* input = OpenFile(path);
    TQlxPdfStructure_Tree* tree = QlxPdfStructure_Tree_New(input);
    TQlxPdfStructure_Node* first;
    TQlxPdfStructure_NodeList* children;
    TQlxPdfStructure_RoleMap* map;
    TQlxGeomReal_Rectangle box = {0, 0, 1, 1};
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* output;
    TQlxPdfStructure_Tree* created;
    TQlxPdf_PageList* pages;
    TQlxPdf_PageList* outputPages;
    TQlxPdf_PageCopyOptions* options;
    CHECK(tree != NULL);
    children = QlxPdfStructure_Tree_GetChildren(tree);
    first = QlxPdfStructure_NodeList_Get(children, 0);
    CHECK(first != NULL);
    CHECK(!QlxPdfStructure_Node_SetTagA(first, "P") && FailedWith(2));
    CHECK(!QlxPdfStructure_Node_SetBoundingBox(first, &box) && FailedWith(2));
    /* The list belongs to a read-only tree, so the call fails with code 2, the same code as for
       changes to a node. */
    CHECK(!QlxPdfStructure_NodeList_Add(children, first) && FailedWith(2));
    CHECK(QlxPdfStructure_Node_NewA("P", input, NULL) == NULL && FailedWith(3));
    map = QlxPdfStructure_Tree_GetRoleMap(tree);
    /* The file may have no role map, and the check is then left out. A refused change to the map
       gives code 3, not the 2 of nodes and lists. */
    if (map != NULL) {
        CHECK(!QlxPdfStructure_RoleMap_SetA(map, "Mine", "P") && FailedWith(3));
        Qlx_Release(map);
    }

    /* Form fields and signatures removed; structure is copied. */
    options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    output = CreateInMemory(&memory);
    /* Creating the tree before the copy is what causes the refusal below; it needs no content for
       that. */
    created = QlxPdfStructure_Tree_New(output);
    pages = QlxPdf_Document_GetPages(input);
    outputPages = QlxPdf_Document_GetPages(output);
    CHECK(QlxPdf_PageList_Copy(output, pages, options) == NULL && FailedWith(3) &&
          LastMessageIs("The document has a user created structure tree."));
    /* A refused copy leaves the output without pages. */
    CHECK(QlxPdf_PageList_GetCount(outputPages) == 0);
    Qlx_Release(outputPages);
    Qlx_Release(pages);
    Qlx_Release(created);
    CHECK(QlxPdf_Document_Close(output));
    /* output and memory are used again for the second case, so the first pair has to be closed
       before this point. */
    QlxSys_MemoryStreamDescriptor_Close(&memory);

    /* The reverse: a tree is refused once pages came with their structure. */
    output = CreateInMemory(&memory);
    pages = QlxPdf_Document_GetPages(input);
    {
        /* The copied pages are never added to the output. The copy alone already rules out a tree
           for that document. */
        TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, options);
        CHECK(copied != NULL);
        Qlx_Release(copied);
    }
    CHECK(QlxPdfStructure_Tree_New(output) == NULL && FailedWith(3) &&
          LastMessageIs("Structure trees can only be created on documents where no logical structure has "
                        "been copied across"));
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(output));
    QlxSys_MemoryStreamDescriptor_Close(&memory);

    /* Released only here because both copies use the same options. */
    Qlx_Release(options);
    Qlx_Release(first);
    Qlx_Release(children);
    Qlx_Release(tree);
    CHECK(QlxPdfStructure_Tree_New(NULL) == NULL && FailedWith(3));
    CHECK(QlxPdf_Document_Close(input));
    QlxSys_PathStreamDescriptor_Close(&g_input);
}

/* A document without tree reads none; its empty tree, once created, gets a
 * Document node. */
static void CheckWithoutTree(void) {
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document = CreateInMemory(&memory);
    TQlxGeomReal_Size size = {100, 100};
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    TQlxPdf_Document* opened;
    TQlxSys_StreamDescriptor copy;
    char buffer[65536];
    int64_t read;
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(page);
    Qlx_Release(pages);
    /* The file is complete in memory only after the close, so its bytes can be read from the
       stream only from here on. */
    CHECK(QlxPdf_Document_Close(document));
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&copy));
    /* Writing has moved the stream's position, so the copy has to start again from 0 to get the
       whole file. */
    QlxSys_StreamDescriptor_Seek(&memory, 0);
    /* Copies in pieces of up to 64 KB until a read gives 0 or less, so the file may be larger than
       the buffer. */
    while ((read = QlxSys_StreamDescriptor_Read(&memory, buffer, sizeof buffer)) > 0)
        QlxSys_StreamDescriptor_Write(&copy, buffer, (size_t)read);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    opened = QlxPdf_Document_OpenA(&copy, NULL);
    CHECK(opened != NULL);
    /* An opened document without structure is refused a tree, while a created one gets a new tree
       from the same call, as in Build. */
    CHECK(QlxPdfStructure_Tree_New(opened) == NULL && FailedWith(3) &&
          LastMessageIs("Failied to read or create the document logical structure"));
    CHECK(QlxPdf_Document_Close(opened));
    QlxSys_MemoryStreamDescriptor_Close(&copy);
}

/* The tests share no document, so a failure in one does not hide the others. Only
   CheckOpenedAndCopied uses the file. */
static int Checks(const char* path) {
    CheckRoleMapRules();
    CheckNonAsciiTypes();
    CheckNodes();
    CheckOpenedAndCopied(path);
    CheckWithoutTree();
    return CHECK_RESULT();
}

/* argc counts the program name, so build needs 4 and the other modes 3. A wrong count or an
   unknown mode ends in the usage line and exit code 2. */
int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
    /* Takes a single file, because what the checks write goes to memory streams. */
    if (argc == 3 && strcmp(argv[1], "checks") == 0) return Checks(argv[2]);
    fprintf(stderr, "usage: %s build FONT OUT | read FILE | checks FILE\n", argv[0]);
    return 2;
}
