// Creates or edits an operator's last and first name.
#pragma once

#include "database/NameRecordDlg.h"

class COperatorDlg : public CNameRecordDlg {
public:
  enum { IDD = 112 };
  COperatorDlg(CWnd* parent, COperator* record);

  COperator* m_operator;
};
