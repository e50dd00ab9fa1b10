/* C interface of libCalvorin_Gantrel: the logical structure tree, its role
 * map, and tagging generated content.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_STRUCTURE_H
#define CALVORIN_GANTREL_C_STRUCTURE_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Structure tree and nodes ----------------------------------------------------
 * The tree of an opened document is read only; a created document's tree
 * is made on first request and then excludes copying pages with their
 * structure (and the reverse). A node stands for a structure element, or
 * for the tree root (a parent of the root's children), which has no tag,
 * page, texts or attributes (code 3). A node made with
 * QlxPdfStructure_Node_NewA or _NewW joins the tree only when added to a
 * node list. Every handle is a child of the document.
 *
 * Text. Tags and role-map entries are written as UTF-8 whatever the
 * variant, so that a tag and the role-map key it is mapped under match:
 * the A variants convert through the process locale (code 3 for text it
 * cannot decode), the W variants from UTF-16. Texts (alternate and actual
 * text, language, abbreviation) are written as PDF text strings. String
 * attributes are written as names: the A variant stores the bytes given,
 * the W variant UTF-8; the W getter reads UTF-8.
 *
 * Invalid handles: code 2; a setter on a node of a document that is not
 * being created: code 2 as well. */

typedef struct TQlxPdfStructure_Tree TQlxPdfStructure_Tree;
typedef struct TQlxPdfStructure_Node TQlxPdfStructure_Node;
typedef struct TQlxPdfStructure_NodeList TQlxPdfStructure_NodeList;
typedef struct TQlxPdfStructure_RoleMap TQlxPdfStructure_RoleMap;

/* The document's tree: read from an opened document, created (or the one
 * already there) for a created document. Code 3 for an invalid document,
 * for a created document into which pages were copied with their structure
 * ("Structure trees can only be created on documents where no logical
 * structure has been copied across") and for a tree that cannot be read
 * ("Failied to read or create the document logical structure"). */
TQlxPdfStructure_Tree* QlxPdfStructure_Tree_New(TQlxPdf_Document* document);
TQlxPdfStructure_NodeList* QlxPdfStructure_Tree_GetChildren(TQlxPdfStructure_Tree* tree);
/* The first child of the root tagged exactly "Document"; code 5 when the
 * root has children but none so tagged. A created document's empty tree
 * gets one; an opened document's empty tree has none (NULL, code 0). */
TQlxPdfStructure_Node* QlxPdfStructure_Tree_GetDocumentNode(TQlxPdfStructure_Tree* tree);

/* A new element of a created document, not yet in the tree, on the page
 * when one of the document is given (else without page). Code 3 for an
 * invalid document, one not being created, and a missing or empty tag. */
TQlxPdfStructure_Node* QlxPdfStructure_Node_NewA(const char* tag, TQlxPdf_Document* document,
                                                 TQlxPdf_Page* page);
TQlxPdfStructure_Node* QlxPdfStructure_Node_NewW(const unsigned short* tag, TQlxPdf_Document* document,
                                                 TQlxPdf_Page* page);
/* The structure type. A tag that is not UTF-8 gives 0. */
size_t QlxPdfStructure_Node_GetTagW(TQlxPdfStructure_Node* node, unsigned short* buffer, size_t size);
size_t QlxPdfStructure_Node_GetTagA(TQlxPdfStructure_Node* node, char* buffer, size_t size);
/* Code 3 for a missing tag; an empty tag is stored. */
bool QlxPdfStructure_Node_SetTagA(TQlxPdfStructure_Node* node, const char* tag);
bool QlxPdfStructure_Node_SetTagW(TQlxPdfStructure_Node* node, const unsigned short* tag);
/* NULL changes nothing. Whether the document is being created is not
 * checked. Code 3 for an invalid page or one of another document ("The
 * page object belongs to a different document."). The node keeps a
 * reference to the page until the node is closed. */
bool QlxPdfStructure_Node_SetPage(TQlxPdfStructure_Node* node, TQlxPdf_Page* page);
/* A new page handle; NULL, code 0, without page or for a page not (yet)
 * in the document's page list. */
TQlxPdf_Page* QlxPdfStructure_Node_GetPage(TQlxPdfStructure_Node* node);

/* Alt, ActualText, Lang and E. Setters: code 3 for a missing text (an empty
 * one is stored). Getters: 0, code 0, for an absent or empty entry. */
bool QlxPdfStructure_Node_SetAlternateTextA(TQlxPdfStructure_Node* node, const char* text);
bool QlxPdfStructure_Node_SetAlternateTextW(TQlxPdfStructure_Node* node, const unsigned short* text);
size_t QlxPdfStructure_Node_GetAlternateTextA(TQlxPdfStructure_Node* node, char* buffer, size_t size);
size_t QlxPdfStructure_Node_GetAlternateTextW(TQlxPdfStructure_Node* node, unsigned short* buffer,
                                              size_t size);
