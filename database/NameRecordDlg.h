// The physician and the operator dialog: the last and first name of a record, refused when
// another record of the same table has that name. The caller saves the record.
#pragma once

#include "database/Physician.h"
#include "foundation/Structures.h"
#include "platform/ui/Dialog.h"

class CNameRecordDlg : public CDialog {
public:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

protected:
  // word names the table's records in the duplicate message ("Physician", "Operator").
  CNameRecordDlg(const DialogTemplate& dialogTemplate, CWnd* parent, CPhysician* record,
                 const Matrix<CPhysician>& table, const wchar_t* word);

private:
  CPhysician* m_record;
  const Matrix<CPhysician>& m_table;
  const wchar_t* m_word;
  CEdit m_lastName;
  CEdit m_firstName;
};

// The dialog template shared by both tables, under its own id and caption.
struct NameRecordTemplate {
  explicit NameRecordTemplate(UINT id, const wchar_t* caption);
  DialogTemplate dialogTemplate;
};
