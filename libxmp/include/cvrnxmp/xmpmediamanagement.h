// Keeps the media-management properties of a metadata tree current when the
// document it describes is written: a new xmpMM:InstanceID and a resource
// event appended to xmpMM:History, or both removed. xmpMM:DocumentID and the
// other media-management properties are left alone.
#pragma once

#include "cvrnxmp/xmpmeta.h"
#include "radeze/bsedate.h"

namespace XMP {

class CMediaManagement {
public:
    enum TMode : int {
        eRemove = 0,     // remove xmpMM:InstanceID and xmpMM:History
        eIfPresent = 1,  // update only a tree that has either already
        eAlways = 2,     // update, making xmpMM:History when missing
    };

    // A random identifier failed to come from the generator, so the tree
    // keeps its old instance identifier (reported to the root).
    static constexpr TPDFErrorCode kNoInstanceId = 0x0A09C414;

    // With keep, the current InstanceID stays and the event records none;
    // otherwise a new "urn:uuid:" identifier replaces it and the event records
    // it. An event (fields action, instanceID, parameters, softwareAgent,
    // when, in that order) is appended only with an action, and in eIfPresent
    // only to a tree that already had an InstanceID or a History; a History
    // that is no array is replaced by a new Seq. agent, action and parameters
    // may be none. Other modes, and no root, change nothing. Always true.
    static bool Update(CMeta* root, TMode mode, bool keep, const unsigned short* agent, ZAZ::CDate& date,
                       const unsigned short* action, const unsigned short* parameters);
};

}  // namespace XMP