bool QlxPdfStructure_Node_SetActualTextA(TQlxPdfStructure_Node* node, const char* text);
bool QlxPdfStructure_Node_SetActualTextW(TQlxPdfStructure_Node* node, const unsigned short* text);
size_t QlxPdfStructure_Node_GetActualTextA(TQlxPdfStructure_Node* node, char* buffer, size_t size);
size_t QlxPdfStructure_Node_GetActualTextW(TQlxPdfStructure_Node* node, unsigned short* buffer, size_t size);
bool QlxPdfStructure_Node_SetLanguageA(TQlxPdfStructure_Node* node, const char* text);
bool QlxPdfStructure_Node_SetLanguageW(TQlxPdfStructure_Node* node, const unsigned short* text);
size_t QlxPdfStructure_Node_GetLanguageA(TQlxPdfStructure_Node* node, char* buffer, size_t size);
size_t QlxPdfStructure_Node_GetLanguageW(TQlxPdfStructure_Node* node, unsigned short* buffer, size_t size);
bool QlxPdfStructure_Node_SetAbbreviationA(TQlxPdfStructure_Node* node, const char* text);
bool QlxPdfStructure_Node_SetAbbreviationW(TQlxPdfStructure_Node* node, const unsigned short* text);
size_t QlxPdfStructure_Node_GetAbbreviationA(TQlxPdfStructure_Node* node, char* buffer, size_t size);
size_t QlxPdfStructure_Node_GetAbbreviationW(TQlxPdfStructure_Node* node, unsigned short* buffer,
                                             size_t size);

/* BBox [left bottom right top], written into the element and into its
 * attributes A; read from the element, else from A. Getter: false, code 0,
 * without one; code 3 for a missing rectangle. Setter: code 3 for a missing
 * rectangle or a side that is not finite. */
bool QlxPdfStructure_Node_GetBoundingBox(TQlxPdfStructure_Node* node, TQlxGeomReal_Rectangle* box);
bool QlxPdfStructure_Node_SetBoundingBox(TQlxPdfStructure_Node* node, const TQlxGeomReal_Rectangle* box);
/* An entry of the attributes A, written as a name. Getter: a name's bytes
 * or a string's UTF-8 text; 0, code 0, without the entry; code 3 for a
 * missing name or an entry of another kind. */
bool QlxPdfStructure_Node_SetStringAttributeA(TQlxPdfStructure_Node* node, const char* name,
                                              const char* value);
bool QlxPdfStructure_Node_SetStringAttributeW(TQlxPdfStructure_Node* node, const unsigned short* name,
                                              const unsigned short* value);
size_t QlxPdfStructure_Node_GetStringAttributeA(TQlxPdfStructure_Node* node, const char* name, char* buffer,
                                                size_t size);
size_t QlxPdfStructure_Node_GetStringAttributeW(TQlxPdfStructure_Node* node, const unsigned short* name,
                                                unsigned short* buffer, size_t size);

/* The children that are elements, as they are now: a list does not follow
 * later additions but its own. An element whose kids also hold marked
 * content (tagged content) lists none. */
TQlxPdfStructure_NodeList* QlxPdfStructure_Node_GetChildren(TQlxPdfStructure_Node* node);
/* The parent element or the root; NULL, code 0, for a node not in a tree;
 * code 3 for the root. */
TQlxPdfStructure_Node* QlxPdfStructure_Node_GetParent(TQlxPdfStructure_Node* node);

/* -1 for an invalid list. */
int QlxPdfStructure_NodeList_GetCount(TQlxPdfStructure_NodeList* list);
/* A new node; code 3 "Index out of bounds.". */
TQlxPdfStructure_Node* QlxPdfStructure_NodeList_Get(TQlxPdfStructure_NodeList* list, int index);
/* Appends the node's element to the owner's kids, setting its parent; the
 * list then shows the owner's children anew. Code 2 for a document not
 * being created; code 3 for a node missing, invalid or over the root, of
 * another document, already in a tree, or the owner or one of its
 * ancestors. */
bool QlxPdfStructure_NodeList_Add(TQlxPdfStructure_NodeList* list, TQlxPdfStructure_Node* node);

/* ---- Role map ----------------------------------------------------------------------
 * The custom structure types of the tree mapped to the types they stand
 * for. Positions are those of the map's dictionary, from the begin
 * position to the end position (at least the count); an insertion may move
 * them. A created document's tree gets an empty map on request; an opened
 * document's tree without one gives none (code 2). Changes: code 3 on an
 * opened document. */

/* Code 3 for an invalid tree. */
TQlxPdfStructure_RoleMap* QlxPdfStructure_Tree_GetRoleMap(TQlxPdfStructure_Tree* tree);
int QlxPdfStructure_RoleMap_GetCount(TQlxPdfStructure_RoleMap* map);
int QlxPdfStructure_RoleMap_GetSize(TQlxPdfStructure_RoleMap* map);
int QlxPdfStructure_RoleMap_GetBegin(TQlxPdfStructure_RoleMap* map);
int QlxPdfStructure_RoleMap_GetEnd(TQlxPdfStructure_RoleMap* map);
/* Any negative position gives the begin position; one at or past the end
 * gives the end. */
