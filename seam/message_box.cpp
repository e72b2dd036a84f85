/*
 * Binds the message-box seam to the real MessageBoxA; one shared instance, built on first use.
 */
#include "seam/message_box.h"

namespace seam {

MessageBoxes MessageBoxes::Real() {
    MessageBoxes m;
    m.MessageBoxA = ::MessageBoxA;
    return m;
}

MessageBoxes& MessageBoxes::Current() {
    static MessageBoxes current = Real();
    return current;
}

} // namespace seam
