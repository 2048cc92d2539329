// Start-up of the text style classes: faces, fonts and the style undo record.
#pragma once

void register_style_kclasses();
void register_style_commands();
