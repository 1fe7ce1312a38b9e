// Texture mapping of the terrain mesh and the outline shape of its mapping strips.
//
// `ApplyMapping` gives the land object's mesh, in one pass:
//   - channel "MapCh": a planar projection of every face from the land object's
//     local coordinates, tiled by 1 / "Width" ("Width" 0 is taken as 0.001) and
//     turned about the local z axis by "globalangle" degrees;
//   - channel 0: vertex colours, black on every vertex of a material border (an
//     edge between two faces of different material ids); exactly the border
//     vertices and edges are left selected;
//   - for every entry of the "UVW_Node" list, in table order, strips along each
//     polyline of the entry's shape: segment by segment, the faces whose centre
//     (world XY) lies in the segment's zone quad are mapped into the entry's
//     "Map_ch" with a planar mapper that follows the polyline (u along it, v across,
//     both in units of half of "UVW_width"). A face goes to the first segment that
//     claims it: no later segment, of any entry, maps it again. Once any segment has
//     been processed, exactly the claimed faces are selected; before that, the face
//     selection the mesh carried in stays;
//   - the outline: for every polyline of every entry, four open polylines (zone
//     plus, zone minus, width plus, width minus: the polyline offset along its miter
//     by +-"UVW_zone"/2 and +-"UVW_width"/2), in the land object's local coordinates.
//
// Channel initialisation keeps what a channel already holds, so the global
// projection and earlier strips survive on a shared channel; only faces claimed by
// a segment are rewritten there.
//
// Degenerate input has a defined outcome: an empty slot, a node whose object is not
// a shape or converts to no shape adds nothing; a segment of zero XY length (or one
// whose transform is not finite, as under a singular land transform) claims no
// face; where a "UVW_width" gives no finite strip scale (0, or so small that 2 /
// width overflows) the strip maps with the scale of a width of 0.001, so no
// coordinate written into the mesh is NaN or infinite for finite input; its
// outline's width lines keep the given width (on the line for 0). A two-point open polyline also
// gets the end of its one segment in its outline polylines, so its outline can be drawn.
//
// Cost: face centres are taken once; each segment tests only the faces whose centre
// lies in its quad's box (a uniform grid over the centres), so the strips cost about
// the number of segments plus the number of faces they cover, not their product.
//
// Parameters are read at time 0. All functions run on the caller's thread, take no
// locks and let no exception out (on an internal failure such as exhausted memory
// the outline is left empty and the mesh keeps what was written before the failure).
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

class IParamBlock2;
class Mesh;
class Object;
class PolyLine;
class PolyShape;

// Face flag of the polygon mesh that marks a face as taken by a strip segment during
// one ApplyMapping pass; it never reaches the land mesh.
constexpr DWORD kClaimFlag = 0x2000000;

// The frame of `line` at point k, its points taken through tm (to world space):
// rows 0 tangent T, 1 side S = Normalize(T x U), 2 up U = (0, 0, 1), 3 the world
// point W (height kept). T, S and the returned miter M are horizontal; at an open
// end M = S, at an inner point (or any point of a closed line) M is the unit
// bisector of the corner on S's side, or S where the corner is straight (|D x T| <
// 1e-4). Coincident points give zero directions (Normalize of a zero vector).
// Caller guarantees 0 <= k < the line's point count; otherwise the frame is the
// identity and M the zero vector.
Point3 PolylineFrame(const PolyLine& line, int k, const Matrix3& tm, Matrix3& frame);

// Maps `mesh` (land-local coordinates, changed in place) and rebuilds `outline`
// from the block `pb`; landTM takes land-local coordinates to world coordinates.
// A null block leaves the mesh alone and the outline empty.
void ApplyMapping(Mesh& mesh, IParamBlock2* pb, const Matrix3& landTM, PolyShape& outline);

// Rebuilds only `outline` from `pb` ("UVW_Node", "UVW_width", "UVW_zone"), placed by
// the object transform at time 0 of the first selected node under the scene root
// (depth first) whose object is `landObject`, the identity when there is none. It
// equals ApplyMapping's outline for the same transform except at an end point whose
// miter ApplyMapping turned (M0 . M1 < 0). Touches no mesh.
void BuildOutlineShape(IParamBlock2* pb, PolyShape& outline, Object* landObject);
