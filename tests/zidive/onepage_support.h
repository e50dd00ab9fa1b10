// Small one-page files for the tests of page copying.
#pragma once

#include <string>
#include <vector>

#include "pdfbuilder.h"

namespace PDF::Testing {

// A one-page file (catalog 1, page tree 2, page 3) whose catalog also holds
// catalogEntries, with further objects numbered from 10 on.
inline std::string OnePageFile(const std::string& catalogEntries = "",
                               const std::vector<std::string>& objects = {}) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

}  // namespace PDF::Testing
