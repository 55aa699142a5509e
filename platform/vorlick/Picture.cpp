// The camera: the model eye lit by the infrared and white LEDs, the Placido rings while the
// topography unit is on, the distance spots while its alignment unit is on. The picture is
// framed so that the default window of the conversion (column 8, line 5) spans the field.
#include "platform/vorlick/Simulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlick {

namespace {

constexpr double kMicronsPerPixelX = kFieldWidth / 624.0;
constexpr double kMicronsPerPixelY = kFieldHeight / 468.0;
// The Placido pattern: bright and dark bands of equal width, their edges at image radii (on a
// 7.8 mm cornea) from kFirstEdge in steps of kEdgeStep; even edges lead into a bright band. The
// centre stays dark where the alignment looks for its spots, the first 24 edges lie within 5.1 mm of
// the vertex on the largest calibration ball, and one bright band more is drawn so that the last
// measured edge has a neighbour. Past it the cone ends: on every cornea the pattern stays well
// inside the limbus, whose search would otherwise meet a bright band in place of the sclera.
constexpr int kEdges = 26;
constexpr double kFirstEdge = 700.0, kEdgeStep = 160.0;  // µm
// The ring camera's own blur of a sharp edge in its plane of focus (lens and pixels, about 1.7
// pixels from 10 to 90 %).
constexpr double kEdgeBlur = 20.0;  // µm in the picture
// The camera is focused on the rings' image, half a corneal radius behind the apex; the pupil
// margin (the entrance pupil, 3.05 mm behind the apex in the schematic eye) lies a little in front
// of it and is blurred by the depth of field: a lens aperture of kCameraAperture at the working
// distance spreads a point kCameraAperture·Δz / kWorkingDistance wide, a pixel or two for corneas
// of 6 to 9 mm.
constexpr double kCameraAperture = 3000.0, kWorkingDistance = 70000.0;  // µm
constexpr double kEntrancePupilDepth = 3050.0;  // µm behind the apex
// The camera's gain follows the brightest of the picture, the rings' reflection: on a dark ground
// (the pupil, a steel ball between its rings) a bright band comes to this grey, and on a brighter
// ground (the iris, the sclera) the band adds to it and the camera clips at white.
constexpr double kRingPeak = 235.0;
// Under the lit cone the iris has the eye's own grey (the eye file's IrisBrightness, 95 for the
// default eye, about what a mid-brown iris gives in the near infrared beside a sclera of 175).
constexpr double kPupilGrey = 12.0, kScleraGrey = 175.0;
constexpr double kReflectionRadius = 460.0, kReflectionSize = 60.0;
// The alignment unit's laser spots: brightest at their centres and fading as a beam's profile
// does (to 1/e at kSpotWidth); the side spot where the analysis looks for it (43 pixels right of
// the centre), the central one moving with the distance.
constexpr double kSpotWidth = 200.0, kSpotReach = 3.0 * kSpotWidth, kSideSpot = 43.0 * kMicronsPerPixelX;
// The camera is exposed for the rings, the cone's diffuser (about 10 W/m²/sr from its LEDs) seen
// in the tear film, which reflects 2.5 % ((n − 1)/(n + 1))², n = 1.376): 0.25 W/m²/sr at white.
// A 20 µW alignment beam over the spot's 0.13 mm² is 160 W/m², of which cornea and iris send
// some 2 % back diffusely: 1 W/m²/sr at the spot's centre, four times white. Its core clips, out
// to 235 µm from the centre, on any ground.
constexpr double kSpotLevel = 4.0 * 255.0;
constexpr double kMicronsOfDistancePerMicron = 0.5;  // the distance spot's shift per µm of distance

struct Colour {
  double r, g, b;
};

// One frame's fixed quantities.
struct Scene {
  const VorlickEyeModel* model;
  EyePose pose;
  double vertexX, vertexY;
  double ir, white;  // light on the eye, 1 at an LED level of 50
  bool leds;  // some LEDs on: their reflections show at the vertex
  bool rings, spots;
  double ringScale;  // rings shrink as the eye moves away
  double pupilBlur, perPupilBlur;  // the pupil margin's blur in the picture with the rings on
  double axisCos, axisSin;  // of the flat meridian, worked once a frame
  bool exact;  // every pixel worked from the model itself, not from tables and interpolation
};

Scene MakeScene(const Simulator& sim, DWORD ms, bool exact)
{
  Scene s{};
  s.exact = exact;
  s.model = &sim.model;
  s.pose = sim.PoseAt(ms);
  const VorlickEyeModel& m = sim.model;
  s.axisCos = std::cos(m.flatAxis * M_PI / 180.0);
  s.axisSin = std::sin(m.flatAxis * M_PI / 180.0);
  s.vertexX = s.pose.x + (m.kind == 0 ? m.vertexX : 0.0);
  s.vertexY = s.pose.y + (m.kind == 0 ? m.vertexY : 0.0);
  s.ir = std::clamp(sim.lights[0], 0, 100) / 50.0;
  s.white = std::clamp(sim.lights[1], 0, 100) / 50.0;
  s.leds = s.ir > 0.0 || s.white > 0.0;
  s.rings = (sim.power & SARNEL_POWER_TOPOGRAPHY) != 0;
  // The lit Placido cone lights the whole eye and the camera's gain is set on its rings: a
  // topography picture looks the same whatever light the exam before left on, the iris at the
  // eye's own grey.
  if (s.rings) s.ir = 1.0;
  s.spots = (sim.power & SARNEL_POWER_TOPO_ALIGNMENT) != 0;
  s.ringScale = 1.0 / (1.0 + s.pose.distance / 70000.0);
  const double flat = m.kind == 0 ? m.flatRadius : m.ballRadius;
  const double steep = m.kind == 0 ? m.steepRadius : m.ballRadius;
  // The defocus blur, a disc kCameraAperture·Δz / kWorkingDistance across, beside the camera's
  // own: their variances add (a disc of diameter D spreads an edge by D/4, the camera's tanh of
  // scale b by 0.907·b).
  const double apexRadius = flat > 0.0 && steep > 0.0 ? 2.0 * flat * steep / (flat + steep) : 0.0;
  const double disc = kCameraAperture * std::fabs(apexRadius / 2.0 - kEntrancePupilDepth) / kWorkingDistance;
  constexpr double kTanhSpread = 0.9069;  // π / (2√3)
  s.pupilBlur = std::sqrt(std::pow(kTanhSpread * kEdgeBlur, 2) + disc * disc / 16.0) / kTanhSpread;
  s.perPupilBlur = 1.0 / s.pupilBlur;
  return s;
}

double Spot(double dx, double dy)
{
  const double q = (dx * dx + dy * dy) / (kSpotWidth * kSpotWidth);
  return q >= 9.0 ? 0.0 : std::exp(-q);
}

double Disc(double dx, double dy, double size)
{
  const double d = std::sqrt(dx * dx + dy * dy);
  return d >= size ? 0.0 : 1.0 - (d / size) * (d / size);
}

// tanh, which is ±1 to the last bit from 22 out: the picture's edges are flat over most of it.
double ExactTanh(double x) { return x >= 22.0 ? 1.0 : x <= -22.0 ? -1.0 : std::tanh(x); }

// The same from a table, interpolated: at 128 steps a unit it is within 6e-6 of tanh, a
// thousandth of a grey level on the brightest edge, at a fraction of the cost of tanh.
class TanhTable {
public:
  static constexpr int kPerUnit = 128, kSteps = 22 * kPerUnit;
  TanhTable()
  {
    for (int i = 0; i <= kSteps + 1; ++i) value_[i] = std::tanh((double)i / kPerUnit);
  }
  double operator()(double x) const
  {
    const double a = std::fabs(x);
    if (a >= 22.0) return x > 0.0 ? 1.0 : -1.0;
    const double f = a * kPerUnit;
    const int i = (int)f;
    const double t = value_[i] + (value_[i + 1] - value_[i]) * (f - i);
    return x < 0.0 ? -t : t;
  }

private:
  double value_[kSteps + 2];
};
const TanhTable kTableTanh;

double Tanh(const Scene& s, double x) { return s.exact ? ExactTanh(x) : kTableTanh(x); }

// CorneaSlope with the flat meridian's cosine and sine given.
int SlopeAt(const VorlickEyeModel& m, double axisCos, double axisSin, double x, double y, double* sx, double* sy)
{
  *sx = *sy = 0.0;
  const double h = std::sqrt(x * x + y * y);
  const bool ball = m.kind != 0;
  const double flat = ball ? m.ballRadius : m.flatRadius, steep = ball ? m.ballRadius : m.steepRadius;
  if (!(flat > 0.0 && steep > 0.0)) return 0;
  if (h > 0.0) {
    const double c = ball ? 1.0 : (x * axisCos + y * axisSin) / h;
    const double curvature = c * c / flat + (1.0 - c * c) / steep;
    // sin of the normal's angle is h over the meridian's axial radius, sqrt(R² − Q·h²).
    const double axial2 = 1.0 / (curvature * curvature) - (ball ? 0.0 : m.asphericity) * h * h;
    if (!(axial2 > h * h)) return 0;
    const double slope = h / std::sqrt(axial2 - h * h);
    *sx = slope * x / h;
    *sy = slope * y / h;
  }
  // The cone stands forward of the conic, a Gaussian of its height and 1/e width.
  if (!ball && m.coneHeight > 0.0 && m.coneWidth > 0.0) {
    const double u = x - m.coneX, v = y - m.coneY, w2 = m.coneWidth * m.coneWidth;
    const double g = 2.0 * m.coneHeight / w2 * std::exp(-(u * u + v * v) / w2);
    *sx += g * u;
    *sy += g * v;
  }
  return 1;
}

}  // namespace

