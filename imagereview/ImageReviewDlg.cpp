/*
 * Runs the eye-image review shared by four dialog variants. OnInitDialog copies the exam's image
 * into the working Image, lays out the controls and selects the pupil. Button presses arrive
 * through DispatchMapped: a selector makes its feature the active one through SelectGroup, and a
 * choice runs Original, No, Auto or Manual on Image. RedrawImage then rebuilds the picture with
 * its overlays in MemDC, and OnPaint merely copies that to the screen. OnOK assigns Image back to
 * the exam.
 */
#include "imagereview/ImageReviewDlg.h"

#include "database/Database.h"
#include "foundation/Helpers.h"
#include "imagereview/ImageReviewHooks.h"
#include "platform/base/Assert.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WinApp.h"
#include "screens/topography/PupilByHough.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Callers add 0.5 first, which rounds to the nearest integer: 0.005 * 1920 + 0.5 = 10.1 gives 10.
int Floor(double v) { return (int)std::floor(v); }

// The variants' row step and group gap (fractions of the screen width) and extra height in margins.
struct VariantSizes {
  double rowStep;
  double groupGap;
  int extraMargins;
};

// On a screen 1920 wide a row step of 0.012 becomes 23 pixels and one of 0.011 becomes 21.
VariantSizes SizesOf(CImageReviewDlg::Variant v)
{
  switch (v) {
  case CImageReviewDlg::Variant::Dlg: return {0.012, 0.015, 15};
  case CImageReviewDlg::Variant::Dlg1: return {0.011, 0.015, 19};
  case CImageReviewDlg::Variant::Dlg2: return {0.012, 0.014, 15};
  case CImageReviewDlg::Variant::Dlg3: return {0.011, 0.015, 19};
  }
  return {0.012, 0.015, 15};
}

// The rulers have no Auto entry, so Manual is the third choice here but the fourth in the other
// groups. The selector itself is not in these lists.
const int kRadialRulerGroup[] = {IDC_IR_RADIAL_ORIGINAL, IDC_IR_RADIAL_NO, IDC_IR_RADIAL_MANUAL};
const int kLinearRulerGroup[] = {IDC_IR_LINEAR_ORIGINAL, IDC_IR_LINEAR_NO, IDC_IR_LINEAR_MANUAL};
const int kDiskGroup[] = {IDC_IR_DISK_ORIGINAL, IDC_IR_DISK_NO, IDC_IR_DISK_AUTO, IDC_IR_DISK_MANUAL};
// The disk's status, labels, units, edit boxes and Set button, which HideDiskInputs hides
// together.
const int kDiskInputs[] = {IDC_IR_DISK_STATUS, IDC_IR_DISK_LABEL, IDC_IR_DISK_UNIT, IDC_IR_DISK_EDIT,
                           IDC_IR_INNER_LABEL, IDC_IR_INNER_UNIT, IDC_IR_INNER_EDIT, IDC_IR_DISK_SET};

// Resets the limbus fields alone; the pixels and the other features stay as they are.
void ClearLimbus(CEyeImage& image)
{
  image.m_limbusFound = 0;
  image.m_limbusX = image.m_limbusY = 0.0;
  std::fill(std::begin(image.m_limbusR), std::end(image.m_limbusR), EYE_UNSET);
  image.m_limbusMinR = image.m_limbusMaxR = image.m_limbusMeanR = 0.0;
}

// Copies just the limbus, so edits already made to the other features of the target survive. A
// from without a limbus carries its zero found flag over too.
void CopyLimbus(CEyeImage& to, const CEyeImage& from)
{
  to.m_limbusFound = from.m_limbusFound;
  to.m_limbusX = from.m_limbusX;
  to.m_limbusY = from.m_limbusY;
  std::copy(std::begin(from.m_limbusR), std::end(from.m_limbusR), std::begin(to.m_limbusR));
  to.m_limbusMinR = from.m_limbusMinR;
  to.m_limbusMaxR = from.m_limbusMaxR;
  to.m_limbusMeanR = from.m_limbusMeanR;
}

// The pupil's counterpart of CopyLimbus, with the same limit to one feature.
void CopyPupil(CEyeImage& to, const CEyeImage& from)
{
  to.m_pupilFound = from.m_pupilFound;
  to.m_pupilX = from.m_pupilX;
  to.m_pupilY = from.m_pupilY;
  std::copy(std::begin(from.m_pupilR), std::end(from.m_pupilR), std::begin(to.m_pupilR));
  to.m_pupilMinR = from.m_pupilMinR;
  to.m_pupilMaxR = from.m_pupilMaxR;
  to.m_pupilMeanR = from.m_pupilMeanR;
}

}  // namespace

// The image is kept by pointer, so it must outlive the dialog. sourceFile and sourceLine serve the
// assertion report and let it name the derived class's file.
CImageReviewDlg::CImageReviewDlg(Variant variant, const DialogTemplate& dialogTemplate, CWnd* parent,
                                 CEyeImage* image, const char* sourceFile, int sourceLine)
    : CDialog(dialogTemplate, parent), ExamImage(image), m_variant(variant)
{
  // The assertion reports and the dialog goes on; DoModal then refuses to open.
  if (!image) ReportAssertion(sourceFile, sourceLine, "ExamImage != NULL");
}

CImageReviewDlg::~CImageReviewDlg() = default;

INT_PTR CImageReviewDlg::DoModal()
{
  // Without an image no window is created, so the methods that run in the open dialog may
  // dereference ExamImage.
  if (!ExamImage) return IDCANCEL;
  return CDialog::DoModal();
}

void CImageReviewDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  // Ties StatusText to its control, which SelectGroup moves and repaints through this member.
  DDX_Control(dx, IDC_IR_STATUS, StatusText);
}

