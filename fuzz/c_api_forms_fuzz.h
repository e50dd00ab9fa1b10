// The form-field path through the C interface that c_api_forms_fuzzer
// feeds: the input opened from memory, its field tree walked through the
// field-node maps (up to bounds), every node's kind, names, flags and values
// read, the nodes near the top looked up by their qualified names, every
// field's and page's widgets read (flags and box); then every top-level
// field copied into a new document in memory, given values made from the
// input's (c_api_fieldkinds_fuzz.h) and inserted under its partial name,
// the pages copied with their widgets attached to the copies, written and
// reopened. The interface's promises are checked and abort when broken: a
// position inside a map gives a node or null with code 0, a listed index
// gives a widget, a widget's box is given or refused with code 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "c_api_fieldkinds_fuzz.h"
#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Nodes read in all, and the levels walked: a small input may name many
// nodes, and each costs a walk of its widgets.
constexpr int kFormNodes = 5000;
constexpr int kFormLevels = 256;
// A lookup copies the rest of the name at each level: only nodes this near
// the top are looked up, so that a deep tree costs no cubic time.
constexpr int kLookupLevels = 16;
// Pages whose widgets are read.
constexpr int kWidgetPages = 64;

inline void ReadWidget(TQlxPdfForms_Widget* widget) {
    TQlxGeomReal_Rectangle box;
    Require(QlxPdfForms_Widget_GetBoundingBox(widget, &box) || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
    QlxPdfForms_Widget_GetHidden(widget);
    QlxPdfForms_Widget_GetNoPrint(widget);
    QlxPdfForms_Widget_GetLocked(widget);
}

inline void ReadWidgets(TQlxPdfForms_WidgetList* widgets) {
    const int count = QlxPdfForms_WidgetList_GetCount(widgets);
    Require(count >= 0);
    for (int index = 0; index < count; ++index) {
        TQlxPdfForms_Widget* widget = QlxPdfForms_WidgetList_Get(widgets, index);
        Require(widget != nullptr);
        ReadWidget(widget);
        Qlx_Release(widget);
    }
}

inline void ReadNode(TQlxPdfForms_FieldNode* node) {
    char text[128];
    unsigned short units[128];
    QlxPdfForms_FieldNode_GetDisplayNameA(node, text, sizeof text);
    QlxPdfForms_FieldNode_GetExportNameW(node, units, 128);
    if (QlxPdfForms_FieldNode_GetType(node) == QLX_FIELD_NODE_SUB_FORM) return;
    auto* field = reinterpret_cast<TQlxPdfForms_Field*>(node);
    Require(QlxPdfForms_Field_GetType(field) == QlxPdfForms_FieldNode_GetType(node) - 2);
    QlxPdfForms_Field_GetReadOnly(field);
    QlxPdfForms_Field_GetRequired(field);
    QlxPdfForms_Field_GetDoNotExport(field);
    TQlxPdfForms_WidgetList* widgets = QlxPdfForms_Field_GetWidgets(field);
    ReadWidgets(widgets);
    Qlx_Release(widgets);
    ReadValues(node);
}

// The qualified name of the child at position below prefix.
inline std::vector<unsigned short> ChildName(const std::vector<unsigned short>& prefix,
                                             TQlxPdfForms_FieldNodeMap* map, int position) {
    std::vector<unsigned short> name(prefix);
    if (!name.empty()) name.back() = '.';
    const std::size_t key = QlxPdfForms_FieldNodeMap_GetKeyW(map, position, nullptr, 0);
    const std::size_t head = name.size();
    name.resize(head + (key > 0 ? key : 1));
    if (key > 0) QlxPdfForms_FieldNodeMap_GetKeyW(map, position, name.data() + head, key);
    name.back() = 0;
    return name;
}

inline void WalkNodes(TQlxPdfForms_FieldNodeMap* top, TQlxPdfForms_FieldNodeMap* map,
                      const std::vector<unsigned short>& prefix, int level, int& budget) {
    const int end = QlxPdfForms_FieldNodeMap_GetEnd(map);
    Require(end >= 0);
    for (int position = 0; position < end && budget > 0; ++position, --budget) {
        TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(map, position);
        Require(node != nullptr || Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        if (node == nullptr) continue;
        ReadNode(node);
        const std::vector<unsigned short> name = ChildName(prefix, map, position);
        if (level < kLookupLevels) {
            TQlxPdfForms_FieldNode* found = QlxPdfForms_FieldNodeMap_LookupW(top, name.data());
            if (found != nullptr) Qlx_Release(found);
        }
        if (level < kFormLevels && QlxPdfForms_FieldNode_GetType(node) == QLX_FIELD_NODE_SUB_FORM) {
            TQlxPdfForms_FieldNodeMap* children =
                QlxPdfForms_SubForm_GetChildren(reinterpret_cast<TQlxPdfForms_SubForm*>(node));
            WalkNodes(top, children, name, level + 1, budget);
            Qlx_Release(children);
        }
        Qlx_Release(node);
    }
}

inline void ReadForm(TQlxPdf_Document* document) {
    TQlxPdfForms_FieldNodeMap* top = QlxPdf_Document_GetFormFields(document);
    Require(top != nullptr);
    int budget = kFormNodes;
    WalkNodes(top, top, {}, 1, budget);
    Qlx_Release(top);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    const int count = QlxPdf_PageList_GetCount(pages);
    for (int index = 0; index < count && index < kWidgetPages; ++index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        // A page the page tree names but cannot give has no widgets.
        if (page == nullptr) continue;
        TQlxPdfForms_WidgetList* widgets = QlxPdf_Page_GetWidgets(page);
        ReadWidgets(widgets);
        Qlx_Release(widgets);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
}

// Every top-level field copied under its partial name (a name the tree
// cannot take is refused), then the pages with their widgets attached.
inline void CopyForm(TQlxPdf_Document* input) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return;
    TQlxPdf_Document* output = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdfForms_FieldNodeMap* from = QlxPdf_Document_GetFormFields(input);
    TQlxPdfForms_FieldNodeMap* to = QlxPdf_Document_GetFormFields(output);
    const int end = QlxPdfForms_FieldNodeMap_GetEnd(from);
    for (int position = 0; position < end && position < kFormNodes; ++position) {
        TQlxPdfForms_FieldNode* node = QlxPdfForms_FieldNodeMap_GetValue(from, position);
        if (node == nullptr) continue;
        TQlxPdfForms_FieldNode* copy = QlxPdfForms_FieldNode_Copy(output, node);
        if (copy != nullptr) {
            Require(QlxPdfForms_FieldNode_GetType(copy) == QlxPdfForms_FieldNode_GetType(node));
            SetValues(copy, static_cast<std::size_t>(position));
            const std::vector<unsigned short> name = ChildName({}, from, position);
            QlxPdfForms_FieldNodeMap_SetW(to, name.data(), copy);
            Qlx_Release(copy);
        }
        Qlx_Release(node);
    }
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 4);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* copies = QlxPdf_PageList_Copy(output, pages, options);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    if (copies != nullptr) {
        QlxPdf_PageList_AddRange(target, copies);
        Qlx_Release(copies);
    }
    Qlx_Release(target);
    Qlx_Release(pages);
    Qlx_Release(options);
    Qlx_Release(to);
    Qlx_Release(from);
    QlxPdf_Document_Close(output);
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenW(&memory, nullptr);
    if (reopened != nullptr) {
        ReadForm(reopened);
        QlxPdf_Document_Close(reopened);
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

inline int FuzzForms(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            ReadForm(document);
            CopyForm(document);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
