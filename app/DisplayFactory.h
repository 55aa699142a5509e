// Windows of the display page that other folders build. The program fills the table at start-up;
// tests fill it with recording factories. A window class without an entry gives no window, and the
// caller goes on as when a display has nothing to show.
#pragma once

#include "platform/base/Types.h"

#include <string>

class CWnd;
class CMainWnd;
class CPatient;
class CWFExam;
class CCTExam;
class DicomPatientRecord;
struct CMapSettings;

struct DisplayRequest {
  CWnd* parent = nullptr;
  RECT rect{};
  CPatient* patient = nullptr;
  // First and second exam of each kind (second: the other eye, the compared exam, the pair member).
  CWFExam* wf[2] = {};
  CCTExam* ct[2] = {};
  // Screens over many exams: the list and its length.
  CWFExam** wfList = nullptr;
  int wfCount = 0;
  // The display settings records the window works on (its first record).
  CMapSettings* records = nullptr;
  // The window's kind, variant or screen index argument.
  int variant = 0;
  // Verification windows: the review index and the averaging flag.
  int reviewIndex = 0;
  int averaging = 0;
  // Anything else a window takes (overlay mode, planner kind).
  int mode = 0;
  // The iris-imaging overlay: the sub-display it was opened from (its display id is the variant).
  int subDisplay = 0;
  // The planner screens: the fellow-eye pair flag, and the DICOM values the image copies.
  int odPairLoaded = 0;
  const DicomPatientRecord* dicomRecord = nullptr;
};

using DisplayFactory = CWnd* (*)(const DisplayRequest& request);

// A null factory removes the entry.
void SetDisplayFactory(const std::string& windowClass, DisplayFactory factory);
DisplayFactory GetDisplayFactory(const std::string& windowClass);
// A request for a window of the main window's display page: its parent, rectangle and patient,
// and the records given; the caller names the exams.
DisplayRequest MainDisplayRequest(CMainWnd& w, CMapSettings* records);
// The new window, or null without an entry (or when the factory makes none).
CWnd* CreateDisplayWindow(const std::string& windowClass, const DisplayRequest& request);
