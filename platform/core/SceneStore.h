// Scene files: every node of a scene (name, object transform, selection and hidden
// states, wire colour, parent, object) and every object, parameter block and other
// reference target the nodes reach, each with its own data and its references by
// number, in a file of the host's own format.
//
// File layout, little-endian:
//
//   header   16 bytes: magic "KSCN", ULONG format version (1), ULONG content length
//            in bytes, ULONG CRC-32 of the content
//   content  chunks (platform/base/ChunkStream.h layout):
//     kInfo    ULONG item count, ULONG node count
//     kItem    one per item, in number order: the nodes first (depth first from the
//              root, which is not an item), then the targets they reach, in the
//              order they are first met
//       kClass   ULONG super class id, ULONG class id part A, ULONG part B
//       kNode    nodes: ULONG parent item (kNoItem: the root), ULONG name length,
//                the name's UTF-16 units, 12 floats of the object transform (rows
//                0 to 3), ULONG flags (1 selected, 2 hidden), ULONG wire colour
//       kBlock   parameter blocks: ULONG owner item, ULONG block id
//       kData    the item's own chunks (ReferenceMaker::Save / Load)
//       kRefs    ULONG count, then per reference number the target item (kNoItem:
//                none)
//
// Reading checks the header, the content length and the checksum before anything
// is created, so a truncated or damaged file loads nothing. Objects are then made
// through the class directory (ClassDesc2::Create(TRUE)), parameter blocks from
// the descriptions of their owner's class, every item's Load runs, and only when
// all of that succeeded are the nodes placed into the scene and the references set
// (RemapRefOnLoad, then ReplaceReference). Any failure deletes what was made and
// answers a message that names the file and the item.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../base/IOChunks.h"
#include "../base/MaxTypes.h"

class ClassDirectory;
class INode;
class Scene;

constexpr ULONG kSceneFileVersion = 1;
constexpr ULONG kNoItem = 0xFFFFFFFF;

// Writes the scene's content chunks into `out`. False, with a message naming the
// item, for an object of a class the directory cannot make again, a parameter
// block without an owner among the items, a failed Save or a failing stream.
bool SaveScene(Scene& scene, const ClassDirectory& classes, ISave* out, std::string& error);

// Writes the whole file: header and content into a temporary file beside `path`
// ("<path>.tmp-<process id>"), renamed onto `path` once complete. On failure the
// file at `path` is left as it was and the temporary file is removed.
bool SaveSceneFile(const std::filesystem::path& path, Scene& scene, const ClassDirectory& classes,
                   std::string& error);

// Reads content as SaveScene writes it into `scene`, below its root. The nodes made
// are appended to *nodes in file order when nodes is given. On failure the scene
// is left as it was.
bool LoadScene(const std::vector<BYTE>& content, Scene& scene, const ClassDirectory& classes,
               std::string& error, std::vector<INode*>* nodes = nullptr);

// Reads a whole file (header checked first).
bool LoadSceneFile(const std::filesystem::path& path, Scene& scene, const ClassDirectory& classes,
                   std::string& error, std::vector<INode*>* nodes = nullptr);
