#include "radeze/bsecapi.h"

#include <ctime>
#include <utility>

namespace ZAZ {

namespace {

// Additions after which adding a child looks for released children: rare
// enough to keep adding constant-time, often enough to bound the pile.
constexpr std::uint16_t kAdditionsBeforeCleanupTest = 1024;
// Rows from which a children's set that is more than three quarters holes
// is compacted before an addition. A released child leaves a hole, so a
// long-lived parent of many short-lived handles (a document of every
// glyph's) would otherwise grow its set, and every search in it, without
// bound; a compaction follows at least three additions per row it keeps.
constexpr int kRowsBeforeCompaction = 1024;

std::int64_t NowInSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

IObject* AsObject(CAPIObject* handle) {
    return detail::ConvertObjectPointer<IObject>(handle);
}

// Visits the children in set order with their row indices, counted in walks
// meanwhile, which keeps the rows in place. The visitor may remove the child
// it is given: a removal leaves a hole that the walk skips.
template <class F>
void ForEachChild(const IObjectSet& children, std::uint16_t& walks, F&& visit) {
    struct TWalk {
        std::uint16_t& walks;
        ~TWalk() { --walks; }
    } walk{++walks};
    for (int i = children.GetBegin(); i != children.GetEnd(); i = children.GetNext(i))
        visit(dynamic_cast<CAPIObject*>(children.GetValue(i)), i);
}

}  // namespace

std::int64_t CAPIObject::s_cleanupScheduledTime = 0;
CReadWriteSection CAPIObject::s_cleanupScheduledSection;

CAPIObject::CAPIObject(CAPIObject* parent) {
    SetParent(parent);
}

CAPIObject::~CAPIObject() {
    DisconnectChildren();
}

bool CAPIObject::SetParent(CAPIObject* parent) {
    if (m_pParent != nullptr) return m_pParent == parent;
    if (!IsValidPointer(parent)) return true;
    m_pParent = parent;
    parent->DoAddChild(this);
    return true;
}

void CAPIObject::DisconnectChildren() {
    ForEachChild(m_children, m_nChildWalks, [](CAPIObject* child, int) { child->m_pParent = nullptr; });
    m_children.Clear();
}

bool CAPIObject::DoAddChild(CAPIObject* child) {
    if (!IsValidPointer(child)) return false;
    if (m_nAddedSinceCleanup++ > kAdditionsBeforeCleanupTest && IsCleanupDue()) RunCleanup();
    if (m_nChildWalks == 0 && m_children.GetEnd() >= kRowsBeforeCompaction &&
        m_children.GetCount() < m_children.GetEnd() / 4)
        m_children.Compact();
    return m_children.AddEntry(AsObject(child)) >= 0;
}

bool CAPIObject::DoRemoveChild(CAPIObject* child) {
    return m_children.Delete(AsObject(child));
}

void CAPIObject::DoCloseChildren() {
    ForEachChild(m_children, m_nChildWalks, [](CAPIObject* child, int) { child->DoClose(); });
}

unsigned CAPIObject::DoCleanupChildren() {
    unsigned removed = 0;
    ForEachChild(m_children, m_nChildWalks, [&](CAPIObject* child, int row) {
        if (child->OnGetRefCount() != 1) return;  // the caller still holds it
        child->DoClose();
        child->m_pParent = nullptr;
        m_children.DeleteAt(row);  // the last reference: destroys it
        ++removed;
    });
    m_nAddedSinceCleanup = 0;
    return removed;
}

bool CAPIObject::Close() {
    DoCloseChildren();
    const bool closed = DoClose();
    DisconnectChildren();
    DisconnectParent();
    return closed;
}

void CAPIObject::DisconnectParent() {
    // The link goes first: the parent's removal may release this object's
    // last reference.
    if (CAPIObject* parent = std::exchange(m_pParent, nullptr)) parent->DoRemoveChild(this);
}

void CAPIObject::CleanupChildren(bool force) {
    if (force || IsCleanupDue()) RunCleanup();
}

void CAPIObject::ScheduleCleanup() {
    s_cleanupScheduledSection.EnterWrite();
    s_cleanupScheduledTime = NowInSeconds();
    s_cleanupScheduledSection.LeaveWrite();
}

bool CAPIObject::IsCleanupDue() const {
    s_cleanupScheduledSection.EnterRead();
    const bool due = m_lastCleanup < s_cleanupScheduledTime;
    s_cleanupScheduledSection.LeaveRead();
    return due;
}

void CAPIObject::RunCleanup() {
    DoCleanupChildren();
    m_lastCleanup = NowInSeconds();
}

CNativeStream::CNativeStream(IBasicStream<unsigned char>* stream, CAPIObject* parent)
    : CAPIObject(parent), m_pStream(stream) {}

bool CNativeStream::DoClose() {
    m_pStream = nullptr;
    return true;
}

bool CNativeStream::OnIsValid() const {
    return IsValidPointer(m_pStream.Get());
}

void CCAPIInitializer::Initialize() {
    CMonitor lock(&m_section);
    if (m_nCount++ == 0) OnInitialize();
}

void CCAPIInitializer::Uninitialize() {
    CMonitor lock(&m_section);
    if (m_nCount-- == 1) OnUninitialize();
}

}  // namespace ZAZ
