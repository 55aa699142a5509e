#include "exam/WFExam.h"

int g_Manual64Scan = 0;
int g_InlayScanMode = INLAY_SCAN_NORMAL;

CWFExam::CWFExam() = default;

CWFExam::~CWFExam() = default;
