// The structure path through the C interface that c_api_structure_fuzzer
// feeds: the input opened from memory, its structure tree walked through
// the node lists (up to bounds), every node's tag, texts, page, bounding
// box, attribute and parent read, the document node looked for, and the
// role map walked and looked up by its own keys. The interface's promises
// are checked and abort when broken: a tree is given or refused with code
// 3, a listed index gives a node, reads of an element give code 0, a walk
// of the role map takes as many steps as it has entries and finds each key
// where it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Nodes read in all: a small input may list one element many times, and
// every one costs its reads; and the levels walked.
constexpr int kStructureNodes = 5000;
constexpr int kStructureLevels = 256;

// Reads a text through the size query, as a host does.
template <class C>
void ReadText(std::size_t (*get)(TQlxPdfStructure_Node*, C*, std::size_t), TQlxPdfStructure_Node* node) {
    const std::size_t length = get(node, nullptr, 0);
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    std::vector<C> buffer(length + 1);
    get(node, buffer.data(), buffer.size());
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
}

inline void ReadNode(TQlxPdfStructure_Node* node) {
    ReadText(QlxPdfStructure_Node_GetTagW, node);
    ReadText(QlxPdfStructure_Node_GetTagA, node);
    ReadText(QlxPdfStructure_Node_GetAlternateTextW, node);
    ReadText(QlxPdfStructure_Node_GetActualTextA, node);
    ReadText(QlxPdfStructure_Node_GetLanguageW, node);
    ReadText(QlxPdfStructure_Node_GetAbbreviationA, node);
    TQlxGeomReal_Rectangle box;
    QlxPdfStructure_Node_GetBoundingBox(node, &box);
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    char placement[64];
    QlxPdfStructure_Node_GetStringAttributeA(node, "Placement", placement, sizeof placement);
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    TQlxPdf_Page* page = QlxPdfStructure_Node_GetPage(node);
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    Qlx_Release(page);
    TQlxPdfStructure_Node* parent = QlxPdfStructure_Node_GetParent(node);
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    Qlx_Release(parent);
}

inline void WalkNodes(TQlxPdfStructure_NodeList* list, int level, int& budget) {
    const int count = QlxPdfStructure_NodeList_GetCount(list);
    Require(count >= 0);
    for (int index = 0; index < count && budget > 0; ++index, --budget) {
        TQlxPdfStructure_Node* node = QlxPdfStructure_NodeList_Get(list, index);
        Require(node != nullptr);
        ReadNode(node);
        if (level < kStructureLevels) {
            TQlxPdfStructure_NodeList* children = QlxPdfStructure_Node_GetChildren(node);
            Require(children != nullptr);
            WalkNodes(children, level + 1, budget);
            Qlx_Release(children);
        }
        Qlx_Release(node);
    }
}

inline void WalkRoleMap(TQlxPdfStructure_Tree* tree) {
    TQlxPdfStructure_RoleMap* map = QlxPdfStructure_Tree_GetRoleMap(tree);
    if (map == nullptr) {
        Require(Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
        return;
    }
    const int count = QlxPdfStructure_RoleMap_GetCount(map);
    const int end = QlxPdfStructure_RoleMap_GetEnd(map);
    int steps = 0;
    for (int position = QlxPdfStructure_RoleMap_GetBegin(map); position != end && steps <= count;
         position = QlxPdfStructure_RoleMap_GetNext(map, position), ++steps) {
        unsigned short key[256];
        char value[256];
        const std::size_t length = QlxPdfStructure_RoleMap_GetKeyW(map, position, key, 256);
        Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        if (length > 0) Require(QlxPdfStructure_RoleMap_GetW(map, key) == position);
        QlxPdfStructure_RoleMap_GetValueA(map, position, value, sizeof value);
        Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    }
    Require(steps == count);
    Qlx_Release(map);
}

inline int FuzzStructure(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            TQlxPdfStructure_Tree* tree = QlxPdfStructure_Tree_New(document);
            Require(tree != nullptr || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
            if (tree != nullptr) {
                TQlxPdfStructure_NodeList* children = QlxPdfStructure_Tree_GetChildren(tree);
                int budget = kStructureNodes;
                WalkNodes(children, 1, budget);
                Qlx_Release(children);
                TQlxPdfStructure_Node* top = QlxPdfStructure_Tree_GetDocumentNode(tree);
                Require(top != nullptr || Qlx_GetLastError() == QLX_ERROR_SUCCESS ||
                        Qlx_GetLastError() == QLX_ERROR_NOT_FOUND);
                Qlx_Release(top);
                WalkRoleMap(tree);
                Qlx_Release(tree);
            }
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
