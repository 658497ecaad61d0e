#pragma once

#include "platform/Settings.h"

// Every setting the History View keeps, with its default.
namespace tarnel::view::config {

inline const QString KMainFormKey = QStringLiteral("History View/MainForm");
// The window's placement, with its state.
inline const TSetting KMainFormPlacement{KMainFormKey, QString(), QString()};
inline const TSwitchSetting KCompareDown{KMainFormKey, QStringLiteral("CompareBtn_Down"), false};
inline const TSwitchSetting KPreviewDown{KMainFormKey, QStringLiteral("PreviewBtn_Down"), true};
inline const TSwitchSetting KFitDown{KMainFormKey, QStringLiteral("FitBtn_Down"), false};
inline const TSwitchSetting KDifferencesDown{KMainFormKey, QStringLiteral("DifferencesBtn_Down"),
                                             false};
// The browse-back window's placement.
inline const TSetting KFolderTimeFormPlacement{QStringLiteral("History View/FolderTimeForm"),
                                               QString(), QString()};
// The sizes of the lists and the previews (QSplitter's state, in base 64).
inline const TSetting KPreviewSplitter{KMainFormKey, QStringLiteral("PreviewSplitter"), QString()};

} // namespace tarnel::view::config
