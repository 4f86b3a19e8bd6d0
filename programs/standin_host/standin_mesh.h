#pragma once
// Table-object geometry of the stand-in host: triangle lists of interleaved 32-byte vertices,
// the layout in which the host hands its objects to OpenGL.
#include <cstddef>
#include <vector>

namespace standin {

struct Vertex {
  float pos[3];
  float uv[2];
  float normal[3];
};
static_assert(sizeof(Vertex) == 32, "one interleaved vertex is 32 bytes");
static_assert(offsetof(Vertex, pos) == 0, "position first");
static_assert(offsetof(Vertex, uv) == 12, "texture coordinates at 12");
static_assert(offsetof(Vertex, normal) == 20, "normal at 20");

using Mesh = std::vector<Vertex>;

// Playfield at y = 0 as a grid of cells, normal up, texture over the whole table.
Mesh playfieldMesh(float width, float length, int cellsAcross, int cellsAlong);
// Flat square at height y, normal up.
Mesh squareMesh(float cx, float y, float cz, float half);
// Axis-aligned box with outward normals.
Mesh boxMesh(float cx, float cy, float cz, float hx, float hy, float hz);
// Open cylinder side standing on y = 0 (the cap is a separate fan).
Mesh cylinderSideMesh(float cx, float cz, float radius, float height, int segments);
// Cap of that cylinder as a triangle fan: centre first, then the rim, closed.
Mesh cylinderCapFan(float cx, float cz, float radius, float height, int segments);
// Sphere around the origin.
Mesh sphereMesh(float radius, int stacks, int slices);
// Rectangle in the x-y plane centred on the origin, normal +z.
Mesh rectangleXY(float width, float height);

void append(Mesh& to, const Mesh& from);

}  // namespace standin
