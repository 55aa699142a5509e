// "Export Order": the order of a custom lens as one ZIP file with a picture of the lens-order
// display and the order text.
#pragma once

#include "foundation/Structures.h"

class CWFExam;

// picture: the encoded PNG of the display, stored as it is. Asks for the file and reports the
// outcome in a message box.
void ExportLensOrder(const CWFExam& exam, const Matrix<unsigned char>& picture);
