// Where the pupil, the limbus and the user's marks lie relative to the corneal vertex.
#include "exam/Exam.h"

#include "foundation/Helpers.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

void SetOffset(CExamOffset& offset, const CEyeImage& image, double x, double y)
{
  offset.dx = x - image.m_vertexX;
  offset.dy = y - image.m_vertexY;
  offset.distance = Hypot(offset.dx, offset.dy);
  // A vector that rounds up to 360 degrees is stored as 0.
  offset.angle = RoundToInt(PolarAngle(offset.dy, offset.dx) * kDegreesPerRadian) % 360;
  offset.valid = 1;
}

}  // namespace

void CExam::ComputeAngleKappaAlpha()
{
  const CEyeImage& image = m_eyeImage;
  const bool vertex = image.m_vertexFound != 0;
  CString line;

  if (vertex && image.m_pupilFound) {
    SetOffset(m_header.angleKappa, image, image.m_pupilX, image.m_pupilY);
    line.Format(L"\nAngle Kappa Distance:   %.3f mm @ %i\u00B0", m_header.angleKappa.distance / 1000.0,
                m_header.angleKappa.angle);
    m_header.resultText += line;
  } else {
    m_header.angleKappa.valid = 0;
  }

  if (vertex && image.m_limbusFound) {
    SetOffset(m_header.angleAlpha, image, image.m_limbusX, image.m_limbusY);
    line.Format(L"\nAngle Alpha Distance:    %.3f mm @ %i\u00B0", m_header.angleAlpha.distance / 1000.0,
                m_header.angleAlpha.angle);
    m_header.resultText += line;
  } else {
    m_header.angleAlpha.valid = 0;
  }

  if (vertex && image.m_radialRulerSet == 1)
    SetOffset(m_header.radialRulerOffset, image, image.m_radialRulerX, image.m_radialRulerY);
  else
    m_header.radialRulerOffset.valid = 0;

  if (vertex && image.m_diskSet == 1)
    SetOffset(m_header.diskOffset, image, image.m_diskX, image.m_diskY);
  else
    m_header.diskOffset.valid = 0;

  // The linear ruler is a length, not a position: it needs no vertex.
  CExamRuler& ruler = m_header.linearRuler;
  if (image.m_linearRulerSet == 1) {
    ruler.valid = 1;
    ruler.x1 = image.m_linearRulerX1;
    ruler.y1 = image.m_linearRulerY1;
    ruler.x2 = image.m_linearRulerX2;
    ruler.y2 = image.m_linearRulerY2;
  } else {
    ruler.valid = 0;
  }
}
