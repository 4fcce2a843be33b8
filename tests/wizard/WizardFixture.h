#pragma once
// A window over a scripted work and the test's own run context, with every message box of the run answered
// by the test's presenter and recorded, and the remembered ticks kept in a private folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "ProgramPaths.h"
#include "RadioGroup.h"
#include "StandardRateSources.h"
#include "RunContext.h"
#include "ScriptedWork.h"
#include "StartupOptions.h"
#include "VkDialogs.h"
#include "main.h"

// Back, Next, Cancel enabled, and the Cancel caption.
struct Buttons {
    bool back, next, cancel;
    QString cancelText;
    bool operator==(const Buttons&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Buttons& b) {
    return os << "back=" << b.back << " next=" << b.next << " cancel=" << b.cancel << " '"
              << b.cancelText.toStdString() << "'";
}

class WizardTest : public ::testing::Test {
  protected:
    ScriptedWork work;
    TStartupOptions options;  // the run's command line, as start-up would hand it to the window
    QList<MessageDlgCall> boxes;
    // The run's boxes with the Hungarian texts start-up hands them: recorded and answered OK.
    TMessageDialogs dialogs{[this](const MessageDlgCall& call) {
                                boxes << call;
                                return mrOk;
                            },
                            TStandardTexts::Hungarian()};
    QTemporaryDir dir;
    std::unique_ptr<TCurrencyExchangeQueryMainForm> form;

    void SetUp() override {
        work.AddMnb(QStringLiteral("EUR"), 1, 400.5);
        work.AddMnb(QStringLiteral("USD"), 1, 360.25);
        work.AddMnb(QStringLiteral("CHF"), 1, 420.75);
        work.AddMnb(QStringLiteral("JPY"), 100, 240.1);
    }
    void TearDown() override { form.reset(); }

    QString IniPath() const { return dir.filePath(QStringLiteral("arfolyam.ini")); }

    TCurrencyExchangeQueryMainForm& Create() {
        // The window reads only the options of its context; the work here is scripted.
        const RunContext context{options, nullptr,
                                 ConnectionTargetOf(options, nullptr, nullptr, TStandardTexts::Hungarian())};
        form = std::make_unique<TCurrencyExchangeQueryMainForm>(work, context, dialogs);
        EXPECT_EQ(form->RateSelectionFile(), ProgramIniPath());  // the program's own INI file by default
        form->SetRateSelectionFile(IniPath());
        return *form;
    }

    // The window builds a page when it first needs it and the rest after its first paint; a test window is
    // never painted, so a control of a page not built yet is looked for again once every page is built.
    template <typename T>
    T* Find(const char* name) const {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            form->BuildPages();
            w = form->findChild<T*>(QString::fromLatin1(name));
        }
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TRadioGroup* Bank() const { return Find<TRadioGroup>("bank"); }
    QComboBox* Banks() const { return Find<QComboBox>("banks"); }
    TRadioGroup* Tipus() const { return Find<TRadioGroup>("tipus"); }
    QCheckBox* Check(const char* name) const { return Find<QCheckBox>(name); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    // A list with tick boxes (the review list, the history's currency list), read through its model.
    QTreeView* List(const char* name) const { return Find<QTreeView>(name); }
    static QString Cell(const QTreeView* list, int row, int column) {
        return list->model()->index(row, column).data().toString();
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QString Memo() const { return Find<QPlainTextEdit>("ErrorMemo")->toPlainText(); }
    QString Title() const { return Find<QLabel>("TitleLabel")->text(); }

    // The user's choices on Welcome: the "bank" group's item of the bank with code.
    void ChooseBank(const char* code) {
        const RateSources sources = StandardRateSources();
        const auto& all = sources.All();
        for (int k = 0; k < all.size(); ++k)
            if (all[k]->Info().code == QLatin1String(code)) Bank()->button(k)->click();
    }
    void Next() { Button("NextButton")->click(); }
    void Back() { Button("BackButton")->click(); }

    Buttons ButtonState() const {
        return {Button("BackButton")->isEnabled(), Button("NextButton")->isEnabled(),
                Button("CancelButton")->isEnabled(), Button("CancelButton")->text()};
    }

    QList<bool> Ticks(const char* list) const {
        QList<bool> out;
        const QAbstractItemModel* m = List(list)->model();
        for (int k = 0; k < m->rowCount(); ++k)
            out << (m->index(k, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        return out;
    }
    void SetTicks(const char* list, const QList<bool>& ticks) {
        QAbstractItemModel* m = List(list)->model();
        for (int k = 0; k < ticks.size(); ++k)
            ASSERT_TRUE(
                m->setData(m->index(k, 0), ticks[k] ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }

    // A history range the checks accept whatever the date: this year's first day to today.
    void SetThisYearsRange() {
        Edit("meFromDate")->setText(DateOf(Today()).toString(QStringLiteral("yyyy.01.01")));
        Edit("meToDate")->setText(DateOf(Today()).toString(QStringLiteral("yyyy.MM.dd")));
    }

    // Processes events until the condition holds; false after timeoutMs.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
};
