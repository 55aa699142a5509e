#include "export/ExportHooks.h"

#include "database/DicomPatientRecord.h"
#include "export/DicomImageWriter.h"
#include "export/ExamXmlExport.h"

void RegisterExportHooks()
{
  g_WriteDicomPictureHook = WriteDicomImageOfEdition;
  g_ExportExamXmlHook = ExportExamXml;
}