int QlxPdfStructure_RoleMap_GetNext(TQlxPdfStructure_RoleMap* map, int position);
/* The position of the key; -1 with code 5 when absent, 3 for NULL. */
int QlxPdfStructure_RoleMap_GetA(TQlxPdfStructure_RoleMap* map, const char* key);
int QlxPdfStructure_RoleMap_GetW(TQlxPdfStructure_RoleMap* map, const unsigned short* key);
/* Code 5 at a position without entry; a key or value that is not UTF-8
 * gives 0, code 0; a value that is no name gives code 2. */
size_t QlxPdfStructure_RoleMap_GetKeyA(TQlxPdfStructure_RoleMap* map, int position, char* buffer,
                                       size_t size);
size_t QlxPdfStructure_RoleMap_GetKeyW(TQlxPdfStructure_RoleMap* map, int position, unsigned short* buffer,
                                       size_t size);
size_t QlxPdfStructure_RoleMap_GetValueA(TQlxPdfStructure_RoleMap* map, int position, char* buffer,
                                         size_t size);
size_t QlxPdfStructure_RoleMap_GetValueW(TQlxPdfStructure_RoleMap* map, int position, unsigned short* buffer,
                                         size_t size);
/* Maps key to value, replacing an entry under key. Code 3 for a missing
 * key or value or the two equal, and with a text for a value that is
 * neither a standard type nor a key of the map ("New tag definitions
 * should map to a tag name that is either defined in the present RoleMap or
 * in the PDF standard."), a key that is a standard type ("The reserved
 * tags from the PDF standard are not allowed to be used as tag names
 * in a RoleMap.") and a mapping that would close a cycle ("Circular
 * reference of tag names."); code 2 when a mapping met on the way is no
 * name. A refused mapping leaves the map as it was. */
bool QlxPdfStructure_RoleMap_SetW(TQlxPdfStructure_RoleMap* map, const unsigned short* key,
                                  const unsigned short* value);
bool QlxPdfStructure_RoleMap_SetA(TQlxPdfStructure_RoleMap* map, const char* key, const char* value);
/* The same for the key at the position; code 3 without one there. */
bool QlxPdfStructure_RoleMap_SetValueW(TQlxPdfStructure_RoleMap* map, int position,
                                       const unsigned short* value);
bool QlxPdfStructure_RoleMap_SetValueA(TQlxPdfStructure_RoleMap* map, int position, const char* value);

/* ---- Tagging generated content --------------------------------------------------
 * A page's content handles and generators share the page's marked-content
 * tagger: identifiers count up across all of them, and each tagging call
 * first ends the sequence open on the page. The elements tagged make the
 * document's parent tree when it is closed, which needs the document's tree
 * (QlxPdfStructure_Tree_New): without one the close fails with code 4. The
 * content of a group cannot be tagged (code 3). */

typedef int32_t TQlxPdfContent_ArtifactType;
enum {
    QLX_ARTIFACT_PLAIN = 0,
    QLX_ARTIFACT_BACKGROUND = 1,
    QLX_ARTIFACT_LAYOUT = 2,
    QLX_ARTIFACT_PAGE = 3,
    QLX_ARTIFACT_PAGINATION = 4,
};

/* What follows becomes content of the node's element, in the language when
 * one is given (NULL or empty: none). Code 3 for a node missing, invalid,
 * over the root or of another document ("The structure node belongs to a
 * different document."), and with the refusal's text for a tag that is no
 * standard type and not in the role map, or an element whose kids hold
 * elements. */
bool QlxPdfContent_ContentGenerator_TagAsA(TQlxPdfContent_ContentGenerator* generator,
                                           TQlxPdfStructure_Node* node, const char* language);
bool QlxPdfContent_ContentGenerator_TagAsW(TQlxPdfContent_ContentGenerator* generator,
                                           TQlxPdfStructure_Node* node, const unsigned short* language);
/* What follows is an artifact of the type; another type writes nothing and
 * succeeds. */
bool QlxPdfContent_ContentGenerator_TagAsArtifact(TQlxPdfContent_ContentGenerator* generator,
                                                  TQlxPdfContent_ArtifactType type);
/* Ends the sequence open on the page, if any. */
bool QlxPdfContent_ContentGenerator_StopTagging(TQlxPdfContent_ContentGenerator* generator);
/* Writes a content element of the generator's document (one copied with
 * QlxPdfContent_ContentElement_Copy) in the states it was painted in. The
 * levels it opens stay open for the next element appended, so that elements
 * sharing states share them; any other operation of the generator but
 * tagging closes them first. Code 3 for an element missing, invalid or of
 * another document ("The content element object belongs to a different
 * document."), 10 with the core's text when it cannot be written. */
bool QlxPdfContent_ContentGenerator_AppendContentElement(TQlxPdfContent_ContentGenerator* generator,
                                                         TQlxPdfContent_ContentElement* element);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_STRUCTURE_H */
