#pragma once
// The one exception type of the program: a message meant for the user or for the error list.

#include <QString>
#include <exception>

// What a failure is about. A scheduled run ("/exitcode") reports the kind of its first failure in its
// exit status; Unknown leaves the kind to the step that was running. Interrupted: a termination signal
// stopped the run.
enum class FailureKind { Unknown, Settings, Bank, Database, Data, Interrupted };

class AppError : public std::exception {
  public:
    explicit AppError(QString message, FailureKind kind = FailureKind::Unknown)
        : message_(std::move(message)), utf8_(message_.toUtf8()), kind_(kind) {}
    const QString& message() const noexcept { return message_; }
    FailureKind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
    FailureKind kind_;
};

// Message of any exception, for reports.
inline QString ExceptionMessage(const std::exception& e) {
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

// Kind of any exception; Unknown unless an AppError names it.
inline FailureKind ExceptionKind(const std::exception& e) {
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->kind();
    return FailureKind::Unknown;
}
