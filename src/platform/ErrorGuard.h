#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Runs event handlers and start-up steps so that no exception ever reaches Qt's
// event loop: an error abandons the rest of the handler and is shown in the
// standard error box. Tests swap the box for a presenter of their own.
class ErrorGuard {
public:
    using Presenter = std::function<void(const QString &title, const QString &text)>;

    // Runs the work; returns false when it failed and its error was shown.
    static bool run(const std::function<void()> &work);

    // Connects a signal to a handler that runs under the guard.
    template <typename Sender, typename Signal, typename Handler>
    static QMetaObject::Connection connect(Sender *sender, Signal signal, QObject *context, Handler handler)
    {
        return QObject::connect(sender, signal, context, [handler](auto &&...) { run(handler); });
    }

    // Replaces the standard error box (nullptr restores it). For tests.
    static void setPresenter(Presenter presenter);

    // The text the box shows for an error message: a full stop is appended
    // unless the message is empty or ends in a character at or below ".".
    static QString boxText(const QString &message);

private:
    static void present(const QString &message);
};
