// "Send AR/KR": the refraction and keratometry of both eyes as one record of the KR-8000 device,
// sent over the COM port that the user names.
#pragma once

#include "platform/base/Types.h"

#include <string>

class CCTExam;
class CWFExam;

// Any exam may be null. Asks for the port, builds the record with the next run-wide record
// number and the local time, sends it and reports the outcome in a message box.
void SendRefractionToSerialPort(CWFExam* rightWF, CCTExam* rightCT, CWFExam* leftWF, CCTExam* leftCT);

// The record as it is sent: 429 bytes while every value fits its field.
std::string BuildRefractionRecord(int number, const SYSTEMTIME& time, const CWFExam* rightWF,
                                  const CCTExam* rightCT, const CWFExam* leftWF, const CCTExam* leftCT);
