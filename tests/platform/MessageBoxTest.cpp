#include "platform/gui/MessageBox.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// A question without a check box text has no check box, so nothing comes back checked.
TEST(MessageBoxTest, AQuestionChecksOnlyWhatItOffers) {
    TMessageBox::Intercept(true);
    TMessageBox::TQuestion question;
    question.Title = QStringLiteral("Title");
    question.Text = QStringLiteral("Go on?");
    for (const bool offered : {true, false}) {
        question.CheckText = offered ? QStringLiteral("Also this") : QString();
        TMessageBox::SetNextAnswer(QMessageBox::Yes);
        TMessageBox::SetNextChecked(true);
        bool checked = !offered;
        EXPECT_EQ(TMessageBox::Ask(nullptr, question, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No, checked),
                  QMessageBox::Yes);
        EXPECT_EQ(checked, offered);
    }
    TMessageBox::Intercept(false);
}

} // namespace
} // namespace tarnel
