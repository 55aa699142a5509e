// The children of the topography summary screens, built by display type from a display record
// and a CT exam: the record corrections, the working surface, the child table, its colour
// scale, zone buttons and RMS range. The three topography screens share them.
#pragma once

#include "exam/Psf.h"
#include "foundation/Map.h"
#include "platform/base/Types.h"

class CCTExam;
class CDispWnd;
class CEyeWnd;
class CPatient;
class CSumWnd;
class CWnd;
class CZernikeSurface;
struct CMapSettings;

// The Okulix file of a topography exam is written by a later library, which registers it at
// start-up; a screen without it writes nothing. Returns the previous hook.
using OkulixExportHook = void (*)(const CPatient* patient, const CCTExam* exam);
OkulixExportHook SetOkulixExportHook(OkulixExportHook hook);
void ExportOkulixThroughHook(const CPatient* patient, const CCTExam* exam);

// Display types outside 14, 30-36, 50, 51 become 31 (50 and 51 only where allowed); a 3-D RMS
// display shows separate terms; a keratometry map is flat.
void CorrectCTRecordType(CMapSettings& record, bool allowKeratometry);
// The letter kind, size and turn brought into the letter menu's choices (written back).
void CorrectLetterValues(CMapSettings& record);

// The exam's corneal wavefront over the zone, without the terms the record masks out, its
// piston and tilts zero or taken out at the centre as the record's flags say.
void PrepareCTWorkSurface(const CCTExam& exam, const CMapSettings& record, double zone, CZernikeSurface& surface);
// The zone radius used: min(5000 µm, the exam's wavefront radius, the record's zone).
double CTZoneRadius(const CCTExam* exam, const CMapSettings& record, double zone = 5000.0);

struct CTPrebuilt;

struct CTChildChoices {
  int normalSize = -1;       // -1: the record's flag
  int okulix = 1;            // type 32 gets the Okulix button
  int userReference = 0;     // the elevation map always against the user conicoid
  int keratometry = 1;       // type 51 builds a child
  CTPrebuilt* prebuilt = nullptr;  // the child's costly part, computed beforehand and taken over
  CEyeWnd* (*makeEyeWnd)(const RECT& rect, CWnd* parent) = nullptr;  // the eye windows' maker when set
};

// The part of a child that costs most, computed apart from its window and on any thread (it
// reads the exam only): the flat map of types 31-35, or the letter image of type 14.
struct CTPrebuilt {
  int done = 0;
  CSquareMap map;
  CPsf letter;
};
// Whether the child of record has such a part; the record's letter values are corrected first.
bool CanPrebuildCTChild(CMapSettings& record);
// That part for the child in rect, as BuildCTChild computes it; done is set when it was computed.
void PrebuildCTChild(const CCTExam& exam, const CMapSettings& record, const CZernikeSurface& surface,
                     const RECT& rect, const CTChildChoices& choices, CTPrebuilt& part);

// One child of the table in rect, or null (type 50, or a type the choices leave out).
CDispWnd* BuildCTChild(const RECT& rect, CWnd* parent, CCTExam* exam, CMapSettings& record,
                       const CZernikeSurface& surface, double zone, const CTChildChoices& choices);

// The auto middle of a curvature map (apex radius in mm or apex power in D) of one exam.
double CTAutoMiddle(const CCTExam& exam, const CMapSettings& record);
// The middle of a new child before rounding: 0 for elevation and wavefront, else the given
// auto middle or the scale's fixed one; rounded to the record's smallest step.
double CTScaleMiddle(CMapSettings& record, double autoMiddle);
// The span a child's map needs around a middle, over the record's colour count.
double CTMapSpan(const CEyeWnd& child, double middle, CMapSettings& record);
// The step for a span: rounded up to the smallest step (or the fixed step), held to the record's
// smallest and largest steps.
double CTScaleStep(CMapSettings& record, double span);
// The scale's increment, colours and the middle and step into a child.
void SetCTColorScale(CEyeWnd& child, CMapSettings& record, double middle, double step);
// Both zone buttons on, "Increase" off at the screen's largest zone, "Decrease" off at 500 µm.
void SetCTZoneButtons(CDispWnd& child, const CMapSettings& record);

// The both-eye screen's column c: cells 2c (right eye) and 2c + 1 (left eye) from record c.
void CreateCTDoubleChildren(CSumWnd& screen, CCTExam* rightEye, CCTExam* leftEye, int column);
// The comparison screen: A in cell 0, B in cell 1, A − B in cell 2, all from record 0.
void CreateCTCompareChildren(CSumWnd& screen, CCTExam* a, CCTExam* b);
