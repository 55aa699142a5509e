#include "exam/Exam.h"

#include <cstring>

CExam::CExam()
{
  // The owner fills the calibration; until then it holds zeros rather than stray bytes.
  std::memset(static_cast<void*>(&m_calibration), 0, sizeof(m_calibration));
}

CExam::CExam(const CExam& other)
    : m_processed(other.m_processed),
      m_header(other.m_header),
      m_eyeImage(other.m_eyeImage),
      m_preopToric(other.m_preopToric)
{
  std::memcpy(static_cast<void*>(&m_calibration), &other.m_calibration, sizeof(m_calibration));
}

CExam& CExam::operator=(const CExam& other)
{
  if (this == &other) return *this;
  m_processed = other.m_processed;
  m_header = other.m_header;
  // Byte for byte: reserved areas and packing gaps belong to the stored record as well.
  std::memcpy(static_cast<void*>(&m_calibration), &other.m_calibration, sizeof(m_calibration));
  m_eyeImage = other.m_eyeImage;
  m_preopToric = other.m_preopToric;
  return *this;
}

CExam::~CExam() = default;
