/*
 * Binds each serial table entry to the Windows call of the same name. Current holds one shared
 * table, built from Real on first use, that an Override swaps for a test.
 */
#include "seam/serial_line.h"

namespace seam {

SerialLine SerialLine::Real() {
    SerialLine s;
    s.GetCommState = ::GetCommState;
    s.SetCommState = ::SetCommState;
    s.GetCommTimeouts = ::GetCommTimeouts;
    s.SetCommTimeouts = ::SetCommTimeouts;
    s.SetupComm = ::SetupComm;
    s.PurgeComm = ::PurgeComm;
    s.EscapeCommFunction = ::EscapeCommFunction;
    s.ClearCommError = ::ClearCommError;
    s.SetCommMask = ::SetCommMask;
    s.WaitCommEvent = ::WaitCommEvent;
    s.GetCommMask = ::GetCommMask;
    return s;
}

SerialLine& SerialLine::Current() {
    static SerialLine current = Real();
    return current;
}

} // namespace seam
