#pragma once
// Copying a page's image data from its input file into the document.
#include "native/pdf/pdf_document.h"

// C++ linkage: the C library already owns the name copy_file_range.
namespace i2pdf_copy {
int copy_file_data(i2pdf_doc* doc, i2pdf_input_file* input, long long length);
int copy_file_range(i2pdf_doc* doc, i2pdf_input_file* input, long long offset, long long length);
int copy_bitonal_data(i2pdf_doc* doc, i2pdf_input_file* input, long long length, long long offset, int reverse);
}  // namespace i2pdf_copy
