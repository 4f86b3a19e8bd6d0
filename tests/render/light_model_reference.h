#pragma once
// The draw shaders' common light model on the CPU, in double precision: the reference the
// shaders' read-back pixels are compared with. Written from the model's description, not from the
// GLSL texts.
#include <algorithm>
#include <cmath>

namespace reference {

struct V3 {
  double x = 0, y = 0, z = 0;
};
struct V4 {
  double r = 0, g = 0, b = 0, a = 0;
  V3 rgb() const { return {r, g, b}; }
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) { return a * (1.0 / length(a)); }
inline V3 reflect(V3 i, V3 n) { return i - n * (2.0 * dot(n, i)); }
inline V3 mix(V3 a, V3 b, double t) { return a * (1 - t) + b * t; }
inline V4 operator*(V4 a, V4 b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline V4 operator+(V4 a, V4 b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline V4 mix(V4 a, V4 b, V4 t) {
  return {a.r + (b.r - a.r) * t.r, a.g + (b.g - a.g) * t.g, a.b + (b.b - a.b) * t.b, a.a + (b.a - a.a) * t.a};
}
inline V4 withAlpha(V3 c, double a) { return {c.x, c.y, c.z, a}; }

// 3 x 3 matrix, column-major as OpenGL takes it.
struct M3 {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  V3 operator*(V3 v) const {
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
  }
};

struct Light {
  V3 ambient, diffuse, specular;  // ambient is read from light 0 only
  double constant = 1, linear = 0, quadratic = 0;
  V3 position;  // eye space
};

struct Scene {
  Light lights[8];
  int numLight = 0;
  V4 toneMap, toneMap2, pp;  // qivToneMap, qivToneMap2, qivPP
  V4 frontDiffuse, frontSpecular;
  V3 position;  // eye-space P of the fragment
  V3 normal;    // eye-space N, unit length
};

// Colours in the source gamma, made linear.
inline V4 linear(V4 c, double gamma) {
  return {std::pow(c.r, gamma), std::pow(c.g, gamma), std::pow(c.b, gamma), c.a};
}

// x^y with 0^0 = 1.
inline double powSafe(double x, double y) { return x <= 0 ? (y == 0 ? 1.0 : 0.0) : std::pow(x, y); }

struct Sums {
  V3 diffuse, specular;
};

// The sum over the lights; throughLight adds the light from behind that shines through the part of
// the surface that is not opaque.
inline Sums lightSum(const Scene& s, V3 n, double opacity, bool throughLight) {
  const V3 e = normalize(s.position * -1.0);
  Sums out{s.lights[0].ambient, {}};
  for (int i = 0; i < std::min(s.numLight, 8); ++i) {
    const Light& L = s.lights[i];
    const V3 toLight = L.position - s.position;
    const double d = length(toLight);
    const V3 ld = toLight * (1.0 / d);
    const double l = dot(n, ld);
    const double a = 1.0 / (L.constant + L.linear * d + L.quadratic * d * d);
    if (l > 0) {
      out.diffuse = out.diffuse + L.diffuse * (l * a);
      const double sp = powSafe(std::max(dot(normalize(reflect(ld, n)) * -1.0, e), 0.0), s.toneMap.g);
      out.specular = out.specular + L.specular * (sp * a);
    } else if (throughLight) {
      const double sp = powSafe(std::max(dot(ld * -1.0, e), 0.0), s.toneMap.g / 4) * 1.5;
      out.diffuse = out.diffuse - L.diffuse * (l * a * (1 - opacity));
      out.specular = out.specular + L.specular * (sp * a * (1 - opacity));
    }
  }
  return out;
}

// Back to the output gamma and the output's post-processing.
inline V4 finish(const Scene& s, V3 col, double alpha) {
  const double inv = 1.0 / s.toneMap.r;
  col = {std::pow(col.x, inv), std::pow(col.y, inv), std::pow(col.z, inv)};
  const double luma = dot(col, {0.2125, 0.7154, 0.0721});
  col = mix(V3{luma, luma, luma}, col, s.pp.r) + V3{s.pp.g, s.pp.g, s.pp.g};
  auto post = [&](double c) { return std::pow(std::clamp((c - 0.5) * s.pp.b + 0.5, 0.0, 1.0), s.pp.a); };
  return {post(col.x), post(col.y), post(col.z), alpha};
}

struct Material {
  V4 diffuse;   // matDiff
  V3 specular;  // matSpec
  V3 reflection;  // matRefl
  double specularMask = 1;  // the normal map's blue
};

// The lit colour. The common model clamps the diffuse sum and lets light shine through; the ball
// does neither, the grey mode only the latter, the normal maps neither.
inline V4 shade(const Scene& s, const Material& m, bool clampDiffuse, bool throughLight) {
  const V3 n = normalize(s.normal);
  const Sums sum = lightSum(s, n, m.diffuse.a, throughLight);
  V3 diffuse = sum.diffuse * s.toneMap.b;
  if (clampDiffuse)
    diffuse = {std::clamp(diffuse.x, 0.0, 1.0), std::clamp(diffuse.y, 0.0, 1.0), std::clamp(diffuse.z, 0.0, 1.0)};
  const V3 col = diffuse * m.diffuse.rgb() +
                 sum.specular * (s.toneMap.a * m.specularMask) * mix(m.diffuse.rgb(), m.specular, s.toneMap2.r) +
                 m.reflection;
  return finish(s, col, m.diffuse.a);
}

inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Latitude-longitude coordinates of the eye direction e reflected about n, turned back to the
// object's frame with the transpose of nMatrix; phase turns the map.
inline void latLong(const M3& nMatrix, V3 n, V3 e, double phase, double* u, double* v) {
  const V3 r0 = reflect(e, n);
  const double* m = nMatrix.m;
  const V3 r = normalize({m[0] * r0.x + m[1] * r0.y + m[2] * r0.z, m[3] * r0.x + m[4] * r0.y + m[5] * r0.z,
                          m[6] * r0.x + m[7] * r0.y + m[8] * r0.z});
  const double pi = 3.14159265358979;
  *u = (std::atan2(r.x, -r.z) / pi + 1) * 0.5 + phase;
  *v = std::asin(-r.y) / pi + 0.5;
}

// How much of the environment a surface reflects towards the eye: nothing where the normal turns
// away from the eye.
inline double facing(V3 n, V3 e) { return 1 - std::pow(1 - std::clamp(dot(n, e), 0.0, 1.0), 5.0); }

// The height-field search of the normal maps: from coordinate t0 along ds, a linear search for the
// first depth (from 0.1 up) under the height, refined by five halvings. height(c) is the normal
// map's alpha minus the bias at coordinate c. closest: how near any comparison came to a tie.
template <typename Height>
double parallaxDepth(Height height, double u0, double v0, double du, double dv, double* closest) {
  *closest = 1e9;
  auto under = [&](double depth) {
    const double h = height(u0 + du * depth, v0 + dv * depth);
    *closest = std::min(*closest, std::fabs(depth - (1 - h)));
    return depth >= 1 - h;
  };
  double best = 1;
  for (int k = 9; k >= 1; --k)
    if (under(k * 0.1)) best = k * 0.1;
  double step = 0.1, depth = best - step;
  for (int k = 0; k < 5; ++k) {
    step /= 2;
    if (under(depth)) {
      best = depth;
      depth -= 2 * step;
    }
    depth += step;
  }
  return best;
}

// Sphere-map coordinates for eye-space position p and unit normal n.
inline void sphereMap(V3 p, V3 n, double* u, double* v) {
  const V3 r = reflect(normalize(p), n);
  const double m = 2.0 * std::sqrt(r.x * r.x + r.y * r.y + (r.z + 1) * (r.z + 1));
  *u = r.x / m + 0.5;
  *v = r.y / m + 0.5;
}

}  // namespace reference
