// The exam record readers and the peek, on the exact bytes (a copy of exactly the input's size,
// so the sanitizer sees any read past its end).
#include "database/ExamRecord.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  std::unique_ptr<BYTE[]> exact(new BYTE[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  static CWFExam* wf = new CWFExam;
  static CCTExam* ct = new CCTExam;
  for (int type : {0, 2}) {
    ReadWFExamRecord(exact.get(), size, *wf, type);
    ReadCTExamRecord(exact.get(), size, *ct, type);
  }
  double diameter = 0;
  int images = 0;
  PeekExamRecord(exact.get(), size, 1, diameter, images);
  PeekExamRecord(exact.get(), size, 2, diameter, images);
  return 0;
}
