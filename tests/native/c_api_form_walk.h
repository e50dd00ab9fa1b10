/* A walk over a document's form-field tree, for the C test programs: every
 * node below a field-node map, depth first, with its qualified name. The
 * form model bounds the depth of the trees it loads, so the recursion is
 * bounded too. */
#ifndef C_API_FORM_WALK_H
#define C_API_FORM_WALK_H

#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Called for each node with its qualified name (zero-terminated UTF-16)
 * and its depth below the top-level map. */
typedef void (*TFieldNodeVisitor)(TQlxPdfForms_FieldNode* node, const unsigned short* name, int depth,
                                  void* context);

/* The qualified name of a child: prefix "." key, or key at the top; to be
 * freed. */
static inline unsigned short* QualifiedFieldName(const unsigned short* prefix, TQlxPdfForms_FieldNodeMap* map,
                                                 int position) {
    size_t head = 0, key = QlxPdfForms_FieldNodeMap_GetKeyW(map, position, NULL, 0);
    unsigned short* name;
    while (prefix != NULL && prefix[head] != 0) ++head;
    name = malloc((head + 1 + key + 1) * sizeof *name);
    if (head > 0) memcpy(name, prefix, head * sizeof *name);
    if (head > 0) name[head++] = '.';
    name[head] = 0;
    if (key > 0) CHECK(QlxPdfForms_FieldNodeMap_GetKeyW(map, position, name + head, key) == key);
    return name;
}

/* Visits every node below map, a parent before its children. */
static inline void WalkFieldNodes(TQlxPdfForms_FieldNodeMap* map, const unsigned short* prefix, int depth,
                                  TFieldNodeVisitor visit, void* context) {
    int end = QlxPdfForms_FieldNodeMap_GetEnd(map), position;
    CHECK(QlxPdfForms_FieldNodeMap_GetBegin(map) == 0 && QlxPdfForms_FieldNodeMap_GetSize(map) == end);
    for (position = 0; position < end; position = QlxPdfForms_FieldNodeMap_GetNext(map, position)) {
        TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(map, position);
        unsigned short* name;
        if (node == NULL) continue;
        name = QualifiedFieldName(prefix, map, position);
        visit(node, name, depth, context);
        if (QlxPdfForms_FieldNode_GetType(node) == QLX_FIELD_NODE_SUB_FORM) {
            TQlxPdfForms_FieldNodeMap* children =
                QlxPdfForms_SubForm_GetChildren((TQlxPdfForms_SubForm*)node);
            WalkFieldNodes(children, name, depth + 1, visit, context);
            Qlx_Release(children);
        }
        free(name);
        Qlx_Release(node);
    }
}

#endif
