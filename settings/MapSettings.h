// The display record: what one sub-display of a summary screen shows and how. Stored byte for
// byte inside the settings records, so its layout is a file format.
#pragma once

#include "settings/ColorScale.h"
#include "settings/ZernikeMaskTypes.h"

#include <cstddef>
#include <cstdint>

struct CMapSettings {
  int32_t type;  // display type code
  int32_t view3d;
  int32_t normalSize;  // 0 = enlarged over the screen
  int32_t zoneRadius;  // micrometres
  int32_t mask[kZernikeTerms];
  int32_t pistonFlag;
  int32_t tiltFlag;
  int32_t showEyeImage;
  int32_t showPupil;
  int32_t showVertex;
  int32_t showLimbus;
  int32_t showLensDots;
  int32_t showScanPoints;
  int32_t showRings;
  int32_t showSolid;
  int32_t showMesh;
  int32_t showEnergyCircle;
  int32_t showRadialAverage;
  int32_t mtfMeridian;  // degrees, 0..179
  int32_t letterSize;  // Snellen denominator x of 20/x
  int32_t splitView;
  int32_t refSurface;  // 0 best fit sphere, 1 best fit conicoid, 2 user conicoid
  double refRadius;  // micrometres
  double refQ;
  int32_t letterType;  // 0 "E", 1 "C"
  int32_t letterRotation;  // degrees
  int32_t energyCircleAt;  // 0 maximum, 1 centroid
  int32_t translucent;
  int32_t unitsMm;
  int32_t showMap;
  int32_t showNumbers;
  int32_t showKeratometry;
  int32_t showSimKAxes;
  int32_t showAstigAxes;
  int32_t showAngleScale;
  int32_t showCaliper;
  uint8_t reserved328[3];
  uint8_t viewChoice;  // 0 default, 1..5
  int32_t rmsMode;
  int32_t hideDetails;
  int32_t hideDetails2;
  CColorScale scales[8];

  double GetMinStep() const;
  double GetMaxStep() const;
  // The scale the record's type uses; its count is brought into 10..21 in place.
  CColorScale& GetColorScale();
  void ResetColorScales();
  void SetDefaultColors(int palette);
  bool IsDefaultPalette(int palette);
  bool HasDefaultPalette();
  // A scale whose colours are all zero was never set: it gets the built-in colours, middle and
  // step of the kinds that reach it from this record's cell. Scales already set are kept.
  void FillUnsetColorScales();
};

static_assert(sizeof(CMapSettings) == 1304);
static_assert(offsetof(CMapSettings, type) == 0);
static_assert(offsetof(CMapSettings, view3d) == 4);
static_assert(offsetof(CMapSettings, normalSize) == 8);
static_assert(offsetof(CMapSettings, zoneRadius) == 12);
static_assert(offsetof(CMapSettings, mask) == 16);
static_assert(offsetof(CMapSettings, pistonFlag) == 196);
static_assert(offsetof(CMapSettings, tiltFlag) == 200);
static_assert(offsetof(CMapSettings, showEyeImage) == 204);
static_assert(offsetof(CMapSettings, showPupil) == 208);
static_assert(offsetof(CMapSettings, showVertex) == 212);
static_assert(offsetof(CMapSettings, showLimbus) == 216);
static_assert(offsetof(CMapSettings, showLensDots) == 220);
static_assert(offsetof(CMapSettings, showScanPoints) == 224);
static_assert(offsetof(CMapSettings, showRings) == 228);
static_assert(offsetof(CMapSettings, showSolid) == 232);
static_assert(offsetof(CMapSettings, showMesh) == 236);
static_assert(offsetof(CMapSettings, showEnergyCircle) == 240);
static_assert(offsetof(CMapSettings, showRadialAverage) == 244);
static_assert(offsetof(CMapSettings, mtfMeridian) == 248);
static_assert(offsetof(CMapSettings, letterSize) == 252);
static_assert(offsetof(CMapSettings, splitView) == 256);
static_assert(offsetof(CMapSettings, refSurface) == 260);
static_assert(offsetof(CMapSettings, refRadius) == 264);
static_assert(offsetof(CMapSettings, refQ) == 272);
static_assert(offsetof(CMapSettings, letterType) == 280);
static_assert(offsetof(CMapSettings, letterRotation) == 284);
static_assert(offsetof(CMapSettings, energyCircleAt) == 288);
static_assert(offsetof(CMapSettings, translucent) == 292);
static_assert(offsetof(CMapSettings, unitsMm) == 296);
static_assert(offsetof(CMapSettings, showMap) == 300);
static_assert(offsetof(CMapSettings, showNumbers) == 304);
static_assert(offsetof(CMapSettings, showKeratometry) == 308);
static_assert(offsetof(CMapSettings, showSimKAxes) == 312);
static_assert(offsetof(CMapSettings, showAstigAxes) == 316);
static_assert(offsetof(CMapSettings, showAngleScale) == 320);
static_assert(offsetof(CMapSettings, showCaliper) == 324);
static_assert(offsetof(CMapSettings, reserved328) == 328);
static_assert(offsetof(CMapSettings, viewChoice) == 331);
static_assert(offsetof(CMapSettings, rmsMode) == 332);
static_assert(offsetof(CMapSettings, hideDetails) == 336);
static_assert(offsetof(CMapSettings, hideDetails2) == 340);
static_assert(offsetof(CMapSettings, scales) == 344);

// Display type codes.
enum MapType : int32_t {
  MAP_NONE = 0,
  MAP_WF_EYE_IMAGE = 1,
  MAP_COLOR_IMAGE = 2,
  MAP_POINT_PROFILE = 3,
  MAP_SPOT_DIAGRAM = 4,
  MAP_OPACITY = 5,
  MAP_WAVEFRONT = 10,
  MAP_REFRACTION = 11,
  MAP_PSF = 12,
  MAP_EEF = 13,
  MAP_ACUITY = 14,
  MAP_MTF = 15,
  MAP_RMS = 16,
  MAP_ZONAL_REFRACTION = 17,
  MAP_CT_EYE_IMAGE = 30,
  MAP_AXIAL = 31,
  MAP_LOCAL_ROC = 32,
  MAP_REFRACTIVE = 33,
  MAP_Z_ELEVATION = 34,
  MAP_CORNEA_WAVEFRONT = 35,
  MAP_CORNEA_RMS = 36,
  MAP_CORNEA_PSF = 37,
  MAP_CORNEA_EEF = 38,
  MAP_CORNEA_MTF = 39,
  MAP_INTERNAL_WAVEFRONT = 40,
  MAP_INTERNAL_RMS = 41,
  MAP_INTERNAL_PSF = 42,
  MAP_INTERNAL_EEF = 43,
  MAP_INTERNAL_MTF = 44,
  MAP_INTERNAL_ACUITY = 45,
  MAP_COMBINED_REFRACTION = 46,
  MAP_CORNEA_ACUITY = 50,
  MAP_KERATOMETRY = 51,
  MAP_DEPTH_OF_FOCUS = 61,
  MAP_THROUGH_FOCUS = 62,
};