// The slope of the model cornea at a point from its apex (µm on the cornea): each meridian a
// conic of its own apex curvature between the flat and the steep one (Euler), its slope along the
// meridian, plus the cone's. Returns 0 where the conic has no slope (beyond an ellipse's edge).
int CorneaSlope(const VorlickEyeModel& m, double x, double y, double* sx, double* sy)
{
  const double a = m.flatAxis * M_PI / 180.0;
  return SlopeAt(m, std::cos(a), std::sin(a), x, y, sx, sy);
}

namespace {

// The Placido pattern, 0 in a dark band and 1 in a bright one. The camera sees the cornea's
// point under the picture point; the ring seen there is the one whose light the cornea's normal
// turns into the camera, at twice the normal's angle from the axis, so the pattern goes by the
// sine of that angle (7800 times it, q: the radius on a 7.8 mm sphere). RingQ gives q under a
// picture point dx, dy from the vertex, 0 where no ring is seen.
double RingQ(const Scene& s, double dx, double dy)
{
  if (dx * dx + dy * dy <= 1.0) return 0.0;
  double sx = 0.0, sy = 0.0;
  if (!SlopeAt(*s.model, s.axisCos, s.axisSin, dx / s.ringScale, dy / s.ringScale, &sx, &sy)) return 0.0;
  const double t2 = sx * sx + sy * sy;
  return 7800.0 * std::sqrt(t2 / (1.0 + t2));
}

// The level at q, r from the vertex on the picture.
double RingLevel(const Scene& s, double q, double r)
{
  if (!(q > 0.0)) return 0.0;
  const double scale = r / q;  // picture µm per µm of q, near enough for the blur's width
  // Only the nearest edge shapes the level; between edges it is flat.
  constexpr double kPerStep = 1.0 / kEdgeStep, kPerBlur = 1.0 / kEdgeBlur;
  const int k = std::clamp((int)std::floor((q - kFirstEdge) * kPerStep + 0.5), 0, kEdges - 1);
  const double d = (q - (kFirstEdge + k * kEdgeStep)) * scale * kPerBlur;
  return 0.5 * (1.0 + (k % 2 == 0 ? 1.0 : -1.0) * Tanh(s, d));
}

// One picture row's q and r, for RingLevel. Away from the vertex q / r changes slowly over the
// picture (for a sphere it is the same everywhere), so q is worked at every kRingStep-th column,
// and between two of them q / r is interpolated where its second difference over the neighbours
// says that this moves no edge by more than kRingTolerance on the picture. Elsewhere (the
// vertex, the dark centre, a cone's flank, a conic's edge, the ends of the row) every column is
// worked; where both ends lie well past the last edge, in the dark beyond the pattern, none is.
constexpr int kRingStep = 4;
// µm: on the steepest edge (235 grey levels over a blur of 20 µm) a quarter of a grey level.
constexpr double kRingTolerance = 0.04;
struct RowRings {
  double q[SARNEL_LINE_PIXELS], r[SARNEL_LINE_PIXELS];
};
void WorkRowRings(const Scene& s, const double* columnX, double y, RowRings& row)
{
  const double dy = y - s.vertexY;
  for (int p = 0; p < SARNEL_LINE_PIXELS; ++p) {
    const double dx = columnX[p] - s.vertexX;
    row.r[p] = std::sqrt(dx * dx + dy * dy);
  }
  auto at = [&](int p) { row.q[p] = RingQ(s, columnX[p] - s.vertexX, dy); };
  if (s.exact) {
    for (int p = 0; p < SARNEL_LINE_PIXELS; ++p) at(p);
    return;
  }
  constexpr int kAnchors = (SARNEL_LINE_PIXELS - 1) / kRingStep + 1;
  constexpr double kLastEdge = kFirstEdge + (kEdges - 1) * kEdgeStep;
  double ratio[kAnchors];  // q / r, 0 where it is not to be interpolated
  bool dark[kAnchors];  // past the last edge by 22 blurs on the picture: dark to the last bit
  for (int i = 0; i < kAnchors; ++i) {
    const int p = i * kRingStep;
    at(p);
    const double q = row.q[p], r = row.r[p];
    ratio[i] = q > kFirstEdge / 2 ? q / r : 0.0;
    dark[i] = q > kLastEdge && (q - kLastEdge) * r > 22.0 * kEdgeBlur * q;
  }
  auto bend = [&](int i) {
    return i > 0 && i + 1 < kAnchors && ratio[i - 1] > 0.0 && ratio[i + 1] > 0.0
               ? std::fabs(ratio[i - 1] - 2.0 * ratio[i] + ratio[i + 1])
               : HUGE_VAL;
  };
  for (int i = 0; i < kAnchors; ++i) {
    const int p0 = i * kRingStep, p1 = std::min(p0 + kRingStep, SARNEL_LINE_PIXELS);
    if (i + 1 < kAnchors && dark[i] && dark[i + 1]) {
      for (int p = p0 + 1; p < p1; ++p) row.q[p] = 0.0;
      continue;
    }
    const double m0 = ratio[i], m1 = i + 1 < kAnchors ? ratio[i + 1] : 0.0;
    // Linear interpolation is off by an eighth of the second difference at most, in q / r.
    const bool smooth = m0 > 0.0 && m1 > 0.0 &&
                        std::max(bend(i), bend(i + 1)) * row.r[p0] <= 8.0 * kRingTolerance * std::min(m0, m1);
    for (int p = p0 + 1; p < p1; ++p) {
      if (smooth)
        row.q[p] = (m0 + (m1 - m0) * (p - p0) * (1.0 / kRingStep)) * row.r[p];
      else
        at(p);
    }
  }
}

// The rings' light, added to the ground; the camera clips the sum at white.
double LitRing(double level) { return level * kRingPeak; }

// Light added on top of the eye: reflections of the LEDs and the spots (grey, 0..255).
double Highlights(const Scene& s, double x, double y)
{
  const double dx = x - s.vertexX, dy = y - s.vertexY;
  double add = 0.0;
  const double o = kReflectionRadius * M_SQRT1_2;
  if (s.leds && std::fabs(dx) < o + kReflectionSize && std::fabs(dy) < o + kReflectionSize) {
    add += 255.0 * (Disc(dx - o, dy - o, kReflectionSize) + Disc(dx + o, dy - o, kReflectionSize) +
                    Disc(dx - o, dy + o, kReflectionSize) + Disc(dx + o, dy + o, kReflectionSize));
  }
  // The alignment unit's laser spots fall where its beams meet the cornea: in the camera's
  // picture that moves with the distance alone, not with the eye sideways.
  if (s.spots && std::fabs(y) < kSpotReach) {
    const double shift = s.pose.distance * kMicronsOfDistancePerMicron;
    add += kSpotLevel * (Spot(x - shift, y) + Spot(x - kSideSpot, y));
  }
  return add;
}

// The eye's own surface under infrared (grey) and, when asked, under white light (colour).
// texture is the iris pattern at this point, from the row and column tables of the frame.
double Surface(const Scene& s, double x, double y, double texture, Colour* colour)
{
  const VorlickEyeModel& m = *s.model;
  const double dx = x - s.pose.x, dy = y - s.pose.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Light falls off toward the corners of the field.
  const double vignette = 1.0 - 0.25e-8 * (x * x + y * y);
  if (m.kind == 1) {
    // A polished steel ball reflects the light specularly, back into the camera only as the
    // rings' image and the LEDs' reflections: between them it is dark, darker than the matt
    // black mount around it.
    const double grey = (d < m.ballRadius ? 5.0 : 18.0) * vignette;
    if (colour) *colour = Colour{1.5 * grey, 1.5 * grey, 1.55 * grey};
    return grey;
  }
  // Soft edges of about a pixel at the pupil and a little wider at the limbus; with the rings on
  // the margin has the blur of the ring camera's depth of field.
  const double pupil = s.rings ? 0.5 * (1.0 + Tanh(s, (d - m.pupilRadius) * s.perPupilBlur))
                               : std::clamp((d - m.pupilRadius) * (1.0 / 30.0) + 0.5, 0.0, 1.0);
  const double sclera = std::clamp((d - m.limbusRadius) * (1.0 / 120.0) + 0.5, 0.0, 1.0);
  const double irisGrey = m.irisBrightness > 0.0 ? m.irisBrightness : 95.0;
  const double iris = irisGrey + texture;
  if (colour) {
    const double tone = irisGrey / 95.0;  // the iris under white light as dark as under infrared
    const Colour irisColour{(110.0 + texture) * tone, (70.0 + texture * 0.6) * tone, (40.0 + texture * 0.3) * tone};
    const Colour dark{8.0, 8.0, 10.0}, white{225.0, 210.0, 205.0};
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    Colour c{mix(dark.r, irisColour.r, pupil), mix(dark.g, irisColour.g, pupil), mix(dark.b, irisColour.b, pupil)};
    c = Colour{mix(c.r, white.r, sclera), mix(c.g, white.g, sclera), mix(c.b, white.b, sclera)};
    *colour = Colour{c.r * vignette, c.g * vignette, c.b * vignette};
  }
  return (kPupilGrey + (iris - kPupilGrey) * pupil + (kScleraGrey - iris) * sclera) * vignette;
}

int Clamp255(double v) { return std::clamp((int)(v + 0.5), 0, 255); }

// The camera's brightness (150 neutral) and contrast (255 neutral) on a luma value.
struct Camera {
  explicit Camera(const Simulator& sim)
      : gain(sim.contrast / 255.0), offset(16.0 - 16.0 * gain + (sim.brightness - 150) * 0.5)
  {
  }
  double operator()(double luma) const { return luma * gain + offset; }
  double gain, offset;
};

}  // namespace

