// Optional content of a document: the groups and labels of its viewer order,
// and the membership of content in them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

// Whether content of an optional-content membership is visible, the
// expression over group positions that decides it (as text, as "!0 && !1")
// and the positions of the groups involved.
struct COptionalContentMembership {
    bool visible = true;
    std::string expression;
    std::vector<std::uint64_t> groups;
};

// One entry of a document's list of optional-content groups and labels of
// the viewer's order tree; its position in the list is its group number.
class COCG {
public:
    // A group for a dictionary (named by its "Name", hidden until the
    // configuration says otherwise), else a label of the object's text
    // (shown).
    explicit COCG(const CObjectPtr& object);
    COCG(const COCG&) = delete;
    COCG& operator=(const COCG&) = delete;
    virtual ~COCG() = default;

    // Null for the empty name.
    const unsigned short* GetName() const { return m_name; }
    bool GetVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool GetLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }
    // Nesting depth in the order tree (0 at the top), -1 outside it.
    int GetLevel() const { return m_nLevel; }
    void SetLevel(int level) { m_nLevel = level; }
    // Whether the entry is a label rather than a group dictionary.
    bool GetLabel() const;
    const CObjectPtr& GetObject() const { return m_pObject; }

private:
    CObjectPtr m_pObject;
    CTextString m_name;
    int m_nLevel = -1;
    bool m_bVisible;
    bool m_bLocked = false;
};

using COCGList = std::vector<std::unique_ptr<COCG>>;

// Orders entries by the order tree: the groups and labels it names come
// first, depth first with their nesting level, each group once at its first
// place; the groups it does not name follow. Labels are new entries. Arrays
// met again (a cycle) or nested too deep are logged and skipped.
void TraverseOCGOrder(const CObjectPtr& order, COCGList& entries);

}  // namespace PDF