// Tries the commands common to the variants first, then those of this variant, and at last the
// base class. True means the message was handled and result is set.
bool CImageReviewDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using D = CImageReviewDlg;
  // Built once and shared by every instance of the dialog, which is why Dispatch is given this on
  // each call.
  static const MessageMap<D> map{
      MapCommand(IDC_IR_PUPIL, &D::OnPupil),
      MapCommand(IDC_IR_PUPIL_ORIGINAL, &D::OnPupilOriginal),
      MapCommand(IDC_IR_NO_PUPIL, &D::OnNoPupil),
      MapCommand(IDC_IR_PUPIL_AUTO, &D::OnPupilAuto),
      MapCommand(IDC_IR_PUPIL_MANUAL, &D::OnPupilManual),
      MapCommand(IDC_IR_LIMBUS, &D::OnLimbus),
      MapCommand(IDC_IR_LIMBUS_ORIGINAL, &D::OnLimbusOriginal),
      MapCommand(IDC_IR_NO_LIMBUS, &D::OnNoLimbus),
      MapCommand(IDC_IR_LIMBUS_AUTO, &D::OnLimbusAuto),
      MapCommand(IDC_IR_LIMBUS_MANUAL, &D::OnLimbusManual),
      MapCommand(IDC_IR_VERTEX, &D::OnVertex),
      MapCommand(IDC_IR_VERTEX_ORIGINAL, &D::OnVertexOriginal),
      MapCommand(IDC_IR_NO_VERTEX, &D::OnNoVertex),
      MapCommand(IDC_IR_VERTEX_AUTO, &D::OnVertexAuto),
      MapCommand(IDC_IR_VERTEX_MANUAL, &D::OnVertexManual),
      MapCommand(ID_IR_TOGGLE_DIAGNOSTICS, &D::OnToggleDiagnostics),
  };
  if (map.Dispatch(this, msg, wParam, lParam, result)) return true;
  // The high word is 0 for a button click or menu item and 1 for an accelerator; other control
  // notifications go on to the base class.
  if (msg == WM_COMMAND && HIWORD(wParam) <= 1) {
    const UINT id = LOWORD(wParam);
    if (m_variant == Variant::Dlg) {
      static const MessageMap<D> rings{
          MapCommand(IDC_IR_RINGS, &D::OnRings),
          MapCommand(IDC_IR_RINGS_ORIGINAL, &D::OnRingsOriginal),
          MapCommand(IDC_IR_NO_RINGS, &D::OnNoRings),
          MapCommand(IDC_IR_RINGS_AUTO, &D::OnRingsAuto),
          MapCommand(IDC_IR_RINGS_MANUAL, &D::OnRingsManual),
      };
      if (rings.Dispatch(this, msg, wParam, lParam, result)) return true;
    } else {
      // The range test needs the show boxes' ids to be consecutive, with the disk's box last.
      const int lastShow = HasDisk() ? IDC_IR_SHOW_DISK : IDC_IR_SHOW_LINEAR;
      if ((int)id >= IDC_IR_SHOW_PUPIL && (int)id <= lastShow) {
        OnShowOption();
        result = 0;
        return true;
      }
      // The disk's selector, Set button and choices are gathered here, so that a variant without a
      // disk can pass them to the base class.
      const bool disk = id == IDC_IR_DISK || id == IDC_IR_DISK_SET ||
                        std::find(std::begin(kDiskGroup), std::end(kDiskGroup), (int)id) != std::end(kDiskGroup);
      const bool ruler =
          id == IDC_IR_RADIAL_RULER || id == IDC_IR_LINEAR_RULER ||
          std::find(std::begin(kRadialRulerGroup), std::end(kRadialRulerGroup), (int)id) != std::end(kRadialRulerGroup) ||
          std::find(std::begin(kLinearRulerGroup), std::end(kLinearRulerGroup), (int)id) != std::end(kLinearRulerGroup);
      if (ruler || (disk && HasDisk())) {
        static const MessageMap<D> overlays{
            MapCommand(IDC_IR_RADIAL_RULER, &D::OnRadialRuler),
            MapCommand(IDC_IR_RADIAL_ORIGINAL, &D::OnRadialRulerOriginal),
            MapCommand(IDC_IR_RADIAL_NO, &D::OnNoRadialRuler),
            MapCommand(IDC_IR_RADIAL_MANUAL, &D::OnRadialRulerManual),
            MapCommand(IDC_IR_LINEAR_RULER, &D::OnLinearRuler),
            MapCommand(IDC_IR_LINEAR_ORIGINAL, &D::OnLinearRulerOriginal),
            MapCommand(IDC_IR_LINEAR_NO, &D::OnNoLinearRuler),
            MapCommand(IDC_IR_LINEAR_MANUAL, &D::OnLinearRulerManual),
            MapCommand(IDC_IR_DISK, &D::OnDisk),
            MapCommand(IDC_IR_DISK_ORIGINAL, &D::OnDiskOriginal),
            MapCommand(IDC_IR_DISK_NO, &D::OnNoDisk),
            MapCommand(IDC_IR_DISK_AUTO, &D::OnDiskAuto),
            MapCommand(IDC_IR_DISK_MANUAL, &D::OnDiskManual),
            MapCommand(IDC_IR_DISK_SET, &D::OnSetDisk),
        };
        if (overlays.Dispatch(this, msg, wParam, lParam, result)) return true;
        // A ruler or disk command that no entry took still counts as handled and does not reach
        // the base class.
        result = 0;
        return true;
      }
    }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// The user's edits are made on this copy. CImageDlg3 overrides the step to copy its second image
// as well.
void CImageReviewDlg::CopyWorkingImages() { Image = *ExamImage; }

// The order matters: LayoutControls takes its sizes from Image, so the copy comes first, and
// OnPupil draws into the MemDC that LayoutControls creates.
BOOL CImageReviewDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  ShowDiagnostics = 0;
  // Each group starts at Original, and SelectGroup applies that choice when the group is first
  // selected.
  PupilChoice = LimbusChoice = RingsChoice = VertexChoice = ChoiceOriginal;
  RadialRulerChoice = LinearRulerChoice = DiskChoice = ChoiceOriginal;
  if (HasDisk()) {
    TranslateMousePresses();
    DiskDragAnchor = 0;
    DiskDragX = DiskDragY = 0.0;
    LastDiskRadius = LastDiskInnerRadius = -1.0;
    DiskMaskValid = 0;
  }
  CopyWorkingImages();
  PressX = PressY = CursorX = CursorY = 0.0;
  LayoutControls();
  // These two variants offer no vertex work on an infrared image: the selector is disabled, so the
  // group cannot be opened with it.
  if ((m_variant == Variant::Dlg1 || m_variant == Variant::Dlg2) && IsIRImage == 1)
    if (CWnd* vertex = GetDlgItem(IDC_IR_VERTEX)) vertex->EnableWindow(FALSE);
  // Selecting the pupil also applies its choice, which draws the first picture.
  OnPupil();
  // With a database that cannot be written the review can be looked at but not accepted.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(IsDatabaseWritable());
  // Hidden rather than disabled, because SelectGroup enables the limbus choices each time the
  // group is selected but does not show them.
  if (m_variant == Variant::Dlg3) {
    if (CWnd* c = GetDlgItem(IDC_IR_LIMBUS_AUTO)) c->ShowWindow(SW_HIDE);
    if (CWnd* c = GetDlgItem(IDC_IR_LIMBUS_MANUAL)) c->ShowWindow(SW_HIDE);
  }
  // FALSE tells the dialog manager not to set the default keyboard focus.
  return FALSE;
}

