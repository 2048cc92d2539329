insert value=off; insert; scroll horizontal=2 vertical=1; wordwrap status=off; bold; italic status=off; small_cap
face_shader; face_shader hide=1; edge_shader shader=@red; shadow_shader shader=@red hide=1; underline_shader shader=(rgb 1 0 0)
background_shader shader=@blue hide=1; subbackground_shader shader=@red; layers_to_bgd; tabs_to_spacers; center_row value=off
case func=upper what=select_or_all; leading amount=1 direction=down select=1 pixel=1 individual=0; shift_row amount=-2 pixel=1
kern kern=3 direction=left what=word pixel=1; full_screen; colorbars; bgd_to_layer; unshape widen=1 threshold=2
duplicate_line line=3; motion_suppress field_number=2 interpolate=0; text_to_field multiple=1; row_exchange direction=up
$x = @cursor_x + @cursor_y + @cursor_dot + @cursor_line + @wordwrap; @wordwrap = 1
