// ".orthoipad" case files: a little-endian binary file with the upper and
// lower model as raw vertex and triangle arrays, seven case strings and the
// two opened-mouth transforms.
//
//   offset  size      content
//   0       4         int32 magic 1269907 (bytes 93 60 13 00)
//   4       4+4       V0, F0 (uint32)
//   12      12 V0     float32 x, y, z per vertex
//           12 F0     uint32 a, b, c per triangle (0-based)
//           8 + ...   V1, F1 and the lower model alike
//   S       7 x       int32 length n + n bytes: "ID", "SURGERY", "DOCTOR",
//                     "PATIENT", "PATIENT_ADDRESS", "PATIENT_CITY",
//                     "PATIENT_COUNTRY"
//   T       64 + 64   float32 x 16: upper, then lower opened-mouth transform
//   T+128   -         ignored
//
// A file is at least 1024 bytes and at most 1 GiB. Every count, length and
// index is checked against the bytes left before it is used: a file that
// does not fit is refused whole. A case is opened within the worksheet's
// caseMeshLimit, and within the room the address space has left
// (orthoWorkSheet::openBound), as a ".ortho" case is: its cost comes from
// the model counts at the file's head, before the rest is read, and a case
// refused for want of room gets text 382. Vertices are moved into the model
// frame by a fixed matrix; the transforms are kept as read.
#pragma once

#include "engine/math/matrix4.h"

#include <cstddef>
#include <cstdint>
#include <string>

class orthoWorkSheet;
class modelSet;

namespace VYR::SYSTEM {
class callBack;
}

constexpr std::int32_t ORTHOIPAD_MAGIC = 1269907;
constexpr std::size_t ORTHOIPAD_MIN_SIZE = 1024;
constexpr std::uint64_t ORTHOIPAD_MAX_SIZE = std::uint64_t(1) << 30;
constexpr std::uint32_t ORTHOIPAD_MAX_STRING = 64 * 1024;

// The model-frame matrix the vertices are multiplied by (exact float bits).
VYR::MATH::matrix4<float> orthoipadModelFrame();

// What opening a file of fileBytes bytes with models of counts V0, F0, V1,
// F1 costs at its height (bytes of memory once open and drawn): the file,
// both meshes (editMesh::openBytes with a flag a vertex and a face) and the
// flat lists the larger model is built from.
std::uint64_t orthoipadOpenBytes(std::uint64_t fileBytes, const std::uint32_t counts[4]);
// Reads the file into a worksheet of its own; only a whole case takes the
// place of the one open in sheet (text 60, nextState), anything else leaves
// it as it was (text 3).
void openOrthoipadCaseFile(const std::string& path, orthoWorkSheet& sheet, unsigned nextState);
// Reads the two models from buffer[position..size) into meshes 0 and 1 of
// set, advancing position; false (position where it stopped) when a count
// or index does not fit.
bool readOrthoipadModels(const std::uint8_t* buffer, std::size_t size, std::size_t& position, modelSet& set,
    VYR::SYSTEM::callBack* progress);
// Everything after the file was read: magic, size, models, strings and
// transforms into the (cleared) worksheet's first set. False when the bytes
// are not a whole case; the worksheet then holds what was read so far.
bool readOrthoipadCase(
    const std::uint8_t* buffer, std::size_t size, orthoWorkSheet& sheet, VYR::SYSTEM::callBack* progress);
