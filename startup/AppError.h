#pragma once
// The one exception type of the program: a message meant for the user or for the error list.

#include <QString>
#include <exception>

class AppError : public std::exception {
  public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

// Message of any exception, for reports.
inline QString ExceptionMessage(const std::exception& e) {
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}
