// The model eye: the default eye, and the eye file's [Eye] keys that replace it. A value that is
// not a number of its key's range gives one log line naming the key, and the default eye is
// used whole, so that a slip in the file never gives a half-described eye.
#include "platform/vorlick/Simulator.h"

#include "platform/base/File.h"
#include "platform/base/Profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <optional>

namespace vorlick {

namespace {

const wchar_t kIni[] = L"C:\\Halden\\Vorlick\\Vorlick.ini";
const wchar_t kEye[] = L"Eye";

std::string Key(const wchar_t* key) { return CString(key).ToUtf8(); }

// One [Eye] key: absent, a number in [low, high], or bad (logged).
class EyeKeys {
public:
  explicit EyeKeys(Simulator& sim) : m_sim(sim) {}

  std::optional<double> Number(const wchar_t* key, double low, double high)
  {
    const std::string text = GetPrivateProfileString(kEye, key, L"", kIni).ToUtf8();
    if (text.empty()) return std::nullopt;
    // Numbers in the file are read in the C locale whatever locale the program runs in.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < low ||
        value > high) {
      Bad(key, text, low, high);
      return std::nullopt;
    }
    m_any = true;
    return value;
  }
  std::optional<CString> Word(const wchar_t* key)
  {
    CString text = GetPrivateProfileString(kEye, key, L"", kIni);
    if (text.IsEmpty()) return std::nullopt;
    m_any = true;
    return text;
  }
  void Bad(const wchar_t* key, const std::string& text, double low, double high)
  {
    char range[96];
    std::snprintf(range, sizeof range, "%g to %g", low, high);
    m_sim.Note("EyeFile(" + Key(key) + "=" + text + ": not a number from " + range + ")");
    m_bad = true;
  }
  void BadWord(const wchar_t* key, const CString& text, const char* allowed)
  {
    m_sim.Note("EyeFile(" + Key(key) + "=" + text.ToUtf8() + ": not one of " + allowed + ")");
    m_bad = true;
  }
  bool bad() const { return m_bad; }
  bool any() const { return m_any; }

private:
  Simulator& m_sim;
  bool m_bad = false;
  bool m_any = false;
};

bool HasEyeSection(const std::vector<BYTE>& file)
{
  std::string text(file.begin(), file.end());
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return (char)std::tolower((unsigned char)c); });
  for (size_t at = text.find("[eye]"); at != std::string::npos; at = text.find("[eye]", at + 1)) {
    size_t line = at;
    while (line > 0 && (text[line - 1] == ' ' || text[line - 1] == '\t')) --line;
    if (line == 0 || text[line - 1] == '\n' || text[line - 1] == '\r') return true;
  }
  return false;
}

// Sphere, plus or minus cylinder and axis as the second-order terms at radius (µm), in the
// plus-cylinder form the program reports.
void SetRefraction(VorlickEyeModel& m, double sphere, double cylinder, double axis)
{
  if (cylinder < 0.0) {
    sphere += cylinder;
    cylinder = -cylinder;
    axis += 90.0;
  }
  const double r2 = (m.zernikeRadius / 1000.0) * (m.zernikeRadius / 1000.0);
  const double a = 2.0 * axis * M_PI / 180.0;
  m.zernike[4] = -(sphere + cylinder / 2.0) * r2 / (4.0 * std::sqrt(3.0));
  m.zernike[5] = cylinder * r2 / (4.0 * std::sqrt(6.0)) * std::cos(a);
  m.zernike[3] = cylinder * r2 / (4.0 * std::sqrt(6.0)) * std::sin(a);
}

}  // namespace

void DefaultEye(VorlickEyeModel& m)
{
  m = VorlickEyeModel{};
  m.kind = 0;
  m.od = 1;
  // A mild myope with a little with-the-rule astigmatism and the higher orders of a normal
  // eye: about -1.25 D sphere equivalent and 0.4 D of cylinder over a 6 mm pupil.
  m.zernikeRadius = 3000.0;
  m.zernike[3] = 0.12;   // oblique astigmatism
  m.zernike[4] = 1.6;    // defocus
  m.zernike[5] = 0.35;   // astigmatism
  m.zernike[7] = 0.08;   // coma
  m.zernike[12] = 0.15;  // spherical aberration
  m.pupilRadius = 3000.0;
  m.limbusRadius = 5800.0;
  // The corneal reflex a little nasal and above the pupil centre, as on most eyes; the operator
  // centres the pupil for the wavefront and the reflex for topography.
  m.vertexX = 60.0;
  m.vertexY = 30.0;
  m.flatRadius = 7850.0;
  m.steepRadius = 7650.0;
  m.flatAxis = 10.0;
  m.ballRadius = 7939.0;
  m.irisBrightness = 95.0;
  m.coneWidth = 1000.0;
}

