#pragma once
// Cabinet geometry: the table's dimensions, the host screen, the physical cabinet, and the matrices
// that map the table onto the screen as seen from the player's head. Matrices are 16 floats,
// column-major (element [col * 4 + row]).
#include <cstdint>

namespace camera {

// Table dimensions in table units, as the table file gives them.
struct TableDimensions {
  int32_t W0 = 1;     // width
  int32_t L0 = 1000;  // length
  int32_t B = 0;      // glass height (third value)
  int32_t A = 0;      // glass height (fourth value)
  int32_t BW = 0;     // backbox picture width
  int32_t BH = 0;     // backbox picture height
};
const TableDimensions& tableDimensions();
// Called by the table reader when a table file has been read.
void setTableDimensions(int32_t W0, int32_t L0, int32_t B, int32_t A);
void setBackboxPictureSize(int32_t BW, int32_t BH);
void resetTableDimensions();
// Slanted length L = sqrt(L0^2 + (B - A)^2).
double slantedLength(const TableDimensions& t);

// Pixels per table unit of the screen mapping with the glass's slope in the table's length (s1,
// the slanted length) over the same without it (s2, the flat length): the factor by which table
// scales of old settings files are brought to the current mapping. 1 when either is unknown.
double screenScaleRatio();

// --- Screen mapping ---
struct ScreenMappingInput {
  double W0 = 1, L = 1000;            // table width and slanted length
  uint32_t width = 1024, height = 768;  // host screen (registry values)
  uint32_t rotate = 0;                // quarter turns
  int stereoShift = -1;               // -1 none, else Direction + 2 * Split of the second eye
};
void screenMappingFor(const ScreenMappingInput& in, float M[16]);

// Rotation part of a look-at from e towards the origin with up (0, 1, 0): rows s, u, f.
void lookAtRotation(const double e[3], float R[16]);
// Central projection from the eye (x, y, z) onto the glass plane Y = 0, with depth offset c.
void planarProjection(double x, double y, double z, double c, float P[16]);

// --- Matrix helpers ---
void identity(float m[16]);
void multiply(const float a[16], const float b[16], float out[16]);  // out = a * b
bool invert(const float m[16], float out[16]);                       // general 4x4 inverse

// --- Cabinet conversions (real inches <-> table units) ---
struct CabinetInputs {
  double tvSize = 42, frontGlass = 0, rearGlass = 0, frontHeight = 42, rearHeight = 42;
  double tvAngle = 0;
  int32_t cabMode = 0;  // 0 cabinet, 1 desktop
  int32_t units = 0;    // 0 inches, 1 centimetres
  double effW = 1024, effH = 768, L = 1000;
};
struct CabinetMatrices {
  float realToFp[16];
  float fpToReal[16];
  CabinetInputs inputs;  // of the last computation
};
// Screen height in inches from the diagonal and the effective aspect.
double screenHeightInches(double tvSize, double effW, double effH);
void cabinetMatricesFor(const CabinetInputs& in, CabinetMatrices& out);
// From the current settings, host screen and table.
CabinetInputs currentCabinetInputs();
const CabinetMatrices& UpdateCabinetMatrices();
void RealToFp(const double in[3], double out[3]);
void FpToReal(const double in[3], double out[3]);
double UnitToFp(double v);
// Hands the current RealToFp to the tracker manager, for pushes of real positions (frame thread).
void publishRealToWorld();

// --- Backbox placement ---
struct BackboxInput {
  double left = 0, right = 0, bottom = 0, top = 0;  // the host's last glOrtho
  double BW = 0, BH = 0, A = 0;
  double y0 = 0;  // y of the host's last glTranslated
};
// Translation (x, y) and scale (x, y) for modes 2 to 6; false for other modes.
bool backboxPreset(int mode, const BackboxInput& in, double translation[2], double scale[2]);

// --- Kick effect ---
struct KickInput {
  double ballAlong = 1.0, ballAcross = 0.0;
  double low = 1, high = 99;          // vertical ball borders (high may be raised, see below)
  double hLow = 0, hHigh = 100;       // horizontal ball borders
  int32_t defaultOn = 0, state = 1;   // "Default", profile "State"
};
// Returns (kV, kH); raises *high to low + 1 when low > high - 1.
void computeKick(KickInput& in, double& kV, double& kH);

}  // namespace camera
