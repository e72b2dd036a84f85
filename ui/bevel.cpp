#include "ui/bevel.h"

TBevel::TBevel(TControl& parent, const TBounds& bounds) : TControl(&parent) {
    CreateHandle("STATIC", "", WS_VISIBLE | SS_ETCHEDHORZ, 0, bounds);
}