void Simulator::ReadEyeFile(bool always)
{
  std::vector<BYTE> file;
  if (!ReadLocalFile(IniPath(), file)) file.clear();
  if (!always && file == eyeFile) return;
  eyeFile = file;
  // A connect after the file changed: the side begins again with the right eye.
  examsSeen = 0;
  alternateSide = 0;
  wavefrontStarted = false;

  VorlickEyeModel m{};
  DefaultEye(m);
  if (!HasEyeSection(file)) {
    if (!file.empty()) Note("EyeFile(no [Eye] section: the default eye)");
    model = m;
    SetMotion(1, 1, 1);
    return;
  }

  EyeKeys keys(*this);
  if (auto v = keys.Number(L"Kind", 0, 1)) m.kind = (int32_t)*v;
  if (auto v = keys.Number(L"OD", 0, 1)) m.od = *v != 0.0;
  int alternate = 0;
  if (auto side = keys.Word(L"Side")) {
    if (side->CompareNoCase(L"OD") == 0)
      m.od = 1;
    else if (side->CompareNoCase(L"OS") == 0)
      m.od = 0;
    else if (side->CompareNoCase(L"Alternate") == 0)
      alternate = 1;
    else
      keys.BadWord(L"Side", *side, "OD, OS, Alternate");
  }

  // The wavefront: from the file alone once it names any part of it.
  static const wchar_t* const wavefrontKeys[] = {L"Sphere", L"Cylinder", L"Axis"};
  bool wavefront = false;
  for (const wchar_t* k : wavefrontKeys) wavefront |= !GetPrivateProfileString(kEye, k, L"", kIni).IsEmpty();
  wchar_t zKey[8];
  for (int j = 0; j < 45; ++j) {
    swprintf(zKey, 8, L"Z%d", j);
    wavefront |= !GetPrivateProfileString(kEye, zKey, L"", kIni).IsEmpty();
  }
  if (wavefront) std::fill(std::begin(m.zernike), std::end(m.zernike), 0.0);
  if (auto v = keys.Number(L"ZernikeRadius", 500, 5000)) m.zernikeRadius = *v;
  for (int j = 0; j < 45; ++j) {
    swprintf(zKey, 8, L"Z%d", j);
    if (auto v = keys.Number(zKey, -50, 50)) m.zernike[j] = *v;
  }
  const auto sphere = keys.Number(L"Sphere", -25, 25);
  const auto cylinder = keys.Number(L"Cylinder", -10, 10);
  const auto axis = keys.Number(L"Axis", 0, 180);
  if (sphere || cylinder || axis) SetRefraction(m, sphere.value_or(0.0), cylinder.value_or(0.0), axis.value_or(0.0));

  struct {
    const wchar_t* key;
    double* value;
    double low, high;
  } const doubles[] = {
      {L"PupilRadius", &m.pupilRadius, 500, 4500},
      {L"LimbusRadius", &m.limbusRadius, 4000, 7500},
      {L"VertexX", &m.vertexX, -1500, 1500},
      {L"VertexY", &m.vertexY, -1500, 1500},
      {L"FlatRadius", &m.flatRadius, 5000, 12000},
      {L"SteepRadius", &m.steepRadius, 5000, 12000},
      {L"FlatAxis", &m.flatAxis, 0, 180},
      {L"Asphericity", &m.asphericity, -3, 3},
      {L"IrisBrightness", &m.irisBrightness, 20, 200},
      {L"ConeX", &m.coneX, -4000, 4000},
      {L"ConeY", &m.coneY, -4000, 4000},
      {L"ConeHeight", &m.coneHeight, 0, 100},
      {L"ConeWidth", &m.coneWidth, 200, 5000},
      {L"BallRadius", &m.ballRadius, 5000, 12000},
      {L"DecentrationX", &m.decentrationX, -5000, 5000},
      {L"DecentrationY", &m.decentrationY, -5000, 5000},
      {L"Distance", &m.distance, -20000, 20000},
      {L"MotionAmplitude", &m.motionAmplitude, 0, 3000},
      {L"MotionPeriod", &m.motionPeriod, 0, 600000},
      {L"DistanceAmplitude", &m.distanceAmplitude, 0, 20000},
      {L"DistancePeriod", &m.distancePeriod, 0, 600000},
  };
  for (const auto& d : doubles)
    if (auto v = keys.Number(d.key, d.low, d.high)) *d.value = *v;
  // The pupil centre may be given from the corneal reflex instead.
  if (auto v = keys.Number(L"PupilX", -1500, 1500)) m.vertexX = -*v;
  if (auto v = keys.Number(L"PupilY", -1500, 1500)) m.vertexY = -*v;
  if (m.pupilRadius >= m.limbusRadius) {
    keys.Bad(L"PupilRadius", std::to_string((int)m.pupilRadius), 500, std::min(4500.0, m.limbusRadius));
  }
  if (m.steepRadius > m.flatRadius) {
    keys.Bad(L"SteepRadius", std::to_string((int)m.steepRadius), 5000, m.flatRadius);
  }

  int fixationOn = 1, approachOn = 1;
  uint32_t motionSeed = 1;
  if (auto v = keys.Number(L"Fixation", 0, 1)) fixationOn = *v != 0.0;
  if (auto v = keys.Number(L"Approach", 0, 1)) approachOn = *v != 0.0;
  if (auto v = keys.Number(L"Seed", 0, 4294967295.0)) motionSeed = (uint32_t)*v;

  if (keys.bad()) {
    Note("EyeFile(the default eye)");
    DefaultEye(m);
    fixationOn = approachOn = 1;
    motionSeed = 1;
    alternate = 0;
  }
  model = m;
  alternateSide = alternate;
  SetMotion(fixationOn, approachOn, motionSeed);
}

}  // namespace vorlick
