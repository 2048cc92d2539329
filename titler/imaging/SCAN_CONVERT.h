// The outline scan converter: an integer path into a scan-converted shell at an oversampling of
// the device pixel. Each conversion keeps its working state to itself, so a conversion that an
// error ends leaves nothing behind for the next one.
#pragma once
#include <cstdint>

class D2POINT;
class D4MATRIX;
class FPOLY;
class POLYDATA;
class XSHELL;

// The path through the matrix, moved into a box 3 pixels larger than it on every side, scaled by
// the oversampling and converted; the crossings of every line sorted and checked for pairs. pin
// is moved with the matrix's linear part and the box. Handed out on the reference list.
XSHELL* build_xshell(const POLYDATA& path, D2POINT& pin, int oversampling, const D4MATRIX& matrix);
// Appends the crossings of a float path in shell units to the shell's lines.
void scan_convert_path(const FPOLY& path, XSHELL& shell);
// Each line's crossings by x; of two at one x, the one with direction -1 first.
void sort_xshell_crossings(XSHELL& shell);
// Keeps only the boundaries of the non-zero winding interior of each sorted line.
void apply_nonzero_winding(XSHELL& shell);
// The inconsistent-outline glyph error when a line holds an odd number of crossings.
void check_xshell_pairs(XSHELL& shell);
// A shell whose crossings lie on one line only is emptied.
void drop_single_line(XSHELL& shell);
