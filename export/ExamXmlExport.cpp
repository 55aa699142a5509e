/*
 * Exports one or two exams as a folder of files. ExportExamXml looks up the patient, derives
 * nested patient, exam and time folders, then writes the patient, exam and colour XML, the
 * screenshot and the DICOM picture. PatientXml, ExamXml and ColorXml build their document in
 * memory as an XmlLines, which is saved in one go once complete. The Write helpers append to the
 * XmlLines they are given, so the order of calls is the order of elements in the file. Stored µm
 * become mm through factors such as 0.001. A file that fails shows its error and cancels the
 * success message, while the later files are still tried.
 */
#include "export/ExamXmlExport.h"

#include "database/Database.h"
#include "export/DicomImageWriter.h"
#include "exam/CTExam.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "screens/topography/PupilByHough.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One XML file in the export's own form: one element a line, no indentation, CRLF after every
// line, values in UTF-8 escaped as character data.
class XmlLines {
public:
  // The declaration goes in on construction, so it stays the first line whatever is appended
  // later.
  XmlLines() { Line("<?xml version=\"1.0\" encoding=\"utf-8\"?>"); }
  void Line(const std::string& text)
  {
    m_text += text;
    m_text += "\r\n";
  }
  // Tags are written as given, without escaping; Open and Close must be paired by the caller, as
  // nothing here tracks nesting.
  void Open(const std::string& tag) { Line("<" + tag + ">"); }
  void Close(const std::string& tag) { Line("</" + tag + ">"); }
  // Only the value is escaped. An empty value still yields the pair <tag></tag>, which is how a
  // known but missing value appears in the export.
  void Value(const std::string& tag, const std::string& utf8)
  {
    Line("<" + tag + ">" + Escape(utf8) + "</" + tag + ">");
  }
  // Text literals are wrapped in std::string at the calls, which selects the UTF-8 overload
  // instead of this one.
  void Value(const std::string& tag, const CString& text) { Value(tag, text.ToUtf8()); }
  const std::string& Text() const { return m_text; }

private:
  // One pass over the input, so the & of an entity just produced is not escaped again: "a<b & c"
  // becomes "a&lt;b &amp; c". Bytes of multi-byte UTF-8 characters never equal these three ASCII
  // characters and pass unchanged. Quotes need no escape because values are written as element
  // content, not as attributes.
  static std::string Escape(const std::string& text)
  {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
    }
    return out;
  }
  std::string m_text;
};

// Formats in wide characters and converts the result to UTF-8. The format letters must match the
// argument types at each call.
template <class... A>
std::string Fmt(const wchar_t* format, const A&... args)
{
  return FormatString(format, args...).ToUtf8();
}

// The value, or an empty element's nothing when it is not valid.
std::string Decimal(bool valid, double value) { return valid ? Fmt(L"%.10f", value) : std::string(); }
// Validity is a separate flag because 0 is a legitimate value: a valid 0 gives "0", an invalid one
// gives an empty text.
std::string Whole(bool valid, int value) { return valid ? Fmt(L"%i", value) : std::string(); }

CString Guid(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text;
}

// The direction of (x, y) in whole degrees 0..359.
int DirectionDegrees(double x, double y) { return RoundToInt(PolarAngle(y, x) * 180.0 / kPi) % 360; }

// The length is passed explicitly, and the BOOL result is turned into a plain bool.
bool WriteXml(const CString& path, const XmlLines& xml)
{
  return WriteWholeFile(path, xml.Text().data(), xml.Text().size()) != FALSE;
}

// Null stands for an unknown owner: the block is still written with its six elements, taken from a
// default address.
void WriteAddress(XmlLines& xml, const CAddress* address)
{
  // Has to outlive the reference below, which binds either to this object or to the caller's
  // address.
  const CAddress empty;
  const CAddress& a = address ? *address : empty;
  xml.Open("Address");
  xml.Value("Line1", a.address1);
  xml.Value("Line2", a.address2);
  xml.Value("City", a.city);
  xml.Value("State", a.state);
  xml.Value("ZIP", a.zip);
  xml.Value("Country", a.country);
  xml.Close("Address");
}

