// Creates or edits a physician's last and first name.
#pragma once

#include "database/NameRecordDlg.h"

class CPhysicianDlg : public CNameRecordDlg {
public:
  enum { IDD = 111 };
  CPhysicianDlg(CWnd* parent, CPhysician* record);

  CPhysician* m_physician;
};
