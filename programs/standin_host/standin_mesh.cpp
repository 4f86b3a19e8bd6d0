/*
 * Builds the host's geometry as triangle lists (the cylinder cap as a fan) in the interleaved
 * Vertex layout. Every shape but the fan goes through quad, which emits a four-corner patch as six
 * vertices, so faces carry their own copies of shared corners; append concatenates meshes so
 * several shapes can go into one list.
 */
#include "standin_mesh.h"

#include <cmath>

namespace standin {
namespace {

constexpr float kPi = 3.14159265358979f;

Vertex vtx(float x, float y, float z, float u, float v, float nx, float ny, float nz) {
  return Vertex{{x, y, z}, {u, v}, {nx, ny, nz}};
}

// Two triangles (a, b, c) and (a, c, d).
void quad(Mesh& m, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  m.push_back(a);
  m.push_back(b);
  m.push_back(c);
  m.push_back(a);
  m.push_back(c);
  m.push_back(d);
}

}  // namespace

void append(Mesh& to, const Mesh& from) { to.insert(to.end(), from.begin(), from.end()); }

Mesh playfieldMesh(float width, float length, int cellsAcross, int cellsAlong) {
  Mesh m;
  for (int j = 0; j < cellsAlong; ++j)
    for (int i = 0; i < cellsAcross; ++i) {
      // Each cell's texture coordinates are its fraction of the grid, so the texture covers the
      // table once; with width 100 and 4 cells across, cell 1 has u 0.25 to 0.5 and x -25 to 0. A
      // zero cell count gives an empty mesh.
      float u0 = float(i) / cellsAcross, u1 = float(i + 1) / cellsAcross;
      float v0 = float(j) / cellsAlong, v1 = float(j + 1) / cellsAlong;
      float x0 = (u0 - 0.5f) * width, x1 = (u1 - 0.5f) * width;
      float z0 = (v0 - 0.5f) * length, z1 = (v1 - 0.5f) * length;
      quad(m, vtx(x0, 0, z0, u0, v0, 0, 1, 0), vtx(x0, 0, z1, u0, v1, 0, 1, 0), vtx(x1, 0, z1, u1, v1, 0, 1, 0),
           vtx(x1, 0, z0, u1, v0, 0, 1, 0));
    }
  return m;
}

Mesh squareMesh(float cx, float y, float cz, float half) {
  Mesh m;
  float x0 = cx - half, x1 = cx + half, z0 = cz - half, z1 = cz + half;
  quad(m, vtx(x0, y, z0, 0, 0, 0, 1, 0), vtx(x0, y, z1, 0, 1, 0, 1, 0), vtx(x1, y, z1, 1, 1, 0, 1, 0),
       vtx(x1, y, z0, 1, 0, 0, 1, 0));
  return m;
}

Mesh boxMesh(float cx, float cy, float cz, float hx, float hy, float hz) {
  float c[8][3];
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of the index picks +x, bit 1 +y, bit 2 +z: corner 5 (binary 101) is (+x, -y, +z), and
    // face 0's corners 1, 3, 7, 5 all have bit 0 set.
    c[i][0] = cx + ((i & 1) ? hx : -hx);
    c[i][1] = cy + ((i & 2) ? hy : -hy);
    c[i][2] = cz + ((i & 4) ? hz : -hz);
  }
  // Corner indices of each face, counter-clockwise seen from outside, with the face normal.
  static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  static const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Mesh m;
  for (int f = 0; f < 6; ++f) {
    Vertex v[4];
    for (int k = 0; k < 4; ++k) {
      const float* p = c[faces[f][k]];
      // Each face gets the whole texture and its own flat normal, so the box has 36 vertices.
      v[k] = vtx(p[0], p[1], p[2], uvs[k][0], uvs[k][1], normals[f][0], normals[f][1], normals[f][2]);
    }
    quad(m, v[0], v[1], v[2], v[3]);
  }
  return m;
}

Mesh cylinderSideMesh(float cx, float cz, float radius, float height, int segments) {
  Mesh m;
  for (int s = 0; s < segments; ++s) {
    float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
    float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    // u runs once round, so the seam has both u 0 and u 1 at one place; the radial normal is
    // shared with the neighbouring segment.
    float u0 = float(s) / segments, u1 = float(s + 1) / segments;
    quad(m, vtx(cx + radius * c0, 0, cz + radius * s0, u0, 0, c0, 0, s0),
         vtx(cx + radius * c0, height, cz + radius * s0, u0, 1, c0, 0, s0),
         vtx(cx + radius * c1, height, cz + radius * s1, u1, 1, c1, 0, s1),
         vtx(cx + radius * c1, 0, cz + radius * s1, u1, 0, c1, 0, s1));
  }
  return m;
}

Mesh cylinderCapFan(float cx, float cz, float radius, float height, int segments) {
  Mesh m;
  m.push_back(vtx(cx, height, cz, 0.5f, 0.5f, 0, 1, 0));
  // s % segments turns the last rim point back into angle 0, closing the rim; the fan has segments
  // + 2 vertices.
  for (int s = segments; s >= 0; --s) {  // counter-clockwise seen from above
    float a = 2 * kPi * (s % segments) / segments;
    float c = std::cos(a), sn = std::sin(a);
    m.push_back(vtx(cx + radius * c, height, cz + radius * sn, 0.5f + 0.5f * c, 0.5f + 0.5f * sn, 0, 1, 0));
  }
  return m;
}

Mesh sphereMesh(float radius, int stacks, int slices) {
  Mesh m;
  auto at = [&](int i, int j) {
    // th runs from 0 at the top pole (ny 1, v 1) to pi at the bottom; the position is the unit
    // normal times radius.
    float th = kPi * i / stacks, ph = 2 * kPi * j / slices;
    float nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
    return vtx(radius * nx, radius * ny, radius * nz, float(j) / slices, 1.0f - float(i) / stacks, nx, ny, nz);
  };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      Vertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (i == 0) {  // the pole itself is one point: one triangle per slice
        m.push_back(a);
        m.push_back(c);
        m.push_back(b);
      } else if (i == stacks - 1) {
        // In the bottom stack b and c are both the bottom pole, so a, d, b covers the slice.
        m.push_back(a);
        m.push_back(d);
        m.push_back(b);
      } else {
        quad(m, a, d, c, b);
      }
    }
  return m;
}

Mesh rectangleXY(float width, float height) {
  Mesh m;
  float x = width / 2, y = height / 2;
  quad(m, vtx(-x, -y, 0, 0, 0, 0, 0, 1), vtx(x, -y, 0, 1, 0, 0, 0, 1), vtx(x, y, 0, 1, 1, 0, 0, 1),
       vtx(-x, y, 0, 0, 1, 0, 0, 1));
  return m;
}

}  // namespace standin
