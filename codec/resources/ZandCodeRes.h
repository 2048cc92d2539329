// Resource ids of the codec: its about box and the logo the box shows.
#pragma once

#define IDD_CODEC_ABOUT 101
#define IDB_CODEC_LOGO 105
