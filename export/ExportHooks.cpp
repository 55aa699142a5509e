/*
 * Stores three export functions in global hooks; code calling through them depends on
 * RegisterExportHooks having run first.
 */
#include "export/ExportHooks.h"

#include "database/DicomPatientRecord.h"
#include "export/DicomImageWriter.h"
#include "export/DicomToolkitWriter.h"
#include "export/ExamXmlExport.h"

void RegisterExportHooks()
{
  g_WriteDicomImageWithToolkit = WriteDicomImageWithToolkit;
  g_WriteDicomPictureHook = WriteDicomImageOfEdition;
  g_ExportExamXmlHook = ExportExamXml;
}
