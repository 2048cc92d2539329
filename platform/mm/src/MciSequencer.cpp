// "sequencer": a MIDI file played through the card's synthesiser.
#include "MciDriver.h"

namespace mm {
MCIERROR OpenSequencer(const std::string&, std::unique_ptr<MciDriver>*) { return MCIERR_SEQ_NOMIDIPRESENT; }
}  // namespace mm
