#include "net/answer_parser.h"

#include <cstring>

namespace {

bool IsAnswerLetter(BYTE b) {
    return b && std::strchr("cinpqs", b);
}

} // namespace

void TAnswerParser::Clear() {
    Kind = Class = Selector = Command = Status = Length = 0;
    std::memset(Data, 0, sizeof Data);
}

bool TAnswerParser::Feed(BYTE b) {
    switch (State) {
    case 0:
        Clear();
        State = b == kConfigMagic[0] ? 1 : 0;
        return false;
    case 1:
    case 2:
    case 3:
        // A byte that breaks the magic is not looked at again as a first
        // magic byte: "DDRAXO" starts nothing.
        State = b == kConfigMagic[State] ? State + 1 : 0;
        return false;
    case 4:
        State = b == kConfigMagic[4] ? 10 : 0;
        return false;
    case 10:
        if (!IsAnswerLetter(b)) {
            State = 0;
            return false;
        }
        Kind = b;
        State = 20;
        return false;
    case 20:
        if (b > 3) {
            State = 0;
            return false;
        }
        Class = b;
        State = 30;
        return false;
    case 30:
        Selector = b;
        State = 40;
        return false;
    case 40:
        Command = b * 256;
        State = 41;
        return false;
    case 41:
        Command += b;
        State = 50;
        return false;
    case 50:
        Status = b * 256;
        State = 51;
        return false;
    case 51:
        Status += b;
        State = 60;
        return false;
    case 60:
        Length = b * 256;
        State = 61;
        return false;
    case 61:
        Length += b;
        if (Length == 0) {
            State = 0;
            return true;
        }
        // No answer carries more than the buffer holds. A larger length is
        // a broken header (often a truncated answer followed by the next
        // one's magic), so the search for the magic starts again at once
        // instead of skipping thousands of bytes of later answers.
        if (Length > kAnswerDataLimit) {
            State = 0;
            return false;
        }
        Remaining = Length;
        State = 70;
        return false;
    case 70:
        Data[Length - Remaining] = b;
        if (--Remaining > 0)
            return false;
        State = 0;
        return true;
    default:
        State = 0;
        return false;
    }
}
