// Every caption of the window fits its control under the fonts of the system it runs on (Windows' are not
// Linux's; the pages place their controls at fixed places): no caption is cut, whichever bank is chosen. With
// ARFOLYAM_SCREENSHOT_DIR set, the Welcome page as the window system draws it is left there as welcome.png.

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "WizardFixture.h"

namespace {

QString Shown(const QString& caption) {
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return text;
}

// Captions of the visible controls under widget that do not fit, each with what it needs and what it has.
QStringList CutCaptions(const QWidget* widget) {
    QStringList cut;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        const QSize has = label->contentsRect().size();
        if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                              : label->sizeHint().width() > label->width())
            cut << QStringLiteral("%1 \u201E%2\u201D: needs %3, has %4x%5")
                       .arg(label->objectName(), label->text())
                       .arg(label->wordWrap() ? label->heightForWidth(label->width())
                                              : label->sizeHint().width())
                       .arg(has.width())
                       .arg(has.height());
    }
    for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        if (button->sizeHint().width() > button->width())
            cut << QStringLiteral("%1 \u201E%2\u201D: needs %3, has %4")
                       .arg(button->objectName(), Shown(button->text()))
                       .arg(button->sizeHint().width())
                       .arg(button->width());
    }
    for (const QGroupBox* group : widget->findChildren<QGroupBox*>()) {
        if (!group->isVisible() || group->title().isEmpty()) continue;
        const int needs = group->fontMetrics().horizontalAdvance(Shown(group->title())) + 16;
        if (needs > group->width())
            cut << QStringLiteral("%1 \u201E%2\u201D: needs %3, has %4")
                       .arg(group->objectName(), group->title())
                       .arg(needs)
                       .arg(group->width());
    }
    return cut;
}

}  // namespace

TEST_F(WizardTest, EveryCaptionOfTheWelcomePageFitsItsControl) {
    Create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(form->PageIndex(), pgWelcome);
    const QStringList cut = CutCaptions(form.get());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    // Each bank brings its own rate types: they fit too.
    QGroupBox* banks = nullptr;
    for (QGroupBox* group : form->findChildren<QGroupBox*>())
        if (group->title() == QStringLiteral("Bank választás")) banks = group;
    ASSERT_NE(banks, nullptr);
    const QList<QRadioButton*> choices = banks->findChildren<QRadioButton*>();
    ASSERT_GE(choices.size(), 3);
    for (QRadioButton* choice : choices) {
        choice->click();
        QCoreApplication::processEvents();
        const QStringList cutNow = CutCaptions(form.get());
        EXPECT_TRUE(cutNow.isEmpty()) << Shown(choice->text()).toStdString() << ":\n"
                                      << cutNow.join(QLatin1Char('\n')).toStdString();
    }
    choices.first()->click();

    const QString shots = qEnvironmentVariable("ARFOLYAM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(500);  // the window system has drawn the window
        ASSERT_TRUE(form->grab().save(QDir(shots).filePath(QStringLiteral("welcome.png"))));
    }
}
