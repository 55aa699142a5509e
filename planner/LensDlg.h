// The three marking dots of a worn lens, placed by mouse on the exam's eye picture. The dots
// reach the picture only on an OK whose placement passes the dot checks.
#pragma once

#include "display/MemWnd.h"
#include "platform/ui/Dialog.h"

class CEyeImage;

enum : int { IDC_LENS_DOT1 = 7063, IDC_LENS_DOT2 = 7064, IDC_LENS_DOT3 = 7065 };

class CLensDlg : public CDialog {
public:
  enum { IDD = 127 };
  CLensDlg(CWnd* parent, CEyeImage* image);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

  // A dot in µm at its pixel of the picture, and a client point in µm.
  CPoint DotPixel(double x, double y) const;
  void ClientToMicrons(CPoint point, double* x, double* y) const;
  void DrawPicture();

  CEyeImage* m_image;
  double m_x[3];  // µm from the picture centre, x to the right, y upward
  double m_y[3];
  int m_dot = -1;  // the dot being placed, -1 until a dot radio is chosen
  int m_w = 0, m_h = 0;  // picture in pixels
  double m_sx = 0.0, m_sy = 0.0;  // pixels per µm
  double m_cx = 0.0, m_cy = 0.0;  // the picture centre in pixels
  int m_ox = 0, m_oy = 0;  // the picture's origin in the client area
  CMDC m_memDC;
  CRgn m_imageRgn;

protected:
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void OnDotRadio();
  void MoveDot(CPoint point);
  CRect ImageRect() const { return CRect(m_ox, m_oy, m_ox + m_w, m_oy + m_h); }
};
