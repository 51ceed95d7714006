// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/ErrorGuard.h"

#include "platform/ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace {
ErrorGuard::Presenter &customPresenter()
{
    static ErrorGuard::Presenter presenter;
    return presenter;
}
}

bool ErrorGuard::run(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        present(QString::fromUtf8(error.what()));
    } catch (...) {
        present(QStringLiteral("Unknown error"));
    }
    return false;
}

void ErrorGuard::setPresenter(Presenter presenter)
{
    customPresenter() = std::move(presenter);
}

QString ErrorGuard::boxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ErrorGuard::present(const QString &message)
{
    const QString title = ApplicationTitle::current();
    const QString text = boxText(message);
    if (customPresenter()) {
        customPresenter()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // messages quote names from the files
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