// Serves both the physician and the operator. A lookup that found nobody passes null, and the
// elements then stay in place without text.
void WritePerson(XmlLines& xml, const char* tag, const CPhysician* person)
{
  xml.Open(tag);
  xml.Value("GUID", person ? Guid(person->id) : CString());
  xml.Value("FirstName", person ? person->firstName : CString());
  xml.Value("LastName", person ? person->lastName : CString());
  xml.Close(tag);
}

// The group is looked up in the database; the other values come from the patient record itself.
XmlLines PatientXml(const CPatient& patient)
{
  XmlLines xml;
  xml.Open("Patient");
  xml.Value("GUID", Guid(patient.id));
  xml.Value("ID", patient.customId);
  xml.Value("FirstName", patient.firstName);
  xml.Value("MiddleName", patient.middleName);
  xml.Value("LastName", patient.lastName);
  // Month and day are filled with zeros to two digits, so month 3 and day 7 give "-03-07"; the
  // year is padded with blanks to four places.
  xml.Value("BirthDate", Fmt(L"%4i-%02i-%02i", patient.birthYear, patient.birthMonth, patient.birthDay));
  // Values other than 1 and 2 fall through to "Not specified".
  xml.Value("Sex", std::string(patient.sex == 1 ? "Male" : patient.sex == 2 ? "Female" : "Not specified"));
  WriteAddress(xml, &patient.address);
  xml.Value("WorkPhone", patient.workPhone);
  xml.Value("HomePhone", patient.homePhone);
  xml.Value("EMail", patient.email);
  xml.Value("Note", patient.note);
  const CGroup* group = theDatabase.FindGroup(patient.groupId);
  xml.Open("Group");
  xml.Value("GUID", group ? Guid(group->id) : CString());
  xml.Value("Name", group ? group->name : CString());
  xml.Close("Group");
  xml.Close("Patient");
  return xml;
}

// The image centre seen from the vertex, in mm.
void WriteImageCenter(XmlLines& xml, const CEyeImage& image, bool withValues)
{
  // The element itself is written in either case; without values it has no children.
  xml.Open("ImageCenter");
  if (withValues) {
    // The stored position is that of the vertex seen from the image centre, so the sign is flipped
    // along with the change from µm to mm. A vertex at (300, -400) gives (-0.3, 0.4) and a
    // distance of 0.5.
    const double x = image.m_vertexX * -0.001;
    const double y = image.m_vertexY * -0.001;
    xml.Value("x_coordinate", Fmt(L"%.10f", x));
    xml.Value("y_coordinate", Fmt(L"%.10f", y));
    xml.Value("Distance_mm", Fmt(L"%.10f", std::sqrt(x * x + y * y)));
    // The direction is rounded before the remainder by 360 is taken, so 359.6 becomes 360 and is
    // written as 0.
    xml.Value("Angle_deg", Fmt(L"%i", DirectionDegrees(x, y)));
  }
  xml.Close("ImageCenter");
}

// Expects µm. The factor 0.002 turns the mean radius into a diameter in mm: 5900 gives 11.8. When
// the circle was not found, the numbers are ignored and the elements stay empty.
void WriteCircle(XmlLines& xml, const char* tag, bool found, double x, double y, double meanRadius)
{
  xml.Open(tag);
  xml.Open("Center");
  xml.Value("X_mm", Decimal(found, x * 0.001));
  xml.Value("Y_mm", Decimal(found, y * 0.001));
  xml.Close("Center");
  xml.Value("Diameter_mm", Decimal(found, meanRadius * 0.002));
  xml.Close(tag);
}

void WriteLimbusAndPupil(XmlLines& xml, const CEyeImage& image)
{
  WriteCircle(xml, "Limbus", image.m_limbusFound != 0, image.m_limbusX, image.m_limbusY,
              image.m_limbusMeanR);
  WriteCircle(xml, "Pupil", image.m_pupilFound != 0, image.m_pupilX, image.m_pupilY,
              image.m_pupilMeanR);
}

