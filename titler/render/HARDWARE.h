// HARDWARE: the output board's settings, as far as the colour code reads them: the video standard
// and the output gamma choices of the two composite outputs.
#pragma once

class HARDWARE {
public:
    // 2, 5, 7, 10 are the NTSC rasters; 3, 6, 8, 9 the PAL ones; 4 and others neither.
    int video_standard = 4;
    // Choice 0 is "2.2" (NTSC) and "2.8" (PAL); 1 is "1.0".
    int ntsc_out_composite_gamma = 1;
    int pal_out_composite_gamma = 1;
};

// The settings in force.
HARDWARE* GetHardware();