void RenderFrame(const Simulator& sim, DWORD ms, int colour, BYTE* frame, bool exact)
{
  const uint32_t counter = sim.frameCounter;
  std::memcpy(frame, &counter, 4);
  const uint32_t flags = colour ? 1u : 0u;
  std::memcpy(frame + 4, &flags, 4);
  const bool on = (sim.power & SARNEL_POWER_MAIN) != 0;
  const Scene s = MakeScene(sim, ms, exact);
  const Camera camera(sim);
  uint32_t seed = counter * 2654435761u + 1u;
  const int span = 2 * sim.noise + 1;
  // Hue turns the chroma plane (a full turn over 256 steps); saturation scales it.
  const double hueAngle = sim.hue * 2.0 * M_PI / 256.0;
  const double hc = std::cos(hueAngle), hs = std::sin(hueAngle), sat = sim.saturation / 255.0;

  const int lineBytes = colour ? SARNEL_COLOR_LINE_BYTES : SARNEL_MONO_LINE_BYTES;
  const int fieldBytes = colour ? SARNEL_COLOR_FIELD_BYTES : SARNEL_MONO_FIELD_BYTES;
  // Per column: the position on the eye and the iris pattern's column factor.
  double columnX[SARNEL_LINE_PIXELS], columnTexture[SARNEL_LINE_PIXELS];
  for (int p = 0; p < SARNEL_LINE_PIXELS; ++p) {
    columnX[p] = ((p - 8) * 623.0 / 701.0 - 312.0) * kMicronsPerPixelX;
    columnTexture[p] = 12.0 * std::sin((columnX[p] - s.pose.x) / 97.0);
  }
  RowRings rings;
  for (int field = 1; field <= 2; ++field) {
    BYTE* base = frame + SARNEL_FRAME_HEAD + (field == 1 ? 0 : fieldBytes);
    for (int line = 0; line < SARNEL_FIELD_LINES; ++line) {
      // Field 2 gives the even picture rows, field 1 the odd ones, from line 5 on.
      const int row = 2 * (line - 5) + (field == 1 ? 1 : 0);
      const double y = (233 - row) * kMicronsPerPixelY;
      const double rowTexture = std::cos((y - s.pose.y) / 83.0);
      if (on && s.rings) WorkRowRings(s, columnX, y, rings);
      BYTE* out = base + (size_t)line * lineBytes;
      if (!on) {
        for (int p = 0; p < SARNEL_LINE_PIXELS; p += 2) {
          const int black = Clamp255(camera(16.0) + (sim.noise > 0 ? (int)(NextRandom(seed) % span) - sim.noise : 0));
          if (colour) {
            BYTE* q = out + 2 * p;
            q[0] = q[2] = 128;
            q[1] = q[3] = (BYTE)black;
          } else {
            out[p] = out[p + 1] = (BYTE)black;
          }
        }
        continue;
      }
      for (int p = 0; p < SARNEL_LINE_PIXELS; p += 2) {
        double luma[2];
        Colour rgb[2];
        for (int k = 0; k < 2; ++k) {
          const double x = columnX[p + k];
          Colour c{};
          const double infrared = Surface(s, x, y, columnTexture[p + k] * rowTexture, colour ? &c : nullptr);
          const double add = Highlights(s, x, y);
          const double ring = s.rings ? RingLevel(s, rings.q[p + k], rings.r[p + k]) : 0.0;
          if (colour) {
            const Colour ground{c.r * s.white + 0.6 * infrared * s.ir, c.g * s.white + 0.6 * infrared * s.ir,
                                c.b * s.white + 0.6 * infrared * s.ir};
            rgb[k] = Colour{ground.r + LitRing(ring) + add, ground.g + LitRing(ring) + add, ground.b + LitRing(ring) + add};
            luma[k] = 16.0 + 0.257 * std::min(rgb[k].r, 255.0) + 0.504 * std::min(rgb[k].g, 255.0) +
                      0.098 * std::min(rgb[k].b, 255.0);
          } else {
            // Mono cameras see the infrared picture and a little of the white light.
            const double ground = infrared * s.ir + 0.3 * s.white * infrared;
            const double grey = ground + LitRing(ring) + add;
            luma[k] = 16.0 + std::min(grey, 255.0) * (219.0 / 255.0);
          }
          luma[k] = camera(luma[k]);
          if (sim.noise > 0) luma[k] += (int)(NextRandom(seed) % span) - sim.noise;
        }
        if (!colour) {
          out[p] = (BYTE)Clamp255(luma[0]);
          out[p + 1] = (BYTE)Clamp255(luma[1]);
          continue;
        }
        const double r = std::min((rgb[0].r + rgb[1].r) / 2, 255.0), g = std::min((rgb[0].g + rgb[1].g) / 2, 255.0),
                     b = std::min((rgb[0].b + rgb[1].b) / 2, 255.0);
        const double u = -0.148 * r - 0.291 * g + 0.439 * b, v = 0.439 * r - 0.368 * g - 0.071 * b;
        const double u2 = (u * hc - v * hs) * sat, v2 = (u * hs + v * hc) * sat;
        BYTE* q = out + 2 * p;
        q[0] = (BYTE)Clamp255(128.0 + u2);
        q[1] = (BYTE)Clamp255(luma[0]);
        q[2] = (BYTE)Clamp255(128.0 + v2);
        q[3] = (BYTE)Clamp255(luma[1]);
      }
    }
  }
}

}  // namespace vorlick
