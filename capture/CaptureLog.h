#pragma once

#include <QLoggingCategory>

namespace tarnel {

// What the capture tells beside its events (changes an exit leaves, a lost queue of
// changes): warnings that a program's log shows.
Q_DECLARE_LOGGING_CATEGORY(KCaptureLog)

} // namespace tarnel
