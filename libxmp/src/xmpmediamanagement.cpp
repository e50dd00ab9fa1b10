/*
 * Brings the media management properties of a tree up to date: it removes them, or sets a fresh
 * InstanceID and appends an event to the History. The mode and what the tree already holds decide
 * which of these happen. The tree is examined before the first write, and the event is filled
 * completely before AppendEvent puts it into the tree.
 */
#include "cvrnxmp/xmpmediamanagement.h"

#include <string>

#include "radeze/bseerror.h"
#include "radeze/bseuuid.h"

namespace XMP {

namespace {

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// "urn:uuid:" and a new random UUID; empty when the generator fails.
std::u16string NewInstanceId() {
    const ZAZ::CUuid uuid;
    if (uuid.IsEmpty()) return {};
    std::u16string id = u"urn:uuid:";
    for (const char* digit = uuid.GetText(); *digit != 0; ++digit) id += static_cast<char16_t>(*digit);
    return id;
}

// Appends event to the History of root, replacing a History that is no array.
void AppendEvent(CMeta& root, XML::CUri* mm, CStructure* event) {
    // Takes a reference for the time of the call, so the event is released if no History can be
    // set.
    const ZAZ::CObjectPtr<CStructure> held(event);
    ZAZ::CObjectPtr<CArray> history(dynamic_cast<CArray*>(root.GetProperty(mm, Units(u"History"))));
    // The cast gives null both for a missing History and for one of another type.
    if (history == nullptr) {
        history = root.CreateSeq();
        if (root.SetProperty(mm, Units(u"History"), history) == nullptr) return;
    }
    history->Add(event);
}

}  // namespace

bool CMediaManagement::Update(CMeta* root, TMode mode, bool keep, const unsigned short* agent,
                              ZAZ::CDate& date, const unsigned short* action,
                              const unsigned short* parameters) {
    // An invalid root counts as nothing to do, hence true.
    if (!ZAZ::IsValidPointer(root)) return true;
    XML::CUri* mm = root->GetPredefinedSchema(eSchemaXMPMediaManagement);
    if (mode == eRemove) {
        root->RemoveProperty(mm, Units(u"InstanceID"));
        root->RemoveProperty(mm, Units(u"History"));
        return true;
    }
    if (mode != eIfPresent && mode != eAlways) return true;
    const bool hasHistory = root->GetProperty(mm, Units(u"History")) != nullptr;
    // With eIfPresent a tree that has neither property is left untouched.
    if (mode == eIfPresent && !hasHistory && root->GetProperty(mm, Units(u"InstanceID")) == nullptr)
        return true;
    if (root->GetPrefix(mm) == nullptr) root->SetPrefix(mm, Units(u"xmpMM"));
    std::u16string instanceId;
    if (!keep) {
        instanceId = NewInstanceId();
        // An InstanceID of the bare scheme would name no instance at all: the
        // old one stays, and the event records none.
        if (instanceId.empty())
            ZAZ::IErrorContext::ReportError(root, new ZAZ::CError(kNoInstanceId));
        else
            root->SetPropertyLiteral(mm, Units(u"InstanceID"), Units(instanceId.c_str()));
    }
    // Under eIfPresent a tree with an InstanceID but no History can get a new ID but no event;
    // eAlways starts a History.
    if (action == nullptr || (!hasHistory && mode != eAlways)) return true;
    XML::CUri* evt = root->GetPredefinedSchema(eFSchemaResourceEvent);
    root->SetPrefix(evt, Units(u"stEvt"));
    CStructure* event = root->CreateStructure();
    event->SetPropertyLiteral(evt, Units(u"action"), action);
    // The text is empty when keep is set or the generator failed.
    if (!instanceId.empty()) event->SetPropertyLiteral(evt, Units(u"instanceID"), Units(instanceId.c_str()));
    if (parameters != nullptr) event->SetPropertyLiteral(evt, Units(u"parameters"), parameters);
    if (agent != nullptr) event->SetPropertyLiteral(evt, Units(u"softwareAgent"), agent);
    const ZAZ::CObjectPtr<CLiteral> when(root->CreateLiteral(&date));
    event->SetProperty(evt, Units(u"when"), when);
    AppendEvent(*root, mm, event);
    return true;
}

}  // namespace XMP
