#include "ui/vista_alt_fix.h"

#include "ui/form.h"

TVistaAltFix::TVistaAltFix(TForm* owner) : form_(owner ? owner->Handle() : nullptr) {
    if (owner) {
        owner->SetRedrawOnUiStateChange(true);
    }
}

TVistaAltFix::~TVistaAltFix() {
    // The form may have gone first; it is looked up by its window.
    TControl* control = TControl::FromHandle(form_);
    if (TForm* form = control ? control->AsForm() : nullptr) {
        form->SetRedrawOnUiStateChange(false);
    }
}
