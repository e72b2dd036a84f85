/*
 * Binds the service-control table to the ANSI service-manager calls; Current keeps one shared
 * copy, built on first use, that tests may override member by member.
 */
#include "seam/services.h"

namespace seam {

Services Services::Real() {
    Services s;
    s.OpenSCManagerA = ::OpenSCManagerA;
    s.OpenServiceA = ::OpenServiceA;
    s.QueryServiceStatus = ::QueryServiceStatus;
    s.QueryServiceStatusEx = ::QueryServiceStatusEx;
    s.ControlService = ::ControlService;
    s.StartServiceA = ::StartServiceA;
    s.CloseServiceHandle = ::CloseServiceHandle;
    return s;
}

Services& Services::Current() {
    static Services current = Real();
    return current;
}

} // namespace seam
