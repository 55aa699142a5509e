/*
 * Creates a GDI font in the constructor and deletes its handle in the destructor.
 */
#include "display/MFont.h"

CMFont::CMFont(int height, int weight, const CString& face) : m_Height(height)
{
  CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
             DEFAULT_QUALITY, FF_SWISS, face);
}

CMFont::~CMFont() { DeleteObject(); }