// Moves a control and keeps its size; an id the template does not contain is passed over. The
// window rectangle is in screen coordinates, so just its width and height are used.
void CImageReviewDlg::MoveControl(int id, int x, int y)
{
  CWnd* c = GetDlgItem(id);
  if (!c) return;
  CRect r;
  c->GetWindowRect(&r);
  c->MoveWindow(x, y, r.Width(), r.Height());
}

// Places a selector and its choices one row step apart; the y of the last control placed.
int CImageReviewDlg::PlaceGroup(const int* ids, int count, int y, int step)
{
  // The column of controls starts to the right of the image, or of 640 pixels when the image is
  // narrower. With a margin of 10, an 800-pixel image puts the selector at x = 820 and its choices
  // at 830; a 500-pixel image puts them at 660 and 670.
  const int A = std::max(ImageWidth, 640), m = ImageLeft;
  MoveControl(ids[0], A + 2 * m, y);
  for (int i = 1; i < count; ++i) {
    y += step;
    MoveControl(ids[i], A + 3 * m, y);
  }
  // Five controls from y = 10 with a step of 23 end at 102, from which the caller counts the gap
  // to the next group.
  return y;
}

// Derives the scale, the bitmap and the positions of the controls from the image size and the
// screen size. It must run after CopyWorkingImages and before anything is drawn.
void CImageReviewDlg::LayoutControls()
{
  ImageWidth = Image.m_width;
  ImageHeight = Image.m_height;
  FieldOfViewX = Image.m_fovW;
  FieldOfViewY = Image.m_fovH;
  // An unknown field of view gives a scale of 0, which ClientToMicrons refuses instead of dividing
  // by it. For example, 640 pixels over 16000 microns give 0.04 pixels per micron.
  PixelsPerUmX = FieldOfViewX != 0.0 ? ImageWidth / FieldOfViewX : 0.0;
  PixelsPerUmY = FieldOfViewY != 0.0 ? ImageHeight / FieldOfViewY : 0.0;
  CentreX = ImageWidth * 0.5;
  // The zero line lies one row above the middle: row 239 in an image 480 high.
  CentreY = ImageHeight * 0.5 - 1;

  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // SetWindowPos takes the outer size, so the frame and caption are measured here and added below.
  const int borderW = window.Width() - client.Width(), borderH = window.Height() - client.Height();

  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  const VariantSizes sizes = SizesOf(m_variant);
  // On a 1920 x 1080 screen the margin is 10 pixels, and the buttons are 144 wide and 36 high.
  const int m = Floor(0.005 * SW + 0.5);
  const int bw = Floor(0.075 * SW + 0.5), bh = Floor(0.033 * SH + 0.5);
  const int L = Floor(sizes.rowStep * SW + 0.5), G = Floor(sizes.groupGap * SW + 0.5);

  ImageLeft = ImageTop = m;
  // At least one pixel each way, so that an empty image still asks for a valid bitmap size.
  MemDC.Create(std::max(ImageWidth, 1), std::max(ImageHeight, 1));
  // The old region is released before the member takes a new one. It covers the image alone, so a
  // redraw does not invalidate the controls.
  ImageRegion.DeleteObject();
  ImageRegion.CreateRectRgn(m, m, m + ImageWidth, m + ImageHeight);

  const int A = std::max(ImageWidth, 640);
  const int H = ImageHeight;
  // Room for the image or 640 x 480, whichever is larger each way, plus the control column at the
  // right and the rows below. An 800-pixel image with the sizes above gives 800 + 50 + 144 = 994
  // plus the frame.
  SetWindowPos(nullptr, 0, 0, A + 5 * m + bw + borderW,
               std::max(ImageHeight, 480) + sizes.extraMargins * m + bh + borderH, SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow();

  // Each list begins with the selector, as PlaceGroup expects; a smaller count leaves out the
  // choices at its end.
  const int pupil[] = {IDC_IR_PUPIL, IDC_IR_PUPIL_ORIGINAL, IDC_IR_NO_PUPIL, IDC_IR_PUPIL_AUTO, IDC_IR_PUPIL_MANUAL};
  const int limbus[] = {IDC_IR_LIMBUS, IDC_IR_LIMBUS_ORIGINAL, IDC_IR_NO_LIMBUS, IDC_IR_LIMBUS_AUTO,
                        IDC_IR_LIMBUS_MANUAL};
  const int rings[] = {IDC_IR_RINGS, IDC_IR_RINGS_ORIGINAL, IDC_IR_NO_RINGS, IDC_IR_RINGS_AUTO, IDC_IR_RINGS_MANUAL};
  const int vertex[] = {IDC_IR_VERTEX, IDC_IR_VERTEX_ORIGINAL, IDC_IR_NO_VERTEX, IDC_IR_VERTEX_AUTO,
                        IDC_IR_VERTEX_MANUAL};
  const int radial[] = {IDC_IR_RADIAL_RULER, IDC_IR_RADIAL_ORIGINAL, IDC_IR_RADIAL_NO, IDC_IR_RADIAL_MANUAL};
  const int linear[] = {IDC_IR_LINEAR_RULER, IDC_IR_LINEAR_ORIGINAL, IDC_IR_LINEAR_NO, IDC_IR_LINEAR_MANUAL};
  const int disk[] = {IDC_IR_DISK, IDC_IR_DISK_ORIGINAL, IDC_IR_DISK_NO, IDC_IR_DISK_AUTO, IDC_IR_DISK_MANUAL};

  // y carries the last row used from group to group, and each new group starts G below it.
  int y = PlaceGroup(pupil, 5, m, L);
  if (m_variant == Variant::Dlg) {
    if (IsWFImage == 0) {
      y = PlaceGroup(limbus, 5, y + G, L);
      y = PlaceGroup(rings, 5, y + G, L);
      PlaceGroup(vertex, 5, y + G, L);
    } else {
      // Vertex follows Pupil; the template would put Limbus and Rings beyond the narrower window,
      // so they go below it, still usable.
      y = PlaceGroup(vertex, 5, y + G, L);
      y = PlaceGroup(limbus, 5, y + G, L);
      PlaceGroup(rings, 5, y + G, L);
    }
  } else {
    if (m_variant == Variant::Dlg3) {
      // Only Original and No Limbus, then the note on editing the limbus elsewhere.
      y = PlaceGroup(limbus, 3, y + G, L);
      const int noteY = y + L + 5;
      MoveControl(IDC_IR_LIMBUS_NOTE, A + 3 * m, noteY);
      // The font is a member because the control goes on using it after SetFont and does not keep
      // a copy.
      m_noteFont.CreateFont(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"Arial");
      if (CWnd* note = GetDlgItem(IDC_IR_LIMBUS_NOTE)) {
        note->SetFont(&m_noteFont);
        note->SetWindowText(L"Note: Use the Rings Display to manually edit the Limbus");
      }
      y = PlaceGroup(vertex, 5, noteY + 60, L);
    } else {
      // The template's limbus note belongs to the wavefront summaries' review only.
      if (CWnd* note = GetDlgItem(IDC_IR_LIMBUS_NOTE)) note->ShowWindow(SW_HIDE);
      y = PlaceGroup(limbus, 5, y + G, L);
      y = PlaceGroup(vertex, 5, y + G, L);
    }
    y = PlaceGroup(radial, 4, y + G, L);
    y = PlaceGroup(linear, 4, y + G, L);
    if (HasDisk()) PlaceGroup(disk, 5, y + G, L);
  }

  MoveControl(IDC_IR_STATUS, m, H + 2 * m + 5);
  if (m_variant != Variant::Dlg) SetStatus(L"");

  // The show boxes stand 145 pixels apart, four in a row, with the linear ruler's box on a second
  // row.
  if (m_variant == Variant::Dlg2) {
    MoveControl(IDC_IR_RULE, m, H + 2 * m + 15);
    MoveControl(IDC_IR_SHOW_PUPIL, m, H + 6 * m + 15);
    MoveControl(IDC_IR_SHOW_LIMBUS, m + 145, H + 6 * m + 15);
    MoveControl(IDC_IR_SHOW_VERTEX, m + 290, H + 6 * m + 15);
    MoveControl(IDC_IR_SHOW_RADIAL, m + 435, H + 6 * m + 15);
    MoveControl(IDC_IR_SHOW_LINEAR, m, H + 9 * m + 15);
  }
  if (HasDisk()) {
    // Row offsets in margins: a margin of 10 gives 65, 105 and 135.
    const int a = Floor(6.5 * m + 0.5), b = Floor(10.5 * m + 0.5), c = Floor(13.5 * m + 0.5);
    // The narrow status rectangle ends at x = 200, left of the disk's labels, which start at m +
    // 210. The wide one runs across their place and is used by SelectGroup once the disk inputs
    // are hidden.
    StatusRectDisk = CRect(m, H + 2 * m + 5, 200, H + 5 * m + 5);
    StatusRectWide = CRect(m, H + 2 * m + 5, 500, H + 5 * m + 5);
    MoveControl(IDC_IR_DISK_STATUS, m, H + a + 5);
    MoveControl(IDC_IR_DISK_LABEL, m + 210, H + 2 * m + 5);
    MoveControl(IDC_IR_DISK_EDIT, m + 325, H + 2 * m);
    MoveControl(IDC_IR_DISK_UNIT, m + 385, H + 2 * m + 5);
    MoveControl(IDC_IR_INNER_LABEL, m + 210, H + a + 5);
    MoveControl(IDC_IR_INNER_EDIT, m + 325, H + a);
    MoveControl(IDC_IR_INNER_UNIT, m + 385, H + a + 5);
    MoveControl(IDC_IR_DISK_SET, m + 550, H + a + 2);
    MoveControl(IDC_IR_RULE, m, H + a + 15);
    MoveControl(IDC_IR_SHOW_PUPIL, m, H + b + 15);
    MoveControl(IDC_IR_SHOW_LIMBUS, m + 145, H + b + 15);
    MoveControl(IDC_IR_SHOW_VERTEX, m + 290, H + b + 15);
    MoveControl(IDC_IR_SHOW_RADIAL, m + 435, H + b + 15);
    MoveControl(IDC_IR_SHOW_LINEAR, m, H + c + 15);
    MoveControl(IDC_IR_SHOW_DISK, m + 290, H + c + 15);
  }
  // Matches the state SelectGroup gives the box of the selected feature, the pupil at the start.
  if (HasShowBoxes()) {
    CheckDlgButton(IDC_IR_SHOW_PUPIL, BST_CHECKED);
    if (CWnd* box = GetDlgItem(IDC_IR_SHOW_PUPIL)) box->EnableWindow(FALSE);
  }

  // Read again, because SetWindowPos has changed the client area since the first reading.
  GetClientRect(&client);
  const int buttonY = client.Height() - bh - m;
  // The buttons stand half a margin to each side of the centre. In a client area 1000 wide with a
  // margin of 10, Cancel covers 351 to 495 and OK starts at 505.
  if (CWnd* cancel = GetDlgItem(IDCANCEL))
    cancel->MoveWindow(Floor(client.Width() / 2.0 - m / 2.0 + 0.5) - bw, buttonY, bw, bh);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->MoveWindow(Floor(client.Width() / 2.0 + m / 2.0 + 0.5), buttonY, bw, bh);

  if (HasDisk()) HideDiskInputs();
}

void CImageReviewDlg::HideDiskInputs()
{
  if (!HasDisk()) return;
  for (int id : kDiskInputs)
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
}

// ---- picture ---------------------------------------------------------------------------------

CPoint CImageReviewDlg::ToPixel(double x, double y) const
{
  // Microns count up from the centre and rows count down, hence the subtraction for y. At 0.04
  // pixels per micron in a 640 x 480 image, (1000, 1000) becomes (360, 199). The result is
  // relative to the picture, not to the window.
  return CPoint(RoundToInt(x * PixelsPerUmX + CentreX), RoundToInt(CentreY - y * PixelsPerUmY));
}

// The reverse of ToPixel, after taking off the picture's position in the window. With the picture
// at 10, 10 the client point (370, 209) gives (1000, 1000) on the same scale. Outside the picture,
// or without a scale, it returns false and leaves x and y untouched.
bool CImageReviewDlg::ClientToMicrons(CPoint point, double* x, double* y) const
{
  if (point.x < ImageLeft || point.x >= ImageLeft + ImageWidth || point.y < ImageTop ||
      point.y >= ImageTop + ImageHeight || PixelsPerUmX == 0.0 || PixelsPerUmY == 0.0)
    return false;
  *x = (point.x - ImageLeft - CentreX) / PixelsPerUmX;
  *y = (CentreY - (point.y - ImageTop)) / PixelsPerUmY;
  return true;
}

// Row by row: the picture's rows are padded to 4 bytes, and an image's matrix need not be.
void CImageReviewDlg::CopyPixels()
{
  if (!MemDC.m_RGBData) return;
  const int stride = MemDC.Stride();
  const int rows = std::min(MemDC.m_h, Image.m_pixels.rows);
  // cols counts bytes, three to a pixel. The smallest of the three limits keeps the copy inside
  // both buffers: an image 641 wide gives 1923 bytes for a stride of 1924.
  const int bytes = std::min({stride, Image.m_pixels.cols, 3 * Image.m_width});
  if (Image.m_pixels.data && bytes > 0)
    for (int r = 0; r < rows; ++r)
      std::memcpy(MemDC.m_RGBData + (size_t)r * stride, Image.m_pixels.data + (size_t)r * Image.m_pixels.cols,
                  (size_t)bytes);
  // What the image lacks stays black, never the last rebuild's overlays.
  if (rows < MemDC.m_h)
    std::memset(MemDC.m_RGBData + (size_t)std::max(rows, 0) * stride, 0, (size_t)(MemDC.m_h - rows) * stride);
  // Blackens the rest of each copied row, the padding included: one byte in the example of 1923
  // and 1924.
  if (bytes < stride)
    for (int r = 0; r < rows; ++r)
      std::memset(MemDC.m_RGBData + (size_t)r * stride + std::max(bytes, 0), 0, (size_t)(stride - std::max(bytes, 0)));
}

// Starts again from the plain pixels each time, so overlays of an earlier state vanish. Later
// overlays are drawn over earlier ones, which makes the order of the calls visible.
void CImageReviewDlg::RedrawImage()
{
  CopyPixels();
  DrawPupil(MemDC);
  DrawLimbus(MemDC);
  if (m_variant == Variant::Dlg) {
    DrawRings(MemDC);
    DrawVertex(MemDC);
  } else {
    DrawVertex(MemDC);
    DrawRadialRuler(MemDC);
    DrawLinearRuler(MemDC);
    if (HasDisk()) DrawDisk(MemDC);
  }
  // FALSE leaves the background unerased; OnPaint covers the whole region, and erasing would only
  // flicker.
  if (m_hWnd) InvalidateRgn(&ImageRegion, FALSE);
}

void CImageReviewDlg::OnPaint()
{
  CPaintDC dc(this);
  // Nothing is drawn here, so a change to Image becomes visible only after RedrawImage has rebuilt
  // MemDC.
  dc.BitBlt(ImageLeft, ImageTop, ImageWidth, ImageHeight, &MemDC, 0, 0, SRCCOPY);
}

void CImageReviewDlg::OnToggleDiagnostics()
{
  ShowDiagnostics = !ShowDiagnostics;
  RedrawImage();
}

// Stores nothing; the picture is simply rebuilt after a show box was pressed.
void CImageReviewDlg::OnShowOption() { RedrawImage(); }

// ---- wheel, keys, OK ---------------------------------------------------------------------------

BOOL CImageReviewDlg::OnMouseWheel(UINT flags, short delta, CPoint point)
{
  // The wheel acts only while the selected group is set to Manual; otherwise the count stays as it
  // is.
  bool active = (IsSelected(IDC_IR_PUPIL) && PupilChoice == ChoiceManual) ||
                (IsSelected(IDC_IR_LIMBUS) && LimbusChoice == ChoiceManual);
  // 3 is Manual's place in the ruler's list of three choices.
  if (HasRulers()) active = active || (IsSelected(IDC_IR_RADIAL_RULER) && RadialRulerChoice == 3);
  if (HasDisk()) active = active || (IsSelected(IDC_IR_DISK) && DiskChoice == ChoiceManual);
  if (!active) return FALSE;
  // A reference to the static counter of the derived class, so the count is shared by that class's
  // dialogs and outlives each of them.
  int& count = WheelCountOfClass();
  // One wheel notch is 120, so a delta of -240 lowers the count by 2.
  count += delta / 120;
  if (m_variant == Variant::Dlg2) {
    // This variant stops at the limit: 501 goes back to 500 and the picture is not redrawn. The
    // other variants start over beyond 200 instead.
    if (count < -500 || count > 500) {
      count = std::clamp(count, -500, 500);
      return FALSE;
    }
  } else if (count < -200 || count > 200) {
    // Re-based, so that the next notch is one step from a fresh start.
    count = count < -200 ? -1 : 1;
    LastWheelCount = 0;
    return FALSE;
  }
  RedrawImage();
  return CDialog::OnMouseWheel(flags, delta, point);
}

BOOL CImageReviewDlg::PreTranslateMessage(MSG* msg)
{
  // No key has a dialog meaning in the disk dialogs: they go to the focused control.
  if (HasDisk()) return PreTranslateDiskBoxes(msg);
  // Escape is kept from the accelerator table so that it reaches the base class as a dialog key.
  // Accel is tested because not every variant's constructor loads a table.
  if (msg->message == WM_KEYDOWN && msg->wParam != VK_ESCAPE && Accel && Accel->Translate(this, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// The whole working image is assigned before the base class closes the dialog, so the caller finds
// the accepted result in its own image when DoModal returns.
void CImageReviewDlg::OnOK()
{
  *ExamImage = Image;
  CDialog::OnOK();
}

// ---- groups --------------------------------------------------------------------------------------

const CImageReviewDlg::Group& CImageReviewDlg::GroupOf(Feature feature)
{
  // Indexed by the Feature value, so the rows must keep the order of that enum. Within a row the
  // order Original, No, Auto, Manual must match the choice numbers, since CheckChoice finds the
  // button by position.
  static const Group groups[] = {
      {IDC_IR_PUPIL, {IDC_IR_PUPIL_ORIGINAL, IDC_IR_NO_PUPIL, IDC_IR_PUPIL_AUTO, IDC_IR_PUPIL_MANUAL}, 4},
      {IDC_IR_LIMBUS, {IDC_IR_LIMBUS_ORIGINAL, IDC_IR_NO_LIMBUS, IDC_IR_LIMBUS_AUTO, IDC_IR_LIMBUS_MANUAL}, 4},
      {IDC_IR_RINGS, {IDC_IR_RINGS_ORIGINAL, IDC_IR_NO_RINGS, IDC_IR_RINGS_AUTO, IDC_IR_RINGS_MANUAL}, 4},
      {IDC_IR_VERTEX, {IDC_IR_VERTEX_ORIGINAL, IDC_IR_NO_VERTEX, IDC_IR_VERTEX_AUTO, IDC_IR_VERTEX_MANUAL}, 4},
  };
  return groups[feature];
}

// Returns a reference, through which CheckChoice stores the new choice. Each feature keeps its
// own, so it is remembered while another group is selected.
int& CImageReviewDlg::ChoiceOf(Feature feature)
{
  switch (feature) {
  case FeaturePupil: return PupilChoice;
  case FeatureLimbus: return LimbusChoice;
  case FeatureRings: return RingsChoice;
  case FeatureVertex: break;
  }
  return VertexChoice;
}

const char* CImageReviewDlg::FeatureName(Feature feature) const
{
  switch (feature) {
  case FeaturePupil: return "pupil";
  case FeatureLimbus: return "limbus";
  case FeatureRings: return "rings";
  case FeatureVertex: break;
  }
  return "vertex";
}

// The selector is unchecked but stays enabled, so the group can be selected again. The remembered
// choice is not touched.
void CImageReviewDlg::DeselectGroup(int selector, const int* choices, int count)
{
  CheckDlgButton(selector, BST_UNCHECKED);
  for (int i = 0; i < count; ++i) {
    CheckDlgButton(choices[i], BST_UNCHECKED);
    if (CWnd* c = GetDlgItem(choices[i])) c->EnableWindow(FALSE);
  }
}

void CImageReviewDlg::DeselectPupilGroup() { DeselectGroup(IDC_IR_PUPIL, GroupOf(FeaturePupil).choices, 4); }
void CImageReviewDlg::DeselectLimbusGroup() { DeselectGroup(IDC_IR_LIMBUS, GroupOf(FeatureLimbus).choices, 4); }
void CImageReviewDlg::DeselectRingsGroup() { DeselectGroup(IDC_IR_RINGS, GroupOf(FeatureRings).choices, 4); }
void CImageReviewDlg::DeselectVertexGroup() { DeselectGroup(IDC_IR_VERTEX, GroupOf(FeatureVertex).choices, 4); }
void CImageReviewDlg::DeselectRadialRulerGroup() { DeselectGroup(IDC_IR_RADIAL_RULER, kRadialRulerGroup, 3); }
void CImageReviewDlg::DeselectLinearRulerGroup() { DeselectGroup(IDC_IR_LINEAR_RULER, kLinearRulerGroup, 3); }
void CImageReviewDlg::DeselectDiskGroup() { DeselectGroup(IDC_IR_DISK, kDiskGroup, 4); }

// Makes one feature the active group: switches the others off, sets the show boxes, enables the
// feature's own choices and applies the choice it had last. Image keeps what was done to the other
// features.
void CImageReviewDlg::SelectGroup(Feature feature)
{
  if (feature != FeaturePupil) DeselectPupilGroup();
  if (feature != FeatureLimbus) DeselectLimbusGroup();
  // The rings group is handled in the Dlg variant alone; the others have the rulers in its place.
  if (m_variant == Variant::Dlg && feature != FeatureRings) DeselectRingsGroup();
  if (feature != FeatureVertex) DeselectVertexGroup();
  if (HasRulers()) {
    DeselectRadialRulerGroup();
    DeselectLinearRulerGroup();
  }
  if (HasDisk()) {
    DeselectDiskGroup();
    // With the disk inputs hidden the status line can take the wide rectangle.
    if (feature != FeatureVertex) {
      StatusText.MoveWindow(StatusRectWide);
      StatusText.Invalidate();
    }
    LastDiskRadius = LastDiskInnerRadius = -1.0;
    HideDiskInputs();
  }
  if (HasShowBoxes()) {
    const int own = feature == FeaturePupil ? IDC_IR_SHOW_PUPIL : feature == FeatureLimbus ? IDC_IR_SHOW_LIMBUS
                                                                                            : IDC_IR_SHOW_VERTEX;
    const int last = HasDisk() ? IDC_IR_SHOW_DISK : IDC_IR_SHOW_LINEAR;
    // The selected feature's box is checked and locked; the others are cleared but can be checked
    // by hand. The loop relies on consecutive ids.
    for (int id = IDC_IR_SHOW_PUPIL; id <= last; ++id) {
      CheckDlgButton(id, id == own ? BST_CHECKED : BST_UNCHECKED);
      if (CWnd* box = GetDlgItem(id)) box->EnableWindow(id != own);
    }
  }

  const Group& g = GroupOf(feature);
  CheckDlgButton(g.selector, BST_CHECKED);
  for (int i = 0; i < g.choiceCount; ++i) {
    const int id = g.choices[i];
    bool enable = true;
    // Automatic pupil search is offered in Dlg for a wavefront image only, in Dlg1 and Dlg2 for an
    // image that is not infrared, and in Dlg3 without a condition.
    if (id == IDC_IR_PUPIL_AUTO) {
      if (m_variant == Variant::Dlg) enable = IsWFImage == 1;
      else if (m_variant != Variant::Dlg3) enable = IsIRImage == 0;
    }
    // The rings have no manual editing here, so this button stays disabled even while its group is
    // selected.
    if (id == IDC_IR_RINGS_MANUAL) enable = false;
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(enable);
  }
  // Applying is more than checking a button: a group left on Auto searches again, and one left on
  // Original is copied from the exam again.
  ApplyChoice(feature, ChoiceOf(feature));
}

void CImageReviewDlg::CheckChoice(Feature feature, int choice)
{
  const Group& g = GroupOf(feature);
  // Choices count from 1: choice 2 checks choices[1], the No button, and unchecks the other three.
  for (int i = 0; i < g.choiceCount; ++i) CheckDlgButton(g.choices[i], i + 1 == choice ? BST_CHECKED : BST_UNCHECKED);
  ChoiceOf(feature) = choice;
}

void CImageReviewDlg::ApplyChoice(Feature feature, int choice)
{
  switch (choice) {
  case ChoiceNo: No(feature); break;
  case ChoiceAuto: Auto(feature); break;
  case ChoiceManual: Manual(feature); break;
  // Original is also the fallback for a number that names no choice.
  default: Original(feature); break;
  }
}

// Restores one feature from the exam's image. When the exam has none, the Original button is
// disabled and the feature is set to No, which redraws by itself; hence the early returns.
void CImageReviewDlg::Original(Feature feature)
{
  const CEyeImage& from = *ExamImage;
  const int original = GroupOf(feature).choices[0];
  auto lacks = [&] {
    if (CWnd* c = GetDlgItem(original)) c->EnableWindow(FALSE);
  };
  switch (feature) {
  case FeaturePupil:
  case FeatureLimbus: {
    const bool has = feature == FeaturePupil ? from.m_pupilFound != 0 : from.m_limbusFound != 0;
    if (!has) {
      lacks();
      No(feature);
      return;
    }
    if (feature == FeaturePupil) CopyPupil(Image, from);
    else CopyLimbus(Image, from);
    (feature == FeaturePupil ? Image.m_pupilFound : Image.m_limbusFound) = 1;
    CheckChoice(feature, ChoiceOriginal);
    break;
  }
  case FeatureRings:
    // The rings are measured around the vertex, so both are restored together and an edited vertex
    // is replaced.
    if (from.m_ringsFound) {
      Image.m_vertexFound = 1;
      Image.m_ringsFound = 1;
      Image.m_vertexX = from.m_vertexX;
      Image.m_vertexY = from.m_vertexY;
      for (int k = 0; k < EYE_MAX_RINGS; ++k)
        std::copy(std::begin(from.m_rings[k]), std::end(from.m_rings[k]), std::begin(Image.m_rings[k]));
      CheckChoice(feature, ChoiceOriginal);
    } else {
      lacks();
      No(feature);
      return;
    }
    break;
  case FeatureVertex:
    // Restores the vertex alone and leaves the rings in Image as they are.
    if (from.m_vertexFound) {
      Image.m_vertexFound = 1;
      Image.m_vertexX = from.m_vertexX;
      Image.m_vertexY = from.m_vertexY;
      CheckChoice(feature, ChoiceOriginal);
    } else {
      lacks();
      No(feature);
      return;
    }
    break;
  }
  RedrawImage();
}

// Removes one feature from the working image and records the choice, so that selecting the group
// again keeps it removed.
void CImageReviewDlg::No(Feature feature)
{
  switch (feature) {
  case FeaturePupil: ClearPupil(Image); break;
  case FeatureLimbus: ClearLimbus(Image); break;
  case FeatureRings:
    // The rings' centre is the vertex: removing the rings removes it too.
    Image.m_vertexX = Image.m_vertexY = 0.0;
    Image.m_vertexFound = 0;
    Image.m_ringsFound = 0;
    for (auto& ring : Image.m_rings) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
    break;
  case FeatureVertex:
    // Unlike the rings case, this clears the vertex only; the rings' data and found flag stay.
    Image.m_vertexFound = 0;
    Image.m_vertexX = Image.m_vertexY = 0.0;
    break;
  }
  CheckChoice(feature, ChoiceNo);
  RedrawImage();
}

void CImageReviewDlg::FindLimbusOnEnhancedCopy()
{
  // The contrast stretch would change the shown pixels: it works on a copy of them only.
  CEyeImage work;
  // Only the size, field of view and pixels are handed over before the search. The result returns
  // through CopyLimbus, which also carries over a found flag of 0 when the search fails.
  work.m_width = Image.m_width;
  work.m_height = Image.m_height;
  work.m_fovW = Image.m_fovW;
  work.m_fovH = Image.m_fovH;
  work.m_pixels = Image.m_pixels;
  work.EnhanceContrast();
  work.FindLimbus();
  CopyLimbus(Image, work);
}

// Searches for one feature in the working image. A hit is recorded as Auto and drawn; a miss is
// reported and becomes No.
void CImageReviewDlg::Auto(Feature feature)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int found = 0;
  switch (feature) {
  case FeaturePupil:
    Image.FindPupil();
    // In this variant a pupil centre more than 1000 microns from the vertex is rejected and the
    // circle-voting hook is tried instead. Offsets of 800 and 700 give 1063, so that pupil is
    // dropped; 600 and 700 give 922, and it is kept.
    if (m_variant == Variant::Dlg2 && Image.m_vertexFound &&
        Hypot(Image.m_pupilX - Image.m_vertexX, Image.m_pupilY - Image.m_vertexY) > 1000.0) {
      ClearPupil(Image);
      // The pupil is cleared first, so nothing of the rejected one remains. Without a hook the
      // result counts as not found.
      Image.m_pupilFound = g_CircleVotingHook ? g_CircleVotingHook(&Image) : 0;
    }
    found = Image.m_pupilFound;
    break;
  case FeatureLimbus:
    // The wavefront image is searched on a contrast-stretched copy, other images directly.
    if (m_variant == Variant::Dlg && IsWFImage == 1) FindLimbusOnEnhancedCopy();
    else Image.FindLimbus();
    found = Image.m_limbusFound;
    break;
  case FeatureRings:
    Image.FindRings();
    found = Image.m_ringsFound;
    break;
  case FeatureVertex:
    Image.FindVertex();
    found = Image.m_vertexFound;
    break;
  }
  if (found) {
    CheckChoice(feature, ChoiceAuto);
    RedrawImage();
  } else {
    CString text;
    text.Format(L"Unable to find %s.", FeatureName(feature));
    InfoBox(text);
    // Clears whatever the failed search left behind. Since the choice becomes No, selecting the
    // group again does not repeat the search.
    No(feature);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CImageReviewDlg::Manual(Feature feature)
{
  // Changes no values, so editing starts from what Image holds now. For the pupil and limbus this
  // is also the state in which OnMouseWheel accepts the wheel.
  CheckChoice(feature, ChoiceManual);
  RedrawImage();
}

// A selector's handler goes through SelectGroup and so applies the remembered choice; the handlers
// of the choices act on their feature directly.
void CImageReviewDlg::OnPupil() { SelectGroup(FeaturePupil); }
void CImageReviewDlg::OnPupilOriginal() { Original(FeaturePupil); }
void CImageReviewDlg::OnNoPupil() { No(FeaturePupil); }
void CImageReviewDlg::OnPupilAuto() { Auto(FeaturePupil); }
void CImageReviewDlg::OnPupilManual() { Manual(FeaturePupil); }
void CImageReviewDlg::OnLimbus() { SelectGroup(FeatureLimbus); }
void CImageReviewDlg::OnLimbusOriginal() { Original(FeatureLimbus); }
void CImageReviewDlg::OnNoLimbus() { No(FeatureLimbus); }
void CImageReviewDlg::OnLimbusAuto() { Auto(FeatureLimbus); }
void CImageReviewDlg::OnLimbusManual() { Manual(FeatureLimbus); }
void CImageReviewDlg::OnRings() { SelectGroup(FeatureRings); }
void CImageReviewDlg::OnRingsOriginal() { Original(FeatureRings); }
void CImageReviewDlg::OnNoRings() { No(FeatureRings); }
void CImageReviewDlg::OnRingsAuto() { Auto(FeatureRings); }
void CImageReviewDlg::OnRingsManual() { Manual(FeatureRings); }
void CImageReviewDlg::OnVertex() { SelectGroup(FeatureVertex); }
void CImageReviewDlg::OnVertexOriginal() { Original(FeatureVertex); }
void CImageReviewDlg::OnNoVertex() { No(FeatureVertex); }
void CImageReviewDlg::OnVertexAuto() { Auto(FeatureVertex); }
void CImageReviewDlg::OnVertexManual() { Manual(FeatureVertex); }
