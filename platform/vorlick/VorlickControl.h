// The simulated instrument's own exports, beside the 42 of the hardware contract: tests (and a
// developer at the program) set the model eye, connect and disconnect the device, press its
// button, add noise, script failures and read back a log of every contract call.
//
// Run state comes from "C:\Halden\Vorlick\Vorlick.ini" (read at load and at Vorlick_Reset;
// its [Eye] section again at every connect, when the file changed), beside the data flash
// "C:\Halden\Vorlick\DataFlash.bin", which is created with the factory calibration when it is
// missing. Keys, all optional (lengths in µm, refractions in D, angles in degrees):
//   [Device] Connected, LaserSafety, Button, Noise, FirmwareVersion
//   [Eye]    Kind (0 eye, 1 calibration ball), Side (OD, OS or Alternate: a new side at every
//            exam, the two halves of a WF/CT exam on one), OD (1/0), Sphere, Cylinder, Axis (or ZernikeRadius and Z0 .. Z44, µm, OSA
//            order), PupilRadius, PupilX, PupilY (the pupil centre from the corneal reflex;
//            VertexX, VertexY the other way round), LimbusRadius, FlatRadius, SteepRadius,
//            FlatAxis, Asphericity (Q), IrisBrightness (grey 20 .. 200), ConeX, ConeY (the
//            cone's centre from the apex), ConeHeight, ConeWidth, BallRadius, DecentrationX, DecentrationY, Distance,
//            MotionAmplitude, MotionPeriod, DistanceAmplitude, DistancePeriod, Fixation (1/0:
//            drift and micro-saccades), Approach (1/0: the operator's approach for topography),
//            Seed (of both movements)
// A value that is not a number of its key's range gives an "EyeFile(...)" log line naming the
// key, and the default eye is used.
// Every time the simulator uses follows the program's clock (GetTickCount, Sleep), so a test
// that raises the clock rate speeds the instrument up with it.
#pragma once

#include <cstdint>

// Positions are µm on the eye from the instrument's axis, x to the right, y upward.
struct VorlickEyeModel {
  int32_t kind;  // 0 an eye, 1 a calibration ball
  int32_t od;    // 1 right eye, 0 left eye
  double zernikeRadius;  // µm, the radius the coefficients are given at
  double zernike[45];    // µm, normalised, single-index (OSA) order
  double pupilRadius;
  double limbusRadius;
  double vertexX, vertexY;  // corneal vertex from the pupil centre
  double flatRadius, steepRadius;  // corneal radii of curvature, µm
  double flatAxis;  // degrees
  double ballRadius;  // µm, for kind 1
  double decentrationX, decentrationY;  // pupil centre (ball centre) from the axis
  double distance;  // µm from the working distance, positive too far
  double motionAmplitude;  // µm: the eye circles its decentration with this radius
  double motionPeriod;     // ms, 0 = still
  double distanceAmplitude;  // µm: the distance swings by this much
  double distancePeriod;     // ms, 0 = still
  double asphericity;  // Q of the cornea, 0 a sphere along every meridian
  double irisBrightness;  // grey of the iris under the lit rings' cone (and the LEDs at 50)
  // A cone: a localised steepening standing forward of the cornea, a Gaussian in height.
  double coneX, coneY;  // its centre from the corneal apex
  double coneHeight;  // µm forward of the cornea at its centre, 0 = none
  double coneWidth;   // µm from its centre to where its height falls to 1/e
};
static_assert(sizeof(VorlickEyeModel) == 8 + 8 + 45 * 8 + 21 * 8);

// Scripted faults. function names the contract call ("Sarnel_ReadDataFlash") where the fault
// belongs to one; skip calls of it pass unharmed first, then times calls (-1 for ever) suffer.
enum : int32_t {
  VORLICK_FAIL_CALL = 1,      // the call returns 0
  VORLICK_ERROR_CODE = 2,     // the call succeeds with its error output set to value
  VORLICK_SHORT_READ = 3,     // a read delivers value bytes fewer than asked
  VORLICK_CORRUPT_READ = 4,   // a read delivers its data with one byte changed
  VORLICK_BUSY_FOREVER = 5,   // the data flash stays busy after a write
  VORLICK_NEVER_FINISHED = 6, // an exam sequence never reports finished
  VORLICK_FEWER_RECORDS = 7,  // a sequence's result holds value records fewer
  VORLICK_NO_FRAMES = 8,      // the camera delivers no new frame
  VORLICK_MOTOR_NEVER_READY = 9,  // motor initialisation never completes, moves never end
};

extern "C" {
typedef int32_t (*PFN_Vorlick_Reset)();  // state from the ini and flash of the current data root, log cleared
typedef int32_t (*PFN_Vorlick_GetEyeModel)(VorlickEyeModel* model);
// Places the eye exactly as given: the fixation movements and the approach stop until
// Vorlick_SetMotion starts them again.
typedef int32_t (*PFN_Vorlick_SetEyeModel)(const VorlickEyeModel* model);
// The eye's drift and micro-saccades, and the operator's approach while the Placido rings are
// lit (from 1.5-2 mm behind at 1-2 mm/s, centring the reflex); both follow the seed. While the
// approach runs, every new frame logs "Approach(distance µm)".
typedef int32_t (*PFN_Vorlick_SetMotion)(int32_t fixation, int32_t approach, uint32_t seed);
// Connects or disconnects; with notify, the arrival or removal is posted as WM_DEVICECHANGE to
// the window given to Sarnel_SetupNotifications.
typedef int32_t (*PFN_Vorlick_SetConnected)(int32_t connected, int32_t notify);
typedef int32_t (*PFN_Vorlick_SetLaserSafety)(int32_t enabled);
typedef int32_t (*PFN_Vorlick_SetButton)(int32_t pressed);
// The camera's frame period in ms (33 after a reset); 0 delivers a new frame at every call.
typedef int32_t (*PFN_Vorlick_SetFramePeriod)(int32_t ms);
// The camera's picture of the present scene at ms, as a grab would give it, without counting a
// frame; with exact, every pixel worked from the model itself rather than from the camera's
// tables and interpolation.
typedef int32_t (*PFN_Vorlick_RenderFrame)(int32_t colour, uint32_t ms, int32_t exact, uint8_t* frame);
typedef int32_t (*PFN_Vorlick_SetNoise)(int32_t level);  // grey levels of pixel noise; signals get 10 times it
typedef int32_t (*PFN_Vorlick_ScriptFault)(int32_t fault, const char* function, int32_t value, int32_t skip,
                                           int32_t times);
typedef int32_t (*PFN_Vorlick_ClearFaults)();
// Raw access to the data flash for tests that need a damaged record.
typedef int32_t (*PFN_Vorlick_PokeDataFlash)(int32_t address, const void* bytes, int32_t count);
typedef int32_t (*PFN_Vorlick_PeekDataFlash)(int32_t address, void* bytes, int32_t count);
// The call log: one line a contract call, "Name(arg, arg, ...)".
typedef int32_t (*PFN_Vorlick_GetLogCount)();
typedef int32_t (*PFN_Vorlick_GetLogEntry)(int32_t index, char* text, int32_t size);
typedef int32_t (*PFN_Vorlick_ClearLog)();
// The units switched on (mask of Sarnel_SetPowerState) and the eight illumination levels.
typedef int32_t (*PFN_Vorlick_GetPowerMask)();
typedef int32_t (*PFN_Vorlick_GetIllumination)(int32_t levels[8]);
}
