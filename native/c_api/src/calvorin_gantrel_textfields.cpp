// Text fields of the C interface: the value, alignment and font size of
// general and comb text fields, the maximum length and flags of general
// ones and the number of cells of comb ones.
#include "calvorin_gantrel_fieldkinds.h"

namespace {

using PDF::CCombTextField;
using PDF::CGeneralTextField;
using PDF::CTextField;
using PDF::CWidgetAnnotation;

// What the TextField_GetType answers for each core type.
constexpr TQlxPdfForms_TextFieldType kGeneralText = 1;
// The number 0 is left for neither kind: QlxPdfForms_TextField_GetType answers it for any other
// core type, so a further kind needs a number of its own.
constexpr TQlxPdfForms_TextFieldType kCombText = 2;

// A maximum length for the field, cutting a longer value: refused with code
// 3 below least.
bool SetMaxLength(CTextField& field, int length, int least, ZAZ::CLastErrorSetter& lastError) {
    // The bound is tested before the field is touched, so a refused length leaves the old maximum
    // and value as they were. The caller's least decides what counts as too small: -1 for clearing
    // a general field's limit, 0 for setting one, 1 for comb cells.
    if (length < least) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    field.SetMaxLen(length);
    return true;
}

}  // namespace

QLX_EXPORT size_t QlxPdfForms_TextField_GetTextW(TQlxPdfForms_TextField* field, unsigned short* buffer,
                                                 size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CTextField>(field, size_t{0},
                                    [&](const CTextField& f, ZAZ::CLastErrorSetter& lastError) {
                                        // Unlike the A variant, the writer is handed lastError, so
                                        // this path can report a problem with the text or the
                                        // buffer beyond the returned count.
                                        return WriteWholeTextW(f.GetText(), buffer, size, lastError);
                                    });
    });
}

QLX_EXPORT size_t QlxPdfForms_TextField_GetTextA(TQlxPdfForms_TextField* field, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CTextField>(field, size_t{0}, [&](const CTextField& f, ZAZ::CLastErrorSetter&) {
            // The count follows WriteTextA: for the value "Hello" in a single-byte locale a null
            // buffer gives 6, and a 4-byte buffer receives "Hell" without a terminator and gives
            // 4. A result equal to size can therefore mean an exact fit or a cut text; asking with
            // a null buffer first tells them apart.
            return WriteTextA(f.GetText(), buffer, size);
        });
    });
}

QLX_EXPORT bool QlxPdfForms_TextField_SetTextW(TQlxPdfForms_TextField* field, const unsigned short* text) {
    return Barrier([&]() -> bool {
        // Changing the text is the one operation here that passes eGuardBoth; the other setters
        // pass eGuardWidgets or eGuardNone.
        return ChangeKind<CTextField>(
            field, eGuardBoth, [text](CTextField& f, ZAZ::CLastErrorSetter& lastError) {
                // Refused runs only when SetText answers false, so a successful change records no
                // error here.
                return f.SetText(text) || Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            });
    });
}

QLX_EXPORT bool QlxPdfForms_TextField_SetTextA(TQlxPdfForms_TextField* field, const char* text) {
    // The temporary CWideArgument lives until the W call has returned, which keeps the converted
    // text valid throughout. A null text arrives there as null, while one the locale cannot decode
    // arrives as an empty text.
    return Barrier([&]() -> bool { return QlxPdfForms_TextField_SetTextW(field, CWideArgument(text)); });
}

QLX_EXPORT TQlxPdfForms_TextAlignment QlxPdfForms_TextField_GetAlignment(TQlxPdfForms_TextField* field) {
    return Barrier([&]() -> TQlxPdfForms_TextAlignment {
        return ReadKind<CTextField>(field, TQlxPdfForms_TextAlignment{0},
                                    [](const CTextField& f, ZAZ::CLastErrorSetter&) {
                                        // The core's quadding number is handed out without a
                                        // mapping, so the interface's alignment numbers must stay
                                        // equal to the core's. In PDF 0 is left alignment, a real
                                        // setting, so a 0 alone does not show that the field could
                                        // be read.
                                        return static_cast<TQlxPdfForms_TextAlignment>(f.GetQuadding());
                                    });
    });
}

