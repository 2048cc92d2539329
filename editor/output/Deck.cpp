#include "output/Deck.h"

int Deck::SendCommand(int) {
    m_nLastResult = resultRefused;
    return 0;
}

int Deck::SeekTo(long, int, SeekCallback) {
    m_nLastResult = resultRefused;
    return 0;
}

int Deck::GetStatus(long*, int*) {
    m_nLastResult = resultRefused;
    return 0;
}
