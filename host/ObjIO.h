// Wavefront OBJ reading (triangle meshes for scene nodes) and writing (the built
// terrain and its outline).
#pragma once

#include <ostream>
#include <string>

class Mesh;
class PolyShape;

// Reads vertices and faces (polygons are fanned into triangles; "a/b/c" forms and
// negative indices are accepted). Throws std::runtime_error naming the line.
void ReadObjMesh(const std::string& text, const std::string& name, Mesh& mesh);

// Writes the mesh: vertices, texture coordinates of map channel `mapCh` when the
// channel is present, vertex normals when built, faces grouped by material id as
// "usemtl mtl_<id>" with the 1-based id.
void WriteObjMesh(std::ostream& out, const Mesh& mesh, int mapCh);

// Writes the shape's polylines as "l" elements (a closed line repeats its first point).
void WriteObjShape(std::ostream& out, const PolyShape& shape);
