// Start-up: the windows below the exports reach the DICOM writer and the exam XML export through
// the hooks this fills.
#pragma once

void RegisterExportHooks();