// Uses the offset already stored in the exam header, whereas WriteImageOffset derives one from
// image positions. An invalid offset keeps both children here, but empty.
void WriteHeaderOffset(XmlLines& xml, const char* tag, const CExamOffset& offset)
{
  xml.Open(tag);
  xml.Value("Distance_mm", Decimal(offset.valid != 0, offset.distance * 0.001));
  xml.Value("Angle_deg", Whole(offset.valid != 0, offset.angle));
  xml.Close(tag);
}

// A point relative to the vertex of a colour image; no children when either is missing.
void WriteImageOffset(XmlLines& xml, const char* tag, bool found, const CEyeImage& image, double x,
                      double y)
{
  // Both points must have been found, since the offset is their difference; the distance is then
  // scaled from µm to mm.
  xml.Open(tag);
  if (found && image.m_vertexFound) {
    const double dx = x - image.m_vertexX;
    const double dy = y - image.m_vertexY;
    xml.Value("Distance_mm", Fmt(L"%.10f", Hypot(dx, dy) * 0.001));
    xml.Value("Angle_deg", Fmt(L"%i", DirectionDegrees(dx, dy)));
  }
  xml.Close(tag);
}

// The result for one analysis diameter. When valid is false, the surface and refraction keep their
// defaults and must not be written as numbers.
struct RefractionZone {
  double radius = 0.0;  // µm
  bool valid = false;
  CZernikeSurface surface;
  double sphere = 0.0;
  double cylinder = 0.0;
  int axis = 0;
};

// Fills five zones: 0 is fixed at a 4 mm diameter, 1 to 3 come from the settings and 4 spans the
// measured wavefront. With a wavefront radius of 2500 and set diameters of 4000, 5000 and 6000,
// zones 1 and 2 (2000 and 2500) are valid, zone 3 (3000) is not, and zone 4 is 2500.
void ComputeZones(const CWFExam& exam, RefractionZone zones[5])
{
  const CZernikeSurface& wavefront = exam.m_wavefront;
  zones[0].radius = 2000.0;
  for (int k = 1; k <= 3; ++k) zones[k].radius = g_Settings.zoneDiameter[k - 1] / 2.0;
  zones[4].radius = wavefront.m_r;
  for (int k = 0; k < 5; ++k) {
    RefractionZone& zone = zones[k];
    // A zone wider than the measurement is skipped rather than extrapolated. Zone 0 is exempt and
    // is computed whatever the measured radius.
    zone.valid = k == 0 || wavefront.m_r >= zone.radius;
    if (!zone.valid) continue;
    // Rescaling changes the surface, so it is done on the zone's own copy; the exam is const and
    // the next zone must start from the full wavefront again.
    zone.surface = wavefront;
    zone.surface.RescaleToRadius(zone.radius);
    // Needed to receive an output of ZernikeToRefraction; it is not exported.
    double equivalent = 0.0;
    ZernikeToRefraction(g_Settings.vertexDistance, zone.surface, g_Settings.plusCylinder, equivalent,
                        zone.sphere, zone.cylinder, zone.axis);
    // Only zone 0 is rounded; the other zones keep the computed sphere and cylinder until they are
    // formatted with two decimals.
    if (k == 0) {
      zone.sphere = RoundToEighth(zone.sphere);
      zone.cylinder = RoundToEighth(zone.cylinder);
    }
  }
}

