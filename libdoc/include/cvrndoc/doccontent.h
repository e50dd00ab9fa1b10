// Document, page, content and resource interfaces of the format-neutral
// document model. So far: the resource interface every resource derives from.
#pragma once

#include "radeze/bseobject.h"

namespace DOC {

// Anything a content can use. Inherited virtually, so that one object can
// implement several resource interfaces with one reference count.
class IResource : public virtual ZAZ::IObject {
public:
    // Completes the resource's representation in its document; called before
    // the document is written.
    virtual void Finalize() = 0;
    // Whether the resource lives inside a content stream rather than as a
    // shared object; false unless an implementation says otherwise.
    virtual bool IsInline() const { return false; }

protected:
    ~IResource() = default;
};

}  // namespace DOC
