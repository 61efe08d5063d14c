// ".ortho" case files: ZIP archives holding one case. The current layout
// holds "case.xml" (the case description), "info.xml" (patient data) and
// the em2 mesh files "case.xml" names; the older one "u.m" and "l.m" (PLY)
// and "c.xml". Only those entries are read, each into a private temporary
// folder that is removed on every path; names are checked, so nothing is
// written or deleted anywhere else. The meshes of one open stay within the
// worksheet's caseMeshLimit (bytes of memory once open and drawn, in both
// layouts); the current layout's mesh entries are measured in the archive,
// from their declared sizes and their sections' counts as they inflate,
// the older layout's models from their declared sizes and PLY headers, all
// before any is written. No model entry may hold more bytes than its mesh
// costs once open (but for a few KiB), so what an open inflates and writes
// stays within that bound too. A mesh file that several meshes name, in
// whatever spellings (entry names are matched without regard to the case of
// ASCII letters), is extracted and read once and copied. The archive is
// opened once, for the look for the older layout and the reading alike. Whatever a reader or an allocation throws ends the open
// as a case that could not be opened.
//
// The readers run on the case-open worker (or the main thread for a case
// named on the command line) with the main window disabled. They read into
// a worksheet of their own: on success that case takes the open one's place
// (the host's resetForNewCase first), the user sees text 60 and the
// application moves to nextState; on failure the user sees text 3, as a
// warning, and the open case stays as it was. The meshes are charged
// against the room the address space has left too (orthoWorkSheet::
// openBound): a case refused for that, or one whose reading ran short of
// memory, gets text 382, which says that memory ran short. A case whose information file
// ("info.xml", "c.xml") is larger than 4 MiB or cannot be read opens
// without its patient data, and the box says so below text 60 (text 380 or
// 381), as a warning.
#pragma once

#include <cstdint>
#include <string>

// What parsing an XML file of the case ("case.xml", "info.xml", "c.xml")
// may take for each of its bytes, charged against the room the address
// space has left before it is parsed: the parser's tree and the document's
// hold each element at once, some 600 bytes for an element of four (4 MiB
// of them took 486 MB of address space).
constexpr std::uint64_t XML_PARSE_BYTES_PER_BYTE = 160;

class orthoWorkSheet;

void openOrthoCaseFile(orthoWorkSheet& sheet, const std::string& archive, unsigned nextState);
// The older layout; called by openOrthoCaseFile once it found the archive a
// regular file holding "u.m", "l.m" and "c.xml".
void readLegacyOrthoCase(const std::string& archive, orthoWorkSheet& sheet, unsigned nextState);
// Ends an open that failed: text 3 shown as a warning, the progress ended
// and the window enabled again; the open case is not touched.
void caseNotOpened(orthoWorkSheet& sheet);
// The same for an open that failed for want of memory, with text 382.
void caseNotOpenedForMemory(orthoWorkSheet& sheet);
