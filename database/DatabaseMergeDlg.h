// The database merge: up to five type-0 database folders joined into one destination. The
// destination is rebuilt in a private working folder beside it, checked, and only then swapped
// in; the source folders are only read.
#pragma once

#include "database/Database.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

// folder: the path up to its last separator (one in the last character does not count);
// file: what follows that separator.
void SplitPath(const CString& path, CString& folder, CString& file);
// 1 when the whole file was copied; the target is created or emptied. 0 when either file cannot
// be opened or a block was not read or written completely.
int CopyFileBinary(const CString& source, const CString& target);

class CDatabaseMergeDlg : public CDialog {
public:
  enum { IDD = 453 };
  static constexpr int kRows = 5;
  static const int kEditIds[kRows];
  static const int kBrowseIds[kRows];

  CDatabaseMergeDlg(CWnd* parent, const CString& path);
  ~CDatabaseMergeDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Validates the rows and merges; closes with OK only after a completed merge.
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // 1 when the merge completed and the destination holds it, 0 when it stopped.
  int MergeDatabases();

  CString m_sourcePaths[kRows];
  CString m_destinationPath;
  CEdit m_edits[kRows];
  CButton m_browseButtons[kRows];
  CDatabase m_sourceDatabase;
  CDatabase m_destinationDatabase;

  // Capacities of the merged tables.
  static constexpr size_t kMaxClinics = 1000, kMaxGroups = 1000, kMaxOperators = 1000, kMaxPhysicians = 1000,
                          kMaxPatients = 5000, kMaxExams = 50000, kMaxEyes = 50000;
  std::vector<CClinic> m_clinics;
  std::vector<CExamHeader> m_examHeaders;
  std::vector<CEye> m_eyes;
  std::vector<CGroup> m_groups;
  std::vector<COperator> m_operators;
  std::vector<CPatient> m_patients;
  std::vector<CPhysician> m_physicians;
  // Set when the user agreed to merge a row without its "Exams" or "Cals": its folders are not
  // copied.
  int m_examFilesRefused[kRows] = {};
  CString m_folders[kRows];

private:
  struct MergeIndex;
  std::unique_ptr<MergeIndex> m_index;
  void Browse(int row);
  void OnBrowse1() { Browse(0); }
  void OnBrowse2() { Browse(1); }
  void OnBrowse3() { Browse(2); }
  void OnBrowse4() { Browse(3); }
  void OnBrowse5() { Browse(4); }
  void ResetTables();
  // Appends one source's records; false (after its message) when a table is full.
  bool CollectSource(CDatabase& source);
  // Builds the merged destination in the working folder; false after the message of what failed.
  bool BuildDestination(const CString& work, const CString& destFolder, const CString& destName);
  bool VerifyDestination(const CString& work);
  bool SwapIn(const CString& work, const CString& destFolder, const CString& destName, bool& keepWork);
};
