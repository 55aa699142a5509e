#pragma once

#include "platform/ui/GdiObject.h"

#include <memory>
#include <vector>

namespace korvane::ui {
struct FontImpl;
}

// Face names map to metric-compatible installed faces; heights are pixels (negative: the
// character height, positive: the cell height), escapement in tenths of a degree.
class CFont : public CGdiObject {
public:
  CFont();
  ~CFont() override;
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                  BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  // Size in tenths of a point at the screen's 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const;
  // This layer's side of the font.
  korvane::ui::FontImpl* Impl() const { return m_impl.get(); }
  BOOL DeleteObject() override;
  // The installed face that stands for a face name of the system.
  static CString MapFaceName(const CString& face);

private:
  LOGFONT m_logFont{};
  std::unique_ptr<korvane::ui::FontImpl> m_impl;
};

// The largest font height, from height (the system's sign: negative the character height)
// down to minimum in the same sign, at which every one of the texts is at most width pixels
// wide in that weight and face: a box measured for other fonts keeps its size and its text.
int FitTextHeight(int height, int weight, const CString& face, const std::vector<CString>& texts, int width, int minimum = 6);
