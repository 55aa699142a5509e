// What the patient dialog and the patient merge dialog share: the date row and its three lists
// in the order of the date-format setting, the state codes, the group list with its "New"
// button, the eye buttons, the sex boxes and the field checks of OK.
#pragma once

#include "database/RecordDlgRules.h"
#include "database/Records.h"
#include "platform/ui/Dialog.h"

class CPatientDlgBase : public CDialog {
public:
  CEye* m_eyeOD;
  CEye* m_eyeOS;
  int m_odChanged = 0;  // the eye dialog ended with OK on that eye
  int m_osChanged = 0;
  int m_listYear = 0;  // the year of the first year-list entry, taken when the dialog opens

  void FillGroupList(const GUID& groupId);
  void OnNewGroup();
  void OnOdData();
  void OnOsData();
  void OnMaleClicked();
  void OnFemaleClicked();

protected:
  // The controls that differ between the two dialogs.
  struct FieldIds {
    int customId;
    int lastName;
    int firstName;
    int middleName;
  };
  // What the checks of OK read.
  struct Fields {
    CString customId;
    CString lastName;
    CString firstName;
    CString middleName;
    int birthYear = 0;
    int birthMonth = 0;
    int birthDay = 0;
    int sex = 0;
  };

  CPatientDlgBase(const DialogTemplate& dialogTemplate, CWnd* parent, CEye* eyeOD, CEye* eyeOS, FieldIds ids);
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The date row laid out by the date-format setting, the month, day and year lists and the
  // state codes.
  void InitLists();
  void LayoutDateRow();
  // Selects the date in the lists; a value outside a list selects nothing there.
  void SelectBirthDate(int year, int month, int day);
  void SetSex(int sex);
  // The ID, name and date checks in their order; the first failure is shown and gives false.
  bool CheckFields(Fields& fields);
  // The note and address fields kept through the name codec, then the fields kept as typed.
  bool CheckRecordFields(std::initializer_list<StoredField> coded, std::initializer_list<StoredField> typed);
  // The group of the selected entry of the group list, or the zero GUID.
  GUID SelectedGroupId() const;
  // OK and "New" follow the database's writable rule.
  void EnableEditing();

  CComboBox& MonthList();
  CComboBox& DayList();
  CComboBox& YearList();

  CComboBox m_dateList1;  // 1089
  CComboBox m_dateList2;  // 1090
  CComboBox m_dateList3;  // 1093
  CComboBox m_groupList;  // 1085
  CComboBox m_stateList;  // 5554
  CButton m_male;
  CButton m_female;
  CEdit m_note;

private:
  int DateFormat() const;
  CComboBox& ListOfRole(int role);
  bool CheckYear(int currentYear, int& year);
  bool CheckMonth(int& month);
  bool CheckDay(int& day);
  FieldIds m_ids;
  int m_dateFormat = 0;
};
