/*
 * Runs the shared name dialog on the operator table, under its own id and the caption "Operator".
 */
#include "database/OperatorDlg.h"

#include "database/Database.h"

namespace {
const NameRecordTemplate kTemplate(COperatorDlg::IDD, L"Operator");
}  // namespace

COperatorDlg::COperatorDlg(CWnd* parent, COperator* record)
  : CNameRecordDlg(kTemplate.dialogTemplate, parent, record, theDatabase.m_operators, L"Operator"), m_operator(record)
{
}
