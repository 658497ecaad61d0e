#pragma once

#include "platform/Settings.h"

// Every setting the History View keeps, with its default. The switches are stored
// as "TRUE" or "FALSE".
namespace tarnel::view::config {

inline const QString KMainFormKey = QStringLiteral("History View/MainForm");
// The window's placement, with its state.
inline const TSetting KMainFormPlacement{KMainFormKey, QString(), QString()};
inline const TSetting KCompareDown{KMainFormKey, QStringLiteral("CompareBtn_Down"),
                                   QStringLiteral("FALSE")};
inline const TSetting KPreviewDown{KMainFormKey, QStringLiteral("PreviewBtn_Down"),
                                   QStringLiteral("TRUE")};
inline const TSetting KFitDown{KMainFormKey, QStringLiteral("FitBtn_Down"),
                               QStringLiteral("FALSE")};
inline const TSetting KDifferencesDown{KMainFormKey, QStringLiteral("DifferencesBtn_Down"),
                                       QStringLiteral("FALSE")};
// The sizes of the lists and the previews (QSplitter's state, in base 64).
inline const TSetting KPreviewSplitter{KMainFormKey, QStringLiteral("PreviewSplitter"), QString()};

} // namespace tarnel::view::config