// Writes the figures stored with the signal, then its raw samples.
void WriteSignal(XmlLines& xml, const char* tag, const CLADSignal& signal)
{
  xml.Open(tag);
  xml.Value("MaxValue", Fmt(L"%i", signal.m_peak));
  xml.Value("MaxPosition", Fmt(L"%i", signal.m_peakIndex));
  xml.Value("CentroidPosition", Fmt(L"%.10f", signal.m_centroid));
  xml.Value("Baseline", Fmt(L"%.10f", signal.m_baseline));
  xml.Value("AreaUnderCurveAboveBaseline", Fmt(L"%.10f", signal.m_area));
  // The samples form one line, each followed by a blank: 5 and 7 give "5 7 ". Digits and blanks
  // need no escaping, so the line is added directly.
  std::string curve = "<Curve>";
  for (uint16_t sample : signal.m_samples) {
    curve += std::to_string((unsigned)sample);
    curve += ' ';
  }
  curve += "</Curve>";
  xml.Line(curve);
  xml.Close(tag);
}

// The refractions and the Zernike sets come from one ComputeZones result, so RefractionN and
// ZernikeSetN describe the same zone.
void WriteWavefrontPart(XmlLines& xml, const CWFExam& exam)
{
  xml.Value("ScanDiameter_mm", Fmt(L"%.2f", exam.m_scanDiameter * 0.001));

  RefractionZone zones[5];
  ComputeZones(exam, zones);
  xml.Open("Refractions");
  for (int k = 0; k < 5; ++k) {
    const RefractionZone& zone = zones[k];
    // Zone 0 has its own tag and no diameter element; zones 1 to 4 become Refraction1 to
    // Refraction4.
    const std::string name = k == 0 ? std::string("HaldenRefraction") : Fmt(L"Refraction%i", k);
    xml.Open(name);
    if (k > 0) xml.Value("ZoneDiameter_mm", Fmt(L"%.2f", zone.radius * 0.002));
    xml.Value("Sph_dpt", zone.valid ? Fmt(L"%.2f", zone.sphere) : std::string());
    xml.Value("Cyl_dpt", zone.valid ? Fmt(L"%.2f", zone.cylinder) : std::string());
    xml.Value("Axis_deg", Whole(zone.valid, zone.axis));
    // The vertex distance is a setting and always known, but is left empty with the refraction it
    // belongs to.
    xml.Value("VertexDistance_mm",
              zone.valid ? Fmt(L"%.2f", g_Settings.vertexDistance * 0.001) : std::string());
    xml.Close(name);
  }
  xml.Close("Refractions");

  xml.Open("ZernikeSets");
  // Starts at 1: zone 0 is exported as a refraction only. The diameter is written even for an
  // invalid zone, so a reader can tell which one is empty.
  for (int s = 1; s <= 4; ++s) {
    const RefractionZone& zone = zones[s];
    const std::string name = Fmt(L"ZernikeSet%i", s);
    xml.Open(name);
    xml.Value("ZoneDiameter_mm", Fmt(L"%.2f", zone.radius * 0.002));
    xml.Open("Coefficients");
    // For an invalid zone the coefficient is read from the default surface and then dropped by
    // Decimal, which keeps the full list of tags.
    for (int c = 0; c < ZERNIKE_TERMS; ++c)
      xml.Value(Fmt(L"C%i_um", c), Decimal(zone.valid, zone.surface.GetCoefficient(c)));
    xml.Close("Coefficients");
    xml.Close(name);
  }
  xml.Close("ZernikeSets");

  // The detector curves are optional. This return ends the whole part, so an element added below
  // would depend on the setting too.
  if (!g_Settings.exportLads) return;
  xml.Open("ScanPoints");
  int n = 0;
  // Walked by node so that the list's own cursor stays where the screens left it.
  for (const auto* node = exam.m_points.head; node; node = node->next) {
    const CScanPoint& point = node->item;
    const std::string name = Fmt(L"ScanPoint%i", ++n);
    xml.Open(name);
    // Rejected points are exported as well, marked "No", and take part in the numbering, which
    // starts at 1.
    xml.Value("Good", std::string(point.m_rejected == 0 ? "Yes" : "No"));
    xml.Value("Radius_mm", Fmt(L"%.10f", point.m_r * 0.001));
    xml.Value("Angle_rad", Fmt(L"%.10f", point.m_angle));
    xml.Value("DX_um", Fmt(L"%.10f", point.m_dx));
    xml.Value("DY_um", Fmt(L"%.10f", point.m_dy));
    WriteSignal(xml, "DetectorX", point.m_xSignal);
    WriteSignal(xml, "DetectorY", point.m_ySignal);
    xml.Close(name);
  }
  xml.Close("ScanPoints");
}

