// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>

// Runs event handlers and start-up steps so that no exception ever reaches Qt's
// event loop: an error abandons the rest of the handler and is shown in the
// standard error box. Tests swap the box for a presenter of their own.
class ErrorGuard {
public:
    using Presenter = std::function<void(const QString &title, const QString &text)>;

    // Runs the work; returns false when it failed and its error was shown.
    static bool run(const std::function<void()> &work);

    // Connects a signal to a handler that runs under the guard: a callable, or
    // a member function of the receiver that takes no arguments. The signal's
    // arguments are dropped.
    template <typename Sender, typename Signal, typename Receiver, typename Handler>
    static QMetaObject::Connection connect(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
    {
        return QObject::connect(sender, signal, receiver,
                                [handler = asWork(receiver, handler)](auto &&...) { run(handler); });
    }

    // Replaces the standard error box (nullptr restores it). For tests.
    static void setPresenter(Presenter presenter);

    // The text the box shows for an error message: a full stop is appended
    // unless the message is empty or ends in a character at or below ".".
    static QString boxText(const QString &message);

private:
    template <typename Receiver, typename Handler>
    static std::function<void()> asWork(Receiver *receiver, Handler handler)
    {
        if constexpr (std::is_member_function_pointer_v<Handler>)
            return [receiver, handler] { (receiver->*handler)(); };
        else
            return handler;
    }

    static void present(const QString &message);
};
