// The corneal data of a topography exam handed to the outside lens-calculation program: the file
// "CORNEA.ACT" in its fixed folder, then the program started from there. The corneal-topography
// summary window's OnOkulix calls it with its patient and exam.
#pragma once

#include <string>

class CCTExam;
class CPatient;

// Writes the file and starts the program without waiting; a file that cannot be written is
// reported and nothing is started. Either argument may be null: nothing happens then.
void ExportOkulixFile(const CPatient* patient, const CCTExam* exam);

// The whole file text, lines ending in CRLF.
std::string BuildOkulixFile(const CPatient& patient, const CCTExam& exam);
// One value of a data line: a ring radius and a local radius of curvature, both in µm.
std::string FormatOkulixRingRadius(double radius);
std::string FormatOkulixCurvature(double radius);