// Any number is stored as it is: Q has no range a reader could not meet.
QLX_EXPORT bool QlxPdfForms_TextField_SetAlignment(TQlxPdfForms_TextField* field,
                                                   TQlxPdfForms_TextAlignment alignment) {
    return Barrier([&]() -> bool {
        return ChangeKind<CTextField>(field, eGuardWidgets,
                                      [alignment](CTextField& f, ZAZ::CLastErrorSetter&) {
                                          // The reverse of the cast in
                                          // QlxPdfForms_TextField_GetAlignment; renumbering either
                                          // enumeration would break both directions.
                                          f.SetQuadding(static_cast<PDF::CAnnotation::TQuadding>(alignment));
                                          return true;
                                      });
    });
}

QLX_EXPORT bool QlxPdfForms_TextField_GetFontSize(TQlxPdfForms_TextField* field, double* size) {
    return Barrier([&]() -> bool {
        return ReadKind<CTextField>(field, false,
                                    [size](const CTextField& f, ZAZ::CLastErrorSetter& lastError) {
                                        if (size == nullptr)
                                            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                                        const double own = f.GetFontSize();
                                        // A size of 0 means the field has none of its own: the
                                        // answer is false, *size keeps what the caller had in it,
                                        // and no error is set here. Only the null pointer above is
                                        // refused with an error, so a caller has to look at the
                                        // last error to tell the two apart.
                                        if (own == 0) return false;
                                        *size = own;
                                        return true;
                                    });
    });
}

// The field refuses a negative or not finite size (NaN and infinities would
// reach DA as 0 or the largest float), and a size without default font.
QLX_EXPORT bool QlxPdfForms_TextField_SetFontSize(TQlxPdfForms_TextField* field, const double* size) {
    return Barrier([&]() -> bool {
        return ChangeKind<CTextField>(field, eGuardWidgets,
                                      [size](CTextField& f, ZAZ::CLastErrorSetter& lastError) {
                                          // A null size is stored as 0, the number
                                          // QlxPdfForms_TextField_GetFontSize reports as no size.
                                          // Passing a pointer to 0.0 has the same effect.
                                          return f.SetFontSize(size != nullptr ? *size : 0) ||
                                                 Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                                      });
    });
}