// Two kinds of absence differ here: a null radius or degrees pointer omits the element because the
// quantity does not apply, while an invalid value keeps the element and leaves it empty. The
// radius is in µm.
void WritePowerBlock(XmlLines& xml, const char* tag, bool valid, double power, const double* radius,
                     const int* degrees)
{
  xml.Open(tag);
  xml.Value("Diopters", Decimal(valid, power));
  if (radius) xml.Value("Millimeters", Decimal(valid, *radius * 0.001));
  if (degrees) xml.Value("Degrees", Whole(valid, *degrees));
  xml.Close(tag);
}

// The central and best-fit values are written without a validity check; the groups after them have
// their own flags.
void WriteTopographyPart(XmlLines& xml, const CCTExam& exam)
{
  xml.Value("CentralPower_dpt", Fmt(L"%.10f", exam.m_apexPower));
  xml.Value("CentralRadius_mm", Fmt(L"%.10f", exam.m_apexAxialRadius * 0.001));
  xml.Open("BestFitSphere");
  xml.Value("Radius_mm", Fmt(L"%.10f", exam.m_bestSphere.m_R0 * 0.001));
  xml.Close("BestFitSphere");
  xml.Open("BestFitConicoid");
  xml.Value("CentralRadiusOfCurvature_mm", Fmt(L"%.10f", exam.m_bestConicoid.m_R0 * 0.001));
  xml.Value("Eccentricity", Fmt(L"%.10f", exam.m_bestConicoid.GetEccentricity()));
  xml.Value("Asphericity", Fmt(L"%.10f", exam.m_bestConicoid.m_Q));
  xml.Close("BestFitConicoid");

  // One flag covers all four blocks. Astigmatism is given the meridian of the steepest power, the
  // same one as Steep.
  const bool refractive = exam.m_refractive3mmValid != 0;
  xml.Open("RefractivePowerAtDLessOrEqual3Mm");
  WritePowerBlock(xml, "Steep", refractive, exam.m_refractiveMax, nullptr, &exam.m_refractiveMaxMeridian);
  WritePowerBlock(xml, "Flat", refractive, exam.m_refractiveMin, nullptr, &exam.m_refractiveMinMeridian);
  WritePowerBlock(xml, "Effective", refractive, exam.m_refractiveMean, nullptr, nullptr);
  WritePowerBlock(xml, "Astigmatism", refractive, exam.m_refractiveCylinder, nullptr,
                  &exam.m_refractiveMaxMeridian);
  xml.Close("RefractivePowerAtDLessOrEqual3Mm");

  // Unlike the refractive group, Steep, Flat and Average also carry a radius. Delta is a
  // difference of powers, so it has only the steep axis.
  const bool simK = exam.m_simKValid != 0;
  xml.Open("SimKAtDEqual3Mm");
  WritePowerBlock(xml, "Steep", simK, exam.m_steepK, &exam.m_steepRadius, &exam.m_steepAxis);
  WritePowerBlock(xml, "Flat", simK, exam.m_flatK, &exam.m_flatRadius, &exam.m_flatAxis);
  WritePowerBlock(xml, "Average", simK, exam.m_meanK, &exam.m_meanRadius, nullptr);
  WritePowerBlock(xml, "Delta", simK, exam.m_simKCylinder, nullptr, &exam.m_steepAxis);
  xml.Close("SimKAtDEqual3Mm");

  // m_isValid is used here as the flag of m_isValue, not as the validity of the exam.
  xml.Value("InferiorMinusSuperiorAxialPowerAtDEqual6Mm_dpt", Decimal(exam.m_isValid != 0, exam.m_isValue));
  // The index doubles as the diameter in the tag, so index 3 becomes
  // AverageAxialPowerAtDEqual3Mm_dpt.
  for (int d = 0; d < CT_RING_POWER_CIRCLES; ++d)
    xml.Value(Fmt(L"AverageAxialPowerAtDEqual%iMm_dpt", d),
              Decimal(exam.m_ringPowerValid[d] != 0, exam.m_ringPower[d]));

  // Must keep step with CT_KERATOMETRY_ZONES: were the constant larger than this list, the
  // remaining entries would be null and could not be appended to the tag.
  static const char* const kZoneNames[CT_KERATOMETRY_ZONES] = {
      "LessOrEqual3", "EqualOrGreater3MmAndLessOrEqual5Mm", "EqualOrGreater5MmAndLessOrEqual7Mm"};
  for (int z = 0; z < CT_KERATOMETRY_ZONES; ++z) {
    const bool valid = exam.m_zoneValid[z] != 0;
    const std::string zone = std::string("AxialPowerAtD") + kZoneNames[z];
    xml.Open(zone);
    // A zone has two steep and two flat half-meridians, numbered from 1 in the tags. They share
    // the zone's flag, so they are filled or empty together.
    for (int i = 0; i < 2; ++i) {
      const std::string name = Fmt(L"SteepSemimeridian%i", i + 1);
      WritePowerBlock(xml, name.c_str(), valid, exam.m_zoneSteepPower[z][i], &exam.m_zoneSteepRadius[z][i],
                      &exam.m_zoneSteepMeridian[z][i]);
    }
    for (int i = 0; i < 2; ++i) {
      const std::string name = Fmt(L"FlatSemimeridian%i", i + 1);
      WritePowerBlock(xml, name.c_str(), valid, exam.m_zoneFlatPower[z][i], &exam.m_zoneFlatRadius[z][i],
                      &exam.m_zoneFlatMeridian[z][i]);
    }
    xml.Close(zone);
  }
  xml.Value("SphericalAberrationAtDEqual6Mm_um", Fmt(L"%.10f", exam.m_cornealSphericalAberration));
}

