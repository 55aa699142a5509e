/*
 * Defines the shared scan selectors, which start with no special scan chosen.
 */
#include "exam/WFExam.h"

std::atomic<int> g_Manual64Scan{0};
std::atomic<int> g_InlayScanMode{INLAY_SCAN_NORMAL};

CWFExam::CWFExam() = default;

CWFExam::~CWFExam() = default;
