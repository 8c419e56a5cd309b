// The real dialogs behind the interfaces that game control, the game import and the screen
// code call: forms run through the form loop with their fields filled and read back, alerts
// through the alert box. The program installs them at start; tests keep the recorders.
#pragma once

#include <string>

#include "control/control_ui.h"

void install_dialogs();

// The form seam: fills the objects named by the fields, runs the form until an object ends it,
// and reads the fields back. A result returned with the form still open closes it first (the
// callers show the form again when they go on).
int run_form_with_fields(int form, FormField* fields, int count);
// Fills the fields in and opens the form without running it (pictures of dialogs, tests); it
// stays open for run_form with a form code.
void open_form_with_fields(int form, const FormField* fields, int count);
// The text an alert shows for message `message` with up to two texts: the message formatted
// with the texts when it takes them; a message the caller formatted itself (it has conversions
// the texts do not fit) gives text1; otherwise the message with text1 as its second line.
void alert_texts(int message, const char* text1, const char* text2, std::string* first, std::string* second,
                 bool* has_second);
int show_message_alert(int flags, int message, const char* text1, const char* text2);
