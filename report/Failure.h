#pragma once
#include <QString>
#include <exception>

// A failing statement: carries the failing operation's own description. Thrown by engine code,
// caught by the Trap of the procedure that called it; never crosses an event loop.
class Failure : public std::exception
{
public:
    explicit Failure(QString description) : m_description(std::move(description)),
        m_utf8(m_description.toUtf8()) {}
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

[[noreturn]] inline void fail(const QString &description) { throw Failure(description); }
