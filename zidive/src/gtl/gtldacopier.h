// Default-appearance strings rewritten with a scaled font size, for widgets
// that a placement scales.
#pragma once

#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF::GTL {

class CDACopier {
public:
    explicit CDACopier(double factor) : m_dFactor(factor) {}

    // A new string object: da with the size operand of its first Tf times
    // the factor, written with six decimals; da unchanged without a Tf that
    // has two operands before it.
    CObjectPtr Copy(const CString& da) const;

private:
    double m_dFactor;
};

}  // namespace PDF::GTL
