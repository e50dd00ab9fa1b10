// The QuadPoints entry of text-markup and redaction annotations read into a
// number list and written back from one.
#pragma once

#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Every element of the entry in order, one that is no number as 0; empty
// when the entry is no array.
inline std::vector<double> ReadQuadPoints(const CObjectPtr& dictionary) {
    std::vector<double> numbers;
    const CObjectPtr array = Entry(dictionary, "QuadPoints");
    if (!IsArray(array)) return numbers;
    numbers.reserve(static_cast<std::size_t>(array->GetSize()));
    for (int index = 0; index < array->GetSize(); ++index) {
        const CObjectPtr element = array->GetAt(index);
        const bool number = element != nullptr && (element->IsInteger() || element->IsReal());
        numbers.push_back(number ? element->GetRealValue() : 0.0);
    }
    return numbers;
}

// A new array of the numbers as reals, under QuadPoints, also when empty.
inline void WriteQuadPoints(const CObjectPtr& dictionary, const std::vector<double>& numbers) {
    const CObjectPtr array(new CArrayObject());
    for (const double number : numbers) array->Add(CObjectPtr(new CRealObject(number)));
    dictionary->AddEntry("QuadPoints", array);
}

}  // namespace PDF
