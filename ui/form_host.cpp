/*
 * Keeps the single form host that SetFormHost sets and FormHost returns.
 */
#include "ui/form_host.h"

namespace {

TFormHost* gHost = nullptr;

} // namespace

TFormHost* FormHost() {
    return gHost;
}

void SetFormHost(TFormHost* host) {
    gHost = host;
}
