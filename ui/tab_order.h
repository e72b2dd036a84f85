// The order in which Tab visits a form's controls.
#pragma once

#include "ui/control.h"

#include <initializer_list>

// Tab visits the controls in the order given; the z-order of siblings is
// what the dialog manager follows, so each goes to the bottom in turn. A
// control whose window waits to be made is made here, which puts it there;
// one already at the bottom stays where it is.
void SetTabOrder(std::initializer_list<TControl*> controls);