// Writes what the exam types have in common first, then the part for the type. Clinic, physician
// and operator are stored as ids in the header and looked up here; an id that is not found leaves
// empty elements.
XmlLines ExamXml(const CExam& exam)
{
  const CExamHeader& h = exam.m_header;
  XmlLines xml;
  xml.Open("Exam");
  xml.Value("GUID", Guid(h.examId));
  xml.Open("Calibration");
  xml.Value("GUID", Guid(h.calibrationId));
  xml.Close("Calibration");
  xml.Value("Type", h.GetTypeText());
  xml.Value("Mode", h.GetModeText());
  xml.Value("Date", Fmt(L"%4i-%02i-%02i", h.year, h.month, h.day));
  xml.Value("Time", Fmt(L"%02i:%02i:%02i", h.hour, h.minute, h.second));
  xml.Value("Eye", h.GetEyeText());
  xml.Value("Preop", h.GetPreopText());
  xml.Value("SoftwareVersion", h.GetVersionText());

  const CClinic* clinic = theDatabase.FindClinic(h.clinicId);
  xml.Open("Clinic");
  xml.Value("GUID", clinic ? Guid(clinic->id) : CString());
  xml.Value("Name", clinic ? clinic->name : CString());
  WriteAddress(xml, clinic ? &clinic->address : nullptr);
  xml.Close("Clinic");
  WritePerson(xml, "Physician", theDatabase.FindPhysician(h.physicianId));
  WritePerson(xml, "Operator", theDatabase.FindOperator(h.operatorId));
  xml.Value("Note", h.note);

  const CEyeImage& image = exam.m_eyeImage;
  // Only a wavefront exam gets values here. For other types the element stays empty even when a
  // vertex was found.
  WriteImageCenter(xml, image, h.type == 1 && image.m_vertexFound);
  WriteHeaderOffset(xml, "AngleKappa", h.angleKappa);
  WriteHeaderOffset(xml, "AngleAlpha", h.angleAlpha);
  WriteLimbusAndPupil(xml, image);

  // The header type chooses the part and the cast confirms the object's class. If the two
  // disagree, the part is left out and the common elements are still written.
  if (h.type == 1) {
    if (const auto* wf = dynamic_cast<const CWFExam*>(&exam)) WriteWavefrontPart(xml, *wf);
  } else if (h.type == 2) {
    if (const auto* ct = dynamic_cast<const CCTExam*>(&exam)) WriteTopographyPart(xml, *ct);
  }
  xml.Close("Exam");
  return xml;
}

