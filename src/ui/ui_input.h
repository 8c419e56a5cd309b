// Waiting on the mouse and the keyboard in the dialogs.
#pragma once

// No more input will come: the window was closed, or a headless script has run out (as the
// platform's own key wait does, a dialog then gives up instead of waiting for ever).
bool InputExhausted();
// Waits until no mouse button is held.
void WaitMouseRelease();
