// The bodies of the graphic editing commands that work on the title document as a whole, and
// their runs from program code (recorded for undo and the macro recorder like typed commands).
#pragma once
#include <cstdint>

class KCOLOR;
class KGEN_DOC;
class KOBJ;

int cmd_face_shader(KOBJ* shader, int hide);
int cmd_edge_shader(KOBJ* shader, int hide);
int cmd_shadow_shader(KOBJ* shader, int hide);
int cmd_frame_shader(KOBJ* shader, int hide);
int cmd_underline_shader(KOBJ* shader, int hide);
int cmd_background_shader(KOBJ* shader, int hide);
int cmd_subbackground_shader(KOBJ* shader, int hide);
int cmd_layers_to_bgd();
// Without a graphic document nothing happens.
int cmd_insert(int value);
int cmd_bold(int status);
int cmd_italic(int status);
int cmd_small_cap(int status);
// The cursor row loses its tab and alignment controls and offsets; on puts a centre control at
// its start.
int cmd_center_row(int value);
int cmd_tabs_to_spacers();
int cmd_wordwrap(int status);
// The rows of the current field (the selected ones with select) change their leading, anchored at
// the cursor letter (the first selected letter going down, the last going up).
int cmd_leading(double amount, int direction, int select, int pixel, int individual);

// The background operations, text to field (which does nothing) and rolling and crawling of the
// current graphic document.
int cmd_colorbars();
int cmd_bgd_to_layer();
int cmd_unshape(int widen, int threshold);
int cmd_duplicate_line(int line);
int cmd_motion_suppress(int fieldNumber, int interpolate);
int cmd_text_to_field(int multiple);
// Keyings of the current graphic document's background, run from program code only (no command
// names them): the luminance level is the colour's Y. 0 without a document or a colour.
int luma_key_current_background(KCOLOR* colour, int softness, int above);
int color_key_current_background(uint32_t key, int tolerance);
// Each axis 0 off, 1 on, 2 unchanged.
int cmd_scroll(int horizontal, int vertical);
// The current title, told of a change it has nothing to do about.
KGEN_DOC* current_doc_notify(int what);

// Runs from program code.
intptr_t perform_scroll(int flags, int horizontal, int vertical);
intptr_t perform_colorbars(int flags);
intptr_t perform_bgd_to_layer(int flags);
intptr_t perform_unshape(int flags, int widen, int threshold);
intptr_t perform_duplicate_line(int flags, int line);
intptr_t perform_motion_suppress(int flags, int fieldNumber, int interpolate);
intptr_t perform_text_to_field(int flags, int multiple);
intptr_t perform_face_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_edge_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_shadow_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_frame_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_underline_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_background_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_subbackground_shader(int flags, KOBJ* shader, int hide);
intptr_t perform_layers_to_bgd(int flags);
intptr_t perform_insert(int flags, int value);
intptr_t perform_bold(int flags, int status);
intptr_t perform_italic(int flags, int status);
intptr_t perform_small_cap(int flags, int status);
intptr_t perform_center_row(int flags, int value);
intptr_t perform_tabs_to_spacers(int flags);
intptr_t perform_wordwrap(int flags, int status);
intptr_t perform_leading(int flags, double amount, int direction, int select, int pixel, int individual);

void register_graphic_commands();
