#pragma once
// Qt's own messages (its platform plugins' "This plugin does not support ...", the
// runtime folder's warnings) are for the developer, not for the operator who reads a
// program's output: debug, info and warning messages go to the trace channel instead of
// standard error. Critical and fatal messages keep their way to standard error.

namespace platform {

// Installs the message handler; call before the application object is made.
void QtMessagesToTrace();

}  // namespace platform
