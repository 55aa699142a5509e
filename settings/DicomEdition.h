// The DICOM edition: set once at start-up from the configured edition, read afterwards. When it
// is nonzero the DICOM files are written through the outside toolkit and the patient import
// offers DICOM sources.
#pragma once

extern int g_DicomEdition;
