// Hooks through which the instrument check reaches the hardware object, which the device layer
// installs; the exam library never links it. Unset hooks find no device.
#pragma once

class CCalibration;
class CHardware;

// The hardware object's working calibration; null when there is none.
using WorkingCalibrationHook = const CCalibration* (*)(CHardware* hardware);
// Runs the exam sequence over positions in µm; 1 when it finished without error.
using RunExamSequenceHook = int (*)(CHardware* hardware, int count, const double* x, const double* y);
// Reads count × 512 samples per axis of the last sequence; 1 when every point came back.
using ReadExamSignalsHook = int (*)(CHardware* hardware, int count, short* x, short* y);

inline WorkingCalibrationHook g_WorkingCalibrationHook = nullptr;
inline RunExamSequenceHook g_RunExamSequenceHook = nullptr;
inline ReadExamSignalsHook g_ReadExamSignalsHook = nullptr;

inline const CCalibration* GetWorkingCalibrationThroughHook(CHardware* hardware)
{
  return g_WorkingCalibrationHook ? g_WorkingCalibrationHook(hardware) : nullptr;
}
inline int RunExamSequenceThroughHook(CHardware* hardware, int count, const double* x, const double* y)
{
  return g_RunExamSequenceHook ? g_RunExamSequenceHook(hardware, count, x, y) : 0;
}
inline int ReadExamSignalsThroughHook(CHardware* hardware, int count, short* x, short* y)
{
  return g_ReadExamSignalsHook ? g_ReadExamSignalsHook(hardware, count, x, y) : 0;
}
