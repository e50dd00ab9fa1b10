// The checks the exports of the terminal field kinds share, and the handles
// of radio buttons, choice items and their lists.
#include "calvorin_gantrel_fieldkinds.h"

bool PassesGuards(const PDF::CTerminalFormField& field, unsigned guards, ZAZ::CLastErrorSetter& lastError) {
    if ((guards & eGuardReadOnly) != 0 && field.FlagIsSet(PDF::CWidgetAnnotation::eReadOnly))
        return Refused(lastError, QLX_ERROR_ILLEGAL_STATE, g_szErrorFFReadOnly);
    if ((guards & eGuardWidgets) != 0 && field.GetWidgetCount() > 0)
        return Refused(lastError, QLX_ERROR_ILLEGAL_STATE, g_szErrorFFHasWidgets);
    return true;
}

std::size_t WriteWholeTextW(const unsigned short* text, unsigned short* buffer, std::size_t size,
                            ZAZ::CLastErrorSetter& lastError) {
    const std::size_t length = WriteTextW(text, buffer, size);
    if (length == 0 && text != nullptr) lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
    return length;
}

bool TQlxPdfForms_RadioButton::DoClose() {
    m_pButton = nullptr;
    m_pGroup = nullptr;
    m_pDocument = nullptr;
    return true;
}

std::uint32_t TQlxPdfForms_RadioButton::GetHashCode() const {
    const PDF::CRadioButton* button = m_pButton.Get();
    return Crc32(0, &button, sizeof button);
}
