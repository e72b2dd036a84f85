// Whether this process runs under Wine rather than Windows: the one place
// the program asks, for the few calls whose Wine behaviour it must avoid.
#pragma once

namespace seam {

// Told by ntdll's wine_get_version export, looked up once.
bool ProcessRunsUnderWine();

} // namespace seam
