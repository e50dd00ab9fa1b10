// The base of every handle that the C interface hands to a caller, and the
// counter of its initialisation calls.
//
// Handles form a tree: a handle obtained from another one names it as parent,
// and the parent's child set holds one reference to it. Closing a parent closes
// its direct children and cuts them loose; handles the caller still holds then
// answer IsValid with false (each handle class decides validity in OnIsValid).
//
// A caller that obtains and releases many child handles would let them pile up
// in the parent, since the set keeps each alive. Releasing a handle therefore
// only stamps the time (ScheduleCleanup, callable from any thread); the parent
// drops the children that only it still references later, on the thread that
// works with it: after more than 1024 additions, or when asked to
// (CleanupChildren), and only when a release happened in a later second than
// its last clean-up. The child set is not locked: a parent and its children are
// used by one thread at a time.
#pragma once

#include <cstdint>

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsethread.h"

namespace ZAZ {

class CAPIObject : public CThreadSafeObject {
public:
    // Joins parent's children when parent is not null (see SetParent).
    explicit CAPIObject(CAPIObject* parent);
    CAPIObject(const CAPIObject&) = delete;
    CAPIObject& operator=(const CAPIObject&) = delete;
    // Cuts the children loose and releases them; the parent is not told, since
    // a handle dies only after its parent released it or it was closed.
    ~CAPIObject() override;

    // Releases what the handle wraps; whether that worked.
    virtual bool DoClose() = 0;
    // Clears every child's parent link and releases the children.
    virtual void DisconnectChildren();
    // Takes a reference to child (false for a pointer below 4096). May first
    // drop the children only this object references (see the header comment).
    virtual bool DoAddChild(CAPIObject* child);
    // Releases the set's reference to child; false when it was no child.
    virtual bool DoRemoveChild(CAPIObject* child);
    // DoClose of every direct child; the children stay in the set.
    virtual void DoCloseChildren();
    // Closes, unlinks and releases every child whose only reference is the
    // set's; returns their number.
    virtual unsigned DoCleanupChildren();

    // The link is set once: with a parent already set, changes nothing and
    // tells whether it is that parent. A null parent is accepted and ignored.
    bool SetParent(CAPIObject* parent);
    // Closes the children, then this object (whose DoClose result is
    // returned), releases the children and leaves the parent. The caller must
    // hold a reference: the parent's reference is gone afterwards.
    bool Close();
    // Leaves the parent, which releases its reference: the caller must hold one.
    void DisconnectParent();
    // Runs DoCleanupChildren when forced or when a release happened in a later
    // second than this object's last clean-up.
    void CleanupChildren(bool force);
    // Records the time of a release; any thread may call it.
    static void ScheduleCleanup();

protected:
    // Seconds since the epoch of the latest release of any handle.
    static std::int64_t s_cleanupScheduledTime;
    static CReadWriteSection s_cleanupScheduledSection;

private:
    // Whether a release happened after this object's last clean-up.
    bool IsCleanupDue() const;
    void RunCleanup();

    std::uint16_t m_nAddedSinceCleanup = 0;  // wraps at 65536
    // Walks of the children under way, which their compaction would upset.
    std::uint16_t m_nChildWalks = 0;
    IObjectSet m_children;
    CAPIObject* m_pParent = nullptr;  // not referenced
    std::int64_t m_lastCleanup = 0;
};

// The handle of a library byte stream handed to the caller; it holds a
// reference to the stream until it is closed or destroyed.
class CNativeStream : public CAPIObject {
public:
    CNativeStream(IBasicStream<unsigned char>* stream, CAPIObject* parent);

    // Releases the stream; true.
    bool DoClose() override;
    // True while the stream is held.
    bool OnIsValid() const override;

    // The wrapped stream, null once closed.
    IBasicStream<unsigned char>* GetStream() const { return m_pStream; }

private:
    CObjectPtr<IBasicStream<unsigned char>> m_pStream;
};

// Counts the initialisation calls of the C interface under a recursive lock.
// OnInitialize runs on the first Initialize, OnUninitialize on the Uninitialize
// that balances it; both run under the lock and do nothing here. An unbalanced
// Uninitialize drives the count below 0.
class CCAPIInitializer {
public:
    CCAPIInitializer() = default;
    CCAPIInitializer(const CCAPIInitializer&) = delete;
    CCAPIInitializer& operator=(const CCAPIInitializer&) = delete;
    virtual ~CCAPIInitializer() = default;

    void Initialize();
    void Uninitialize();

protected:
    virtual void OnInitialize() {}
    virtual void OnUninitialize() {}

private:
    int m_nCount = 0;
    CCriticalSection m_section;
};

}  // namespace ZAZ
