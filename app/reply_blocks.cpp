/*
 * Sorts reply bytes by masking the first byte of each block; Feed then collects the bytes that
 * follow until the block's kind says it is complete.
 */
#include "app/reply_blocks.h"

int ClassifyResponseByte(uint8_t b) {
    // This test comes before the masks because XON 0x11 and XOFF 0x13 would otherwise both match
    // the text mask (0x13 & 0x91 == 0x11).
    if (b == 0x11 || b == 0x13)
        return 0;
    if ((b & 0x93) == 0x12)
        return kReplyStatus;
    if ((b & 0x93) == 0x10)
        return kReplyBlock4;
    if ((b & 0x91) == 0x11)
        return kReplyText;
    return kReplyOther;
}

int ReplyBlock::Feed(uint8_t b) {
    if (overflowed_)
        return kReplyNone;
    if (kind_ == kReplyNone) {
        int k = ClassifyResponseByte(b);
        buffer_[0] = b;
        stored_ = 1;
        if (k == kReplyStatus || k == kReplyOther)
            return k;
        kind_ = k;
        return kReplyNone;
    }
    // A full buffer drops the text: stored_ goes back to 0, so Count() reports 0 from then on.
    if (stored_ >= kReceiveBufferSize) {
        overflowed_ = true;
        stored_ = 0;
        return kReplyNone;
    }
    buffer_[stored_++] = b;
    if (kind_ == kReplyBlock4 && stored_ == 4)
        return kReplyBlock4;
    if (kind_ == kReplyText && b == 0x00)
        return kReplyText;
    return kReplyNone;
}
