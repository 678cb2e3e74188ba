#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

// The one error type of the system. Operations fix the message text, not the
// type; the automation layer turns an escaped Exception into an error reply
// named after its HRESULT (E_UNEXPECTED when it carries none).
class Exception : public std::exception {
public:
    static constexpr int32_t kUnexpected = int32_t(0x8000FFFFu);

    explicit Exception(QString message, int32_t hresult = 0)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_hresult(hresult) {}

    const QString& message() const noexcept { return m_message; }
    // The caller-visible code: the exception's own when it is a failure code, else E_UNEXPECTED.
    int32_t hresult() const noexcept { return m_hresult < 0 ? m_hresult : kUnexpected; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int32_t m_hresult;
};
