#pragma once
// The size of a PDF page, which the vectorizer needs to place an underlay. The vectorizer
// cannot open PDF files itself; the module that renders their pages installs the sizer.
#include <string>

// Width and height in points (1/72 inch) of a page (from 0) of a PDF file; false when the
// file cannot be read as PDF or has no such page.
using OdGiPdfPageSizer = bool (*)(const std::u16string& path, int page, double& width, double& height);
void odgiSetPdfPageSizer(OdGiPdfPageSizer sizer);
OdGiPdfPageSizer odgiPdfPageSizer();
