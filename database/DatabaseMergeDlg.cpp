/*
 * Lets the user pick up to five database files and merges them into one destination file with its
 * Exams and Cals folders. OnOK checks the rows and calls MergeDatabases, which gathers each
 * source's records into member tables, builds the destination in a private working folder, reopens
 * it to verify it and finally swaps it in by renames. MergeIndex carries the seen GUIDs and the
 * destination's own rows from the collecting and building steps to the verifying one. The steps
 * depend on this order: a step that fails stops the merge, and the scope guard in MergeDatabases
 * closes the databases and reopens the program's own.
 */
#include "database/DatabaseMergeDlg.h"

#include "database/DatabaseDestDlg.h"
#include "foundation/GuidText.h"
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

// Both arrays are indexed by row and must agree with the MERGE_ROW lines and the message map: row
// 0 is edit 8432 with button 8433, row 1 is edit 7076 with button 7075.
const int CDatabaseMergeDlg::kEditIds[kRows] = {8432, 7076, 7084, 7080, 7082};
const int CDatabaseMergeDlg::kBrowseIds[kRows] = {8433, 7075, 7083, 7079, 7081};

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {

// One row of three controls sharing a top edge, with the label set 3 units lower to line up with
// the edit's text: row 2 at y = 28 has its label at 31.
#define MERGE_ROW(n, y, edit, browse)                                                                    \
  {-1, ControlKind::Static, L"Database file " #n " :", 7, y + 3, 58, 8, SS_LEFT},                       \
      {edit, ControlKind::Edit, L"", 66, y, 172, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},           \
      {browse, ControlKind::Button, L"Browse...", 243, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP}

const DialogItem kItems[] = {
    MERGE_ROW(1, 8, 8432, 8433),
    MERGE_ROW(2, 28, 7076, 7075),
    MERGE_ROW(3, 48, 7084, 7083),
    MERGE_ROW(4, 68, 7080, 7079),
    MERGE_ROW(5, 88, 7082, 7081),
    {IDOK, ControlKind::Button, L"Merge", 189, 114, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 243, 114, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
#undef MERGE_ROW
const DialogTemplate kTemplate = {CDatabaseMergeDlg::IDD, L"Database Merge", L"MS Shell Dlg", 8, 300, 135,
                                  DS_MODALFRAME, kItems, (int)(sizeof kItems / sizeof kItems[0])};

// OpenJetFolder is given a folder and no file name, so the working copies of sources and
// destination carry this name whatever the user's file is called.
const wchar_t kMainFile[] = L"qor.mdb";
const wchar_t* const kDataFolders[] = {L"Exams", L"Cals"};

struct GuidLess {
  // Compares raw bytes. The resulting order means nothing by itself; the sets only need it to be
  // consistent and to make equal GUIDs equivalent.
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};
using GuidSet = std::set<GUID, GuidLess>;

// A path in a folder; a path without a folder stays relative rather than becoming "\name".
CString Join(const CString& folder, const CString& name)
{
  return folder.IsEmpty() ? name : folder + L"\\" + name;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Runs its function when the scope is left, by whichever return. Copying is deleted because a copy
// would run the cleanup a second time.
template <class F>
class ScopeExit {
public:
  explicit ScopeExit(F f) : m_f(std::move(f)) {}
  ~ScopeExit() { m_f(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  F m_f;
};

// Appends the records whose GUID the table does not hold yet, so the first source that brings a
// record wins; false, after the table's message, when the table is full.
template <class T>
bool AppendAll(std::vector<T>& table, GuidSet& seen, const Matrix<T>& records, size_t capacity,
               const wchar_t* fullMessage, GUID T::*key = &T::id)
{
  for (int i = 0; i < records.GetCount(); ++i) {
    const GUID& id = records[i].*key;
    // Known GUIDs are skipped before the capacity test, so duplicates do not count against the
    // limit: with 1000 clinics held, a source repeating them still passes, and only a new one
    // brings the message.
    if (seen.count(id)) continue;
    if (table.size() >= capacity) {
      ErrorBox(fullMessage);
      return false;
    }
    seen.insert(id);
    table.push_back(records[i]);
  }
  return true;
}

template <class T>
GuidSet IdsOf(const Matrix<T>& table)
{
  GuidSet ids;
  for (int i = 0; i < table.GetCount(); ++i) ids.insert(table[i].id);
  return ids;
}

template <class T>
bool AllIn(const std::vector<T>& records, const GuidSet& ids)
{
  // An empty list passes, so a table that no source filled does not fail the check.
  return std::all_of(records.begin(), records.end(), [&](const T& r) { return ids.count(r.id) != 0; });
}

// Every file under original has a file of the same name at the same place under copy.
bool HoldsEveryFile(const CString& copy, const CString& original)
{
  // Files of this level first, then each subfolder by recursion. Extra files in the copy are
  // accepted, since it also holds those of the other sources and of the destination.
  for (const CString& name : ListFolder(original, L"*"))
    if (!FileExists(copy + L"\\" + name)) return false;
  for (const CString& name : ListFolder(original, L"*", true))
    if (!HoldsEveryFile(copy + L"\\" + name, original + L"\\" + name)) return false;
  return true;
}

CString NewWorkingFolder(const CString& destFolder)
{
  GUID id{};
  CoCreateGuid(&id);
  CString text;
  GuidToString(id, text);
  text.Remove(L'{');
  text.Remove(L'}');
  // Without trailing separators the suffix extends the folder's own name, which makes a sibling
  // and not a child: "D:\Data\Merged" gives "D:\Data\Merged-merge-" and the GUID.
  CString base = destFolder;
  while (!base.IsEmpty() && IsSeparator(base[base.GetLength() - 1])) base = base.Left(base.GetLength() - 1);
  return base + L"-merge-" + text;
}

}  // namespace

// What one merge remembers besides the merged tables: which GUIDs each table holds and what the
// destination keeps of its own.
struct CDatabaseMergeDlg::MergeIndex {
  // One set per table, kept across all sources of a merge, so a record met in the first source is
  // recognised in the fifth.
  GuidSet clinics, groups, operators, physicians, patients, eyes, exams;
  // The destination's rows as read before the merged ones are saved. Clinics and patients have no
  // such list because theirs are deleted and replaced.
  std::vector<CGroup> keptGroups;
  std::vector<COperator> keptOperators;
  std::vector<CPhysician> keptPhysicians;
};

void SplitPath(const CString& path, CString& folder, CString& file)
{
  // Paths from the file dialog may use either separator; both name the same place.
  int cut = -1;
  // Starts at the last character but one, so a closing separator stays with the name.
  // "C:\Data\qor.mdb" is cut at index 7 into "C:\Data" and "qor.mdb"; a bare "qor.mdb" leaves cut
  // at -1, which gives an empty folder and, through Mid(0), the whole name.
  for (int i = path.GetLength() - 2; i >= 0; --i)
    if (IsSeparator(path[i])) {
      cut = i;
      break;
    }
  folder = cut < 0 ? CString() : path.Left(cut);
  file = path.Mid(cut + 1);
}

int CopyFileBinary(const CString& source, const CString& target)
{
  FILE* in = std::fopen(MapPath(source).c_str(), "rb");
  if (!in) return 0;
  FILE* out = std::fopen(MapPath(target).c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  int ok = 1;
  char block[256];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0)
    if (std::fwrite(block, 1, n, out) != n) {
      ok = 0;
      break;
    }
  // fread returns 0 at the end of the file and on an error alike; only ferror tells a complete
  // copy from a broken one.
  if (std::ferror(in)) ok = 0;
  std::fclose(in);
  // Buffered bytes may reach the disk only here, so a failing close counts as a failed copy even
  // when every fwrite succeeded.
  if (std::fclose(out) != 0) ok = 0;
  return ok;
}

CDatabaseMergeDlg::CDatabaseMergeDlg(CWnd* parent, const CString& path)
    : CDialog(kTemplate, parent), m_index(std::make_unique<MergeIndex>())
{
  m_sourcePaths[0] = path;
}

// Defined here and not in the header because unique_ptr needs the complete MergeIndex to delete
// it, and that type is complete only in this file.
CDatabaseMergeDlg::~CDatabaseMergeDlg() = default;

void CDatabaseMergeDlg::DoDataExchange(CDataExchange* dx)
{
  for (int row = 0; row < kRows; ++row) {
    DDX_Control(dx, kEditIds[row], m_edits[row]);
    DDX_Control(dx, kBrowseIds[row], m_browseButtons[row]);
  }
}

bool CDatabaseMergeDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CDatabaseMergeDlg> map{
      MapCommand(8433, &CDatabaseMergeDlg::OnBrowse1), MapCommand(7075, &CDatabaseMergeDlg::OnBrowse2),
      MapCommand(7083, &CDatabaseMergeDlg::OnBrowse3), MapCommand(7079, &CDatabaseMergeDlg::OnBrowse4),
      MapCommand(7081, &CDatabaseMergeDlg::OnBrowse5)};
  // Messages the map does not take go on to CDialog, so the base class still gets to handle
  // everything but the five Browse buttons.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CDatabaseMergeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_edits[0].SetWindowText(m_sourcePaths[0]);
  m_edits[0].SetFocus();
  // FALSE tells the dialog manager that the focus has been set already; TRUE would let it move the
  // focus to its own default control.
  return FALSE;
}

void CDatabaseMergeDlg::Browse(int row)
{
  CString chosen;
  if (!ChooseDatabaseFile(L"C:\\", chosen)) return;
  m_sourcePaths[row] = chosen;
  // The edit has to show the choice, because OnOK reads the paths back from the edits and would
  // overwrite m_sourcePaths with the old text. A cancelled file dialog leaves the row as it was.
  m_edits[row].SetWindowText(chosen);
}

void CDatabaseMergeDlg::OnOK()
{
  int selected = 0;
  CString folders[kRows];
  for (int row = 0; row < kRows; ++row) {
    m_sourcePaths[row] = m_edits[row].GetWindowText();
    const CString& path = m_sourcePaths[row];
    // Only files that exist count towards the minimum of two. A path whose file is absent is not
    // refused here and still reaches MergeDatabases.
    if (!path.IsEmpty() && FileExists(path)) ++selected;
    CString name;
    SplitPath(path, folders[row], name);
    const wchar_t* refusal = nullptr;
    if (name == L"qor_be.mdb") {
      refusal = L"The 'qor_be.mdb' file can not be merged, sorry for that.";
    } else if (!folders[row].IsEmpty()) {
      // Exams and Cals are found through the folder, so two rows in one folder would stand for the
      // same exam files. Each row is compared with those above it; with rows 1 and 3 in one
      // folder, row 3 is refused and emptied.
      for (int earlier = 0; earlier < row && !refusal; ++earlier)
        if (folders[earlier] == folders[row])
          refusal = L"The merged database file (*.mdb) can not be under same database folder, please create a new "
                    L"folder for it.(Except qor_be.mdb)";
    }
    if (refusal) {
      InfoBox(refusal);
      m_sourcePaths[row].Empty();
      m_edits[row].SetWindowText(L"");
      m_edits[row].SetFocus();
      return;
    }
  }
  if (selected < 2) {
    InfoBox(L"Please select at least two databases.");
    return;
  }
  // A merge that stopped returns 0 and leaves the dialog open with its entries, so the user can
  // correct a row and press Merge again.
  if (MergeDatabases()) EndDialog(IDOK);
}

void CDatabaseMergeDlg::ResetTables()
{
  // Tables and index must be emptied together. After a stopped merge, GUIDs left in the index
  // would make the next try skip those records while the tables no longer hold them.
  m_clinics.clear();
  m_examHeaders.clear();
  m_eyes.clear();
  m_groups.clear();
  m_operators.clear();
  m_patients.clear();
  m_physicians.clear();
  *m_index = MergeIndex();
  for (int row = 0; row < kRows; ++row) {
    m_examFilesRefused[row] = 0;
    m_folders[row].Empty();
  }
}

bool CDatabaseMergeDlg::CollectSource(CDatabase& s)
{
  MergeIndex& ix = *m_index;
  s.LoadClinics();
  if (!AppendAll(m_clinics, ix.clinics, s.m_clinics, kMaxClinics, L"Soory, the clinics number can not be greater than 1000."))
    return false;
  s.LoadGroups();
  if (!AppendAll(m_groups, ix.groups, s.m_groups, kMaxGroups, L"Soory, the groups number can not be greater than 1000."))
    return false;
  s.LoadOperators();
  if (!AppendAll(m_operators, ix.operators, s.m_operators, kMaxOperators,
                 L"Soory, the operators number can not be greater than 1000."))
    return false;
  s.LoadPhysicians();
  if (!AppendAll(m_physicians, ix.physicians, s.m_physicians, kMaxPhysicians,
                 L"Soory, the physicians number can not be greater than 1000."))
    return false;
  // The eye and exam loads leave the patient table as it is.
  s.LoadPatients();
  // Walks the source's own patients, including those an earlier source already brought. For a
  // patient in two sources the first record wins, yet eyes and exams with new GUIDs are added from
  // both. Each LoadEyes replaces s.m_eyes, so the rows are appended before the next patient is
  // loaded.
  for (int p = 0; p < s.m_patients.GetCount(); ++p) {
    s.LoadEyes(s.m_patients[p].id);
    if (!AppendAll(m_eyes, ix.eyes, s.m_eyes, kMaxEyes, L"Soory, the eyes number can not be greater than 50000."))
      return false;
  }
  for (int p = 0; p < s.m_patients.GetCount(); ++p) {
    s.LoadExamHeaders(s.m_patients[p].id);
    // Exam headers are identified by examId, so the default key is replaced here.
    if (!AppendAll(m_examHeaders, ix.exams, s.m_examHeaders, kMaxExams,
                   L"Soory, the exams number can not be greater than 50000.", &CExamHeader::examId))
      return false;
  }
  return AppendAll(m_patients, ix.patients, s.m_patients, kMaxPatients,
                   L"Soory, the Patients number can not be greater than 5000.");
}

bool CDatabaseMergeDlg::BuildDestination(const CString& work, const CString& destFolder, const CString& destName)
{
  // From here on the work is done on copies below this folder; the live destination is only read
  // until SwapIn.
  const CString db = work + L"\\Database";
  if (!CreateDirectoryTree(db)) {
    ErrorBox(FormatString(L"Failed to create the working folder '%s'.", db));
    return false;
  }
  // The working copy starts as the destination is now; an absent destination starts empty.
  if (FileExists(m_destinationPath) && !CopyFileBinary(m_destinationPath, Join(db, kMainFile))) {
    if (destName != kMainFile)
      InfoBox(L"Please change the destination database file name '" + m_destinationPath + L"'to qor.mdb.");
    else
      ErrorBox(FormatString(L"Failed to copy the destination database '%s' to the working folder.", m_destinationPath));
    return false;
  }
  for (const wchar_t* sub : kDataFolders) {
    const CString from = Join(destFolder, sub);
    if (FolderExists(from) && !CopyFolder(from, Join(db, sub))) {
      ErrorBox(FormatString(L"Failed to copy the folder '%s' to the working folder.", from));
      return false;
    }
  }

  CDatabase& d = m_destinationDatabase;
  d.OpenJetFolder(db);
  if (!d.IsModuleLoaded()) return false;  // the open has said why
  // Closes the database before the message, so a failed build does not keep the working files open
  // while the user reads it or when the caller removes the folder.
  auto failed = [&](const wchar_t* text) {
    d.Close();
    ErrorBox(text);
    return false;
  };
  MergeIndex& ix = *m_index;
  d.LoadGroups();
  d.LoadOperators();
  d.LoadPhysicians();
  // Copied out before the first save: these rows stay in the destination beside the merged ones,
  // and VerifyDestination checks that none was lost on the way.
  ix.keptGroups.assign(d.m_groups.data, d.m_groups.data + d.m_groups.GetCount());
  ix.keptOperators.assign(d.m_operators.data, d.m_operators.data + d.m_operators.GetCount());
  ix.keptPhysicians.assign(d.m_physicians.data, d.m_physicians.data + d.m_physicians.GetCount());

  d.LoadClinics();
  // The destination's clinics are replaced, not added to: one that is in no source does not
  // survive. They go before the merged ones are saved, since a later delete by GUID would also hit
  // a merged clinic with the same GUID.
  for (int i = 0; i < d.m_clinics.GetCount(); ++i)
    if (d.m_DeleteClinic(&d.m_clinics[i].id) != 1) return failed(L"Failed to delete the clinics of the destination database.");
  // Elements are taken by non-const reference because a save gives a record with a null GUID a new
  // one and stores it in the element; VerifyDestination then looks for that GUID.
  for (CClinic& c : m_clinics)
    if (d.SaveClinic(c) != 1) return failed(L"Failed to save the merged clinics.");
  for (CGroup& g : m_groups)
    if (d.SaveGroup(g) != 1) return failed(L"Failed to save the merged groups.");
  for (COperator& o : m_operators)
    if (d.SaveOperator(o) != 1) return failed(L"Failed to save the merged operators.");
  for (CPhysician& p : m_physicians)
    if (d.SavePhysician(p) != 1) return failed(L"Failed to save the merged physicians.");
  d.LoadPatients();
  // As with the clinics, the old patients must be gone before the merged patients, eyes and exams
  // are written, or the removal could take merged data with it.
  for (int i = 0; i < d.m_patients.GetCount(); ++i)
    if (d.m_DeletePatient(&d.m_patients[i].id) != 1)
      return failed(L"Failed to delete the patients of the destination database.");
  for (CPatient& p : m_patients)
    if (d.SavePatient(p) != 1) return failed(L"Failed to save the merged patients.");
  for (CEye& e : m_eyes)
    if (d.SaveEye(e) != 1) return failed(L"Failed to save the merged eyes.");
  for (const CExamHeader& h : m_examHeaders)
    if (d.SaveExamHeader(h) != 1) return failed(L"Failed to save the merged exams.");
  // The database is closed before files are copied into its folders below.
  d.Close();

  // A destination file named otherwise shares "Exams" and "Cals" with the "qor.mdb" beside it:
  // what the removal of the destination's patients took from them goes back.
  if (destName != kMainFile && FileExists(Join(destFolder, kMainFile))) {
    for (const wchar_t* sub : kDataFolders) {
      const CString from = Join(destFolder, sub);
      if (FolderExists(from) && !ShellCopyFiles(from, db)) {
        ErrorBox(FormatString(L"Failed to copy the folder '%s' to the working folder.", from));
        return false;
      }
    }
  }
  // With no such folder at the destination and the row's files refused, one may still be absent.
  // SwapIn moves both and would fail on a missing one, so an empty folder is made.
  for (const wchar_t* sub : kDataFolders) {
    const CString folder = Join(db, sub);
    if (!FolderExists(folder) && !CreateDirectory(folder)) {
      ErrorBox(FormatString(L"Failed to create the folder '%s'.", folder));
      return false;
    }
  }
  for (int row = 0; row < kRows; ++row) {
    // Skips unused rows and those the user agreed to merge without exam files; VerifyDestination
    // skips the same rows, so the two conditions must stay alike.
    if (m_sourcePaths[row].IsEmpty() || m_examFilesRefused[row]) continue;
    for (const wchar_t* sub : kDataFolders) {
      const CString from = Join(m_folders[row], sub);
      if (!ShellCopyFiles(from, db)) {
        ErrorBox(FormatString(L"Failed to copy the folder '%s' to the merged database.", from));
        return false;
      }
    }
  }
  return true;
}

bool CDatabaseMergeDlg::VerifyDestination(const CString& work)
{
  const CString db = work + L"\\Database";
  CDatabase& d = m_destinationDatabase;
  auto failed = [&](const wchar_t* what) {
    d.Close();
    ErrorBox(FormatString(L"The merged database could not be verified: %s", what));
    return false;
  };
  // Opens the result afresh from disk, so the checks see what was stored and not what the build
  // still had in memory.
  d.OpenJetFolder(db);
  if (!d.IsModuleLoaded()) return failed(L"it does not open.");
  const MergeIndex& ix = *m_index;
  d.LoadClinics();
  // Clinics and patients were replaced, so the count must match exactly: with 3 merged clinics, a
  // fourth row means that a delete did not take effect.
  if (d.m_clinics.GetCount() != (int)m_clinics.size() || !AllIn(m_clinics, IdsOf(d.m_clinics)))
    return failed(L"the clinics are not all there.");
  d.LoadGroups();
  GuidSet groups = IdsOf(d.m_groups);
  // Groups, operators and physicians were added to the destination's own, so no exact count is
  // asked for. With merged groups A, B and kept groups B, C the table must hold A, B and C.
  if (!AllIn(m_groups, groups) || !AllIn(ix.keptGroups, groups)) return failed(L"the groups are not all there.");
  d.LoadOperators();
  GuidSet operators = IdsOf(d.m_operators);
  if (!AllIn(m_operators, operators) || !AllIn(ix.keptOperators, operators))
    return failed(L"the operators are not all there.");
  d.LoadPhysicians();
  GuidSet physicians = IdsOf(d.m_physicians);
  if (!AllIn(m_physicians, physicians) || !AllIn(ix.keptPhysicians, physicians))
    return failed(L"the physicians are not all there.");
  d.LoadPatients();
  if (d.m_patients.GetCount() != (int)m_patients.size() || !AllIn(m_patients, IdsOf(d.m_patients)))
    return failed(L"the patients are not all there.");

  // Eyes straight from the module: a patient may now have more than the two the table takes.
  GuidSet eyes, exams;
  for (const CPatient& p : m_patients) {
    const int n = d.m_GetEyesCount(&p.id);
    if (n > 0) {
      std::vector<EyeRecord> records((size_t)n);
      if (!d.m_LoadEyes(&p.id, records.data())) return failed(L"the eyes cannot be read.");
      for (const EyeRecord& r : records) eyes.insert(r.id);
    }
    d.LoadExamHeaders(p.id);
    // LoadExamHeaders refills its table for each patient, so the GUIDs are gathered here before
    // the next call replaces them.
    for (int i = 0; i < d.m_examHeaders.GetCount(); ++i) exams.insert(d.m_examHeaders[i].examId);
  }
  if (!AllIn(m_eyes, eyes)) return failed(L"the eyes are not all there.");
  for (const CExamHeader& h : m_examHeaders) {
    if (!exams.count(h.examId)) return failed(L"the exams are not all there.");
    const int size = d.m_GetExamSize(&h.examId);
    if (size <= 0) continue;  // a header without stored data had none in its source either (below)
    std::vector<BYTE> data((size_t)size);
    // The bytes are thrown away; reading the whole exam is the test that it can be read from the
    // merged database.
    if (d.m_LoadExam(&h.examId, data.data(), size) != 1) return failed(L"an exam cannot be read.");
  }
  d.Close();
  for (int row = 0; row < kRows; ++row) {
    if (m_sourcePaths[row].IsEmpty() || m_examFilesRefused[row]) continue;
    for (const wchar_t* sub : kDataFolders)
      if (!HoldsEveryFile(Join(db, sub), Join(m_folders[row], sub)))
        return failed(L"the exam and calibration files are not all there.");
  }
  return true;
}

bool CDatabaseMergeDlg::SwapIn(const CString& work, const CString& destFolder, const CString& destName, bool& keepWork)
{
  const CString db = work + L"\\Database", old = work + L"\\Old";
  // Old takes the previous parts. An empty destFolder means a relative path in the current folder,
  // for which there is nothing to create.
  if (!CreateDirectoryTree(old) || (!destFolder.IsEmpty() && !CreateDirectoryTree(destFolder))) {
    ErrorBox(FormatString(L"Failed to replace the destination database '%s'; it has been left as it was.",
                          m_destinationPath));
    return false;
  }
  struct Part {
    CString inDestination, inWork, aside;
  };
  // The merged file is qor.mdb in the working folder but takes the name the user chose when it
  // moves in.
  const Part parts[] = {
      {Join(destFolder, destName), Join(db, kMainFile), Join(old, destName)},
      {Join(destFolder, L"Exams"), Join(db, L"Exams"), Join(old, L"Exams")},
      {Join(destFolder, L"Cals"), Join(db, L"Cals"), Join(old, L"Cals")},
  };
  std::vector<const Part*> movedAside, movedIn;
  bool ok = true;
  for (const Part& p : parts) {
    // A part the destination never had is not recorded in movedAside, so the undo does not try to
    // bring it back.
    if (!PathFileExists(p.inDestination)) continue;
    if (!MoveFile(p.inDestination, p.aside)) {
      ok = false;
      break;
    }
    movedAside.push_back(&p);
  }
  // Nothing moves in until every old part is out of the way; if the first pass failed, this one
  // stops at once and only the undo below runs.
  for (const Part& p : parts) {
    if (!ok) break;
    if (!MoveFile(p.inWork, p.inDestination)) {
      ok = false;
      break;
    }
    movedIn.push_back(&p);
  }
  if (ok) return true;
  bool restored = true;
  // The new parts go back first, which frees the places the old ones return to. If Cals fails to
  // move in, Exams and then the file go back to the working folder, followed by the old Cals,
  // Exams and file from Old. MoveFile stands before "&& restored" so that one failure does not
  // skip the remaining moves.
  for (auto it = movedIn.rbegin(); it != movedIn.rend(); ++it)
    restored = MoveFile((*it)->inDestination, (*it)->inWork) && restored;
  for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
    restored = MoveFile((*it)->aside, (*it)->inDestination) && restored;
  if (restored) {
    ErrorBox(FormatString(L"Failed to replace the destination database '%s'; it has been left as it was.",
                          m_destinationPath));
  } else {
    // Nothing is removed while the previous files are not back in their place.
    keepWork = true;
    ErrorBox(FormatString(L"Failed to replace the destination database '%s'. Its previous files are kept in '%s'.",
                          m_destinationPath, old));
  }
  return false;
}

int CDatabaseMergeDlg::MergeDatabases()
{
  CDatabaseDestDlg destination(this, m_sourcePaths[0]);
  if (destination.DoModal() != IDOK) return 0;
  m_destinationPath = destination.GetPath();
  // Asked before anything is closed or created, so a refusal leaves the program as it was.
  if (FileExists(m_destinationPath) &&
      !AskYesNo(L"The merged database will replace the current database '" + m_destinationPath +
                    L"'. Do you want to replace it ?", TRUE, FALSE))
    return 0;

  ResetTables();
  // The program's own database is closed for the whole merge, as its files may be among the
  // sources or be the destination; finish opens it again on every way out.
  theDatabase.Close();
  CString destFolder, destName;
  SplitPath(m_destinationPath, destFolder, destName);
  // Everything is built in a private folder beside the destination (on its file system, so the
  // final swap is a rename); the sources are only read, the destination is replaced at the end.
  const CString work = NewWorkingFolder(destFolder);
  // Declared before finish, whose function reads it at scope exit: locals are destroyed in reverse
  // order, so this flag and the path are still alive then.
  bool keepWork = false;
  ScopeExit finish([&] {
    // Both databases are closed before their folder is removed, and the program's database is
    // reopened last, after the swap or its undo. After a successful merge the removal also
    // discards the previous files in Old.
    m_sourceDatabase.Close();
    m_destinationDatabase.Close();
    if (!keepWork) RemoveFolderTree(work);
    theDatabase.Open(g_Settings.databaseReadOnly);
  });
  if (!CreateDirectoryTree(work)) {
    ErrorBox(FormatString(L"Failed to create the working folder '%s'.", work));
    return 0;
  }

  const CString staging = work + L"\\Source";
  for (int row = 0; row < kRows; ++row) {
    const CString& path = m_sourcePaths[row];
    if (path.IsEmpty()) continue;
    CString name;
    SplitPath(path, m_folders[row], name);
    const CString& folder = m_folders[row];
    // One missing folder is enough to ask. Agreeing leaves out both folders of the row, even one
    // that exists, while its records are still merged; declining ends the merge before the
    // destination is touched.
    if (!FolderExists(Join(folder, L"Exams")) || !FolderExists(Join(folder, L"Cals"))) {
      if (!AskYesNo(L"There are not corresponding exam folder and data under Database folder '" + folder +
                        L"', do you still want to merge it ? ", TRUE, FALSE)) {
        m_edits[row].SetFocus();
        return 0;
      }
      m_examFilesRefused[row] = 1;
    }
    // An absent "qor.mdb" is an empty database: it brings no records.
    if (name == kMainFile && !FileExists(path)) continue;
    // Each source is opened from a copy of its file, so nothing is ever written beside it.
    if (!CreateDirectoryTree(staging) || !CopyFileBinary(path, Join(staging, kMainFile))) {
      if (name != kMainFile)
        InfoBox(L"Please change the database file name to qor.mdb.");
      else
        ErrorBox(FormatString(L"Failed to copy the database file '%s' to the working folder.", path));
      return 0;
    }
    m_sourceDatabase.OpenJetFolder(staging);
    const bool collected = CollectSource(m_sourceDatabase);
    m_sourceDatabase.Close();
    // The staging folder is reused, so it is removed after each source to keep one database's
    // leftovers away from the next. The result is tested only after this cleanup.
    RemoveFolderTree(staging);
    if (!collected) return 0;
  }

  // Short-circuit evaluation keeps the order: nothing is swapped in unless the build and the
  // verification both succeeded. Each step has shown its own message by the time it returns false.
  if (!BuildDestination(work, destFolder, destName) || !VerifyDestination(work) ||
      !SwapIn(work, destFolder, destName, keepWork))
    return 0;
  InfoBox(L"The selected databases have been merged to '" + m_destinationPath + L"' sucessfully.");
  if (destName != kMainFile)
    InfoBox(L"For using merged database correctly, please change the data name '" + destName + L"'to 'qor.mdb'");
  return 1;
}
