/*
 * Sets up the shared name-record dialog for physicians with their template, label and the
 * database's m_physicians.
 */
#include "database/PhysicianDlg.h"

#include "database/Database.h"

namespace {
const NameRecordTemplate kTemplate(CPhysicianDlg::IDD, L"Physician");
}  // namespace

CPhysicianDlg::CPhysicianDlg(CWnd* parent, CPhysician* record)
  : CNameRecordDlg(kTemplate.dialogTemplate, parent, record, theDatabase.m_physicians, L"Physician"), m_physician(record)
{
}
