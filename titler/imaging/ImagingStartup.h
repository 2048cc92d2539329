// Start-up of the geometry and imaging subsystem: its K classes, then its command bodies and
// system-variable getters (before the language builds its registry).
#pragma once

void register_imaging_kclasses();
void register_imaging_commands();
