// The tooth numbers the teeth toolbox and the teeth-measures tool print:
// two schemes (the CrownNumeration setting: 0 FDI, 1 Universal), two arches
// (0 upper, 1 lower) and 16 positions from the patient's right distal tooth
// across the midline to the left distal tooth.
#pragma once

namespace toothNumbers {

enum SCHEME : int { FDI = 0, UNIVERSAL = 1, SCHEME_COUNT = 2 };
enum ARCH : int { UPPER = 0, LOWER = 1 };
constexpr int POSITIONS = 16;

// The number at position (0..15) of an arch in a scheme; a scheme other
// than 0 or 1 reads as FDI, an arch or position outside the table gives 0.
int number(int scheme, int arch, int position);

} // namespace toothNumbers