// Expects an image already completed by PrepareColorImage, since the positions and found flags are
// taken as they are.
XmlLines ColorXml(const CEyeImage& image)
{
  XmlLines xml;
  // The readers of these files expect this root tag with its blank, well-formed or not.
  xml.Open("Color Image");
  WriteImageCenter(xml, image, image.m_vertexFound != 0);
  // Kappa is measured from the vertex to the pupil centre, alpha from the vertex to the limbus
  // centre.
  WriteImageOffset(xml, "AngleKappa", image.m_pupilFound != 0, image, image.m_pupilX, image.m_pupilY);
  WriteImageOffset(xml, "AngleAlpha", image.m_limbusFound != 0, image, image.m_limbusX, image.m_limbusY);
  WriteLimbusAndPupil(xml, image);
  xml.Close("Color Image");
  return xml;
}


// Joins eye, type and exam time, for instance OD_WF_ followed by date and time digits. An eye that
// is not OD counts as OS, and a type other than 1 as CT.
CString ExamFolderPart(const CExamHeader& h)
{
  return FormatString(L"%s_%s_%i%02i%02i_%02i%02i%02i", h.IsOD() ? L"OD" : L"OS",
                      h.type == 1 ? L"WF" : L"CT", h.year, h.month, h.day, h.hour, h.minute, h.second);
}

}  // namespace

// Works on its own copy and replaces one character by one, so the length stays the same: "a/b:c"
// becomes "a_b_c". It is meant for a single part, as it would also replace the separators of a
// path.
CString MakeFolderNameSafe(CString name)
{
  for (wchar_t c : {L'\\', L'/', L':', L'*', L'?', L'"', L'<', L'>', L'|', L','}) name.Replace(c, L'_');
  return name;
}


