#pragma once

// Throws away the clicks, keys, text an input method hands over, wheel
// turns, drops and closes the user gave while work ran on the window's
// thread, and lets everything else that waited meanwhile (painting,
// timers) through. Such input waits in the queue until the work
// is done and would then land on what the work changed: a click given
// during a sort would mark the song the sort moved under the pointer, an
// Enter would dismiss the message about the work before it was read. A
// dialog that something let through opens meanwhile takes input as ever.
void discardInputGivenWhileBusy();
