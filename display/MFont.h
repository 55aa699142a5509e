// The temporary font of the drawing code: made from a height, a weight and a face.
#pragma once

#include "platform/ui/DC.h"

class CMFont : public CFont {
public:
  CMFont(int height, int weight, const CString& face);
  ~CMFont() override;
  int m_Height;
};
