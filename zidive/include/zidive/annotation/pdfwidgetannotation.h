// Widget annotations: the annotation that shows an interactive form field on
// a page. A widget keeps its appearance characteristics (MK), highlight mode
// (H), activation action (A), additional actions (AA) and its field (Parent).
// A terminal field with a single widget often shares one dictionary with it:
// the field entries of such a merged dictionary are also kept in a field
// dictionary of the widget's own, which Store writes back.
//
// The field questions (type, flags, any inheritable attribute) are answered
// through the Parent chain, with the document's AcroForm dictionary as the
// last resort. The chain comes from the file: a walk ends at a node met
// before or after kMaxFieldDepth steps, with an error message.
//
// Values found are returned as new references: a value of a numbered
// dictionary lives only while that dictionary is loaded, and nothing else
// keeps it loaded once the walk has moved on.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/document/pdfaction.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CWidgetAnnotation : public CAnnotation {
public:
    // The bits of Ff.
    enum TFieldFlag : int {
        eReadOnly = 0x1,
        eRequired = 0x2,
        eNoExport = 0x4,
        eMultiline = 0x1000,
        ePassword = 0x2000,
        eNoToggleToOff = 0x4000,
        eRadio = 0x8000,
        ePushbutton = 0x10000,
        eCombo = 0x20000,
        eEdit = 0x40000,
        eSort = 0x80000,
        eFileSelect = 0x100000,
        eMultiSelect = 0x200000,
        eDoNotSpellCheck = 0x400000,
        eDoNotScroll = 0x800000,
        eComb = 0x1000000,
        eRichText = 0x2000000,
        eRadiosInUnison = 0x2000000,
        eCommitOnSelChange = 0x4000000,
    };
    // By the FT name; eFieldOther for none or another name.
    enum TFieldType : int {
        eFieldButton = 0,
        eFieldText = 1,
        eFieldChoice = 2,
        eFieldSignature = 3,
        eFieldOther = 4,
    };
    // Form field trees are a few levels deep; a Parent chain from a file is
    // followed no further than this, so that every lookup on a hostile chain
    // costs a bounded walk.
    static constexpr int kMaxFieldDepth = 1024;
    // The field keys a merged dictionary may hold, in the order they are
    // copied.
    static constexpr int kFieldKeys = 19;
    static const char* const s_aszFieldKeys[kFieldKeys];

    // A new widget without dictionary of the field parent (may be empty),
    // with a border style of width 0, so that it has no frame until a
    // border is given.
    explicit CWidgetAnnotation(const CObjectPtr& parent);
    ~CWidgetAnnotation() override;

    bool IsWidget() const override { return true; }
    TPDFAnnotation GetType() const override { return eWidget; }

    // The map from trigger name (the AA key with its terminating zero) to
    // the action dictionary; each value is a CObjectPtr* the widget owns.
    const ZAZ::CBasicMap& GetAdditionalActions() const { return m_additionalActions; }
    // Replaces the action of trigger (null: nothing); marks dirty and
    // modified.
    void AddAdditionalAction(const char* trigger, const CAction& action);
    // Empty without MK.
    const ZAZ::CObjectPtr<CAppearanceCharacts>& GetAppearanceCharacts() const {
        return m_pAppearanceCharacts;
    }
    // Marks dirty and modified.
    void SetAppearanceCharacts(const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics);
    // The field, empty without one.
    const CObjectPtr& GetParent() const { return m_pParent; }
    // The export name of the radio button the widget shows: empty for a new
    // or loaded widget until its group or the field copier sets it; never
    // written into the dictionary.
    const CTextString& GetExportText() const { return m_exportText; }
    void SetExportText(const CTextString& text) { m_exportText = text; }

    // Copies each field key the widget's dictionary holds into the field
    // dictionary; keys the dictionary lacks stay as they are.
    void UpdateFieldDictFromObject();
    // key of the field dictionary; failing that, of a parent that has Kids;
    // else empty.
    CObjectPtr GetFieldAttr(const char* key) const;
    // The first value of key on the Parent chain from start, else key of
    // fallback (may be null), else empty.
    static CObjectPtr GetInheritedAttr(PDF::CObject* start, const char* key, PDF::CObject* fallback);
    // The same from the widget's dictionary.
    CObjectPtr GetInheritedAttr(const char* key, PDF::CObject* fallback) const;
    // From the field dictionary, else inherited with the document's AcroForm
    // as fallback.
    TFieldType GetFieldType() const;
    // Ff looked up as the type is; 0 without.
    int GetFieldFlags() const;
    // Text and choice fields.
    bool IsVariableText() const;

    // The appearance of key and state for a new check box or radio button
    // (CreateAppearance with force); false, doing nothing, for any other
    // field, a push button or a null state.
    bool CreateAppearanceForNewWidget(TAnnotAPKey key, const char* state);
    // A new appearance of key (and state, for check boxes and radio
    // buttons) drawn from the field's value and attributes; true when it
    // was stored or was not needed (a hidden widget loses it). force goes to
    // the generator. See pdfwidgetappearance.cpp.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    // Reads the base's entries, then H, A, AA, Parent, the field entries and
    // MK, and repairs a missing or stale AS of a check box or radio button
    // from the field's value. Clean afterwards.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean widget with a dictionary: the dictionary as it is. Otherwise
    // the base's entries, Parent, H (unless Invert), A, AA (when there are
    // additional actions; else AA stays as it is), the field dictionary's
    // entries and MK. The field entries come after AA: a widget read with an
    // AA of its own keeps that one, as the field dictionary holds it too.
    PDF::CObject* Store(CDocument* document) override;

private:
    void LoadAdditionalActions(const CObjectPtr& actions);
    void ClearAdditionalActions();
    // The field value of key: the field dictionary's, else inherited.
    CObjectPtr FieldValue(const char* key) const;
    bool HasAppearanceState(const char* name) const;
    void RepairAppearanceState(const CObjectPtr& dictionary);
    void RepairRadioState(const CObjectPtr& dictionary);
    void RepairCheckBoxState();
    void StoreWidgetEntries(const CObjectPtr& widget);

    ZAZ::CObjectPtr<CAppearanceCharacts> m_pAppearanceCharacts;
    ZAZ::CBasicMap m_additionalActions;
    CObjectPtr m_pFieldDict;
    CObjectPtr m_pParent;
    CTextString m_exportText;
};

}  // namespace PDF