QLX_EXPORT TQlxPdfForms_TextFieldType QlxPdfForms_TextField_GetType(TQlxPdfForms_TextField* field) {
    return Barrier([&]() -> TQlxPdfForms_TextFieldType {
        // The stated return type lets the plain 0 and the typed constants leave through the same
        // lambda; deduction would require them all to have one type.
        return ReadKind<CTextField>(
            field, TQlxPdfForms_TextFieldType{0},
            [](const CTextField& f, ZAZ::CLastErrorSetter&) -> TQlxPdfForms_TextFieldType {
                switch (f.GetFieldType()) {
                    case PDF::eFormGeneralText:
                        return kGeneralText;
                    case PDF::eFormCombText:
                        return kCombText;
                    default:
                        return 0;
                }
            });
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_GetMaxLength(TQlxPdfForms_GeneralTextField* field,
                                                          int32_t* length) {
    return Barrier([&]() -> bool {
        return ReadKind<CGeneralTextField>(
            field, false, [length](const CGeneralTextField& f, ZAZ::CLastErrorSetter& lastError) {
                if (length == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                // A negative maximum stands for no limit and gives false with *length untouched
                // and no error set here. A maximum of 0 is a real limit and is returned with true.
                if (f.GetMaxLen() < 0) return false;
                *length = f.GetMaxLen();
                return true;
            });
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_SetMaxLength(TQlxPdfForms_GeneralTextField* field,
                                                          const int32_t* length) {
    return Barrier([&]() -> bool {
        return ChangeKind<CGeneralTextField>(
            field, eGuardWidgets, [length](CGeneralTextField& f, ZAZ::CLastErrorSetter& lastError) {
                // Null removes the limit: -1 is stored, which passes because least is -1 too, and
                // the getter then answers false. A caller's own -1 goes through the next line,
                // where least is 0, and is refused.
                if (length == nullptr) return SetMaxLength(f, -1, -1, lastError);
                return SetMaxLength(f, *length, 0, lastError);
            });
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_GetMultiline(TQlxPdfForms_GeneralTextField* field) {
    // False can also mean a flag that is simply off, here and in the three getters below.
    return Barrier(
        [&]() -> bool { return GetFlag<CGeneralTextField>(field, CWidgetAnnotation::eMultiline); });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_GetPassword(TQlxPdfForms_GeneralTextField* field) {
    return Barrier([&]() -> bool { return GetFlag<CGeneralTextField>(field, CWidgetAnnotation::ePassword); });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_GetDoNotSpellCheck(TQlxPdfForms_GeneralTextField* field) {
    return Barrier(
        [&]() -> bool { return GetFlag<CGeneralTextField>(field, CWidgetAnnotation::eDoNotSpellCheck); });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_GetDoNotScroll(TQlxPdfForms_GeneralTextField* field) {
    return Barrier(
        [&]() -> bool { return GetFlag<CGeneralTextField>(field, CWidgetAnnotation::eDoNotScroll); });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_SetMultiline(TQlxPdfForms_GeneralTextField* field,
                                                          bool multiline) {
    return Barrier([&]() -> bool {
        // Multiline changes how the value is laid out in the widget, and password how it is shown,
        // so both setters pass eGuardWidgets.
        return ChangeFlag<CGeneralTextField>(field, eGuardWidgets, CWidgetAnnotation::eMultiline, multiline);
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_SetPassword(TQlxPdfForms_GeneralTextField* field,
                                                         bool password) {
    return Barrier([&]() -> bool {
        return ChangeFlag<CGeneralTextField>(field, eGuardWidgets, CWidgetAnnotation::ePassword, password);
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_SetDoNotSpellCheck(TQlxPdfForms_GeneralTextField* field,
                                                                bool doNotSpellCheck) {
    return Barrier([&]() -> bool {
        // Spell checking and scrolling concern typing into the field, not the look of its stored
        // value; these two setters pass eGuardNone.
        return ChangeFlag<CGeneralTextField>(field, eGuardNone, CWidgetAnnotation::eDoNotSpellCheck,
                                             doNotSpellCheck);
    });
}

QLX_EXPORT bool QlxPdfForms_GeneralTextField_SetDoNotScroll(TQlxPdfForms_GeneralTextField* field,
                                                            bool doNotScroll) {
    return Barrier([&]() -> bool {
        return ChangeFlag<CGeneralTextField>(field, eGuardNone, CWidgetAnnotation::eDoNotScroll, doNotScroll);
    });
}

QLX_EXPORT int32_t QlxPdfForms_CombTextField_GetMaxLength(TQlxPdfForms_CombTextField* field) {
    return Barrier([&]() -> int32_t {
        return ReadKind<CCombTextField>(field, int32_t{0},
                                        [](const CCombTextField& f, ZAZ::CLastErrorSetter&) {
                                            // The count is returned directly, with no separate
                                            // answer for a missing limit as general fields have.
                                            // As the setter takes nothing below 1, a 0 is never a
                                            // number of cells set through this interface.
                                            return static_cast<int32_t>(f.GetMaxLen());
                                        });
    });
}

// At least one cell: the cells share the widget's width.
QLX_EXPORT bool QlxPdfForms_CombTextField_SetMaxLength(TQlxPdfForms_CombTextField* field, int32_t combs) {
    return Barrier([&]() -> bool {
        return ChangeKind<CCombTextField>(field, eGuardWidgets,
                                          [combs](CCombTextField& f, ZAZ::CLastErrorSetter& lastError) {
                                              // With least at 1, both 0 and -1 are refused, and as
                                              // combs is passed by value there is no null to clear
                                              // the number: a comb field's cells can be changed
                                              // here but not removed.
                                              return SetMaxLength(f, combs, 1, lastError);
                                          });
    });
}