// The patient is taken from the first exam alone, so the second must belong to the same one. A
// null first exam ends the call without a message.
void ExportExamXml(CExam* first, CExam* second, Matrix<unsigned char>& picture,
                   DicomPatientRecord record, BYTE* rows, int width, int height)
{
  if (!first) return;
  const CPatient* patient = FindPatient(first->m_header.patientId);
  if (!patient) {
    ErrorBox(L"No patient associated with the exam.");
    return;
  }

  const CString exportFolder = ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath);
  // The folder is for people to find: the names' letters, not their stored form.
  CString patientName =
      DecodeNonLatinName(patient->lastName) + L" " + DecodeNonLatinName(patient->firstName) + L" " + Guid(patient->id);
  // The patient's GUID above keeps people of the same name apart. With two exams the parts are
  // joined by " & ", so this pair gets a folder different from that of either exam alone.
  CString examName = ExamFolderPart(first->m_header);
  if (second) examName += L" & " + ExamFolderPart(second->m_header);
  // The time is read once. Exports of the same exams land in separate folders unless they start
  // within the same second.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const CString timeName = FormatString(L"%i%02i%02i_%02i%02i%02i", now.wYear, now.wMonth, now.wDay,
                                        now.wHour, now.wMinute, now.wSecond);
  // Names are cleaned one by one before being joined; cleaning the finished path would replace its
  // backslashes and drive colon.
  const CString patientFolder = exportFolder + L"\\" + MakeFolderNameSafe(patientName);
  const CString examFolder = patientFolder + L"\\" + MakeFolderNameSafe(examName);
  const CString folder = examFolder + L"\\" + timeName;
  // A folder that cannot be made shows up as the failure of the files in it. Without an export
  // folder the names would land at the file system's root: nothing is made then.
  if (!exportFolder.IsEmpty()) {
    // From the outside in, because each folder lies inside the one before it.
    CreateDirectory(patientFolder);
    CreateDirectory(examFolder);
    CreateDirectory(folder);
  }
  const bool haveFolder = !exportFolder.IsEmpty();

  bool allWritten = true;
  // Reports a failure and carries on, so one bad file does not cost the others. Without a folder
  // the test stops before WriteXml, and the file counts as failed.
  auto write = [&](const CString& name, const XmlLines& xml, const wchar_t* failure) {
    if (haveFolder && WriteXml(folder + L"\\" + name, xml)) return;
    ErrorBox(failure);
    allWritten = false;
  };

  write(L"Patient.xml", PatientXml(*patient), L"Failed to create patient's file.");

  CExam* exams[2] = {first, second};
  // Two exams of one type are told apart by a digit, in the exam files and the colour files.
  const bool numbered = second && first->m_header.type == second->m_header.type;
  // Two wavefront exams give WFExam1.xml and WFExam2.xml; one of each type gives WFExam.xml and
  // CTExam.xml.
  for (int i = 0; i < 2; ++i) {
    if (!exams[i]) continue;
    CString name = exams[i]->m_header.type == 1 ? L"WFExam" : L"CTExam";
    if (numbered) name += (wchar_t)(L'1' + i);
    write(name + L".xml", ExamXml(*exams[i]), L"Failed to create exam's file.");
  }

  // Only topography exams can carry a colour image here. One without pixels is passed over and
  // does not count as a failure.
  for (int i = 0; i < 2; ++i) {
    if (!exams[i] || exams[i]->m_header.type != 2) continue;
    auto* ct = dynamic_cast<CCTExam*>(exams[i]);
    if (!ct || !ct->m_colorImage.HasPixels()) continue;
    // Completed on a copy: the export writes what the detections find, the shown exam stays as
    // stored.
    CEyeImage colour = ct->m_colorImage;
    PrepareColorImage(colour, ct->m_eyeImage);
    CString name = L"Color";
    if (numbered) name += (wchar_t)(L'1' + i);
    write(name + L".xml", ColorXml(colour), L"Failed to create color image's file.");
  }

  // The setting chooses only the extension. The bytes are written as received, so the caller must
  // have encoded the picture in the same format.
  const CString screenshot = folder + (g_Settings.exportJpg ? L"\\Screenshot.jpg" : L"\\Screenshot.png");
  // The size is rows times columns because the matrix holds encoded bytes, one per cell. Negative
  // counts become 0, and the product is formed in size_t so it is not limited to the range of int.
  const size_t pictureBytes = (size_t)std::max(0, picture.rows) * (size_t)std::max(0, picture.cols);
  if (!haveFolder || !WriteWholeFile(screenshot, picture.data, picture.data ? pictureBytes : 0)) {
    ErrorBox(L"Failed to create screenshot file.");
    allWritten = false;
  }

  // The framed picture is 200 pixels wider than the window, hence width + 200 in both calls below.
  // Both branches hand the buffer to a writer, so it is not freed here, and a return placed in
  // between would leak it.
  BYTE* framed = BuildFramedDicomPicture(rows, width, height);
  // The writer takes the buffer over and shows its own failure.
  const int dicomWritten =
      haveFolder ? WriteDicomImageOfEdition(folder + L"\\ScreenDicom.dcm", record, framed, width + 200, height)
                 : WriteDicomImage(CString(), record, framed, width + 200, height);
  if (!dicomWritten) allWritten = false;

  // Shown only when the XML files, the screenshot and the DICOM file were all written; otherwise
  // the error boxes have already told the user.
  if (allWritten)
    InfoBox(CString(L"Data has been exported to '") + exportFolder + L"' successfully.");
}
